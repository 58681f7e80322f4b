#include "export/renderers/html_paged_renderer.h"

#include "export/renderers/html_header_builder.h"
#include "utils/color_utils.h"

#include <QtCore/QStringList>

#include <cmath>

namespace html_paged_renderer {

// The shortest decimal that reads back, ".0" for whole values.
QString num(double v) {
    if (v == std::floor(v) && std::abs(v) < 1e15) return QString::number(qint64(v)) + QStringLiteral(".0");
    for (int precision = 1; precision < 17; ++precision) {
        const QString text = QString::number(v, 'g', precision);
        if (text.toDouble() == v) return text;
    }
    return QString::number(v, 'g', 17);
}

QColor mix(const QColor& x, const QColor& y, double t) {
    return QColor::fromRgbF(float(x.redF() + (y.redF() - x.redF()) * t), float(x.greenF() + (y.greenF() - x.greenF()) * t),
                            float(x.blueF() + (y.blueF() - x.blueF()) * t));
}

// A font family inside quotes in a style sheet: nothing that ends them.
QString family(const QString& f) {
    QString out = f;
    out.remove(u'\'').remove(u'"').remove(u'<').remove(u'>').remove(u';').remove(u'{').remove(u'}').remove(u'\\');
    return out;
}

}  // namespace html_paged_renderer

QString HtmlPagedRenderer::colorToHex(const QColor& c) {
    return QStringLiteral("#%1%2%3")
        .arg(int(std::lround(c.redF() * 255)), 2, 16, QLatin1Char('0'))
        .arg(int(std::lround(c.greenF() * 255)), 2, 16, QLatin1Char('0'))
        .arg(int(std::lround(c.blueF() * 255)), 2, 16, QLatin1Char('0'));
}

ExportTheme HtmlPagedRenderer::themeFor(const ExportOptions& o) {
    namespace d = html_paged_renderer;
    ExportTheme theme = ExportTheme::professional();
    if (!o.editorFontFamily && !o.editorFontSize && !o.editorLineHeight) return theme;
    auto part = [](const QString& v) { return v.isEmpty() ? QStringLiteral("_") : v; };
    theme.id = QStringLiteral("professional-editor:") + part(o.editorFontFamily.value_or(QString())) + u':' +
               part(o.editorFontSize ? d::num(*o.editorFontSize) : QString()) + u':' +
               part(o.editorLineHeight ? d::num(*o.editorLineHeight) : QString());
    if (o.editorFontFamily) theme.bodyFontFamily = theme.headingFontFamily = d::family(*o.editorFontFamily);
    if (o.editorFontSize) theme.typeScale.baseSize = *o.editorFontSize * 72 / 96;
    if (o.editorLineHeight) theme.baseLineHeight = *o.editorLineHeight;
    return theme;
}

QString HtmlPagedRenderer::cssVariables(const ExportTheme& t, const ExportOptions& o) {
    namespace d = html_paged_renderer;
    const double b = t.typeScale.baseSize;
    auto pt = [](double v) { return d::num(v) + QStringLiteral("pt"); };
    auto px = [](double v) { return d::num(v) + QStringLiteral("px"); };
    const ExportColorScheme& c = t.colors;
    QString s = QStringLiteral(":root {\n");
    s += QStringLiteral("  /* fonts */\n  --font-heading: '%1', system-ui, sans-serif;\n  --font-body: '%2', Georgia, serif;\n"
                        "  --font-mono: '%3', 'Courier New', monospace;\n\n")
             .arg(d::family(t.headingFontFamily), d::family(t.bodyFontFamily), d::family(t.monoFontFamily));
    s += QStringLiteral("  /* type scale */\n");
    s += QStringLiteral("  --font-size-xs: ") + pt(b / 1.5625) + QStringLiteral(";\n  --font-size-sm: ") + pt(b / 1.25) +
         QStringLiteral(";\n  --font-size-body: ") + pt(b) + QStringLiteral(";\n  --font-size-h6: ") + pt(b) +
         QStringLiteral(";\n  --font-size-h5: ") + pt(b) + QStringLiteral(";\n  --font-size-h4: ") + pt(b * 1.125) +
         QStringLiteral(";\n  --font-size-h3: ") + pt(b * 1.25) + QStringLiteral(";\n  --font-size-h2: ") + pt(b * 1.5) +
         QStringLiteral(";\n  --font-size-h1: ") + pt(b * 2) + QStringLiteral(";\n\n");
    s += QStringLiteral("  /* line heights */\n  --line-height-body: ") + d::num(t.baseLineHeight) +
         QStringLiteral(";\n  --line-height-heading: ") + d::num(t.headingLineHeight) + QStringLiteral(";\n  --line-height-code: ") +
         d::num(t.codeLineHeight) + QStringLiteral(";\n\n");
    const QList<std::pair<const char*, QColor>> colors = {
        {"text", c.text},           {"text-secondary", c.textSecondary}, {"text-muted", c.textMuted},
        {"heading", c.heading},     {"background", c.background},       {"surface-alt", c.surfaceAlt},
        {"accent", c.accent},       {"link", c.link},                   {"code-bg", c.codeBackground},
        {"code-border", c.codeBorder}, {"code-text", c.codeText},       {"table-header", c.tableHeader},
        {"table-alt", c.tableAlt},  {"table-border", c.tableBorder},    {"border", c.border},
        {"divider", c.divider},     {"quote-border", c.quoteBorder}};
    s += QStringLiteral("  /* colours */\n");
    for (const auto& [name, color] : colors) s += QStringLiteral("  --color-") + QLatin1String(name) + QStringLiteral(": ") + colorToHex(color) + QStringLiteral(";\n");
    s += QStringLiteral("\n  /* spacing */\n  --spacing-xs: 4px;\n  --spacing-sm: 8px;\n  --spacing-md: 12px;\n  --spacing-lg: 16px;\n"
                        "  --spacing-xl: 24px;\n  --spacing-xxl: 32px;\n\n");
    s += QStringLiteral("  /* decorations */\n  --border-radius: ") + px(t.borderRadius) + QStringLiteral(";\n  --border-width: ") +
         px(t.borderWidth) + QStringLiteral(";\n  --list-indent: ") + px(t.listIndent) + QStringLiteral(";\n}\n");
    if (o.colorMode == ExportColorMode::asEditor && o.paperColorHex) {
        const QColor paper = QVcolorFromHex(*o.paperColorHex);
        const QColor ink = o.inkColorHex ? QVcolorFromHex(*o.inkColorHex) : QVgetHighContrastInkColor(paper);
        // Opaque: a high-contrast ink is given with alpha.
        const QColor inkOnPaper = d::mix(paper, QColor::fromRgbF(ink.redF(), ink.greenF(), ink.blueF()), ink.alphaF());
        float h = 0, sat = 0, l = 0;
        inkOnPaper.getHslF(&h, &sat, &l);
        const QColor accent = QColor::fromHslF(h < 0 ? 0 : h, sat, QVisLightColor(paper) ? 0.45f : 0.65f);
        auto line = [&s](const char* name, const QColor& v) {
            s += QStringLiteral("  --color-") + QLatin1String(name) + QStringLiteral(": ") + colorToHex(v) + QStringLiteral(";\n");
        };
        s += QStringLiteral(":root {\n");
        line("text", inkOnPaper);
        line("heading", inkOnPaper);
        line("code-text", inkOnPaper);
        line("text-secondary", d::mix(inkOnPaper, paper, 0.35));
        line("text-muted", d::mix(inkOnPaper, paper, 0.55));
        line("background", paper);
        line("surface-alt", d::mix(paper, inkOnPaper, 0.05));
        line("accent", accent);
        line("link", accent);
        line("quote-border", accent);
        line("code-bg", d::mix(paper, inkOnPaper, 0.04));
        line("code-border", d::mix(paper, inkOnPaper, 0.12));
        line("table-header", d::mix(paper, inkOnPaper, 0.06));
        line("table-alt", d::mix(paper, inkOnPaper, 0.025));
        line("table-border", d::mix(paper, inkOnPaper, 0.15));
        line("border", d::mix(paper, inkOnPaper, 0.15));
        line("divider", d::mix(paper, inkOnPaper, 0.1));
        if (o.editorFontFamily && !o.editorFontFamily->isEmpty()) {
            const QString f = QStringLiteral("'") + d::family(*o.editorFontFamily) + QStringLiteral("', system-ui, sans-serif");
            s += QStringLiteral("  --font-body: ") + f + QStringLiteral(";\n  --font-heading: ") + f + QStringLiteral(";\n");
        }
        if (o.editorFontSize) s += QStringLiteral("  --font-size-body: ") + pt(*o.editorFontSize * 72 / 96) + QStringLiteral(";\n");
        if (o.editorLineHeight) s += QStringLiteral("  --line-height-body: ") + d::num(*o.editorLineHeight) + QStringLiteral(";\n");
        s += QStringLiteral("}\n");
    }
    return s;
}

QString HtmlPagedRenderer::pagedMediaStyles(const LayoutSpec& layout) {
    namespace d = html_paged_renderer;
    auto pt = [](double v) { return d::num(v) + QStringLiteral("pt"); };
    const QSizeF size = layout.pageSize();
    const MarginSpec& m = layout.margins;
    QString s = QStringLiteral("/* CSS Paged Media */\n");
    s += QStringLiteral("@page { size: ") + pt(size.width()) + u' ' + pt(size.height()) + QStringLiteral("; margin: ") + pt(m.top) + u' ' +
         pt(m.outer) + u' ' + pt(m.bottom) + u' ' + pt(m.inner) + QStringLiteral("; }\n");
    s += QStringLiteral("@page :left { margin-left: ") + pt(m.outer) + QStringLiteral("; margin-right: ") + pt(m.inner) + QStringLiteral("; }\n");
    s += QStringLiteral("@page :right { margin-left: ") + pt(m.inner) + QStringLiteral("; margin-right: ") + pt(m.outer) + QStringLiteral("; }\n");
    s += QStringLiteral("@page :first { margin-top: ") + pt(m.top * 1.5) + QStringLiteral("; }\n");
    s += QStringLiteral(
        "/* Page break control */\n"
        "h1, h2, h3, h4, h5, h6 { break-after: avoid; break-inside: avoid; }\n"
        "p, li, blockquote { orphans: 2; widows: 2; }\n"
        "figure, table, pre { break-inside: avoid; }\n"
        ".image-block { margin: 1rem 0; }\n"
        ".image-block img { max-width: 100%; height: auto; display: block; margin: 0 auto; }\n"
        ".image-block figcaption { color: #666; font-size: 0.875rem; margin-top: 0.4rem; text-align: center; }\n"
        "/* Keep colours when printed */\n"
        "* { -webkit-print-color-adjust: exact !important; print-color-adjust: exact !important; }\n"
        "@media print {\n  html, body { max-width: none; padding: 0; }\n  .note-content { max-width: none; }\n}\n");
    return s;
}

QCoro::Task<QString> HtmlPagedRenderer::renderToString(const ExportDocument& document, const ExportContext& context) {
    const Drawn drawn = co_await drawFormulasAndDiagrams(document);
    const ExportOptions& o = context.options;
    const ExportTheme theme = themeFor(o);
    QString out = QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n  <meta charset=\"UTF-8\">\n"
                                 "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
                                 "  <meta name=\"generator\" content=\"Tessik Notes\">\n");
    out += QStringLiteral("  <title>") + escapeHtml(document.metadata.title) + QStringLiteral("</title>\n  <style>\n");
    out += cssVariables(theme, o);
    out += QStringLiteral(
        "* { box-sizing: border-box; }\n"
        "html { background-color: var(--color-background); }\n"
        "body { font-family: var(--font-body); font-size: var(--font-size-body); line-height: var(--line-height-body); "
        "color: var(--color-text); background-color: var(--color-background); max-width: 800px; margin: 0 auto; padding: 2rem; }\n"
        ".note-content { margin: 0 auto; }\n"
        ".note-meta { display: flex; justify-content: space-between; align-items: center; margin-bottom: var(--spacing-md); }\n"
        ".note-tags { display: flex; flex-wrap: wrap; gap: var(--spacing-xs); }\n"
        ".note-date { color: var(--color-text-muted); font-size: var(--font-size-sm); white-space: nowrap; }\n"
        ".tag { display: inline-block; background: var(--color-code-bg); color: var(--color-text-secondary); padding: 2px var(--spacing-sm); "
        "border-radius: var(--border-radius); margin-right: var(--spacing-xs); font-size: var(--font-size-sm); }\n"
        "a { color: var(--color-link); text-decoration: none; }\na:hover { text-decoration: underline; }\n"
        ".wikilink { color: var(--color-accent); }\n"
        "code { font-family: var(--font-mono); font-size: 0.9em; background: var(--color-code-bg); padding: 0.1em 0.3em; "
        "border-radius: calc(var(--border-radius) / 2); }\n"
        "ul, ol, .task-list { padding-left: var(--list-indent); margin-left: 0; }\n"
        ".task-list { list-style: none; }\n"
        ".task-item { display: flex; align-items: flex-start; gap: 0.4em; }\n"
        ".task-item.completed span { color: var(--color-text-muted); }\n"
        "strong { font-weight: 600; }\nem { font-style: italic; }\n"
        "sub, sup { font-size: 0.75em; }\n"
        ".math-inline { font-family: var(--font-mono); }\n"
        ".math-block { text-align: center; margin: var(--spacing-md) 0; font-family: var(--font-mono); }\n"
        ".math-inline svg, .math-block svg { overflow: visible; }\n"
        ".note-header { margin-bottom: var(--spacing-lg); }\n"
        ".note-header .header-title { margin: 0; font-family: var(--font-heading); color: var(--color-heading); "
        "line-height: var(--line-height-heading); }\n"
        ".header-default .header-title, .header-minimal .header-title, .header-classic .header-title { font-size: var(--font-size-h1); }\n"
        ".header-classic, .header-newspaper, .header-academic { text-align: center; }\n"
        ".header-magazine .header-divider { width: 60px; height: 3px; background: var(--color-border); border-radius: 2px; margin: var(--spacing-md) 0; }\n"
        ".header-newspaper .header-rule { height: 1px; background: #333; margin: var(--spacing-sm) 0; }\n"
        ".header-newspaper .header-rule-thick { height: 3px; background: #333; margin-top: 2px; }\n"
        ".header-academic .abstract-box { text-align: justify; border-top: 1px solid #ccc; border-bottom: 1px solid #ccc; "
        "padding: var(--spacing-md); margin: var(--spacing-md) var(--spacing-lg); }\n"
        ".header-cover { width: 100%; object-fit: cover; display: block; }\n"
        ".header-cover-magazine { height: 200px; margin-bottom: var(--spacing-md); }\n"
        ".header-cover-newspaper { height: 160px; margin-bottom: var(--spacing-sm); }\n");
    out += block_style_css::toCss(theme, document.metadata.firstLineIndent.value_or(false));
    out += pagedMediaStyles(layout_presets::a4Standard());
    out += QStringLiteral(
        ".note-content { position: relative; }\n"
        ".tessik-decoration-overlay { position: absolute; inset: 0; pointer-events: none; z-index: 10; }\n"
        ".tessik-decoration-overlay img { position: absolute; display: block; }\n  </style>\n");
    out += QStringLiteral("</head>\n<body>\n<article class=\"note-content\">\n");
    renderNoteHeaderHtml(out, document, o.html, &HtmlRenderer::escapeHtml, &HtmlRenderer::formatDate);
    renderBlocks(out, document, context, drawn);
    const double fontScale = o.decorationFontScale.value_or(1.0);
    if (!document.decorations.isEmpty() && decorationOverlay_) out += co_await decorationOverlay_(document, fontScale);
    if (document.hasPageInk() && pageInkOverlay_) out += co_await pageInkOverlay_(document, fontScale);
    out += QStringLiteral("</article>\n</body>\n</html>\n");
    co_return out;
}
