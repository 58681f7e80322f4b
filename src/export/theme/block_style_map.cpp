#include "export/theme/block_style_map.h"

#include <cmath>

BlockStyleMap BlockStyleMap::fromTheme(const ExportTheme& theme, std::optional<bool> noteFirstLineIndent) {
    const double b = theme.typeScale.baseSize;
    const double lh = theme.baseLineHeight;
    BlockStyleMap s;
    s.text = {b, lh, 400, 0, b, noteFirstLineIndent.value_or(false) ? std::optional<double>(2 * b) : std::nullopt};
    // The editor's heading ratios, not powers of the type scale.
    const double sizes[6] = {2.0, 1.5, 1.25, 1.125, 1, 1};
    const double tops[6] = {1.636, 1.273, 0.909, 0.727, 0.727, 0.727};
    const double bottoms[6] = {0.909, 0.727, 0.545, 0.364, 0.364, 0.364};
    for (int i = 0; i < 6; ++i) s.headings.levels[i] = {sizes[i] * b, lh, 700, tops[i] * b, bottoms[i] * b, std::nullopt};
    s.code.fontSize = 0.95 * b;
    s.code.lineHeight = 1.4;
    s.code.fontFamily = QStringLiteral("JetBrains Mono");
    s.code.background = QColor(0xFA, 0xFA, 0xFA);
    s.code.borderColor = QColor(0xE0, 0xE0, 0xE0);
    s.code.padding = {12, 12, 12, 12};
    s.quote.fontSize = b;
    s.quote.lineHeight = lh;
    s.quote.borderColor = QColor(0xBD, 0xBD, 0xBD);
    s.table.headerBackground = QColor(0xF5, 0xF5, 0xF5);
    s.table.borderColor = theme.colors.tableBorder;
    s.table.altRowColor = theme.colors.tableAlt;
    s.image.captionSize = 0.9 * b;
    s.hr.color = theme.colors.divider;
    return s;
}

namespace BlockStyleMapCSS {

QString number(double v) {
    if (v == std::floor(v) && std::abs(v) < 1e15) return QString::number(qint64(v)) + QStringLiteral(".0");
    for (int precision = 1; precision <= 17; ++precision) {
        const QString text = QString::number(v, 'g', precision);
        if (text.toDouble() == v) return text.contains(u'.') || text.contains(u'e') ? text : text + QStringLiteral(".0");
    }
    return QString::number(v, 'g', 17);
}

QString hex(const QColor& c) {
    return QStringLiteral("#%1%2%3")
        .arg(int(std::lround(c.redF() * 255)), 2, 16, QLatin1Char('0'))
        .arg(int(std::lround(c.greenF() * 255)), 2, 16, QLatin1Char('0'))
        .arg(int(std::lround(c.blueF() * 255)), 2, 16, QLatin1Char('0'));
}

QString toCSS(const BlockStyleMap& s) {
    QString out;
    auto open = [&](const QString& selector) { out += selector + QStringLiteral(" {\n"); };
    auto decl = [&](const char* property, const QString& value) {
        out += QStringLiteral("  ") + QLatin1String(property) + QStringLiteral(": ") + value + QStringLiteral(";\n");
    };
    auto close = [&] { out += QStringLiteral("}\n"); };
    auto pt = [](double v) { return number(v) + QStringLiteral("pt"); };
    auto px = [](double v) { return number(v) + QStringLiteral("px"); };
    auto margin = [&](double top, double bottom) { return pt(top) + QStringLiteral(" 0 ") + pt(bottom) + QStringLiteral(" 0"); };
    auto var = [](const char* name, const QColor& c) { return QStringLiteral("var(--") + QLatin1String(name) + QStringLiteral(", ") + hex(c) + u')'; };

    open(QStringLiteral("p"));
    decl("font-size", pt(s.text.fontSize));
    decl("line-height", number(s.text.lineHeight));
    decl("margin-bottom", pt(s.text.marginBottom));
    if (s.text.firstLineIndent) decl("text-indent", pt(*s.text.firstLineIndent));
    close();
    for (int i = 0; i < 6; ++i) {
        const TextBlockStyle& h = s.headings.levels[i];
        open(QStringLiteral("h%1").arg(i + 1));
        decl("font-size", pt(h.fontSize));
        decl("line-height", number(h.lineHeight));
        decl("font-weight", QString::number(h.fontWeight));
        decl("margin-top", pt(h.marginTop));
        decl("margin-bottom", pt(h.marginBottom));
        close();
    }
    open(QStringLiteral("pre"));
    decl("font-size", pt(s.code.fontSize));
    decl("line-height", number(s.code.lineHeight));
    decl("font-family", s.code.fontFamily + QStringLiteral(", monospace"));
    decl("background-color", var("color-code-bg", s.code.background));
    decl("border", px(s.code.borderWidth) + QStringLiteral(" solid ") + var("color-code-border", s.code.borderColor));
    decl("border-radius", px(s.code.borderRadius));
    decl("padding", px(s.code.padding.top) + u' ' + px(s.code.padding.right) + u' ' + px(s.code.padding.bottom) + u' ' +
                        px(s.code.padding.left));
    decl("margin", margin(s.code.marginTop, s.code.marginBottom));
    close();
    open(QStringLiteral("blockquote"));
    decl("font-size", pt(s.quote.fontSize));
    decl("line-height", number(s.quote.lineHeight));
    decl("border-left", px(s.quote.borderWidth) + QStringLiteral(" solid ") + var("color-quote-border", s.quote.borderColor));
    decl("padding-left", px(s.quote.paddingLeft));
    decl("margin", margin(s.quote.marginTop, s.quote.marginBottom));
    close();
    open(QStringLiteral("table"));
    decl("border-collapse", QStringLiteral("collapse"));
    decl("width", QStringLiteral("100%"));
    decl("margin", margin(s.table.marginTop, s.table.marginBottom));
    close();
    open(QStringLiteral("th"));
    decl("background-color", var("color-table-header", s.table.headerBackground));
    decl("font-weight", QString::number(s.table.headerFontWeight));
    close();
    open(QStringLiteral("th, td"));
    decl("border", px(s.table.borderWidth) + QStringLiteral(" solid ") + var("color-table-border", s.table.borderColor));
    decl("padding", px(2 * s.table.cellPaddingVertical) + u' ' + px(2 * s.table.cellPaddingHorizontal));
    close();
    open(QStringLiteral("tr:nth-child(even)"));
    decl("background-color", var("color-table-alt", s.table.altRowColor));
    close();
    open(QStringLiteral("ul, ol"));
    decl("padding-left", px(s.list.indent));
    decl("margin", margin(s.list.marginTop, s.list.marginBottom));
    close();
    open(QStringLiteral("li"));
    decl("margin-bottom", px(s.list.itemSpacing));
    close();
    open(QStringLiteral("hr"));
    decl("border", QStringLiteral("none"));
    decl("border-top", px(s.hr.thickness) + QStringLiteral(" solid ") + var("color-divider", s.hr.color));
    decl("margin", margin(s.hr.marginTop, s.hr.marginBottom));
    close();
    return out;
}

}  // namespace BlockStyleMapCSS
