#include "ui/tag_center/dialogs/tag_style_sections.h"

#include "utils/bilingual.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tessik::detail_tag_style_sections {
QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }
}  // namespace tessik::detail_tag_style_sections

namespace tag_style_sections {

using tessik::detail_tag_style_sections::tr2;

QString variantLabel(PillVariant v) {
    switch (v) {
    case PillVariant::filled: return tr2("Filled", "填充");
    case PillVariant::outlined: return tr2("Outlined", "描边");
    case PillVariant::soft: return tr2("Soft", "柔和");
    case PillVariant::ghost: return tr2("Ghost", "幽灵");
    case PillVariant::glass: return tr2("Glass", "玻璃");
    case PillVariant::gradient: return tr2("Gradient", "渐变");
    }
    return QString();
}

QString shapeLabel(PillShape s) {
    switch (s) {
    case PillShape::rounded: return tr2("Rounded", "圆角");
    case PillShape::capsule: return tr2("Capsule", "胶囊");
    case PillShape::square: return tr2("Square", "方形");
    }
    return QString();
}

QList<GradientSpec> gradientPresets() {
    const char* pairs[][2] = {{"#F59E0B", "#EF4444"}, {"#06B6D4", "#3B82F6"}, {"#10B981", "#059669"},
                              {"#8B5CF6", "#EC4899"}, {"#1E3A8A", "#7C3AED"}};
    QList<GradientSpec> out;
    for (const auto& p : pairs) {
        GradientSpec g;
        g.colors = QStringList{QString::fromLatin1(p[0]), QString::fromLatin1(p[1])};
        g.angle = 135;
        g.type = GradientType::linear;
        out << g;
    }
    return out;
}

QList<SemanticColor> colorRowSwatches() {
    using S = SemanticColor;
    return {S::neutral, S::primary, S::success, S::warning, S::danger, S::info, S::work, S::creative};
}

QList<std::optional<SemanticColor>> miniPickerChoices() {
    return {std::nullopt, SemanticColor::danger, SemanticColor::warning, SemanticColor::success, SemanticColor::info};
}

QStringList customColorPresets() {
    return {"#EF4444", "#F97316", "#EAB308", "#22C55E", "#14B8A6", "#3B82F6",
            "#8B5CF6", "#EC4899", "#6B7280", "#78716C", "#0EA5E9", "#A855F7"};
}

bool isValidHex(const QString& text) {
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#'))) return false;
    bool ok = false;
    text.mid(1).toUInt(&ok, 16);
    // toUInt accepts a sign and blanks; the six characters must all be digits.
    for (QChar c : text.mid(1)) {
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7f) return false;
    }
    return ok;
}

QColor parseHexColor(const QString& text) {
    QString rest = text;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) rest.remove(hash, 1);
    bool ok = false;
    const qulonglong n = rest.toULongLong(&ok, 16);
    if (!ok || rest.isEmpty()) return tag_color::grey();
    return QColor::fromRgb(QRgb(0xFF000000u | (n & 0xFFFFFFu)));
}

std::optional<QColor> parseOverrideColor(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    if (digits.size() == 6) digits.prepend(QStringLiteral("FF"));
    if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
    for (QChar c : digits) {
        if (c.unicode() > 0x7f || !std::isxdigit(static_cast<unsigned char>(c.toLatin1()))) return std::nullopt;
    }
    bool ok = false;
    const uint n = digits.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgba(QRgb(n));
}

QColor checkColorOn(const QColor& fill) {
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double l = 0.2126 * channel(fill.redF()) + 0.7152 * channel(fill.greenF()) + 0.0722 * channel(fill.blueF());
    return l > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor semanticColor(SemanticColor c, bool dark) {
    const ColorPair p = semanticPalette(c);
    return dark ? p.dark : p.light;
}

const QList<SliderSpec>& sliderSpecs() {
    using F = SliderField;
    static const QList<SliderSpec> specs = {
        {F::glow, QStringLiteral("glow"), QStringLiteral("flare"), 0, 1, 10, 0},
        {F::elevation, QStringLiteral("elevation"), QStringLiteral("layers"), 0, 8, 8, 0},
        {F::borderRadius, QStringLiteral("borderRadius"), QStringLiteral("rounded_corner"), 0, 20, 20, 6},
        {F::opacity, QStringLiteral("opacity"), QStringLiteral("opacity"), 0.2, 1, 8, 1},
        {F::borderWidth, QStringLiteral("borderWidth"), QStringLiteral("line_weight"), 0.5, 3, 5, 1},
        {F::depthDarken, QStringLiteral("depthDarken"), QString(), 0, 20, 20, 0},
        {F::completedOpacity, QStringLiteral("completedOpacity"), QString(), 0.1, 1, 9, 1},
    };
    return specs;
}

const SliderSpec* sliderSpec(const QString& key) {
    for (const SliderSpec& s : sliderSpecs()) {
        if (s.key == key) return &s;
    }
    return nullptr;
}

QString sliderLabel(SliderField f) {
    switch (f) {
    case SliderField::glow: return tr2("Glow", "发光");
    case SliderField::elevation: return tr2("Elevation", "阴影");
    case SliderField::borderRadius: return tr2("Border Radius", "圆角");
    case SliderField::opacity: return tr2("Opacity", "透明度");
    case SliderField::borderWidth: return tr2("Border Width", "边框宽度");
    case SliderField::depthDarken: return tr2("Depth darken:", "深度变暗：");
    case SliderField::completedOpacity: return tr2("Completed opacity:", "完成时透明度：");
    }
    return QString();
}

std::optional<double> sliderStores(SliderField f, double value) {
    switch (f) {
    case SliderField::glow:
    case SliderField::elevation:
    case SliderField::depthDarken: return value > 0 ? std::optional<double>(value) : std::nullopt;
    case SliderField::borderRadius: return value;
    case SliderField::opacity:
    case SliderField::completedOpacity: return value < 1 ? std::optional<double>(value) : std::nullopt;
    case SliderField::borderWidth: return std::abs(value - 1) < 0.05 ? std::nullopt : std::optional<double>(value);
    }
    return value;
}

QString sliderValueText(SliderField f, double shown) {
    // The epsilon keeps 0.7 * 100 from truncating to 69.
    const auto whole = [](double v) { return QString::number(qint64(std::floor(v + 1e-9))); };
    switch (f) {
    case SliderField::glow:
    case SliderField::borderWidth: return QString::number(shown, 'f', 1);
    case SliderField::elevation:
    case SliderField::borderRadius: return whole(shown);
    case SliderField::depthDarken: return whole(shown) + QLatin1Char('%');
    case SliderField::opacity:
    case SliderField::completedOpacity: return whole(shown * 100) + QLatin1Char('%');
    }
    return QString();
}

double snapToGrid(const SliderSpec& spec, double value) {
    const double step = (spec.max - spec.min) / spec.divisions;
    const double clamped = std::clamp(value, spec.min, spec.max);
    const double onGrid = spec.min + std::round((clamped - spec.min) / step) * step;
    return std::round(onGrid * 1000) / 1000;
}

QList<ChoiceSpec> choiceSpecs() {
    return {
        {ChoiceField::fontScale, QStringLiteral("fontScale"), QStringLiteral("format_size"), tr2("Font Size", "字号"),
         {{tr2("Small", "小"), 0.85}, {tr2("Standard", "标准"), std::nullopt}, {tr2("Large", "大"), 1.15}}},
        {ChoiceField::fontWeight, QStringLiteral("fontWeight"), QStringLiteral("format_bold"), tr2("Font Weight", "字重"),
         {{tr2("Light", "细体"), 300}, {tr2("Normal", "标准"), std::nullopt}, {tr2("Bold", "粗体"), 700}}},
        {ChoiceField::letterSpacing, QStringLiteral("letterSpacing"), QStringLiteral("density_medium"),
         tr2("Letter Spacing", "字距"),
         {{tr2("Tight", "紧凑"), -0.5}, {tr2("Normal", "标准"), std::nullopt}, {tr2("Wide", "宽松"), 1.0}}},
    };
}

int choiceIndex(const ChoiceSpec& spec, std::optional<double> value) {
    for (int i = 0; i < spec.choices.size(); ++i) {
        const std::optional<double>& v = spec.choices.at(i).value;
        if (!v && !value) return i;
        if (v && value && std::abs(*v - *value) < 1e-9) return i;
    }
    return -1;
}

const QStringList& builtInEmojis() {
    static const QStringList list = {
        QStringLiteral(u"\U0001F3F7\uFE0F"), QStringLiteral(u"\u2B50"), QStringLiteral(u"\u2764\uFE0F"),
        QStringLiteral(u"\U0001F525"), QStringLiteral(u"\U0001F4A1"), QStringLiteral(u"\U0001F4CC"),
        QStringLiteral(u"\U0001F3AF"), QStringLiteral(u"\u2705"), QStringLiteral(u"\U0001F4DA"),
        QStringLiteral(u"\U0001F4BB"), QStringLiteral(u"\U0001F3A8"), QStringLiteral(u"\U0001F3B5"),
        QStringLiteral(u"\U0001F4DD"), QStringLiteral(u"\U0001F514"), QStringLiteral(u"\u26A1"),
        QStringLiteral(u"\U0001F31F"), QStringLiteral(u"\u2708\uFE0F"), QStringLiteral(u"\U0001F3E0"),
        QStringLiteral(u"\U0001F4B0"), QStringLiteral(u"\U0001F3AE"), QStringLiteral(u"\U0001F4F7"),
        QStringLiteral(u"\U0001F9EA"), QStringLiteral(u"\U0001F33F"), QStringLiteral(u"\u2615"),
        QStringLiteral(u"\U0001F393"), QStringLiteral(u"\U0001F48E"), QStringLiteral(u"\U0001F680"),
        QStringLiteral(u"\U0001F512"), QStringLiteral(u"\U0001F382"), QStringLiteral(u"\U0001F43E"),
        QStringLiteral(u"\U0001F9D8"), QStringLiteral(u"\U0001F308"),
    };
    return list;
}

const QList<IconCategory>& iconCategories() {
    static const QList<IconCategory> list = {
        {"common", {"star", "heart", "flag", "bookmark", "check", "lightbulb", "folder", "label", "pin", "diamond"}},
        {"work", {"work", "briefcase", "task", "calendar", "clock", "alarm", "target", "event", "clipboard", "todo", "done",
                  "progress", "timer"}},
        {"status", {"alert", "warning", "info", "priority", "verified", "new", "trending", "hot"}},
        {"category", {"home", "tag", "archive", "inbox", "list", "grid", "category", "dashboard"}},
        {"creative", {"palette", "brush", "camera", "music", "movie", "design", "photo", "draw", "edit", "color"}},
        {"learning", {"book", "school", "science", "code", "brain", "idea", "library", "article", "notebook", "language",
                      "research"}},
        {"health", {"health", "fitness", "meditation", "food", "sleep", "spa", "run", "water", "pet"}},
        {"finance", {"money", "wallet", "bank", "chart", "savings", "receipt", "shopping", "gift"}},
        {"social", {"people", "person", "group", "chat", "email", "call", "share", "celebration", "cake"}},
        {"travel", {"travel", "car", "map", "location", "explore", "hotel", "beach", "mountain", "world"}},
        {"tech", {"computer", "phone", "cloud", "link", "api", "bug", "terminal", "database", "security", "settings"}},
        {"nature", {"sun", "moon", "flower", "tree", "leaf", "fire", "bolt"}},
        {"objects", {"key", "lock", "trophy", "rocket", "magic", "puzzle", "game", "tools", "bulb"}},
    };
    return list;
}

QString categoryLabel(const QString& key) {
    static const char* labels[][3] = {
        {"all", "All", "全部"},          {"common", "Common", "常用"},   {"work", "Work", "工作"},
        {"status", "Status", "状态"},    {"category", "Category", "分类"}, {"creative", "Creative", "创意"},
        {"learning", "Learning", "学习"}, {"health", "Health", "健康"},   {"finance", "Finance", "财务"},
        {"social", "Social", "社交"},    {"travel", "Travel", "旅行"},   {"tech", "Tech", "技术"},
    };
    for (const auto& l : labels) {
        if (key == QLatin1String(l[0])) return tr2(l[1], l[2]);
    }
    if (key == QLatin1String("emoji")) return QStringLiteral("Emoji");
    return key;
}

}  // namespace tag_style_sections
