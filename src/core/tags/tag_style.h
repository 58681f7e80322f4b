#pragma once
// The appearance of one tag: palette or hex colour, chip variant, shape, icon,
// gradient, effects, typography and the dynamic rules for deadline, completion
// and hierarchy depth. An immutable value with its JSON form.
#include "theme/color_scheme.h"
#include "utils/json.h"

#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

enum class SemanticColor {
    neutral,
    primary,
    secondary,
    success,
    warning,
    danger,
    info,
    work,
    personal,
    creative,
    learning,
    health,
    finance,
    travel,
    social
};
enum class PillVariant { filled, outlined, soft, ghost, glass, gradient };
enum class PillShape { rounded, capsule, square };
enum class GradientType { linear, radial };
enum class TagIconType { none, material, emoji, custom, lucide };

QString enumName(SemanticColor v);
QString enumName(PillVariant v);
QString enumName(PillShape v);
QString enumName(GradientType v);
QString enumName(TagIconType v);
// "PillVariant.soft" and the like.
QString describe(SemanticColor v);
QString describe(PillVariant v);
QString describe(PillShape v);
QString describe(GradientType v);
QString describe(TagIconType v);
std::optional<SemanticColor> parseSemanticColor(const QString& name);
std::optional<PillVariant> parsePillVariant(const QString& name);
std::optional<PillShape> parsePillShape(const QString& name);

struct ColorPair {
    QColor light;
    QColor dark;
    Json toJson() const;
};

// The built-in palette colour pair of a semantic colour.
ColorPair semanticPalette(SemanticColor c);

namespace tag_color {
// "#RRGGBB" or "#AARRGGBB" (hash optional, any case); none for other lengths
// and for text that is not hexadecimal.
std::optional<QColor> hexToColor(const QString& text);
// "#RRGGBB", upper case, alpha dropped.
QString colorToHex(const QColor& c);
inline QColor grey() { return QColor::fromRgba(0xFF9E9E9E); }
}  // namespace tag_color

// The glyph of a material icon name: the ligature name and code point in the
// Material Icons font.
struct TagIconGlyph {
    QString glyphName;
    char32_t codepoint = 0;
    QString text() const;
    static QString fontFamily();
    bool operator==(const TagIconGlyph& o) const { return codepoint == o.codepoint && glyphName == o.glyphName; }
};

struct TagIcon {
    TagIconType type = TagIconType::none;
    std::optional<QString> value;
    std::optional<QString> color;

    static TagIcon material(const QString& name) { return {TagIconType::material, name, std::nullopt}; }
    static TagIcon emoji(const QString& text) { return {TagIconType::emoji, text, std::nullopt}; }

    // The names of the built-in icon map, in map order.
    static QStringList availableIcons();
    // The glyph of a material icon of the built-in map; none otherwise.
    std::optional<TagIconGlyph> iconData() const;

    Json toJson() const;
    static TagIcon fromJson(const Json& obj);
    bool operator==(const TagIcon& o) const { return type == o.type && value == o.value && color == o.color; }
};

// A gradient ready to paint. Alignment points run from (-1,-1), the top-left
// corner of the box, to (1,1), the bottom-right one.
struct PaintGradient {
    GradientType type = GradientType::linear;
    QList<QColor> colors;
    QPointF begin;
    QPointF end;
};

struct GradientSpec {
    QStringList colors{QStringLiteral("#808080"), QStringLiteral("#606060")};
    double angle = 135;
    GradientType type = GradientType::linear;

    PaintGradient toPaintGradient() const;
    Json toJson() const;
    static GradientSpec fromJson(const Json& obj);
    bool operator==(const GradientSpec& o) const { return colors == o.colors && angle == o.angle && type == o.type; }
};

struct TimeBasedStyle {
    std::optional<qint64> urgentWithinHours;
    std::optional<SemanticColor> urgentColor;
    std::optional<SemanticColor> overdueColor;
    bool pulseWhenUrgent = false;
    Json toJson() const;
    static TimeBasedStyle fromJson(const Json& obj);
};

struct StateBasedStyle {
    std::optional<double> completedOpacity;
    bool completedStrikethrough = false;
    std::optional<double> archivedOpacity;
    Json toJson() const;
    static StateBasedStyle fromJson(const Json& obj);
};

struct HierarchyStyle {
    bool inheritFromParent = true;
    std::optional<double> depthDarkenPercent;
    bool showDepthIndicator = false;
    Json toJson() const;
    static HierarchyStyle fromJson(const Json& obj);
};

struct DynamicStyle {
    std::optional<TimeBasedStyle> timeBased;
    std::optional<StateBasedStyle> stateBased;
    std::optional<HierarchyStyle> hierarchyBased;
    bool hasAnyPart() const { return timeBased || stateBased || hierarchyBased; }
    Json toJson() const;
    static DynamicStyle fromJson(const Json& obj);
};

struct TagStyle {
    std::optional<SemanticColor> semantic;
    std::optional<QString> colorHex;
    std::optional<QString> bgHex;
    std::optional<QString> textHex;
    PillVariant variant = PillVariant::soft;
    TagIcon icon;
    std::optional<GradientSpec> gradient;
    PillShape shape = PillShape::rounded;
    std::optional<double> glowIntensity;
    std::optional<double> borderRadius;
    std::optional<double> elevation;
    std::optional<double> opacity;
    std::optional<double> borderWidth;
    std::optional<double> fontScale;
    std::optional<qint64> fontWeight;
    std::optional<double> letterSpacing;
    std::optional<DynamicStyle> dynamic;
    qint64 priority = 0;
    std::optional<QString> accessibilityLabel;

    // A soft, rounded style of a palette colour.
    static TagStyle fromSemantic(SemanticColor color, TagIcon icon = {});

    struct Changes {
        std::optional<QString> colorHex;
        std::optional<double> fontScale;
        std::optional<PillVariant> variant;
    };
    TagStyle copyWith(const Changes& changes) const;

    // The main colour for a light or dark theme.
    QColor getPrimaryColor(Brightness brightness) const;

    Json toJson() const;
    // Throws TypeError for a member of the wrong JSON type.
    static TagStyle fromJson(const Json& obj);

    bool operator==(const TagStyle& o) const { return toJson() == o.toJson(); }
};
