#include "export/renderers/html_renderer.h"

#include "core/math/math_typesetter.h"
#include "export/renderers/html_header_builder.h"
#include "export/renderers/html_text.h"
#include "export/renderers/markdown_renderer.h"
#include "export/renderers/span_walk.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace html_renderer {

// The shortest decimal that reads back, with ".0" for whole values.
QString number(double v) {
    if (v == std::floor(v) && std::abs(v) < 1e15) return QString::number(qint64(v)) + QStringLiteral(".0");
    for (int precision = 1; precision < 17; ++precision) {
        const QString text = QString::number(v, 'g', precision);
        if (text.toDouble() == v) return text;
    }
    return QString::number(v, 'g', 17);
}

QString em(double v) { return QString::number(v, 'f', 3) + QStringLiteral("em"); }

// A drawn formula as a page shows it: the SVG at its size in em, its TeX as
// the label a reader of the page hears.
std::optional<QString> formulaMarkup(const TypesetFormula& f, const QString& tex, bool display) {
    if (!f.ok() || !f.hasDrawing()) return std::nullopt;
    const std::optional<QString> svg =
        html_text::sanitizeSvg(f.svg, em(f.width), em(f.height()), QStringLiteral("vertical-align:-") + em(f.descent));
    if (!svg) return std::nullopt;
    const QString label = html_text::escape(tex);
    if (display) {
        return QStringLiteral("<div class=\"math-block\" role=\"img\" aria-label=\"") + label + QStringLiteral("\">") +
               *svg + QStringLiteral("</div>");
    }
    return QStringLiteral("<span class=\"math-inline\" role=\"img\" aria-label=\"") + label + QStringLiteral("\">") + *svg +
           QStringLiteral("</span>");
}

QString openTag(const ExportSpan& s) {
    switch (s.type) {
    case ExportSpanType::bold: return QStringLiteral("<strong>");
    case ExportSpanType::italic: return QStringLiteral("<em>");
    case ExportSpanType::underline: return QStringLiteral("<u>");
    case ExportSpanType::strikethrough: return QStringLiteral("<s>");
    case ExportSpanType::code: return QStringLiteral("<code>");
    case ExportSpanType::superscript: return QStringLiteral("<sup>");
    case ExportSpanType::subscript: return QStringLiteral("<sub>");
    case ExportSpanType::link: {
        const QString url = s.url().value_or(QString());
        // A link that would run code in the reader's browser stays text.
        if (!html_text::isSafeLinkUrl(url)) return {};
        return QStringLiteral("<a href=\"") + html_text::escape(url) + QStringLiteral("\">");
    }
    case ExportSpanType::wikilink:
        return QStringLiteral("<a class=\"wikilink\" href=\"#") + html_text::escape(s.wikiTarget().value_or(QString())) +
               QStringLiteral("\">");
    case ExportSpanType::mathInline: return {};
    case ExportSpanType::highlight:
        return QStringLiteral("<mark style=\"background-color:") +
               markdown_renderer::safeHexColor(s.highlightColor()).value_or(QStringLiteral("yellow")) +
               QStringLiteral("\">");
    case ExportSpanType::textColor:
        return QStringLiteral("<span style=\"color:") +
               markdown_renderer::safeHexColor(s.textColor()).value_or(QStringLiteral("inherit")) + QStringLiteral("\">");
    case ExportSpanType::fontSize:
        return QStringLiteral("<span style=\"font-size:%1%\">").arg(int(s.fontScale().value_or(1.0) * 100));
    }
    return {};
}

QString closeTag(const ExportSpan& s) {
    switch (s.type) {
    case ExportSpanType::bold: return QStringLiteral("</strong>");
    case ExportSpanType::italic: return QStringLiteral("</em>");
    case ExportSpanType::underline: return QStringLiteral("</u>");
    case ExportSpanType::strikethrough: return QStringLiteral("</s>");
    case ExportSpanType::code: return QStringLiteral("</code>");
    case ExportSpanType::superscript: return QStringLiteral("</sup>");
    case ExportSpanType::subscript: return QStringLiteral("</sub>");
    case ExportSpanType::link: return html_text::isSafeLinkUrl(s.url().value_or(QString())) ? QStringLiteral("</a>") : QString();
    case ExportSpanType::wikilink: return QStringLiteral("</a>");
    case ExportSpanType::mathInline: return {};
    case ExportSpanType::highlight: return QStringLiteral("</mark>");
    case ExportSpanType::textColor:
    case ExportSpanType::fontSize: return QStringLiteral("</span>");
    }
    return {};
}

bool isListBlock(const ExportBlock& b) {
    return b.type == ExportBlockType::listItem || b.type == ExportBlockType::todoItem;
}

void closeList(QString& out, const QString& tag) { out += tag == u"ol" ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n"); }

}  // namespace html_renderer

QString HtmlRenderer::escapeHtml(const QString& text) { return html_text::escape(text); }

QString HtmlRenderer::formatDate(const QDateTime& time) {
    const QDate d = time.date();
    return QStringLiteral("%1.%2.%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

bool HtmlRenderer::isHexColorDark(const QString& color) {
    QString hex = color;
    hex.remove(u'#');
    hex = hex.trimmed();
    if (hex.size() < 6) return false;
    auto channel = [&hex](int from) {
        bool ok = false;
        const int v = hex.mid(from, 2).toInt(&ok, 16);
        return ok ? v : 255;
    };
    return (0.299 * channel(0) + 0.587 * channel(2) + 0.114 * channel(4)) / 255 < 0.5;
}

QString HtmlRenderer::generateStyles(const ExportOptions& o) {
    namespace d = html_renderer;
    const bool editor = o.colorMode == ExportColorMode::asEditor && o.paperColorHex;
    // Only hex colours reach the style sheet.
    const QString paper = editor ? markdown_renderer::safeHexColor(o.paperColorHex).value_or(QStringLiteral("#ffffff"))
                                 : QStringLiteral("#ffffff");
    const QString ink = editor && o.inkColorHex ? markdown_renderer::safeHexColor(o.inkColorHex).value_or(QStringLiteral("#333333"))
                                                : QStringLiteral("#333333");
    const bool dark = isHexColorDark(paper);
    QString family = o.editorFontFamily.value_or(QString());
    family.remove(u'\'').remove(u'"').remove(u'<').remove(u'>').remove(u';').remove(u'{').remove(u'}').remove(u'\\');
    const QString stack = family.isEmpty()
                              ? QStringLiteral("-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif")
                              : u'\'' + family + QStringLiteral("', -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif");
    const QString lineHeight = o.editorLineHeight ? d::number(*o.editorLineHeight) : QStringLiteral("1.6");
    const QString fontSize = o.editorFontSize ? d::number(*o.editorFontSize) + QStringLiteral("px") : QStringLiteral("16px");
    QString s = QStringLiteral("  <style>\n");
    s += QStringLiteral(":root { --bg-color: %1; --text-color: %2; --border-color: %3; --code-bg: %4; }\n")
             .arg(paper, ink, dark ? QStringLiteral("#444444") : QStringLiteral("#e0e0e0"),
                  dark ? QStringLiteral("#2d2d2d") : QStringLiteral("#f5f5f5"));
    s += QStringLiteral("body { font-family: ") + stack + QStringLiteral("; line-height: ") + lineHeight +
         QStringLiteral("; color: var(--text-color); background-color: var(--bg-color); max-width: 800px; margin: 0 auto; "
                        "padding: 2rem; }\n");
    s += QStringLiteral(".note-content { font-size: ") + fontSize + QStringLiteral("; }\n");
    s += QStringLiteral(
        ".note-tags { margin-bottom: 1rem; }\n"
        ".tag { display: inline-block; background: var(--code-bg); padding: 2px 8px; border-radius: 4px; margin-right: 4px; "
        "font-size: 0.875rem; }\n"
        "h1, h2, h3, h4, h5, h6 { margin-top: 1.5rem; margin-bottom: 0.5rem; }\n"
        "p { margin: 0.5rem 0; }\n"
        "pre { background: var(--code-bg); padding: 1rem; border-radius: 4px; overflow-x: auto; }\n"
        "code { font-family: 'Consolas', 'Monaco', monospace; font-size: 0.9rem; }\n"
        "blockquote { border-left: 4px solid var(--border-color); margin: 1rem 0; padding: 0.5rem 1rem; color: #666; }\n"
        "table { width: 100%; border-collapse: collapse; margin: 1rem 0; }\n"
        "th, td { border: 1px solid var(--border-color); padding: 8px 12px; text-align: left; }\n"
        "th { background: var(--code-bg); font-weight: 600; }\n"
        ".image-block { margin: 1rem 0; }\n"
        ".image-block img { max-width: 100%; height: auto; }\n"
        ".image-block figcaption { color: #666; font-size: 0.875rem; margin-top: 0.5rem; }\n"
        ".task-list { list-style: none; padding-left: 1.5rem; }\n"
        ".task-item { display: flex; align-items: flex-start; gap: 0.5rem; }\n"
        ".task-item.completed span { text-decoration: line-through; color: #888; }\n"
        ".math-block { margin: 1rem 0; text-align: center; }\n"
        ".embed-block, .ref-block { background: var(--code-bg); padding: 1rem; border-radius: 4px; margin: 1rem 0; }\n"
        ".asset-block { display: flex; align-items: center; gap: 0.5rem; padding: 0.5rem 1rem; background: var(--code-bg); "
        "border-radius: 4px; margin: 0.5rem 0; }\n"
        ".asset-block.missing { opacity: 0.6; }\n"
        "details { margin: 1rem 0; border: 1px solid var(--border-color); border-radius: 4px; padding: 0.5rem 1rem; }\n"
        "summary { cursor: pointer; font-weight: 500; }\n"
        "hr { border: none; border-top: 1px solid var(--border-color); margin: 1.5rem 0; }\n"
        ".wikilink { color: #0066cc; text-decoration: none; }\n"
        ".wikilink:hover { text-decoration: underline; }\n"
        "  </style>\n");
    return s;
}

HtmlMathDrawer HtmlRenderer::typesetterDrawer() {
    return [](QString tex, MathMode mode) -> QCoro::Task<std::optional<TypesetFormula>> {
        QFuture<TypesetFormula> future = MathTypesetter::instance().typeset(tex, mode);
        TypesetFormula f = co_await future;
        co_return f;
    };
}

QCoro::Task<HtmlRenderer::Drawn> HtmlRenderer::drawFormulasAndDiagrams(const ExportDocument& document) const {
    Drawn drawn;
    if (mathDrawer_) {
        QList<QString> inlineTex;
        QList<QString> displayTex;
        auto collectRun = [&inlineTex](const ExportTextRun& run) {
            for (const ExportSpan& s : run.spans) {
                if (s.type != ExportSpanType::mathInline) continue;
                const QString tex = s.latex().value_or(QString()).trimmed();
                if (!tex.isEmpty() && !inlineTex.contains(tex)) inlineTex << tex;
            }
        };
        for (const ExportBlock& b : document.blocks) {
            collectRun(b.run);
            if (b.type == ExportBlockType::mathBlock) {
                const QString tex = b.latex().value_or(b.run.text).trimmed();
                if (!tex.isEmpty() && !displayTex.contains(tex)) displayTex << tex;
            }
            if (b.type == ExportBlockType::table) {
                if (const auto rows = b.tableCells()) {
                    for (const auto& row : *rows) {
                        for (const ExportTableCell& c : row) collectRun(c.run);
                    }
                }
            }
        }
        for (const QString& tex : inlineTex) {
            const std::optional<TypesetFormula> f = co_await mathDrawer_(tex, MathMode::Inline);
            if (!f) continue;
            if (const auto markup = html_renderer::formulaMarkup(*f, tex, false)) drawn.inlineMath.insert(tex, *markup);
        }
        for (const QString& tex : displayTex) {
            const std::optional<TypesetFormula> f = co_await mathDrawer_(tex, MathMode::Display);
            if (!f) continue;
            if (const auto markup = html_renderer::formulaMarkup(*f, tex, true)) drawn.displayMath.insert(tex, *markup);
        }
    }
    if (diagramDrawer_) {
        for (const ExportBlock& b : document.blocks) {
            if (b.type != ExportBlockType::diagram) continue;
            const QString code = json::optStr(b.attrs.value("code", Json())).value_or(b.run.text);
            const std::optional<QByteArray> svg =
                co_await diagramDrawer_(code, b.diagramLanguage().value_or(QStringLiteral("mermaid")));
            if (!svg) continue;
            if (const std::optional<QString> clean = html_text::sanitizeSvg(*svg)) {
                drawn.diagrams.insert(b.id, QStringLiteral("<figure class=\"diagram-block\" role=\"img\" aria-label=\"") +
                                                html_text::escape(code) + QStringLiteral("\">") + *clean +
                                                QStringLiteral("</figure>"));
            }
        }
    }
    co_return drawn;
}

QCoro::Task<QString> HtmlRenderer::renderToString(const ExportDocument& document, const ExportContext& context) {
    const Drawn drawn = co_await drawFormulasAndDiagrams(document);
    const ExportMetadata& meta = document.metadata;
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n");
    out += QStringLiteral("  <meta charset=\"UTF-8\">\n");
    out += QStringLiteral("  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n");
    out += QStringLiteral("  <title>") + escapeHtml(meta.title) + QStringLiteral("</title>\n");
    out += generateStyles(context.options);
    // No scripts: formulas and diagrams are drawn into the page, which so
    // loads nothing from elsewhere and runs nothing when it is opened.
    out += QStringLiteral(
        "  <style>\n.note-content { position: relative; }\n"
        ".tessik-decoration-overlay { position: absolute; inset: 0; pointer-events: none; z-index: 10; }\n"
        ".tessik-decoration-overlay img { position: absolute; display: block; }\n"
        ".math-inline svg, .math-block svg { overflow: visible; }\n"
        "  </style>\n");
    out += html_header_builder::headerStyles();
    if (meta.firstLineIndent.value_or(false)) {
        out += QStringLiteral("  <style>.note-content > p { text-indent: 2em; } .note-content > p.drop-cap { text-indent: 0; }</style>\n");
    }
    if (meta.dropCap) {
        out += QStringLiteral("  <style>.note-content > p.drop-cap::first-letter { float: left; font-size: 3.2em; "
                              "line-height: 0.85; font-weight: bold; margin: 0.02em 0.1em 0 0; }</style>\n");
    }
    out += QStringLiteral("</head>\n<body>\n<article class=\"note-content\">\n");
    renderNoteHeaderHtml(out, document, context.options.html, &HtmlRenderer::escapeHtml, &HtmlRenderer::formatDate);
    renderBlocks(out, document, context, drawn);
    const double fontScale = context.options.decorationFontScale.value_or(1.0);
    if (!document.decorations.isEmpty() && decorationOverlay_) out += co_await decorationOverlay_(document, fontScale);
    if (document.hasPageInk() && pageInkOverlay_) out += co_await pageInkOverlay_(document, fontScale);
    out += QStringLiteral("</article>\n</body>\n</html>\n");
    co_return out;
}

void HtmlRenderer::renderBlocks(QString& out, const ExportDocument& document, const ExportContext& context,
                                const Drawn& drawn) const {
    namespace d = html_renderer;
    std::vector<std::pair<QString, int>> stack;  // tag word, level
    std::map<int, int> counters;
    QString previous;  // empty: the previous block was no list item
    int currentLevel = 0;
    bool dropCapGiven = false;
    const QList<ExportBlock>& blocks = document.blocks;

    auto olStart = [&](qsizetype index, int level) {
        for (qsizetype j = index - 1; j >= 0; --j) {
            const ExportBlock& b = blocks[j];
            if (b.type != ExportBlockType::listItem || b.level > level) continue;
            if (b.level == level && b.isOrderedList()) return counters[level] + 1;
            break;
        }
        counters[level] = 0;
        return 1;
    };
    auto openList = [&](const QString& tag, int level, qsizetype index, const ExportBlock& b) {
        if (tag == u"task") out += QStringLiteral("<ul class=\"task-list\">\n");
        else if (tag == u"ol") {
            const int start = b.isOrderedList() ? olStart(index, level) : 1;
            out += start <= 1 ? QStringLiteral("<ol>\n") : QStringLiteral("<ol start=\"%1\">\n").arg(start);
        } else out += QStringLiteral("<ul>\n");
        stack.emplace_back(tag, level);
        currentLevel = level;
    };
    auto closeAll = [&] {
        while (!stack.empty()) {
            d::closeList(out, stack.back().first);
            stack.pop_back();
        }
    };
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const ExportBlock& b = blocks[i];
        QString tag;
        if (!d::isListBlock(b)) {
            closeAll();
            previous.clear();
        } else {
            tag = b.type == ExportBlockType::todoItem ? QStringLiteral("task")
                  : b.isOrderedList()                 ? QStringLiteral("ol")
                                                      : QStringLiteral("ul");
            if (previous.isEmpty() || stack.empty()) {
                openList(tag, b.level, i, b);
            } else if (b.level > currentLevel) {
                openList(tag, b.level, i, b);
            } else if (b.level < currentLevel) {
                while (!stack.empty() && stack.back().second > b.level) {
                    d::closeList(out, stack.back().first);
                    stack.pop_back();
                }
                if (stack.empty()) {
                    openList(tag, b.level, i, b);
                } else {
                    currentLevel = stack.back().second;
                    tag = stack.back().first;
                }
            } else {
                // Same level: the item joins the list that is open there.
                tag = stack.back().first;
            }
            if (b.isOrderedList()) ++counters[b.level];
        }
        bool dropCap = false;
        if (!paged_ && document.metadata.dropCap && !dropCapGiven && b.type == ExportBlockType::paragraph && b.run.text.size() >= 2) {
            dropCap = true;
            dropCapGiven = true;
        }
        out += renderBlock(b, document, context, drawn, dropCap);
        if (d::isListBlock(b)) previous = tag;
    }
    closeAll();
}

QString HtmlRenderer::renderTextRun(const ExportTextRun& run, const Drawn& drawn) const {
    namespace d = html_renderer;
    if (run.spans.isEmpty()) return escapeHtml(run.text);
    QString out;
    // Tags must nest for the page to parse: a span that closes while later
    // ones are open closes those first and opens them again after.
    QList<ExportSpan> open;
    span_walk::Callbacks cb;
    cb.writeText = [&out](QStringView t) { out += escapeHtml(t.toString()); };
    cb.open = [&](const ExportSpan& s) {
        if (s.type == ExportSpanType::mathInline) {
            const QString tex = s.latex().value_or(QString()).trimmed();
            if (const auto it = drawn.inlineMath.constFind(tex); it != drawn.inlineMath.constEnd()) {
                out += *it;
            } else {
                out += QStringLiteral("<span class=\"math-inline\">\\(") + escapeHtml(tex) + QStringLiteral("\\)</span>");
            }
            return;
        }
        out += d::openTag(s);
        open << s;
    };
    cb.close = [&](const ExportSpan& s) {
        if (s.type == ExportSpanType::mathInline) return;
        qsizetype at = -1;
        for (qsizetype i = open.size() - 1; i >= 0; --i) {
            if (open[i] == s) {
                at = i;
                break;
            }
        }
        if (at < 0) return;
        for (qsizetype i = open.size() - 1; i > at; --i) out += d::closeTag(open[i]);
        out += d::closeTag(open[at]);
        for (qsizetype i = at + 1; i < open.size(); ++i) out += d::openTag(open[i]);
        open.removeAt(at);
    };
    span_walk::walk(run.text, span_walk::sortedSpans(run.spans), cb);
    for (qsizetype i = open.size() - 1; i >= 0; --i) out += d::closeTag(open[i]);
    return out;
}

QString HtmlRenderer::renderBlock(const ExportBlock& b, const ExportDocument& document, const ExportContext& context,
                                  const Drawn& drawn, bool dropCap) const {
    const QString run = renderTextRun(b.run, drawn);
    auto attr = [&b](const char* key) { return json::optStr(b.attrs.value(key, Json())); };
    switch (b.type) {
    case ExportBlockType::paragraph:
        return (dropCap ? QStringLiteral("<p class=\"drop-cap\">") : QStringLiteral("<p>")) + run + QStringLiteral("</p>\n");
    case ExportBlockType::heading: {
        const int n = std::clamp(b.headingLevel(), 1, 6);
        if (paged_) return QStringLiteral("<h%1 id=\"").arg(n) + escapeHtml(b.id) + QStringLiteral("\">") + run + QStringLiteral("</h%1>\n").arg(n);
        return QStringLiteral("<h%1>").arg(n) + run + QStringLiteral("</h%1>\n").arg(n);
    }
    case ExportBlockType::codeBlock:
        return QStringLiteral("<pre><code class=\"language-") + escapeHtml(attr("language").value_or(QString())) +
               QStringLiteral("\">") + escapeHtml(b.run.text) + QStringLiteral("</code></pre>\n");
    case ExportBlockType::mathBlock: {
        const QString tex = attr("latex").value_or(b.run.text);
        if (const auto it = drawn.displayMath.constFind(tex.trimmed()); it != drawn.displayMath.constEnd()) {
            return *it + u'\n';
        }
        return QStringLiteral("<div class=\"math-block\">\\[") + escapeHtml(tex) + QStringLiteral("\\]</div>\n");
    }
    case ExportBlockType::blockquote: return QStringLiteral("<blockquote>") + run + QStringLiteral("</blockquote>\n");
    case ExportBlockType::listItem: return QStringLiteral("<li>") + run + QStringLiteral("</li>\n");
    case ExportBlockType::todoItem:
        return (b.isChecked() ? QStringLiteral("<li class=\"task-item completed\">\n  <input type=\"checkbox\" checked disabled>\n")
                              : QStringLiteral("<li class=\"task-item \">\n  <input type=\"checkbox\"  disabled>\n")) +
               QStringLiteral("  <span>") + run + QStringLiteral("</span>\n</li>\n");
    case ExportBlockType::table: return renderTable(b, drawn);
    case ExportBlockType::image:
    case ExportBlockType::canvas:
    case ExportBlockType::inkCanvas: return renderImage(b, document, context);
    case ExportBlockType::asset: return renderAsset(b, document);
    case ExportBlockType::hr: return QStringLiteral("<hr>\n");
    case ExportBlockType::collapsible: {
        const std::optional<ExportTextRun> title = b.collapsibleTitle();
        return (b.isExpanded() ? QStringLiteral("<details open>\n") : QStringLiteral("<details >\n")) +
               QStringLiteral("<summary>") + escapeHtml(title ? title->text : QStringLiteral("Details")) +
               QStringLiteral("</summary>\n<div>") + run + QStringLiteral("</div>\n</details>\n");
    }
    case ExportBlockType::embed:
        return QStringLiteral("<div class=\"embed-block\">\n  <span class=\"embed-icon\">\U0001F4C4</span>\n"
                              "  <span class=\"embed-target\">") +
               escapeHtml(attr("target").value_or(QString())) + QStringLiteral("</span>\n</div>\n");
    case ExportBlockType::refBlock:
        return QStringLiteral("<div class=\"ref-block\">\n  <div class=\"ref-header\">\n    <span class=\"ref-icon\">\U0001F517</span>\n"
                              "    <span class=\"ref-title\">") +
               escapeHtml(attr("targetTitle").value_or(QString())) +
               QStringLiteral("</span>\n  </div>\n  <div class=\"ref-content\">") +
               escapeHtml(attr("refPreview").value_or(b.run.text)) + QStringLiteral("</div>\n</div>\n");
    case ExportBlockType::raw:
        return QStringLiteral("<div class=\"raw-block\">") + escapeHtml(attr("raw").value_or(b.run.text)) +
               QStringLiteral("</div>\n");
    case ExportBlockType::diagram: {
        if (const auto it = drawn.diagrams.constFind(b.id); it != drawn.diagrams.constEnd()) return *it + u'\n';
        return QStringLiteral("<pre class=\"mermaid\">") + escapeHtml(attr("code").value_or(b.run.text)) +
               QStringLiteral("</pre>\n");
    }
    }
    return {};
}

QString HtmlRenderer::renderTable(const ExportBlock& block, const Drawn& drawn) const {
    const std::optional<QList<QList<ExportTableCell>>> rows = block.tableCells();
    if (!rows || rows->isEmpty()) return {};
    QString out = QStringLiteral("<table>\n");
    for (qsizetype r = 0; r < rows->size(); ++r) {
        out += QStringLiteral("<tr>\n");
        const char* cell = r == 0 ? "th" : "td";
        for (const ExportTableCell& c : (*rows)[r]) {
            out += QStringLiteral("  <") + QLatin1String(cell);
            if (c.align && !c.align->isEmpty()) out += QStringLiteral(" style=\"text-align:") + escapeHtml(*c.align) + u'"';
            out += u'>' + renderTextRun(c.run, drawn) + QStringLiteral("</") + QLatin1String(cell) + QStringLiteral(">\n");
        }
        out += QStringLiteral("</tr>\n");
    }
    return out + QStringLiteral("</table>\n");
}

QString HtmlRenderer::renderImage(const ExportBlock& b, const ExportDocument& document, const ExportContext& context) const {
    const QString alt = escapeHtml(b.altText().value_or(QString()));
    const QString id = b.resourceId().value_or(QString());
    const ResolvedResource* resource = id.isEmpty() ? nullptr : document.resources.find(id);
    QString src;
    if (resource) {
        src = context.options.html.mode == HtmlOutputMode::singleFile || html_header_builder::shouldInline(*resource)
                  ? resource->dataUri()
                  : QStringLiteral("assets/") + resource->suggestedFileName();
    } else {
        src = json::str(b.attrs, "url");
    }
    std::optional<int> w = b.imageWidth();
    std::optional<int> h;
    if (!paged_ && resource && resource->width() && resource->height() && *resource->width() > 0) {
        if (!w) w = std::min(*resource->width(), 800);
        h = int(std::lround(double(*w) * *resource->height() / *resource->width()));
    }
    const QString align = json::optStr(b.attrs.value("align", Json())).value_or(QStringLiteral("left"));
    QString style = QStringLiteral("display:block;margin-left:0;margin-right:auto;");
    if (align == u"center") style = QStringLiteral("display:block;margin-left:auto;margin-right:auto;");
    else if (align == u"right") style = QStringLiteral("display:block;margin-left:auto;margin-right:0;");
    if (paged_) style.remove(QStringLiteral("display:block;"));
    QString out = QStringLiteral("<figure class=\"image-block\" style=\"text-align:") + escapeHtml(align) + QStringLiteral("\">\n");
    if (!resource && (html_text::isOutsideUrl(src) || !html_text::isSafeLinkUrl(src))) {
        // A picture from elsewhere would be fetched, and the reader's opening
        // of the page told, each time the page is opened: it is linked instead.
        if (html_text::isSafeLinkUrl(src) && !src.isEmpty()) {
            out += QStringLiteral("  <a href=\"") + escapeHtml(src) + QStringLiteral("\">") +
                   (alt.isEmpty() ? escapeHtml(src) : alt) + QStringLiteral("</a>\n");
        } else {
            out += QStringLiteral("  <span>") + alt + QStringLiteral("</span>\n");
        }
    } else {
        out += QStringLiteral("  <img src=\"") + escapeHtml(src) + QStringLiteral("\" alt=\"") + alt + u'"';
        if (w) out += QStringLiteral(" width=\"%1\"").arg(*w);
        if (h) out += QStringLiteral(" height=\"%1\"").arg(*h);
        out += QStringLiteral(" style=\"") + style + QStringLiteral("\">\n");
    }
    if (!alt.isEmpty()) out += QStringLiteral("  <figcaption>") + alt + QStringLiteral("</figcaption>\n");
    return out + QStringLiteral("</figure>\n");
}

QString HtmlRenderer::renderAsset(const ExportBlock& b, const ExportDocument& document) const {
    const QString label = escapeHtml(b.run.text);
    const QString id = b.resourceId().value_or(QString());
    const ResolvedResource* resource = id.isEmpty() ? nullptr : document.resources.find(id);
    if (resource && resource->isImage()) {
        QString out = QStringLiteral("<figure class=\"asset-block\">\n  <img src=\"") + resource->dataUri() +
                      QStringLiteral("\" alt=\"") + label + u'"';
        if (!paged_ && resource->width() && resource->height() && *resource->width() > 0) {
            const int w = std::min(*resource->width(), 800);
            out += QStringLiteral(" width=\"%1\" height=\"%2\"").arg(w).arg(std::lround(double(w) * *resource->height() / *resource->width()));
        }
        out += QStringLiteral(">\n");
        if (!label.isEmpty()) out += QStringLiteral("  <figcaption>") + label + QStringLiteral("</figcaption>\n");
        return out + QStringLiteral("</figure>\n");
    }
    if (resource) {
        return QStringLiteral("<div class=\"asset-block\">\n  <span class=\"asset-icon\">\U0001F4CE</span>\n  <a href=\"") +
               escapeHtml(resource->dataUri()) + QStringLiteral("\" download=\"") + escapeHtml(resource->suggestedFileName()) +
               QStringLiteral("\">\n    ") + (label.isEmpty() ? escapeHtml(id) : label) +
               QStringLiteral("\n  </a>\n  <span class=\"asset-size\">") + escapeHtml(resource->formattedSize()) +
               QStringLiteral("</span>\n</div>\n");
    }
    return QStringLiteral("<div class=\"asset-block missing\">\n  <span class=\"asset-icon\">\U0001F4CE</span>\n"
                          "  <span class=\"asset-label\">") +
           (label.isEmpty() ? escapeHtml(id) : label) + QStringLiteral("</span>\n  <span class=\"asset-type\">") +
           escapeHtml(b.mimeType().value_or(QStringLiteral("application/octet-stream"))) + QStringLiteral("</span>\n</div>\n");
}
