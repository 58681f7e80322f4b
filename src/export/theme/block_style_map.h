#pragma once
// The sizes, spacings and colours each kind of block takes from an export
// theme, in points; the same rules as CSS for the paged HTML page.
#include "export/models/export_theme.h"

#include <QtCore/QString>
#include <QtGui/QColor>

#include <array>
#include <optional>

struct TextBlockStyle {
    double fontSize = 11;
    double lineHeight = 1.45;
    int fontWeight = 400;
    double marginTop = 0;
    double marginBottom = 11;
    std::optional<double> firstLineIndent;
    bool operator==(const TextBlockStyle&) const = default;
};

struct HeadingBlockStyle {
    std::array<TextBlockStyle, 6> levels;
    // Levels outside 1..6 take level 1.
    const TextBlockStyle& level(int level) const { return levels[level >= 1 && level <= 6 ? level - 1 : 0]; }
};

struct EdgeInsets {
    double top = 0;
    double right = 0;
    double bottom = 0;
    double left = 0;
};

struct CodeBlockStyle {
    double fontSize = 0;
    double lineHeight = 1.4;
    QString fontFamily;
    QColor background;
    QColor borderColor;
    double borderWidth = 0.5;
    double borderRadius = 4;
    EdgeInsets padding;
    double marginTop = 8;
    double marginBottom = 8;
};

struct QuoteBlockStyle {
    double fontSize = 0;
    double lineHeight = 1.45;
    bool italic = false;
    QColor borderColor;
    double borderWidth = 3;
    double paddingLeft = 16;
    double marginTop = 8;
    double marginBottom = 8;
};

struct TableBlockStyle {
    QColor headerBackground;
    int headerFontWeight = 700;
    double headerRuleWidth = 1.5;
    QColor borderColor;
    double borderWidth = 1;
    double cellPaddingHorizontal = 8;
    double cellPaddingVertical = 4;
    bool striped = true;
    QColor altRowColor;
    double marginTop = 16;
    double marginBottom = 16;
};

struct ListBlockStyle {
    double indent = 18;
    double itemSpacing = 4;
    double marginTop = 4;
    double marginBottom = 4;
};

struct ImageBlockStyle {
    double captionSize = 0;
    QColor captionColor{0x75, 0x75, 0x75};
    QString captionPrefix = QStringLiteral("图");
    double spacing = 16;
};

struct MathBlockStyle {
    bool centered = true;
    double spacing = 8;
};

struct HrBlockStyle {
    double thickness = 1;
    QColor color;
    double marginTop = 16;
    double marginBottom = 16;
};

struct BlockStyleMap {
    TextBlockStyle text;
    HeadingBlockStyle headings;
    CodeBlockStyle code;
    QuoteBlockStyle quote;
    TableBlockStyle table;
    ListBlockStyle list;
    ImageBlockStyle image;
    MathBlockStyle math;
    HrBlockStyle hr;

    static BlockStyleMap fromTheme(const ExportTheme& theme, std::optional<bool> noteFirstLineIndent = std::nullopt);
};

namespace BlockStyleMapCSS {
QString toCSS(const BlockStyleMap& styles);
// The shortest decimal that reads back as the same double, with a fraction
// part (11 gives "11.0").
QString number(double value);
// "#rrggbb", alpha dropped.
QString hex(const QColor& color);
}  // namespace BlockStyleMapCSS
