#include "core/blocks/header_style.h"

#include "utils/bilingual.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace detail_header_style {

const std::array<HeaderStyleMeta, 7>& headerStyleTable() {
    using S = HeaderStyle;
    using M = MetaDisplayMode;
    static const std::array<HeaderStyleMeta, 7> table{{
        {S::defaultStyle, "defaultStyle", "header_style_default", "notes", M::always, {}, false, false, false, false},
        {S::minimal, "minimal", "header_style_minimal", "title", M::hoverFadeIn, {}, false, false, false, false},
        {S::classic, "classic", "header_style_classic", "short_text", M::hoverFadeIn, {}, false, false, false, false},
        {S::magazine, "magazine", "header_style_magazine", "article", M::hoverFadeIn, {"subtitle"}, true, false, false,
         true},
        {S::newspaper, "newspaper", "header_style_newspaper", "newspaper", M::hoverFadeIn, {}, true, false, false, true},
        {S::academic, "academic", "header_style_academic", "school", M::hoverFadeIn,
         {"subtitle", "authorLine", "abstractText"}, true, true, true, false},
        {S::creative, "creative", "header_style_creative", "palette", M::always, {}, true, true, true, true},
    }};
    return table;
}

}  // namespace detail_header_style

QString HeaderStyleExtension::id(HeaderStyle style) { return HeaderPresetRegistry::getMeta(style).id; }

std::optional<HeaderStyle> HeaderStyleExtension::fromId(const std::optional<QString>& id) {
    if (!id || id->isEmpty()) return std::nullopt;
    for (const auto& meta : detail_header_style::headerStyleTable()) {
        if (meta.id == *id) return meta.style;
    }
    return HeaderStyle::defaultStyle;
}

HeaderLayout HeaderStyleExtension::layout(HeaderStyle style) {
    switch (style) {
    case HeaderStyle::classic: return HeaderLayout::classic;
    case HeaderStyle::magazine: return HeaderLayout::magazine;
    case HeaderStyle::newspaper: return HeaderLayout::newspaper;
    case HeaderStyle::academic: return HeaderLayout::academic;
    case HeaderStyle::defaultStyle:
    case HeaderStyle::minimal:
    case HeaderStyle::creative: break;
    }
    return HeaderLayout::defaultLayout;
}

HeaderPreviewCard HeaderStyleExtension::previewCard(HeaderStyle style) {
    switch (style) {
    case HeaderStyle::minimal: return HeaderPreviewCard::minimal;
    case HeaderStyle::classic: return HeaderPreviewCard::classic;
    case HeaderStyle::magazine: return HeaderPreviewCard::magazine;
    case HeaderStyle::newspaper: return HeaderPreviewCard::newspaper;
    case HeaderStyle::academic: return HeaderPreviewCard::academic;
    case HeaderStyle::defaultStyle:
    case HeaderStyle::creative: break;
    }
    return HeaderPreviewCard::defaultCard;
}

QString HeaderDensityExtension::id(HeaderDensity density) {
    switch (density) {
    case HeaderDensity::compact: return QStringLiteral("compact");
    case HeaderDensity::expanded: return QStringLiteral("expanded");
    case HeaderDensity::comfortable: break;
    }
    return QStringLiteral("comfortable");
}

HeaderDensity HeaderDensityExtension::fromId(const QString& id) {
    for (auto d : {HeaderDensity::compact, HeaderDensity::comfortable, HeaderDensity::expanded}) {
        if (HeaderDensityExtension::id(d) == id) return d;
    }
    return HeaderDensity::comfortable;
}

const HeaderStyleMeta& HeaderPresetRegistry::getMeta(HeaderStyle style) {
    return detail_header_style::headerStyleTable()[static_cast<size_t>(style)];
}

QList<HeaderStyle> HeaderPresetRegistry::availableStyles() {
    return {HeaderStyle::defaultStyle, HeaderStyle::minimal,   HeaderStyle::classic,
            HeaderStyle::magazine,     HeaderStyle::newspaper, HeaderStyle::academic};
}

QString HeaderPresetRegistry::displayName(HeaderStyle style) {
    switch (style) {
    case HeaderStyle::defaultStyle: return bilingual(QStringLiteral("Default"), QStringLiteral("默认"));
    case HeaderStyle::minimal: return bilingual(QStringLiteral("Minimal"), QStringLiteral("极简"));
    case HeaderStyle::classic: return bilingual(QStringLiteral("Classic"), QStringLiteral("经典"));
    case HeaderStyle::magazine: return bilingual(QStringLiteral("Magazine"), QStringLiteral("杂志"));
    case HeaderStyle::newspaper: return bilingual(QStringLiteral("Newspaper"), QStringLiteral("报纸"));
    case HeaderStyle::academic: return bilingual(QStringLiteral("Academic"), QStringLiteral("学术"));
    case HeaderStyle::creative: return bilingual(QStringLiteral("Creative"), QStringLiteral("创意"));
    }
    return {};
}

double calculateHeaderTopMargin(HeaderDensity density, HeaderStyle style, double availableWidth) {
    double base = 40;
    if (density == HeaderDensity::compact) base = 24;
    if (density == HeaderDensity::expanded) base = 60;
    // A NaN width fails both comparisons and keeps the factor at 1.
    double widthFactor = 1.0;
    if (availableWidth < 600) widthFactor = 0.8;
    else if (availableWidth > 1200) widthFactor = 1.2;
    double styleFactor = 1.0;
    switch (style) {
    case HeaderStyle::minimal: styleFactor = 0.6; break;
    case HeaderStyle::academic: styleFactor = 1.3; break;
    case HeaderStyle::magazine:
    case HeaderStyle::newspaper: styleFactor = 1.1; break;
    case HeaderStyle::defaultStyle:
    case HeaderStyle::classic:
    case HeaderStyle::creative: break;
    }
    return base * widthFactor * styleFactor;
}

double headerTopPaddingForRuleUnit(double topMargin, double ruleUnit) {
    if (!(ruleUnit > 0)) return topMargin;
    return std::max(1.0, std::ceil(topMargin / ruleUnit)) * ruleUnit;
}
