#include "export/theme/export_theme_options.h"

#include "export/theme/block_style_map.h"
#include "utils/color_utils.h"

namespace export_theme_options {

namespace tessik::detail_export_theme_options {
QColor lerp(const QColor& x, const QColor& y, double t) {
    auto ch = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(ch(x.redF(), y.redF()), ch(x.greenF(), y.greenF()), ch(x.blueF(), y.blueF()), ch(x.alphaF(), y.alphaF()));
}
}  // namespace tessik::detail_export_theme_options

ExportColorScheme schemeFromPaper(const QColor& p, const QColor& i) {
    using tessik::detail_export_theme_options::lerp;
    const QVHsl hsl = QVcolorToHSL(i);
    QColor accent = QVcolorFromHSL(hsl.hue, hsl.saturation, QVisLightColor(p) ? 0.45 : 0.65);
    accent.setAlphaF(i.alphaF());
    ExportColorScheme c;
    c.text = i;
    c.textSecondary = lerp(i, p, 0.35);
    c.textMuted = lerp(i, p, 0.55);
    c.heading = i;
    c.background = p;
    c.surfaceAlt = lerp(p, i, 0.05);
    c.accent = accent;
    c.link = accent;
    c.codeBackground = lerp(p, i, 0.04);
    c.codeBorder = lerp(p, i, 0.12);
    c.codeText = i;
    c.tableHeader = lerp(p, i, 0.06);
    c.tableAlt = lerp(p, i, 0.025);
    c.tableBorder = lerp(p, i, 0.15);
    c.border = lerp(p, i, 0.15);
    c.divider = lerp(p, i, 0.1);
    c.quoteBorder = accent;
    return c;
}

ExportTheme themeFor(const ExportOptions& o) {
    ExportTheme theme = ExportTheme::professional();
    if (o.colorMode == ExportColorMode::asEditor && o.paperColorHex) {
        const QColor paper = QVcolorFromHex(o.paperColorHex);
        const QColor ink = o.inkColorHex ? QVcolorFromHex(o.inkColorHex) : QVgetHighContrastInkColor(paper);
        theme.colors = schemeFromPaper(paper, ink);
    }
    if (!o.editorFontFamily && !o.editorFontSize && !o.editorLineHeight) return theme;
    auto part = [](const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : QStringLiteral("_"); };
    auto num = [](const std::optional<double>& v) { return v ? BlockStyleMapCSS::number(*v) : QStringLiteral("_"); };
    theme.id = theme.id + QStringLiteral("-editor:") + part(o.editorFontFamily) + u':' + num(o.editorFontSize) + u':' +
               num(o.editorLineHeight);
    if (o.editorFontFamily) theme.bodyFontFamily = theme.headingFontFamily = *o.editorFontFamily;
    if (o.editorFontSize) theme.typeScale = {*o.editorFontSize * 72 / 96, 1.25};
    if (o.editorLineHeight) theme.baseLineHeight = *o.editorLineHeight;
    return theme;
}

MarginSpec marginFromOption(PrintMargin margin, const std::optional<PageMargins>& custom) {
    if (custom) {
        const double k = 72 / 25.4;
        return {custom->left * k, custom->top * k, custom->right * k, custom->bottom * k};
    }
    switch (margin) {
    case PrintMargin::none: return {0, 0, 0, 0};
    case PrintMargin::narrow: return {36, 36, 36, 36};
    case PrintMargin::wide: return {72, 90, 108, 108};
    case PrintMargin::standard: break;
    }
    return {74, 68, 62, 68};
}

LayoutSpec layoutFor(const PdfExportOptions& o) {
    LayoutSpec spec;
    spec.paperPoints = o.paperSize.size();
    spec.landscape = o.orientation == PrintOrientation::landscape;
    spec.margins = marginFromOption(o.margin, o.customMargins);
    if (o.showHeader) spec.header = HeaderSpec{QStringLiteral("{title}"), o.showHeaderOnFirstPage, 0.8};
    spec.footer = FooterSpec{PageNumberPosition::bottomCenter, std::nullopt, false, 0.8, true};
    return spec;
}

}  // namespace export_theme_options
