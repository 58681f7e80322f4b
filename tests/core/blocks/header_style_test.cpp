// Header styles and densities: ids, the registry's rows and the top margin.
#include "core/blocks/header_style.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace header_style_test {

TEST(HeaderStyleTest, StyleFromIdCases) {
    struct Case {
        std::optional<QString> id;
        std::optional<HeaderStyle> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("academic"), HeaderStyle::academic},
        {QStringLiteral("Magazine"), HeaderStyle::defaultStyle},  // ids are case-sensitive
        {QStringLiteral("creative"), HeaderStyle::creative},
        {QStringLiteral("defaultStyle"), HeaderStyle::defaultStyle},
        {QStringLiteral("fancy"), HeaderStyle::defaultStyle},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeaderStyleExtension::fromId(c.id), c.expected) << c.id.value_or(QStringLiteral("<none>")).toStdString();
    }
    for (int i = 0; i <= static_cast<int>(HeaderStyle::creative); ++i) {
        const auto s = static_cast<HeaderStyle>(i);
        EXPECT_EQ(HeaderStyleExtension::fromId(HeaderStyleExtension::id(s)), s);
    }
}

TEST(HeaderStyleTest, DensityFromIdCases) {
    EXPECT_EQ(HeaderDensityExtension::fromId(QString()), HeaderDensity::comfortable);
    EXPECT_EQ(HeaderDensityExtension::fromId(QStringLiteral("roomy")), HeaderDensity::comfortable);
    EXPECT_EQ(HeaderDensityExtension::fromId(QStringLiteral("Compact")), HeaderDensity::comfortable);
    EXPECT_EQ(HeaderDensityExtension::fromId(QStringLiteral("compact")), HeaderDensity::compact);
    EXPECT_EQ(HeaderDensityExtension::fromId(QStringLiteral("expanded")), HeaderDensity::expanded);
}

TEST(HeaderStyleTest, TopMarginExamplesAndWidthBoundaries) {
    struct Case {
        HeaderDensity density;
        HeaderStyle style;
        double width;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {HeaderDensity::comfortable, HeaderStyle::defaultStyle, 800, 40},
        {HeaderDensity::compact, HeaderStyle::minimal, 500, 11.52},
        {HeaderDensity::expanded, HeaderStyle::academic, 1400, 93.6},
        {HeaderDensity::comfortable, HeaderStyle::defaultStyle, 599.9, 32},
        {HeaderDensity::comfortable, HeaderStyle::defaultStyle, 600, 40},
        {HeaderDensity::comfortable, HeaderStyle::defaultStyle, 1200, 40},
        {HeaderDensity::comfortable, HeaderStyle::defaultStyle, 1200.1, 48},
        {HeaderDensity::comfortable, HeaderStyle::newspaper, 800, 44},
        {HeaderDensity::comfortable, HeaderStyle::creative, nan, 40},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(calculateHeaderTopMargin(c.density, c.style, c.width), c.expected, 1e-9) << c.width;
    }
}

TEST(HeaderStyleTest, RuleUnitPaddingRoundsUpToWholeUnits) {
    EXPECT_DOUBLE_EQ(headerTopPaddingForRuleUnit(40, 0), 40);
    EXPECT_DOUBLE_EQ(headerTopPaddingForRuleUnit(40, 28), 56);
    EXPECT_DOUBLE_EQ(headerTopPaddingForRuleUnit(56, 28), 56);
    EXPECT_DOUBLE_EQ(headerTopPaddingForRuleUnit(0, 28), 28);  // never less than one unit
}

TEST(HeaderStyleTest, RegistryRows) {
    struct Row {
        HeaderStyle style;
        const char* labelKey;
        const char* icon;
        MetaDisplayMode mode;
        QStringList extra;
        bool subtitle, author, abstract, cover;
        HeaderLayout layout;
    };
    const Row rows[] = {
        {HeaderStyle::defaultStyle, "header_style_default", "notes", MetaDisplayMode::always, {}, false, false, false,
         false, HeaderLayout::defaultLayout},
        {HeaderStyle::minimal, "header_style_minimal", "title", MetaDisplayMode::hoverFadeIn, {}, false, false, false,
         false, HeaderLayout::defaultLayout},
        {HeaderStyle::classic, "header_style_classic", "short_text", MetaDisplayMode::hoverFadeIn, {}, false, false,
         false, false, HeaderLayout::classic},
        {HeaderStyle::magazine, "header_style_magazine", "article", MetaDisplayMode::hoverFadeIn, {"subtitle"}, true,
         false, false, true, HeaderLayout::magazine},
        {HeaderStyle::newspaper, "header_style_newspaper", "newspaper", MetaDisplayMode::hoverFadeIn, {}, true, false,
         false, true, HeaderLayout::newspaper},
        {HeaderStyle::academic, "header_style_academic", "school", MetaDisplayMode::hoverFadeIn,
         {"subtitle", "authorLine", "abstractText"}, true, true, true, false, HeaderLayout::academic},
        {HeaderStyle::creative, "header_style_creative", "palette", MetaDisplayMode::always, {}, true, true, true, true,
         HeaderLayout::defaultLayout},
    };
    for (const auto& r : rows) {
        const auto& m = HeaderPresetRegistry::getMeta(r.style);
        SCOPED_TRACE(m.id.toStdString());
        EXPECT_EQ(m.style, r.style);
        EXPECT_EQ(m.id, HeaderStyleExtension::id(r.style));
        EXPECT_EQ(m.labelKey, QLatin1String(r.labelKey));
        EXPECT_EQ(m.icon, QLatin1String(r.icon));
        EXPECT_EQ(m.metaDisplayMode, r.mode);
        EXPECT_EQ(m.extraFields, r.extra);
        EXPECT_EQ(m.supportsSubtitle, r.subtitle);
        EXPECT_EQ(m.supportsAuthorLine, r.author);
        EXPECT_EQ(m.supportsAbstract, r.abstract);
        EXPECT_EQ(m.supportsCoverImage, r.cover);
        EXPECT_EQ(HeaderStyleExtension::layout(r.style), r.layout);
    }
    EXPECT_EQ(HeaderStyleExtension::previewCard(HeaderStyle::creative), HeaderPreviewCard::defaultCard);
    EXPECT_EQ(HeaderStyleExtension::previewCard(HeaderStyle::minimal), HeaderPreviewCard::minimal);
    const QList<HeaderStyle> offered{HeaderStyle::defaultStyle, HeaderStyle::minimal,   HeaderStyle::classic,
                                     HeaderStyle::magazine,     HeaderStyle::newspaper, HeaderStyle::academic};
    EXPECT_EQ(HeaderPresetRegistry::availableStyles(), offered);
}

TEST(HeaderStyleTest, PickerNamesInBothLanguages) {
    setInterfaceChinese(false);
    EXPECT_EQ(HeaderPresetRegistry::displayName(HeaderStyle::newspaper), QStringLiteral("Newspaper"));
    setInterfaceChinese(true);
    EXPECT_EQ(HeaderPresetRegistry::displayName(HeaderStyle::newspaper), QStringLiteral("报纸"));
    EXPECT_EQ(HeaderPresetRegistry::displayName(HeaderStyle::academic), QStringLiteral("学术"));
    setInterfaceChinese(false);
}

}  // namespace header_style_test
