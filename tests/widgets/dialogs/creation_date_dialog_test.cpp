// The creation date calendar: what the user taps and confirms comes back;
// the calendar never leaves 1970-01-01..2100-01-01.
#include "dialog_view_fixture.h"

#include "widgets/dialogs/creation_date_dialog.h"

namespace creation_date_dialog_test {

using Result = std::optional<QDate>;

TEST(CreationDateDialogState, TheCalendarStaysWithinItsRangeAndAnswersTheDayTapped) {
    struct Case {
        const char* what;
        QDate initial;
        std::function<void(CreationDateDialogState&)> act;
        Result expected;
        QDate shownMonth;  // the month shown before closing
    };
    const QList<Case> cases = {
        {"OK without a tap", QDate(2024, 5, 17), [](CreationDateDialogState& d) { d.ok(); }, QDate(2024, 5, 17),
         QDate(2024, 5, 1)},
        {"a tap in the next month", QDate(2024, 5, 17),
         [](CreationDateDialogState& d) {
             d.nextMonth();
             d.tapDay(2024, 6, 3);
             d.ok();
         },
         QDate(2024, 6, 3), QDate(2024, 6, 1)},
        {"cancel after a tap", QDate(2024, 5, 17),
         [](CreationDateDialogState& d) {
             d.tapDay(2024, 5, 2);
             d.cancel();
         },
         std::nullopt, QDate(2024, 5, 1)},
        {"a tap outside the range is not taken", QDate(1970, 1, 5),
         [](CreationDateDialogState& d) {
             d.previousMonth();  // no month before January 1970
             d.tapDay(1969, 12, 31);
             d.ok();
         },
         QDate(1970, 1, 5), QDate(1970, 1, 1)},
        {"the last month", QDate(2099, 12, 31),
         [](CreationDateDialogState& d) {
             d.nextMonth();
             d.nextMonth();  // January 2100 is the last
             d.tapDay(2100, 1, 2);
             d.ok();
         },
         QDate(2099, 12, 31), QDate(2100, 1, 1)},
        {"an initial day before 1970", QDate(1960, 3, 1), [](CreationDateDialogState& d) { d.ok(); },
         QDate(1970, 1, 1), QDate(1970, 1, 1)},
        {"an initial day after 2100", QDate(2200, 3, 1), [](CreationDateDialogState& d) { d.escapePressed(); },
         std::nullopt, QDate(2100, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreationDateDialogState d(c.initial);
        c.act(d);
        EXPECT_EQ(QDate(d.shownYear(), d.shownMonth(), 1), c.shownMonth);
        EXPECT_FALSE(d.isOpen());
        EXPECT_EQ(d.result(), c.expected);
    }
}

TEST(CreationDateDialogState, NavigationStopsAtTheEndsAndTitlesFollowTheLanguage) {
    CreationDateDialogState first(QDate(1970, 1, 20));
    EXPECT_FALSE(first.canGoBack());
    EXPECT_TRUE(first.canGoForward());
    CreationDateDialogState last(QDate(2100, 1, 1));
    EXPECT_TRUE(last.canGoBack());
    EXPECT_FALSE(last.canGoForward());
    last.previousMonth();
    EXPECT_EQ(last.monthTitle(), QStringLiteral("December 2099"));
    setInterfaceChinese(true);
    EXPECT_EQ(last.monthTitle(), QStringLiteral("2099年12月"));
    setInterfaceChinese(false);
    EXPECT_EQ(CreationDateDialogState::keyOf(812, 3, 4), QStringLiteral("0812-03-04"));
}

TEST_F(DialogViewTest, CreationDateDialogTakesTheDayClickedOnOk) {
    openWindow(900, 700);
    struct Case {
        const char* what;
        const char* day;      // a day of the shown month to click, or none
        const char* button;   // what closes the dialog
        Result expected;
    };
    const QList<Case> cases = {
        {"click the 21st, OK", "day_21", "okButton", QDate(2026, 3, 21)},
        {"OK at once", nullptr, "okButton", QDate(2026, 3, 9)},
        {"click, then Cancel", "day_2", "cancelButton", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto task = CreationDateDialog::show(page(), QDate(2026, 3, 9));
        shown();
        ASSERT_TRUE(top<CreationDateDialogState>());
        EXPECT_EQ(find(QStringLiteral("monthTitle"))->property("text").toString(), QStringLiteral("March 2026"));
        if (c.day) click(find(QString::fromLatin1(c.day)));
        click(find(QString::fromLatin1(c.button)));
        EXPECT_EQ(runSync(std::move(task)), c.expected);
    }
}

}  // namespace creation_date_dialog_test
