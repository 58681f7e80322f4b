#include "export/models/export_theme.h"

namespace block_style_css {

QString toCss(const ExportTheme& theme, bool firstLineIndent) {
    const double b = theme.typeScale.baseSize;
    auto pt = [](double v) { return QString::number(v, 'g', 6) + QStringLiteral("pt"); };
    QString css;
    css += QStringLiteral("p { font-size: %1; line-height: %2; margin: 0 0 %3 0;%4 }\n")
               .arg(pt(b), QString::number(theme.baseLineHeight), pt(b * 0.6),
                    firstLineIndent ? QStringLiteral(" text-indent: ") + pt(2 * b) + u';' : QString());
    const double scales[] = {2, 1.5, 1.25, 1.125, 1, 1};
    for (int i = 0; i < 6; ++i) {
        css += QStringLiteral("h%1 { font-size: %2; line-height: %3; margin: %4 0 %5 0; }\n")
                   .arg(i + 1)
                   .arg(pt(b * scales[i]), QString::number(theme.headingLineHeight), pt(b * scales[i] * 0.8), pt(b * 0.4));
    }
    css += QStringLiteral(
               "pre { background: var(--color-code-bg, #f5f5f5); border: 1px solid var(--color-code-border, #e0e0e0); "
               "padding: 8pt; border-radius: 4px; line-height: %1; overflow-x: auto; }\n")
               .arg(theme.codeLineHeight);
    css += QStringLiteral(
        "blockquote { border-left: 3px solid var(--color-quote-border, #bdbdbd); margin: 8pt 0; padding: 2pt 10pt; }\n"
        "table { border-collapse: collapse; width: 100%; margin: 8pt 0; }\n"
        "th { background: var(--color-table-header, #f0f0f0); font-weight: 600; }\n"
        "th, td { border: 1px solid var(--color-table-border, #dddddd); padding: 4pt 6pt; text-align: left; }\n"
        "tr:nth-child(even) td { background: var(--color-table-alt, #fafafa); }\n"
        "ul, ol { margin: 4pt 0; }\n"
        "li { margin: 2pt 0; }\n"
        "hr { border: none; border-top: 1px solid var(--color-divider, #cccccc); margin: 12pt 0; }\n");
    return css;
}

}  // namespace block_style_css
