#pragma once
// The look a paged export takes from its theme: font families, type scale,
// colours, line heights and measures, and the page (paper and margins in
// points). One theme ships, "professional"; the editor's own font and line
// height make a copy of it.
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include "export/models/export_types.h"

#include <optional>

struct TypeScale {
    double baseSize = 11;  // points
    double ratio = 1.25;
    bool operator==(const TypeScale&) const = default;
};

struct ExportColorScheme {
    QColor text{0x1A, 0x1A, 0x1A};
    QColor textSecondary{0x4A, 0x4A, 0x4A};
    QColor textMuted{0x88, 0x88, 0x88};
    QColor heading{0, 0, 0};
    QColor background{0xFF, 0xFF, 0xFF};
    QColor surfaceAlt{0xF8, 0xF8, 0xF8};
    QColor accent{0x25, 0x63, 0xEB};
    QColor link{0x25, 0x63, 0xEB};
    QColor codeBackground{0xF5, 0xF5, 0xF5};
    QColor codeBorder{0xE0, 0xE0, 0xE0};
    QColor codeText{0x33, 0x33, 0x33};
    QColor tableHeader{0xF0, 0xF0, 0xF0};
    QColor tableAlt{0xFA, 0xFA, 0xFA};
    QColor tableBorder{0xDD, 0xDD, 0xDD};
    QColor border{0xE0, 0xE0, 0xE0};
    QColor divider{0xCC, 0xCC, 0xCC};
    QColor quoteBorder{0xBD, 0xBD, 0xBD};
    bool operator==(const ExportColorScheme&) const = default;
};

struct ExportTheme {
    QString id = QStringLiteral("professional");
    QString name = QStringLiteral("Professional");
    QString description = QStringLiteral("Balanced and versatile for general documents");
    QString headingFontFamily = QStringLiteral("Roboto");
    QString bodyFontFamily = QStringLiteral("Source Serif Pro");
    QString monoFontFamily = QStringLiteral("JetBrains Mono");
    TypeScale typeScale;
    ExportColorScheme colors;
    double baseLineHeight = 1.45;
    double headingLineHeight = 1.2;
    double codeLineHeight = 1.35;
    double borderRadius = 4;
    double borderWidth = 1;
    double listIndent = 18;

    static ExportTheme professional() { return {}; }
    bool operator==(const ExportTheme&) const = default;
};

struct MarginSpec {
    double inner = 74;
    double top = 68;
    double outer = 62;
    double bottom = 68;

    MarginSpec copyWith(std::optional<double> inner, std::optional<double> top, std::optional<double> outer,
                        std::optional<double> bottom) const {
        return {inner.value_or(this->inner), top.value_or(this->top), outer.value_or(this->outer), bottom.value_or(this->bottom)};
    }
    bool operator==(const MarginSpec&) const = default;
};

// The running header of a page: the template's placeholders filled per page.
struct HeaderSpec {
    QString templateText = QStringLiteral("{title}");
    bool showOnFirstPage = false;
    double fontScale = 0.8;
};

struct FooterSpec {
    PageNumberPosition position = PageNumberPosition::bottomCenter;
    std::optional<QString> suffixTemplate;
    bool showTotal = false;  // "3 of 12"
    double fontScale = 0.8;
    bool showSeparator = false;
};

// A4 portrait with the standard margins.
struct LayoutSpec {
    QSizeF paperPoints{595.2755905511812, 841.8897637795276};
    bool landscape = false;
    MarginSpec margins;
    std::optional<HeaderSpec> header;
    FooterSpec footer{PageNumberPosition::bottomCenter, QStringLiteral(" of {total}"), true, 0.8, false};

    QSizeF pageSize() const { return landscape ? paperPoints.transposed() : paperPoints; }
};

namespace layout_presets {
inline LayoutSpec a4Standard() { return {}; }
}  // namespace layout_presets

// The block rules of a themed page: sizes from the base at the editor's
// ratios, colours from the page's custom properties with fixed fallbacks.
namespace block_style_css {
QString toCss(const ExportTheme& theme, bool firstLineIndent);
}  // namespace block_style_css
