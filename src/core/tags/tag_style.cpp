#include "core/tags/tag_style.h"

#include "core/tags/tag_json.h"

#include <cmath>
#include <iterator>

namespace {

const char* const kSemanticNames[] = {"neutral",  "primary", "secondary", "success",  "warning",
                                      "danger",   "info",    "work",      "personal", "creative",
                                      "learning", "health",  "finance",   "travel",   "social"};
const char* const kVariantNames[] = {"filled", "outlined", "soft", "ghost", "glass", "gradient"};
const char* const kShapeNames[] = {"rounded", "capsule", "square"};
const char* const kGradientNames[] = {"linear", "radial"};
const char* const kIconTypeNames[] = {"none", "material", "emoji", "custom", "lucide"};

template <typename E, size_t N>
std::optional<E> parseName(const char* const (&names)[N], const QString& name) {
    for (size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i])) return static_cast<E>(i);
    }
    return std::nullopt;
}

const QRgb kPalette[][2] = {
    {0xFF4B5563, 0xFF9CA3AF}, {0xFF2563EB, 0xFF3B82F6}, {0xFF4B5563, 0xFF9CA3AF}, {0xFF16A34A, 0xFF22C55E},
    {0xFFD97706, 0xFFFBBF24}, {0xFFDC2626, 0xFFEF4444}, {0xFF2563EB, 0xFF3B82F6}, {0xFF2563EB, 0xFF60A5FA},
    {0xFF7C3AED, 0xFFA78BFA}, {0xFFDB2777, 0xFFF472B6}, {0xFF059669, 0xFF34D399}, {0xFF10B981, 0xFF6EE7B7},
    {0xFF0D9488, 0xFF2DD4BF}, {0xFFF59E0B, 0xFFFCD34D}, {0xFFEC4899, 0xFFF9A8D4},
};

// A semantic colour member; an unknown name reads as neutral.
std::optional<SemanticColor> readSemantic(const Json& obj, const char* key) {
    const auto name = tag_json::optString(obj, key);
    if (!name) return std::nullopt;
    return parseSemanticColor(*name).value_or(SemanticColor::neutral);
}

// The cosine and sine approximations of the gradient direction; kept as they
// are so a stored angle draws the same everywhere.
double approxCos(double x) {
    if (std::isnan(x)) return 0;
    const double k = std::trunc(x / 6.28);
    const double r = x - k * 6.28;
    if (std::fabs(r) < 1.57) return 1 - r * r / 2;
    const double d = r - 3.14;
    return -(1 - d * d / 2);
}
double approxSin(double x) { return approxCos(x - 1.57); }

}  // namespace

QString enumName(SemanticColor v) { return QLatin1String(kSemanticNames[static_cast<int>(v)]); }
QString enumName(PillVariant v) { return QLatin1String(kVariantNames[static_cast<int>(v)]); }
QString enumName(PillShape v) { return QLatin1String(kShapeNames[static_cast<int>(v)]); }
QString enumName(GradientType v) { return QLatin1String(kGradientNames[static_cast<int>(v)]); }
QString enumName(TagIconType v) { return QLatin1String(kIconTypeNames[static_cast<int>(v)]); }
QString describe(SemanticColor v) { return QStringLiteral("SemanticColor.") + enumName(v); }
QString describe(PillVariant v) { return QStringLiteral("PillVariant.") + enumName(v); }
QString describe(PillShape v) { return QStringLiteral("PillShape.") + enumName(v); }
QString describe(GradientType v) { return QStringLiteral("GradientType.") + enumName(v); }
QString describe(TagIconType v) { return QStringLiteral("TagIconType.") + enumName(v); }

std::optional<SemanticColor> parseSemanticColor(const QString& name) {
    return parseName<SemanticColor>(kSemanticNames, name);
}
std::optional<PillVariant> parsePillVariant(const QString& name) { return parseName<PillVariant>(kVariantNames, name); }
std::optional<PillShape> parsePillShape(const QString& name) { return parseName<PillShape>(kShapeNames, name); }

ColorPair semanticPalette(SemanticColor c) {
    const auto& p = kPalette[static_cast<int>(c)];
    return {QColor::fromRgba(p[0]), QColor::fromRgba(p[1])};
}

Json ColorPair::toJson() const {
    Json j = Json::object();
    j["light"] = tag_json::str(tag_color::colorToHex(light));
    j["dark"] = tag_json::str(tag_color::colorToHex(dark));
    return j;
}

namespace tag_color {

std::optional<QColor> hexToColor(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char('#'));
    s = s.toUpper();
    if (s.size() == 6) s.prepend(QStringLiteral("FF"));
    if (s.size() != 8) return std::nullopt;
    bool ok = false;
    const uint v = s.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgba(v);
}

QString colorToHex(const QColor& c) {
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace tag_color

// ---------------------------------------------------------------- icon

Json TagIcon::toJson() const {
    Json j = Json::object();
    j["type"] = tag_json::str(enumName(type));
    if (value) j["value"] = tag_json::str(*value);
    if (color) j["color"] = tag_json::str(*color);
    return j;
}

TagIcon TagIcon::fromJson(const Json& obj) {
    TagIcon icon;
    const auto type = tag_json::optString(obj, "type");
    icon.type = type ? parseName<TagIconType>(kIconTypeNames, *type).value_or(TagIconType::none) : TagIconType::none;
    icon.value = tag_json::optString(obj, "value");
    icon.color = tag_json::optString(obj, "color");
    return icon;
}

// ---------------------------------------------------------------- gradient

PaintGradient GradientSpec::toPaintGradient() const {
    PaintGradient g;
    g.type = type;
    for (const QString& c : colors) g.colors.append(tag_color::hexToColor(c).value_or(tag_color::grey()));
    // A painter needs two stops: a lone colour is drawn flat, none as grey.
    if (g.colors.isEmpty()) g.colors.append(tag_color::grey());
    if (g.colors.size() == 1) g.colors.append(g.colors.first());
    if (type == GradientType::linear) {
        const double t = angle * 3.14159 / 180.0;
        const double c = approxCos(t);
        const double s = approxSin(t);
        g.begin = QPointF(-c, -s);
        g.end = QPointF(c, s);
    }
    return g;
}

Json GradientSpec::toJson() const {
    Json j = Json::object();
    j["colors"] = json::fromStringList(colors);
    j["angle"] = angle;
    j["type"] = tag_json::str(enumName(type));
    return j;
}

GradientSpec GradientSpec::fromJson(const Json& obj) {
    GradientSpec g;
    if (const Json* colors = tag_json::optArray(obj, "colors")) {
        g.colors.clear();
        for (const auto& v : *colors) {
            if (!v.is_string()) tag_json::typeError("colors", "a list of strings");
            g.colors.append(tag_json::qstr(v.get<std::string>()));
        }
    }
    g.angle = tag_json::optReal(obj, "angle").value_or(135);
    const auto type = tag_json::optString(obj, "type");
    g.type =
        type ? parseName<GradientType>(kGradientNames, *type).value_or(GradientType::linear) : GradientType::linear;
    return g;
}

// ---------------------------------------------------------------- dynamic rules

Json TimeBasedStyle::toJson() const {
    Json j = Json::object();
    if (urgentWithinHours) j["urgent_within_hours"] = *urgentWithinHours;
    if (urgentColor) j["urgent_color"] = tag_json::str(enumName(*urgentColor));
    if (overdueColor) j["overdue_color"] = tag_json::str(enumName(*overdueColor));
    j["pulse_when_urgent"] = pulseWhenUrgent;
    return j;
}

TimeBasedStyle TimeBasedStyle::fromJson(const Json& obj) {
    TimeBasedStyle t;
    t.urgentWithinHours = tag_json::optInteger(obj, "urgent_within_hours");
    t.urgentColor = readSemantic(obj, "urgent_color");
    t.overdueColor = readSemantic(obj, "overdue_color");
    t.pulseWhenUrgent = tag_json::optBool(obj, "pulse_when_urgent").value_or(false);
    return t;
}

Json StateBasedStyle::toJson() const {
    Json j = Json::object();
    if (completedOpacity) j["completed_opacity"] = *completedOpacity;
    j["completed_strikethrough"] = completedStrikethrough;
    if (archivedOpacity) j["archived_opacity"] = *archivedOpacity;
    return j;
}

StateBasedStyle StateBasedStyle::fromJson(const Json& obj) {
    StateBasedStyle s;
    s.completedOpacity = tag_json::optReal(obj, "completed_opacity");
    s.completedStrikethrough = tag_json::optBool(obj, "completed_strikethrough").value_or(false);
    s.archivedOpacity = tag_json::optReal(obj, "archived_opacity");
    return s;
}

Json HierarchyStyle::toJson() const {
    Json j = Json::object();
    j["inherit_from_parent"] = inheritFromParent;
    if (depthDarkenPercent) j["depth_darken_percent"] = *depthDarkenPercent;
    j["show_depth_indicator"] = showDepthIndicator;
    return j;
}

HierarchyStyle HierarchyStyle::fromJson(const Json& obj) {
    HierarchyStyle h;
    h.inheritFromParent = tag_json::optBool(obj, "inherit_from_parent").value_or(true);
    h.depthDarkenPercent = tag_json::optReal(obj, "depth_darken_percent");
    h.showDepthIndicator = tag_json::optBool(obj, "show_depth_indicator").value_or(false);
    return h;
}

Json DynamicStyle::toJson() const {
    Json j = Json::object();
    if (timeBased) j["time_based"] = timeBased->toJson();
    if (stateBased) j["state_based"] = stateBased->toJson();
    if (hierarchyBased) j["hierarchy_based"] = hierarchyBased->toJson();
    return j;
}

DynamicStyle DynamicStyle::fromJson(const Json& obj) {
    DynamicStyle d;
    if (const Json* t = tag_json::optObject(obj, "time_based")) d.timeBased = TimeBasedStyle::fromJson(*t);
    if (const Json* s = tag_json::optObject(obj, "state_based")) d.stateBased = StateBasedStyle::fromJson(*s);
    if (const Json* h = tag_json::optObject(obj, "hierarchy_based")) d.hierarchyBased = HierarchyStyle::fromJson(*h);
    return d;
}

// ---------------------------------------------------------------- style

TagStyle TagStyle::fromSemantic(SemanticColor color, TagIcon icon) {
    TagStyle s;
    s.semantic = color;
    s.icon = std::move(icon);
    return s;
}

TagStyle TagStyle::copyWith(const Changes& c) const {
    TagStyle out = *this;
    if (c.colorHex) out.colorHex = c.colorHex;
    if (c.fontScale) out.fontScale = c.fontScale;
    if (c.variant) out.variant = *c.variant;
    return out;
}

QColor TagStyle::getPrimaryColor(Brightness brightness) const {
    if (colorHex) return tag_color::hexToColor(*colorHex).value_or(tag_color::grey());
    const ColorPair pair = semanticPalette(semantic.value_or(SemanticColor::neutral));
    return brightness == Brightness::dark ? pair.dark : pair.light;
}

Json TagStyle::toJson() const {
    Json j = Json::object();
    if (semantic) j["semantic"] = tag_json::str(enumName(*semantic));
    if (colorHex) j["color_hex"] = tag_json::str(*colorHex);
    if (bgHex) j["bg_hex"] = tag_json::str(*bgHex);
    if (textHex) j["text_hex"] = tag_json::str(*textHex);
    j["variant"] = tag_json::str(enumName(variant));
    if (icon.type != TagIconType::none) j["icon"] = icon.toJson();
    if (gradient) j["gradient"] = gradient->toJson();
    if (shape != PillShape::rounded) j["shape"] = tag_json::str(enumName(shape));
    if (glowIntensity) j["glow_intensity"] = *glowIntensity;
    if (borderRadius) j["border_radius"] = *borderRadius;
    if (elevation) j["elevation"] = *elevation;
    if (opacity) j["opacity"] = *opacity;
    if (borderWidth) j["border_width"] = *borderWidth;
    if (fontScale) j["font_scale"] = *fontScale;
    if (fontWeight) j["font_weight"] = *fontWeight;
    if (letterSpacing) j["letter_spacing"] = *letterSpacing;
    if (dynamic && dynamic->hasAnyPart()) j["dynamic"] = dynamic->toJson();
    if (priority != 0) j["priority"] = priority;
    if (accessibilityLabel) j["accessibility_label"] = tag_json::str(*accessibilityLabel);
    return j;
}

TagStyle TagStyle::fromJson(const Json& obj) {
    if (!obj.is_object()) tag_json::typeError("style", "an object");
    TagStyle s;
    s.semantic = readSemantic(obj, "semantic");
    s.colorHex = tag_json::optString(obj, "color_hex");
    s.bgHex = tag_json::optString(obj, "bg_hex");
    s.textHex = tag_json::optString(obj, "text_hex");
    if (const auto v = tag_json::optString(obj, "variant"))
        s.variant = parsePillVariant(*v).value_or(PillVariant::soft);
    if (const Json* icon = tag_json::optObject(obj, "icon")) s.icon = TagIcon::fromJson(*icon);
    if (const Json* g = tag_json::optObject(obj, "gradient")) s.gradient = GradientSpec::fromJson(*g);
    if (const auto v = tag_json::optString(obj, "shape")) s.shape = parsePillShape(*v).value_or(PillShape::rounded);
    s.glowIntensity = tag_json::optReal(obj, "glow_intensity");
    s.borderRadius = tag_json::optReal(obj, "border_radius");
    s.elevation = tag_json::optReal(obj, "elevation");
    s.opacity = tag_json::optReal(obj, "opacity");
    s.borderWidth = tag_json::optReal(obj, "border_width");
    s.fontScale = tag_json::optReal(obj, "font_scale");
    s.fontWeight = tag_json::optInteger(obj, "font_weight");
    s.letterSpacing = tag_json::optReal(obj, "letter_spacing");
    if (const Json* d = tag_json::optObject(obj, "dynamic")) s.dynamic = DynamicStyle::fromJson(*d);
    s.priority = tag_json::optInteger(obj, "priority").value_or(0);
    s.accessibilityLabel = tag_json::optString(obj, "accessibility_label");
    return s;
}
