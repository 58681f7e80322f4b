#include "export/renderers/markdown_renderer.h"

#include "export/renderers/markdown_decoration_summary.h"
#include "export/renderers/span_walk.h"
#include "utils/bilingual.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <vector>

namespace markdown_renderer {

std::optional<QString> columnAlign(const QList<QList<ExportTableCell>>& rows, int column) {
    for (const QList<ExportTableCell>& row : rows) {
        if (column < row.size() && row[column].align && !row[column].align->isEmpty()) return row[column].align;
    }
    return std::nullopt;
}

std::optional<QString> safeHexColor(const std::optional<QString>& color) {
    const std::optional<QString> hex = ExportSpan::normalizeHex(color);
    if (!hex) return std::nullopt;
    static const QRegularExpression re(QStringLiteral("^#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!re.match(*hex).hasMatch()) return std::nullopt;
    return hex;
}

// The longest run of backquotes in a text.
int longestBackquoteRun(QStringView text) {
    int best = 0;
    int run = 0;
    for (QChar c : text) {
        run = c == u'`' ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

QString fenceFor(QStringView code) { return QString(std::max(3, longestBackquoteRun(code) + 1), u'`'); }

// A link target as CommonMark reads it whole: in angle brackets when it holds
// blanks, brackets or parentheses.
QString linkDestination(const QString& url) {
    static const QRegularExpression needsBrackets(QStringLiteral("[\\s()<>]"));
    if (!url.contains(needsBrackets)) return url;
    QString out = url;
    out.replace(u'<', QStringLiteral("%3C")).replace(u'>', QStringLiteral("%3E"));
    out.replace(u'\n', u' ').replace(u'\r', u' ');
    return u'<' + out + u'>';
}

bool isEmphasis(ExportSpanType t) {
    return t == ExportSpanType::bold || t == ExportSpanType::italic || t == ExportSpanType::strikethrough;
}
bool isLinkLike(ExportSpanType t) { return t == ExportSpanType::link || t == ExportSpanType::wikilink; }

// Emphasis that reads back: blanks at its edges moved out (a closing "**"
// after a blank closes nothing), and cut at a link's edges that it crosses
// (a link's text cannot hold half an emphasis).
QList<ExportSpan> readableSpans(const ExportTextRun& run) {
    const QString& text = run.text;
    QList<ExportSpan> out;
    QList<ExportSpan> links;
    for (const ExportSpan& s : run.spans) {
        if (isLinkLike(s.type)) links << s;
    }
    for (const ExportSpan& original : run.spans) {
        if (!isEmphasis(original.type)) {
            out << original;
            continue;
        }
        QList<ExportSpan> pieces{original};
        for (const ExportSpan& link : links) {
            QList<ExportSpan> next;
            for (const ExportSpan& p : pieces) {
                const bool crossesStart = p.start < link.start && link.start <= p.end && p.end <= link.end;
                const bool crossesEnd = link.start <= p.start && p.start <= link.end && link.end < p.end;
                if (crossesStart && p.end < link.end) {
                    ExportSpan a = p, b = p;
                    a.end = link.start - 1;
                    b.start = link.start;
                    next << a << b;
                } else if (crossesEnd && p.start > link.start) {
                    ExportSpan a = p, b = p;
                    a.end = link.end;
                    b.start = link.end + 1;
                    next << a << b;
                } else {
                    next << p;
                }
            }
            pieces = next;
        }
        for (ExportSpan p : pieces) {
            const int last = int(text.size()) - 1;
            if (p.start >= 0 && p.end <= last) {
                while (p.start <= p.end && text[p.start].isSpace()) ++p.start;
                while (p.end >= p.start && text[p.end].isSpace()) --p.end;
                if (p.start > p.end) continue;
            }
            out << p;
        }
    }
    return out;
}

QString openMarker(const ExportSpan& s, const QString& text, bool keepWikilinks) {
    switch (s.type) {
    case ExportSpanType::bold: return QStringLiteral("**");
    case ExportSpanType::italic: return QStringLiteral("*");
    case ExportSpanType::underline: return QStringLiteral("<u>");
    case ExportSpanType::strikethrough: return QStringLiteral("~~");
    case ExportSpanType::code: {
        const QStringView covered = QStringView(text).mid(s.start, std::max(0, s.end - s.start + 1));
        const QString ticks(longestBackquoteRun(covered) + 1, u'`');
        const bool pad = covered.startsWith(u'`') || covered.endsWith(u'`');
        return pad ? ticks + u' ' : ticks;
    }
    case ExportSpanType::superscript: return QStringLiteral("<sup>");
    case ExportSpanType::subscript: return QStringLiteral("<sub>");
    case ExportSpanType::link: return QStringLiteral("[");
    case ExportSpanType::wikilink: return keepWikilinks ? QStringLiteral("[[") : QString();
    case ExportSpanType::mathInline: return u'$' + s.latex().value_or(QString()) + u'$';
    case ExportSpanType::highlight: return QStringLiteral("<mark>");
    case ExportSpanType::textColor:
        return QStringLiteral("<span style=\"color:") + safeHexColor(s.textColor()).value_or(QStringLiteral("inherit")) +
               QStringLiteral("\">");
    case ExportSpanType::fontSize:
        return QStringLiteral("<span style=\"font-size:%1%\">").arg(int(s.fontScale().value_or(1.0) * 100));
    }
    return {};
}

QString closeMarker(const ExportSpan& s, const QString& text, bool keepWikilinks) {
    switch (s.type) {
    case ExportSpanType::bold: return QStringLiteral("**");
    case ExportSpanType::italic: return QStringLiteral("*");
    case ExportSpanType::underline: return QStringLiteral("</u>");
    case ExportSpanType::strikethrough: return QStringLiteral("~~");
    case ExportSpanType::code: {
        const QStringView covered = QStringView(text).mid(s.start, std::max(0, s.end - s.start + 1));
        const QString ticks(longestBackquoteRun(covered) + 1, u'`');
        const bool pad = covered.startsWith(u'`') || covered.endsWith(u'`');
        return pad ? u' ' + ticks : ticks;
    }
    case ExportSpanType::superscript: return QStringLiteral("</sup>");
    case ExportSpanType::subscript: return QStringLiteral("</sub>");
    case ExportSpanType::link: return QStringLiteral("](") + linkDestination(s.url().value_or(QString())) + u')';
    case ExportSpanType::wikilink: return keepWikilinks ? QStringLiteral("]]") : QString();
    case ExportSpanType::mathInline: return {};
    case ExportSpanType::highlight: return QStringLiteral("</mark>");
    case ExportSpanType::textColor:
    case ExportSpanType::fontSize: return QStringLiteral("</span>");
    }
    return {};
}

QString labelForCanvas(const ExportBlock& block) {
    return block.type == ExportBlockType::inkCanvas ? QStringLiteral("Ink Canvas (freehand drawing)")
                                                    : QStringLiteral("Canvas (node-based diagram / mind map)");
}

bool isListBlock(const ExportBlock& b) {
    return b.type == ExportBlockType::listItem || b.type == ExportBlockType::todoItem;
}

}  // namespace markdown_renderer

QString MarkdownRenderer::renderTextRun(const ExportTextRun& run, bool keepWikilinks) {
    namespace d = markdown_renderer;
    if (run.spans.isEmpty()) return run.text;
    QString out;
    const QList<ExportSpan> spans = span_walk::sortedSpans(d::readableSpans(run));
    span_walk::Callbacks cb;
    cb.writeText = [&out](QStringView t) { out += t; };
    cb.open = [&](const ExportSpan& s) { out += d::openMarker(s, run.text, keepWikilinks); };
    cb.close = [&](const ExportSpan& s) { out += d::closeMarker(s, run.text, keepWikilinks); };
    span_walk::walk(run.text, spans, cb);
    return out;
}

QString MarkdownRenderer::pageInkNotice() {
    return bilingual(QStringLiteral("> This note contains handwriting. Markdown is plain text and cannot display ink "
                                    "\u2014 export to PDF / HTML / Word to view them."),
                     QStringLiteral("> 本笔记含手写。Markdown 为纯文本无法显示手写，请用 PDF / HTML / Word 导出查看。"));
}

QCoro::Task<QString> MarkdownRenderer::renderToString(const ExportDocument& document, const ExportContext& context) {
    co_return render(document, context);
}

QString MarkdownRenderer::render(const ExportDocument& document, const ExportContext& context) {
    namespace d = markdown_renderer;
    resources_ = document.resources;
    firstLineIndent_ = document.metadata.firstLineIndent.value_or(context.options.editorFirstLineIndent.value_or(false));
    QString out;
    if (context.options.markdown.includeFrontmatter) out += document.metadata.toFrontmatter() + u'\n';
    // Indent levels of the open list items and the column their text starts
    // at: a nested item is indented to its parent's text, which for "10. " is
    // four columns, not two.
    std::vector<std::pair<int, int>> open;
    const qsizetype count = document.blocks.size();
    for (qsizetype i = 0; i < count; ++i) {
        const ExportBlock& block = document.blocks[i];
        int indent = 0;
        if (d::isListBlock(block)) {
            while (!open.empty() && open.back().first >= block.level) open.pop_back();
            indent = open.empty() ? 0 : open.back().second;
        } else {
            open.clear();
        }
        const QString text = renderBlock(block, context, indent);
        if (d::isListBlock(block)) {
            QString marker;
            if (block.type == ExportBlockType::listItem && block.isOrderedList()) {
                marker = QString::number(block.listNumber.value_or(1)) + u'.';
            } else {
                marker = QStringLiteral("-");
            }
            open.emplace_back(block.level, indent + int(marker.size()) + 1);
        }
        if (!text.isEmpty()) out += text;
        if (i + 1 < count) {
            // A paragraph right after an item would read as that item's
            // continuation; a blank line ends the list.
            const bool endsList = d::isListBlock(block) && !d::isListBlock(document.blocks[i + 1]);
            if (!d::isListBlock(block) || endsList) out += u'\n';
        }
    }
    if (!document.decorations.isEmpty()) {
        QHash<QString, QString> headings;
        for (const ExportBlock& b : document.blocks) {
            if (b.type != ExportBlockType::heading) continue;
            const QString t = b.run.text.trimmed();
            if (!t.isEmpty()) headings.insert(b.id, t);
        }
        out += buildMarkdownDecorationSummary(document.decorations, headings);
    }
    if (document.hasPageInk()) out += u'\n' + pageInkNotice() + QStringLiteral("\n\n");
    resources_ = {};
    firstLineIndent_ = false;
    return out;
}

QString MarkdownRenderer::renderBlock(const ExportBlock& block, const ExportContext& context, int listIndent) const {
    namespace d = markdown_renderer;
    const bool wiki = context.options.markdown.preserveWikilinks;
    const QString run = renderTextRun(block.run, wiki);
    switch (block.type) {
    case ExportBlockType::paragraph: {
        if (firstLineIndent_ && !run.isEmpty() && !run.startsWith(QChar(0x3000))) {
            return QStringLiteral("\u3000\u3000") + run + u'\n';
        }
        return run + u'\n';
    }
    case ExportBlockType::heading:
        return QString(std::clamp(block.headingLevel(), 1, 6), u'#') + u' ' + run + u'\n';
    case ExportBlockType::codeBlock: {
        const QString fence = d::fenceFor(block.run.text);
        return fence + block.codeLanguage().value_or(QString()) + u'\n' + block.run.text + u'\n' + fence + u'\n';
    }
    case ExportBlockType::mathBlock:
        return QStringLiteral("$$\n") + block.latex().value_or(block.run.text) + QStringLiteral("\n$$\n");
    case ExportBlockType::blockquote: {
        QStringList lines = run.split(u'\n');
        for (QString& l : lines) l.prepend(QStringLiteral("> "));
        return lines.join(u'\n') + u'\n';
    }
    case ExportBlockType::listItem: {
        const QString marker =
            block.isOrderedList() ? QString::number(block.listNumber.value_or(1)) + u'.' : QStringLiteral("-");
        return QString(listIndent, u' ') + marker + u' ' + run + u'\n';
    }
    case ExportBlockType::todoItem:
        return QString(listIndent, u' ') + QStringLiteral("- ") +
               (block.isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]")) + u' ' + run + u'\n';
    case ExportBlockType::table: return renderTable(block, wiki);
    case ExportBlockType::image: return renderImage(block, context.options.markdown.imageStrategy);
    case ExportBlockType::asset:
        return u'[' + block.run.text + QStringLiteral("](qv://asset/") + block.resourceId().value_or(QString()) +
               QStringLiteral(")\n");
    case ExportBlockType::hr: return QStringLiteral("---\n");
    case ExportBlockType::collapsible: {
        const std::optional<ExportTextRun> title = block.collapsibleTitle();
        return QStringLiteral("<details>\n<summary>") + (title ? title->text : QStringLiteral("Details")) +
               QStringLiteral("</summary>\n\n") + run + QStringLiteral("\n</details>\n");
    }
    case ExportBlockType::embed:
        return QStringLiteral("![[") + block.embedTarget().value_or(QString()) + QStringLiteral("]]\n");
    case ExportBlockType::refBlock: return renderRefBlock(block, wiki);
    case ExportBlockType::raw: return block.rawMarkdown().value_or(block.run.text) + u'\n';
    case ExportBlockType::diagram: {
        const QString code = block.diagramCode().value_or(block.run.text);
        const QString fence = d::fenceFor(code);
        return fence + block.diagramLanguage().value_or(QStringLiteral("mermaid")) + u'\n' + code + u'\n' + fence +
               u'\n';
    }
    case ExportBlockType::canvas:
    case ExportBlockType::inkCanvas: {
        const std::optional<QString> id = block.resourceId();
        if (id && !id->isEmpty()) return renderImage(block, context.options.markdown.imageStrategy);
        return QStringLiteral("> **[") + d::labelForCanvas(block) +
               QStringLiteral("]** \u2014 visual content not rendered in Markdown; structured data available in the "
                              "note's `blocks` array.\n");
    }
    }
    return {};
}

QString MarkdownRenderer::renderTable(const ExportBlock& block, bool keepWikilinks) const {
    const std::optional<QList<QList<ExportTableCell>>> rows = block.tableCells();
    if (!rows || rows->isEmpty()) return {};
    const int cols = block.tableColCount();
    auto cellText = [keepWikilinks](const ExportTableCell& cell) {
        QString t = renderTextRun(cell.run, keepWikilinks);
        t.replace(u'|', QStringLiteral("\\|"));
        // A cell is one line; a break in it would end the row.
        t.replace(QStringLiteral("\r\n"), QStringLiteral("<br>")).replace(u'\n', QStringLiteral("<br>"));
        t.replace(u'\r', QStringLiteral("<br>"));
        return t;
    };
    QString out;
    for (qsizetype r = 0; r < rows->size(); ++r) {
        const QList<ExportTableCell>& row = (*rows)[r];
        out += u'|';
        for (int c = 0; c < cols; ++c) {
            out += u' ' + (c < row.size() ? cellText(row[c]) : QString()) + QStringLiteral(" |");
        }
        out += u'\n';
        if (r == 0) {
            out += u'|';
            for (int c = 0; c < cols; ++c) {
                const std::optional<QString> align = markdown_renderer::columnAlign(*rows, c);
                QString mark = QStringLiteral("---");
                if (align == QStringLiteral("left")) mark = QStringLiteral(":---");
                else if (align == QStringLiteral("center")) mark = QStringLiteral(":---:");
                else if (align == QStringLiteral("right")) mark = QStringLiteral("---:");
                out += u' ' + mark + QStringLiteral(" |");
            }
            out += u'\n';
        }
    }
    return out;
}

QString MarkdownRenderer::renderImage(const ExportBlock& block, ImageStrategy strategy) const {
    const QString id = block.resourceId().value_or(QString());
    const QString url = json::str(block.attrs, "url");
    QString target = url;
    if (!id.isEmpty()) {
        const ResolvedResource* resource = resources_.find(id);
        switch (strategy) {
        case ImageStrategy::link: target = QStringLiteral("qv://asset/") + id; break;
        case ImageStrategy::copy:
            target = QStringLiteral("assets/") + (resource ? resource->suggestedFileName() : id);
            break;
        case ImageStrategy::embed:
            if (resource) target = resource->dataUri();
            break;
        }
    }
    return QStringLiteral("![") + block.altText().value_or(QString()) + QStringLiteral("](") +
           markdown_renderer::linkDestination(target) + QStringLiteral(")\n");
}

QString MarkdownRenderer::renderRefBlock(const ExportBlock& block, bool keepWikilinks) const {
    const std::optional<QString> title = json::optStr(block.attrs.value("targetTitle", Json()));
    if (keepWikilinks && title) {
        const QString prefix = block.refMode() == QStringLiteral("embed") ? QStringLiteral("!") : QString();
        const std::optional<QString> blockId = block.refTargetBlockId();
        if (blockId && !blockId->isEmpty()) {
            return prefix + QStringLiteral("[[") + *title + QStringLiteral("#^") + *blockId + QStringLiteral("]]\n");
        }
        return prefix + QStringLiteral("[[") + *title + QStringLiteral("]]\n");
    }
    return QStringLiteral("> ") + block.refPreview().value_or(block.run.text) + u'\n';
}
