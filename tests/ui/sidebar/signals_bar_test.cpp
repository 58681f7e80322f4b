#include "ui/sidebar/signals_bar.h"

#include "utils/bilingual.h"

#include <gtest/gtest.h>

TEST(SignalsBar, SummaryAndBellTooltipCountEachKindInBothLanguages) {
    EXPECT_EQ(signals_bar::summary(12, 0), "12 notes");
    EXPECT_EQ(signals_bar::summary(1, 1), "1 reminder · 1 notes");
    EXPECT_EQ(signals_bar::summary(5, 3), "3 reminders · 5 notes");
    EXPECT_EQ(signals_bar::bellTooltip({}), "No pending reminders");
    EXPECT_EQ(signals_bar::bellTooltip({1, 0, 4}), "1 note reminder overdue\n4 standalone reminders overdue");
    EXPECT_EQ(signals_bar::bellTooltip({0, 2, 0}), "2 tasks overdue");
    EXPECT_EQ(signals_bar::iconSize(499), 16);
    EXPECT_EQ(signals_bar::iconSize(500), 12);
    setInterfaceChinese(true);
    const QString zhSummary = signals_bar::summary(5, 1);
    const QString zhTip = signals_bar::bellTooltip({0, 1, 2});
    setInterfaceChinese(false);
    EXPECT_EQ(zhSummary, QString::fromUtf8("1 条提醒 · 5 条笔记"));
    EXPECT_EQ(zhTip, QString::fromUtf8("1 个任务已过期\n2 条独立提醒待处理"));
}
