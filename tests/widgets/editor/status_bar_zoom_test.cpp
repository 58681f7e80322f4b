// The figures under the rich editor and the zoom control beside them: the
// scroll percentage, the word count texts and styles, the zoom label, the
// slider's divisions and what the popover asks of the pane.
#include "utils/bilingual.h"
#include "widgets/editor/editor_status_bar.h"
#include "widgets/editor/page_zoom_control.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

namespace status_bar_zoom_test {

TEST(EditorStatusBar, PercentOfTheScrollableRange) {
    struct Case {
        std::optional<ScrollMetrics> metrics;
        int percent;
    } const cases[] = {
        {std::nullopt, 0},         // not laid out yet
        {ScrollMetrics{0, 0}, 100},  // nothing to scroll
        {ScrollMetrics{0, 1000}, 0},
        {ScrollMetrics{1000, 1000}, 100},
        {ScrollMetrics{333.5, 1000}, 33},
        {ScrollMetrics{335, 1000}, 34},
        {ScrollMetrics{-40, 1000}, 0},  // overscroll at either end
        {ScrollMetrics{1040, 1000}, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorStatusBarModel::computePercent(c.metrics), c.percent)
            << (c.metrics ? c.metrics->offset : -1.0);
    }
}

TEST(EditorStatusBar, TextTooltipAndStyleFollowTheLanguageAndTheWidth) {
    setInterfaceChinese(false);
    const std::pair<int, const char*> counts[] = {{999, "999"},    {1000, "1.0k"},   {9999, "10.0k"},  {10000, "10k"},
                                                  {10499, "10k"},  {10500, "11k"},   {999999, "1000k"}, {1000000, "1.0M"}};
    for (const auto& [n, text] : counts) {
        EXPECT_EQ(EditorStatusBarModel::textFor(n, 37, false), QString::fromLatin1(text) + QStringLiteral("  ·  37%")) << n;
    }
    EXPECT_EQ(EditorStatusBarModel::tooltipFor(1234, 37), QStringLiteral("1234 words · 37% scrolled"));
    setInterfaceChinese(true);
    EXPECT_EQ(EditorStatusBarModel::textFor(1234, 37, false), QStringLiteral("1.2k 字  ·  37%"));
    EXPECT_EQ(EditorStatusBarModel::tooltipFor(1234, 37), QStringLiteral("1234 字 · 已浏览 37%"));
    setInterfaceChinese(false);

    EditorStatusBarModel bar;
    bar.setWordCount(12);
    bar.setPercent(5);
    bar.setScreenWidth(359);
    EXPECT_EQ(bar.text(), QStringLiteral("5%"));
    EXPECT_EQ(bar.fontSize(), 9);
    bar.setScreenWidth(360);
    EXPECT_EQ(bar.text(), QStringLiteral("12  ·  5%"));
    EXPECT_EQ(bar.fontSize(), 10);
    // A blank paper counts as white: black at 40 %, or 32 % when compact.
    EXPECT_EQ(bar.color().rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(bar.color().alphaF(), 0.4, 0.01);
    bar.setCompact(true);
    EXPECT_NEAR(bar.color().alphaF(), 0.32, 0.01);
    EXPECT_EQ(bar.fontSize(), 8);
    bar.setPaperColorHex(QStringLiteral("#1E1E1E"));
    EXPECT_EQ(bar.color().red(), 255);
}

TEST(PageZoomControl, LabelsRoundToTheNearestPercent) {
    const std::pair<double, const char*> cases[] = {{1.0, "100%"}, {1.256, "126%"}, {1.254, "125%"},
                                                    {0.25, "25%"}, {4.0, "400%"}};
    for (const auto& [z, text] : cases) EXPECT_EQ(PageZoomModel::percentText(z), QString::fromLatin1(text)) << z;
    PageZoomModel m;
    m.setZoom(1.25);
    EXPECT_EQ(m.semanticLabel(), QStringLiteral("Zoom: 125%"));
}

TEST(PageZoomControl, TheSliderStopsOnThirtyEightDivisionsAndAsksForClampedFactors) {
    PageZoomModel m;
    EXPECT_EQ(m.divisions(), 38);
    EXPECT_DOUBLE_EQ(m.sliderFrom(), 25);
    EXPECT_DOUBLE_EQ(m.sliderTo(), 400);
    EXPECT_EQ(m.minLabel(), QStringLiteral("25%"));
    EXPECT_EQ(m.maxLabel(), QStringLiteral("400%"));
    QSignalSpy asked(&m, &PageZoomModel::zoomRequested);
    m.handleSliderValue(400);
    m.handleSliderValue(25);
    m.handleSliderValue(25 + 375.0 / 38 * 0.9);  // a drag that ends near the first division
    m.handleSliderValue(100);                   // between divisions: the nearest one
    ASSERT_EQ(asked.size(), 4);
    EXPECT_DOUBLE_EQ(asked.at(0).at(0).toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(asked.at(1).at(0).toDouble(), 0.25);
    EXPECT_NEAR(asked.at(2).at(0).toDouble(), 0.3487, 1e-4);
    EXPECT_NEAR(asked.at(3).at(0).toDouble(), (25 + 8 * 375.0 / 38) / 100, 1e-9);
    m.handleZoom(9);
    EXPECT_DOUBLE_EQ(asked.last().at(0).toDouble(), 4.0);
    m.setZoom(9);
    EXPECT_DOUBLE_EQ(m.sliderValue(), 400);
}

TEST(PageZoomControl, ThePopoverOpensClosesAndResets) {
    PageZoomModel m;
    QSignalSpy asked(&m, &PageZoomModel::zoomRequested);
    m.togglePopover();
    EXPECT_TRUE(m.popoverOpen());
    m.togglePopover();
    EXPECT_FALSE(m.popoverOpen());
    m.showPopover();
    m.handleReset();
    EXPECT_FALSE(m.popoverOpen());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_DOUBLE_EQ(asked.at(0).at(0).toDouble(), 1.0);

    // Narrow windows: the label only.
    m.setDisablePopover(true);
    m.togglePopover();
    EXPECT_FALSE(m.popoverOpen());
    EXPECT_EQ(m.label(), QStringLiteral("100%"));
    EXPECT_FALSE(PageZoomModel::tooltip().isEmpty());
}

}  // namespace status_bar_zoom_test
