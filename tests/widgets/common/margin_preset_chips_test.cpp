#include "widgets/common/margin_preset_chips.h"

#include "utils/bilingual.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace {

PageMargins all(double mm) { return {mm, mm, mm, mm}; }

QList<double> sides(const QVariantList& v) {
    QList<double> out;
    for (const QVariant& x : v) out << x.toDouble();
    return out;
}

class MarginChips : public ::testing::Test {
protected:
    void SetUp() override { setInterfaceChinese(false); }
};

TEST_F(MarginChips, OnlyUniformMarginsWithinFiveHundredthsOfAPresetMatch) {
    struct Case {
        PageMargins m;
        std::optional<PrintMargin> match;
    };
    const Case cases[] = {
        {all(12.73), PrintMargin::narrow},
        {all(12.76), std::nullopt},
        {{20, 20, 20, 20.04}, std::nullopt},  // uniform, but 20.01 is no preset
        {{10, 10, 10, 10.05}, std::nullopt},  // not uniform
        {all(0), PrintMargin::none},
        {all(38.1), PrintMargin::wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m.right);
        EXPECT_EQ(MarginPresetChips::matchPreset(c.m), c.match);
    }
    EXPECT_TRUE((PageMargins{20, 20, 20, 20.04}).isUniform());
    EXPECT_FALSE((PageMargins{10, 10, 10, 10.05}).isUniform());
    EXPECT_DOUBLE_EQ(PrintMargin(PrintMargin::wide).millimetres(), 108 * 25.4 / 72);
    EXPECT_TRUE(MarginPresetChips::marginsApproxEqual(all(20), {20.04, 19.96, 20, 20}));
    EXPECT_FALSE(MarginPresetChips::marginsApproxEqual(all(20), {20.05, 20, 20, 20}));
}

TEST_F(MarginChips, LinesSpellOutOffPresetMarginsAndTheEditorsOwn) {
    MarginPresetChips chips;
    chips.setMargins({20, 20, 20, 20.04});
    EXPECT_EQ(chips.view()["offPreset"].toString(), "Custom: 20.0/20.0/20.0/20.0 mm");
    chips.setEditorMargins(all(25.4));
    EXPECT_EQ(chips.view()["offPreset"].toString(), "");
    EXPECT_EQ(chips.view()["diffHint"].toString(), "Editor uses Standard");
    chips.setEditorMargins(PageMargins{20, 15, 20, 15});
    EXPECT_EQ(chips.view()["diffHint"].toString(), "Editor uses 20.0/15.0/20.0/15.0 mm");
    chips.setEditorMargins(PageMargins{20.04, 20, 20, 20.04});
    EXPECT_EQ(chips.view()["diffHint"].toString(), "");
}

TEST_F(MarginChips, CustomKeepsTheMarginsAndAPresetClosesTheEditor) {
    MarginPresetChips chips;
    chips.setAllowCustom(true);
    chips.setMargins(all(25.4));
    QSignalSpy chosen(&chips, &MarginPresetChips::marginsChosen);
    EXPECT_FALSE(chips.view()["showEditor"].toBool());
    chips.tapCustom();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(sides(chosen[0][0].toList()), QList<double>({25.4, 25.4, 25.4, 25.4}));
    const QVariantList rows = chips.view()["chips"].toList();
    EXPECT_FALSE(rows[2].toMap()["selected"].toBool());
    EXPECT_TRUE(rows[4].toMap()["selected"].toBool());
    EXPECT_TRUE(chips.view()["showEditor"].toBool());
    chips.tapPreset(3);
    EXPECT_EQ(sides(chosen[1][0].toList()), QList<double>(4, 38.099999999999994));
    chips.setMargins(all(38.099999999999994));
    EXPECT_FALSE(chips.view()["showEditor"].toBool());
}

TEST_F(MarginChips, TheLinkSpreadsOneValueAndTurningItOnEvensTheSides) {
    MarginPresetChips chips;
    chips.setMargins({10, 20, 30, 40});
    QSignalSpy chosen(&chips, &MarginPresetChips::marginsChosen);
    QSignalSpy link(&chips, &MarginPresetChips::linkToggled);
    chips.setLinked(true);
    chips.setSide("left", 15);
    EXPECT_EQ(sides(chosen.last()[0].toList()), QList<double>(4, 15.0));
    chips.setLinked(false);
    chips.setSide("left", 15);
    EXPECT_EQ(sides(chosen.last()[0].toList()), QList<double>({10, 20, 30, 15}));
    chips.toggleLink();
    EXPECT_TRUE(link.last()[0].toBool());
    EXPECT_EQ(sides(chosen.last()[0].toList()), QList<double>(4, 25.0));
    chips.setLinked(true);
    const int before = chosen.size();
    chips.toggleLink();
    EXPECT_FALSE(link.last()[0].toBool());
    EXPECT_EQ(chosen.size(), before);  // turning it off emits no margins
}

TEST_F(MarginChips, AMillimetreFieldTakesCommasClampsCommitsAndSteps) {
    MmFieldState f;
    QSignalSpy chosen(&f, &MmFieldState::valueChosen);
    f.setValue(10);
    f.setFocused(true);
    f.typed("12,5");
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_DOUBLE_EQ(chosen.last()[0].toDouble(), 12.5);
    f.setValue(10);
    f.typed("7");
    f.typed("75");
    EXPECT_DOUBLE_EQ(chosen[1][0].toDouble(), 7);
    EXPECT_DOUBLE_EQ(chosen[2][0].toDouble(), 50);
    f.commit();
    EXPECT_EQ(f.text(), "50.0");
    f.typed("abc");
    const int before = chosen.size();
    f.setFocused(false);  // leaving the field commits
    EXPECT_EQ(f.text(), "50.0");
    EXPECT_EQ(chosen.size(), before);

    MmFieldState g;
    QSignalSpy stepped(&g, &MmFieldState::valueChosen);
    g.setValue(7);
    g.typed("7");
    g.commit();
    EXPECT_TRUE(stepped.isEmpty());
    EXPECT_EQ(g.text(), "7.0");
    g.setValue(0);
    EXPECT_FALSE(g.wheel(120, false));  // down at 0
    g.setValue(48);
    EXPECT_TRUE(g.wheel(-120, true));
    EXPECT_DOUBLE_EQ(stepped.last()[0].toDouble(), 50);
    EXPECT_FALSE(g.wheel(0.05, false));
    // While focused the text is never replaced from outside.
    g.setFocused(true);
    g.typed("3");
    g.setValue(40);
    EXPECT_EQ(g.text(), "3");
}

}  // namespace
