#include "export/renderers/latex_renderer.h"

#include "export/renderers/html_text.h"
#include "export/renderers/markdown_renderer.h"
#include "export/renderers/span_walk.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace latex_renderer {

bool isListBlock(const ExportBlock& b) {
    return b.type == ExportBlockType::listItem || b.type == ExportBlockType::todoItem;
}
bool isOrdered(const ExportBlock& b) { return b.type == ExportBlockType::listItem && b.isOrderedList(); }

QString canvasLabel(const ExportBlock& b) {
    return b.type == ExportBlockType::inkCanvas ? QStringLiteral("Ink Canvas (freehand drawing)")
                                                : QStringLiteral("Canvas (node-based diagram / mind map)");
}

// One line, whatever the value held: a line break would end the comment
// and run the rest as TeX.
QString oneLine(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85) || c == QChar(0x7F)) continue;
        out += c;
    }
    return out;
}

QString attrText(const ExportBlock& b, const char* key) { return json::optStr(b.attrs.value(key, Json())).value_or(QString()); }

}  // namespace latex_renderer

bool LatexRenderer::isCjk(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

bool LatexRenderer::textHasCjk(const QString& text) { return std::any_of(text.begin(), text.end(), &LatexRenderer::isCjk); }

QString LatexRenderer::lstLanguage(const QString& language) {
    const QString l = language.toLower();
    if (l == u"python" || l == u"py") return QStringLiteral("Python");
    if (l == u"java" || l == u"javascript" || l == u"js") return QStringLiteral("Java");
    if (l == u"c") return QStringLiteral("C");
    if (l == u"cpp" || l == u"c++") return QStringLiteral("C++");
    if (l == u"csharp" || l == u"cs") return QStringLiteral("[Sharp]C");
    if (l == u"sql") return QStringLiteral("SQL");
    if (l == u"bash" || l == u"sh" || l == u"shell") return QStringLiteral("bash");
    if (l == u"html" || l == u"xml") return QStringLiteral("HTML");
    if (l == u"php") return QStringLiteral("PHP");
    if (l == u"ruby" || l == u"rb") return QStringLiteral("Ruby");
    if (l == u"r") return QStringLiteral("R");
    if (l == u"matlab") return QStringLiteral("Matlab");
    if (l == u"latex" || l == u"tex") return QStringLiteral("TeX");
    return {};
}

QString LatexRenderer::escapeUrl(const QString& url) {
    QString out;
    for (QChar c : html_text::withoutForbiddenCharacters(url)) {
        switch (c.unicode()) {
        // Percent-encoded: \href would take a brace or backslash of the URL
        // as TeX's, and a line break would end it.
        case u'\\': out += QStringLiteral("%5C"); break;
        case u'{': out += QStringLiteral("%7B"); break;
        case u'}': out += QStringLiteral("%7D"); break;
        case u'\n': out += QStringLiteral("%0A"); break;
        case u'\r': out += QStringLiteral("%0D"); break;
        default: out += c;
        }
    }
    out.replace(u'%', QStringLiteral("\\%"));
    out.replace(u'#', QStringLiteral("\\#"));
    return out;
}

QString LatexRenderer::hexNoHash(const std::optional<QString>& color) {
    if (!color) return {};
    QString c = *color;
    if (c.startsWith(u'#')) c.remove(0, 1);
    if (c.size() < 6) return {};
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}"));
    if (!hex.match(c).hasMatch()) return {};
    return c.left(6).toUpper();
}

QString LatexRenderer::escapeLatex(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : html_text::withoutForbiddenCharacters(text)) {
        if (isCjk(c)) hasCjk_ = true;
        if (c.isSurrogate()) outsideBmp_ = true;
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("\\&"); break;
        case u'%': out += QStringLiteral("\\%"); break;
        case u'$': out += QStringLiteral("\\$"); break;
        case u'#': out += QStringLiteral("\\#"); break;
        case u'_': out += QStringLiteral("\\_"); break;
        case u'{': out += QStringLiteral("\\{"); break;
        case u'}': out += QStringLiteral("\\}"); break;
        case u'~': out += QStringLiteral("\\textasciitilde{}"); break;
        case u'^': out += QStringLiteral("\\textasciicircum{}"); break;
        case u'\\': out += QStringLiteral("\\textbackslash{}"); break;
        default: out += c;
        }
    }
    return out;
}

QString LatexRenderer::renderTextRun(const ExportTextRun& run) {
    if (run.spans.isEmpty()) return escapeLatex(run.text);
    QString out;
    span_walk::Callbacks cb;
    cb.writeText = [&](QStringView t) { out += escapeLatex(t.toString()); };
    cb.open = [&](const ExportSpan& s) {
        switch (s.type) {
        case ExportSpanType::bold: out += QStringLiteral("\\textbf{"); break;
        case ExportSpanType::italic: out += QStringLiteral("\\textit{"); break;
        case ExportSpanType::underline: out += QStringLiteral("\\uline{"); break;
        case ExportSpanType::strikethrough: out += QStringLiteral("\\sout{"); break;
        case ExportSpanType::code:
        case ExportSpanType::wikilink: out += QStringLiteral("\\texttt{"); break;
        case ExportSpanType::superscript: out += QStringLiteral("\\textsuperscript{"); break;
        case ExportSpanType::subscript: out += QStringLiteral("\\textsubscript{"); break;
        case ExportSpanType::link: out += QStringLiteral("\\href{") + escapeUrl(s.url().value_or(QString())) + QStringLiteral("}{"); break;
        case ExportSpanType::mathInline: out += u'$' + s.latex().value_or(QString()).trimmed() + u'$'; break;
        case ExportSpanType::highlight: {
            const QString hex = hexNoHash(s.highlightColor());
            out += hex.isEmpty() ? QStringLiteral("\\colorbox{yellow}{") : QStringLiteral("\\colorbox[HTML]{") + hex + QStringLiteral("}{");
            break;
        }
        case ExportSpanType::textColor: {
            const QString hex = hexNoHash(s.textColor());
            out += hex.isEmpty() ? QStringLiteral("\\textcolor{black}{") : QStringLiteral("\\textcolor[HTML]{") + hex + QStringLiteral("}{");
            break;
        }
        case ExportSpanType::fontSize: out += u'{'; break;
        }
    };
    cb.close = [&](const ExportSpan& s) {
        if (s.type != ExportSpanType::mathInline) out += u'}';
    };
    span_walk::walk(run.text, span_walk::sortedSpans(run.spans), cb);
    return out;
}

QString LatexRenderer::listing(const QString& code, const QString& options) {
    // listings ends at the first "\\end{lstlisting}" of its text: code that
    // spells it goes into an environment of a name no code of the note spells.
    QString env = QStringLiteral("lstlisting");
    if (code.contains(QStringLiteral("\\end{lstlisting}"))) {
        usesGuardedListing_ = true;
        env = guardedListing_;
    }
    return QStringLiteral("\\begin{") + env + u'}' + options + u'\n' + code + QStringLiteral("\n\\end{") + env + QStringLiteral("}\n\n");
}

QString LatexRenderer::renderImage(const ExportBlock& b) {
    const QString id = b.resourceId().value_or(QString());
    const ResolvedResource* resource = id.isEmpty() ? nullptr : resources_.find(id);
    if (!resource) return {};
    const QString path = QStringLiteral("assets/") + resource->suggestedFileName();
    QString include = QStringLiteral("\\includegraphics[width=0.8\\linewidth]{") + path + u'}';
    // A file name with "%", "#" and the like is read as those characters,
    // not as a comment or a parameter.
    static const QRegularExpression special(QStringLiteral("[%#&$^~]"));
    if (path.contains(special)) {
        include = QStringLiteral("{\\catcode`\\%=12 \\catcode`\\#=12 \\catcode`\\&=12 \\catcode`\\$=12 \\catcode`\\^=12 "
                                 "\\catcode`\\~=12 ") + include + u'}';
    }
    // TeX includes PNG, JPEG and PDF pictures only; another is named by its
    // file, so that the source still compiles.
    const QString mime = resource->mimeType();
    if (mime != u"image/png" && mime != u"image/jpeg" && mime != u"application/pdf") {
        include = QStringLiteral("\\texttt{") + escapeLatex(path) + u'}';
    }
    QString out = QStringLiteral("\\begin{center}\n") + include + u'\n';
    const QString alt = b.altText().value_or(QString());
    if (!alt.trimmed().isEmpty()) out += QStringLiteral("\\\\ \\textit{") + escapeLatex(alt) + QStringLiteral("}\n");
    return out + QStringLiteral("\\end{center}\n\n");
}

QString LatexRenderer::renderTable(const ExportBlock& block) {
    const std::optional<QList<QList<ExportTableCell>>> rows = block.tableCells();
    if (!rows || rows->isEmpty()) return {};
    int cols = block.tableColCount();
    if (cols < 1) {
        for (const auto& r : *rows) cols = std::max(cols, int(r.size()));
    }
    if (cols == 0) return {};
    QString spec;
    for (int c = 0; c < cols; ++c) {
        const std::optional<QString> a = markdown_renderer::columnAlign(*rows, c);
        spec += a == QStringLiteral("center") ? u'c' : a == QStringLiteral("right") ? u'r' : u'l';
    }
    QString out = QStringLiteral("\\begin{center}\n\\begin{tabular}{") + spec + QStringLiteral("}\n\\toprule\n");
    for (qsizetype r = 0; r < rows->size(); ++r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c) cells << (c < (*rows)[r].size() ? renderTextRun((*rows)[r][c].run) : QString());
        out += cells.join(QStringLiteral(" & ")) + QStringLiteral(" \\\\\n");
        if (r == 0) out += QStringLiteral("\\midrule\n");
    }
    return out + QStringLiteral("\\bottomrule\n\\end{tabular}\n\\end{center}\n\n");
}

QString LatexRenderer::renderBlock(const ExportBlock& b) {
    namespace d = latex_renderer;
    switch (b.type) {
    case ExportBlockType::paragraph: {
        if (b.run.text.trimmed().isEmpty()) return {};
        return renderTextRun(b.run) + QStringLiteral("\n\n");
    }
    case ExportBlockType::heading: {
        static const char* const commands[] = {"section", "subsection", "subsubsection", "paragraph", "subparagraph", "subparagraph"};
        const int level = std::clamp(b.headingLevel(), 1, 6);
        return u'\\' + QLatin1String(commands[level - 1]) + u'{' + renderTextRun(b.run) + QStringLiteral("}\n\n");
    }
    case ExportBlockType::codeBlock: {
        const QString lang = lstLanguage(d::attrText(b, "language"));
        return listing(b.run.text, lang.isEmpty() ? QString() : QStringLiteral("[language=") + lang + u']');
    }
    case ExportBlockType::mathBlock:
        return QStringLiteral("\\[\n") + json::optStr(b.attrs.value("latex", Json())).value_or(b.run.text).trimmed() +
               QStringLiteral("\n\\]\n\n");
    case ExportBlockType::blockquote:
        return QStringLiteral("\\begin{quote}\n") + renderTextRun(b.run) + QStringLiteral("\n\\end{quote}\n\n");
    case ExportBlockType::listItem:
    case ExportBlockType::todoItem: return {};
    case ExportBlockType::table: return renderTable(b);
    case ExportBlockType::image: return renderImage(b);
    case ExportBlockType::asset: {
        const std::optional<QString> id = b.resourceId();
        QString name;
        if (id) {
            const ResolvedResource* r = resources_.find(*id);
            name = r ? r->suggestedFileName() : *id;
        }
        QString out = QStringLiteral("\\texttt{") + escapeLatex(name) + u'}';
        if (!b.run.text.isEmpty()) out += QStringLiteral(" (") + escapeLatex(b.run.text) + u')';
        return out + QStringLiteral("\n\n");
    }
    case ExportBlockType::hr: return QStringLiteral("\\par\\noindent\\rule{\\linewidth}{0.4pt}\\par\n\n");
    case ExportBlockType::collapsible: {
        const std::optional<ExportTextRun> title = b.collapsibleTitle();
        return QStringLiteral("\\paragraph{") + escapeLatex(title ? title->text : QStringLiteral("Details")) + QStringLiteral("} ") +
               renderTextRun(b.run) + QStringLiteral("\n\n");
    }
    case ExportBlockType::embed:
        return QStringLiteral("\\texttt{[[") + escapeLatex(d::attrText(b, "target")) + QStringLiteral("]]}\n\n");
    case ExportBlockType::refBlock:
        return QStringLiteral("\\begin{quote}\n") +
               escapeLatex(json::optStr(b.attrs.value("refPreview", Json())).value_or(b.run.text)) +
               QStringLiteral("\n\\end{quote}\n\n");
    case ExportBlockType::raw:
        return escapeLatex(json::optStr(b.attrs.value("raw", Json())).value_or(b.run.text)) + QStringLiteral("\n\n");
    case ExportBlockType::diagram: {
        const QString id = d::attrText(b, "resourceId");
        if (!id.isEmpty() && resources_.contains(id)) return renderImage(b);
        const QString language = json::optStr(b.attrs.value("language", Json())).value_or(QStringLiteral("mermaid"));
        return QStringLiteral("% Diagram (") + d::oneLine(language) + QStringLiteral(") \u2014 not compiled in LaTeX; source below.\n") +
               listing(json::optStr(b.attrs.value("code", Json())).value_or(b.run.text), QString());
    }
    case ExportBlockType::canvas:
    case ExportBlockType::inkCanvas: {
        const QString id = d::attrText(b, "resourceId");
        if (!id.isEmpty() && resources_.contains(id)) return renderImage(b);
        return QStringLiteral("% [") + d::canvasLabel(b) + QStringLiteral("] \u2014 visual content not rendered in LaTeX.\n\n");
    }
    }
    return {};
}

qsizetype LatexRenderer::emitListLevel(QString& out, const QList<ExportBlock>& items, qsizetype i, int level) {
    namespace d = latex_renderer;
    while (i < items.size() && items[i].level == level) {
        const bool ordered = d::isOrdered(items[i]);
        const QString env = ordered ? QStringLiteral("enumerate") : QStringLiteral("itemize");
        out += QStringLiteral("\\begin{") + env + QStringLiteral("}\n");
        while (i < items.size() && items[i].level == level && d::isOrdered(items[i]) == ordered) {
            const ExportBlock& it = items[i];
            if (it.type == ExportBlockType::todoItem) {
                out += QStringLiteral("  \\item[") + (it.isChecked() ? QStringLiteral("$\\boxtimes$") : QStringLiteral("$\\square$")) +
                       QStringLiteral("] ") + renderTextRun(it.run) + u'\n';
            } else {
                out += QStringLiteral("  \\item ") + renderTextRun(it.run) + u'\n';
            }
            if (i + 1 < items.size() && items[i + 1].level > level) {
                i = emitListLevel(out, items, i + 1, items[i + 1].level);
            } else {
                ++i;
            }
        }
        out += QStringLiteral("\\end{") + env + QStringLiteral("}\n");
    }
    return i;
}

QString LatexRenderer::renderListGroup(const QList<ExportBlock>& items) {
    QString out;
    qsizetype i = 0;
    while (i < items.size()) {
        const qsizetype next = emitListLevel(out, items, i, items[i].level);
        i = next > i ? next : i + 1;
    }
    return out + u'\n';
}

QString LatexRenderer::preamble(const ExportMetadata& meta) {
    if (!hasCjk_) {
        hasCjk_ = textHasCjk(meta.title) || textHasCjk(meta.subtitle.value_or(QString())) ||
                  textHasCjk(meta.authorLine.value_or(QString())) || textHasCjk(meta.abstractText.value_or(QString()));
    }
    const QString title = escapeLatex(meta.title);
    const QString author = meta.authorLine && !meta.authorLine->trimmed().isEmpty() ? escapeLatex(*meta.authorLine) : QString();
    const QString subtitle = meta.subtitle && !meta.subtitle->trimmed().isEmpty() ? escapeLatex(*meta.subtitle) : QString();
    const QString abstract = meta.abstractText && !meta.abstractText->trimmed().isEmpty() ? escapeLatex(*meta.abstractText) : QString();
    QString out;
    if (hasCjk_ || outsideBmp_) out += QStringLiteral("% !TEX program = xelatex\n");
    out += QStringLiteral("% Generated by Tessik Notes\n");
    if (hasCjk_) out += QStringLiteral("% Compile with XeLaTeX or LuaLaTeX (required for CJK via ctex).\n");
    else if (outsideBmp_) out += QStringLiteral("% Compile with XeLaTeX or LuaLaTeX (required for characters outside the Basic Multilingual Plane).\n");
    out += QStringLiteral(
        "\\documentclass[11pt]{article}\n\\usepackage{amsmath}\n\\usepackage{amssymb}\n\\usepackage{graphicx}\n"
        "\\usepackage{xcolor}\n\\usepackage{textcomp}\n\\usepackage[normalem]{ulem}\n\\usepackage{booktabs}\n"
        "\\usepackage{listings}\n\\usepackage[hidelinks]{hyperref}\n");
    if (hasCjk_) out += QStringLiteral("\\usepackage{ctex}\n");
    out += QStringLiteral(
        "\\lstset{basicstyle=\\ttfamily\\small,breaklines=true,columns=fullflexible,keepspaces=true,frame=single,framesep=4pt,"
        "xleftmargin=4pt}\n");
    if (usesGuardedListing_) {
        out += QStringLiteral("\\lstnewenvironment{") + guardedListing_ + QStringLiteral("}[1][]{\\lstset{#1}}{}\n");
    }
    out += QStringLiteral(
        "\\renewcommand{\\labelitemi}{\\textbullet}\n\\renewcommand{\\labelitemii}{\\textopenbullet}\n"
        "\\renewcommand{\\labelitemiii}{\\footnotesize\\ensuremath{\\blacksquare}}\n");
    out += QStringLiteral("\\title{") + title + QStringLiteral("}\n\\author{") + author + QStringLiteral("}\n\\date{}\n");
    out += QStringLiteral("\\begin{document}\n\\maketitle\n");
    if (!subtitle.isEmpty()) out += QStringLiteral("\\begin{center}\\large ") + subtitle + QStringLiteral("\\end{center}\n");
    if (!abstract.isEmpty()) out += QStringLiteral("\\begin{abstract}\n") + abstract + QStringLiteral("\n\\end{abstract}\n");
    return out + u'\n';
}

QCoro::Task<QString> LatexRenderer::renderToString(const ExportDocument& document, const ExportContext& /*context*/) {
    co_return render(document);
}

QString LatexRenderer::render(const ExportDocument& document) {
    namespace d = latex_renderer;
    resources_ = document.resources;
    hasCjk_ = false;
    outsideBmp_ = false;
    usesGuardedListing_ = false;
    QStringList codes;
    for (const ExportBlock& b : document.blocks) {
        if (b.type == ExportBlockType::codeBlock) codes << b.run.text;
        if (b.type == ExportBlockType::diagram) codes << json::optStr(b.attrs.value("code", Json())).value_or(b.run.text);
    }
    auto spelled = [&codes](const QString& name) {
        return std::any_of(codes.begin(), codes.end(), [&name](const QString& c) { return c.contains(QStringLiteral("\\end{") + name); });
    };
    guardedListing_ = QStringLiteral("tessikcode");
    for (int i = 0; spelled(guardedListing_); ++i) guardedListing_ = QStringLiteral("tessikcode") + QString(i + 1, u'x');
    QString body;
    const QList<ExportBlock>& blocks = document.blocks;
    for (qsizetype i = 0; i < blocks.size();) {
        if (!d::isListBlock(blocks[i])) {
            body += renderBlock(blocks[i]);
            ++i;
            continue;
        }
        QList<ExportBlock> group;
        while (i < blocks.size() && d::isListBlock(blocks[i])) group << blocks[i++];
        body += renderListGroup(group);
    }
    const QString head = preamble(document.metadata);
    resources_ = {};
    return head + body + QStringLiteral("\n\\end{document}\n");
}
