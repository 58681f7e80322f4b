// The calendar's year and month dialog: a month chip shows that month from
// its first day, "Jump to Today" shows today's month with today selected, and
// closing it otherwise changes nothing.
#include "dialog_view_fixture.h"

#include "utils/bilingual.h"
#include "widgets/dialogs/year_month_dialog.h"

namespace year_month_dialog_test {

using Result = std::optional<YearMonthChoice>;

TEST(YearMonthDialogState, AYearOnlyMovesTheWorkingYearAndAMonthOrTodayCloses) {
    const QDate shown(2025, 3, 1), today(2025, 3, 20);
    {
        YearMonthDialogState d(shown, today);
        EXPECT_EQ(d.workingYear(), 2025);
        EXPECT_EQ(d.selectedMonth(), 3);
        d.chooseYear(2030);
        EXPECT_TRUE(d.isOpen());
        EXPECT_EQ(d.selectedMonth(), 0) << "no chip is the shown month in another year";
        d.chooseYear(1969);
        d.chooseYear(2101);
        EXPECT_EQ(d.workingYear(), 2030);
        d.chooseMonth(5);
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(d.result(), Result(YearMonthChoice{QDate(2030, 5, 1), QDate(2030, 5, 1)}));
    }
    {
        YearMonthDialogState d(shown, today);
        d.chooseYear(2031);
        d.jumpToToday();
        EXPECT_EQ(d.result(), Result(YearMonthChoice{QDate(2025, 3, 1), today})) << "today is selected, not the 1st";
    }
    {
        YearMonthDialogState d(shown, today);
        d.escapePressed();
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(d.result(), Result());
    }
}

TEST(YearMonthDialogState, MonthChipsAndTextsInBothLanguages) {
    const bool was = interfaceIsChinese();
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        YearMonthDialogState d(QDate(2025, 3, 1), QDate(2025, 3, 20));
        EXPECT_EQ(d.monthLabels().size(), 12);
        EXPECT_EQ(d.monthLabels().first(), chinese ? QStringLiteral("01月") : QStringLiteral("01"));
        EXPECT_EQ(d.monthLabels().last(), chinese ? QStringLiteral("12月") : QStringLiteral("12"));
        EXPECT_EQ(d.texts().value("title").toString(), chinese ? QStringLiteral("选择年份 / 月份") : QStringLiteral("Select Year / Month"));
        EXPECT_EQ(d.texts().value("today").toString(), chinese ? QStringLiteral("跳到今天") : QStringLiteral("Jump to Today"));
        EXPECT_EQ(d.texts().value("close").toString(), chinese ? QStringLiteral("关闭") : QStringLiteral("Close"));
    }
    setInterfaceChinese(was);
}

TEST_F(DialogViewTest, YearMonthDialogAnswersTheChipOrTodayClicked) {
    openWindow(900, 700);
    struct Case {
        const char* what;
        const char* year;    // a year to click first, or none
        const char* button;  // what closes the dialog
        Result expected;
    };
    const QList<Case> cases = {
        {"2030, then May", "year_2030", "month_5", YearMonthChoice{QDate(2030, 5, 1), QDate(2030, 5, 1)}},
        {"another year, then today", "year_2024", "yearMonthToday", YearMonthChoice{QDate(2025, 3, 1), QDate(2025, 3, 20)}},
        {"the close button", nullptr, "yearMonthClose", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto task = YearMonthDialog::show(page(), QDate(2025, 3, 1), QDate(2025, 3, 20));
        shown();
        auto* d = top<YearMonthDialogState>();
        ASSERT_TRUE(d);
        if (c.year) {
            ASSERT_TRUE(find(QString::fromLatin1(c.year)));
            click(find(QString::fromLatin1(c.year)));
            EXPECT_TRUE(d->isOpen());
        }
        ASSERT_TRUE(find(QString::fromLatin1(c.button)));
        click(find(QString::fromLatin1(c.button)));
        EXPECT_EQ(runSync(std::move(task)), c.expected);
    }
}

}  // namespace year_month_dialog_test
