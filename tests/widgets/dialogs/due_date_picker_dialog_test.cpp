// The task due date dialog: what it proposes, what it answers, and the view
// driven by taps on its calendar, its time chip and its reminder menu.
#include "dialog_view_fixture.h"

#include "utils/bilingual.h"
#include "widgets/dialogs/due_date_picker_dialog.h"

namespace due_date_picker_dialog_test {

QDateTime at(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime); }

std::shared_ptr<ManualClock> clockAt(const QDateTime& t) { return std::make_shared<ManualClock>(t.toMSecsSinceEpoch()); }

QStringList labels(const DueDatePickerDialogState& d) {
    QStringList out;
    for (const QVariant& o : d.reminderOptions()) out << o.toMap().value("label").toString();
    return out;
}

TEST(DueDatePickerDialogState, ANewDueDateIsAnHourAheadWithAnHoursReminderAndNoClear) {
    DueDatePickerDialogState d(std::nullopt, std::nullopt, clockAt(at(2026, 12, 17, 23, 30)));
    EXPECT_EQ(d.selectedDay(), "2026-12-18") << "an hour after 23:30 is the next day";
    EXPECT_EQ(d.timeText(), "00:30");
    EXPECT_EQ(d.reminderLabel(), "1 hour before");
    EXPECT_FALSE(d.canClear());
    d.clearDue();
    EXPECT_TRUE(d.isOpen()) << "nothing to clear";
    d.confirm();
    ASSERT_TRUE(d.result());
    EXPECT_FALSE(d.result()->cleared);
    EXPECT_EQ(d.result()->dueDate, at(2026, 12, 18, 0, 30));
    EXPECT_EQ(d.result()->reminderMinutesBefore, 60);
}

TEST(DueDatePickerDialogState, TheSevenOffsetsInBothLanguagesAndOneOfTheTasksOwn) {
    const auto restore = qScopeGuard([] { setInterfaceChinese(false); });
    const QDateTime now = at(2026, 3, 11, 10, 0);
    DueDatePickerDialogState en(std::nullopt, std::nullopt, clockAt(now));
    EXPECT_EQ(labels(en), (QStringList{"No reminder", "5 minutes before", "15 minutes before", "30 minutes before",
                                       "1 hour before", "2 hours before", "1 day before"}));
    setInterfaceChinese(true);
    DueDatePickerDialogState zh(std::nullopt, std::nullopt, clockAt(now));
    EXPECT_EQ(labels(zh), (QStringList{"不提醒", "提前 5 分钟", "提前 15 分钟", "提前 30 分钟", "提前 1 小时",
                                       "提前 2 小时", "提前 1 天"}));
    EXPECT_EQ(zh.texts().value("title").toString(), "设置截止日期");
    EXPECT_EQ(zh.monthTitle(), "2026年3月");
    setInterfaceChinese(false);
    // A task set before these offsets keeps its own, at the end of the menu.
    DueDatePickerDialogState own(at(2026, 3, 12, 9, 0), 0, clockAt(now));
    EXPECT_EQ(labels(own).size(), 8);
    EXPECT_EQ(own.reminderLabel(), "At due time");
    EXPECT_EQ(own.reminderIndex(), 7);
    own.chooseReminder(2);
    own.confirm();
    EXPECT_EQ(own.result()->reminderMinutesBefore, 15);
}

TEST(DueDatePickerDialogState, AnExistingDueDateShowsItsDayTimeAndOffsetAndClears) {
    const QDateTime now = at(2026, 3, 11, 10, 0);
    {
        DueDatePickerDialogState d(at(2026, 4, 2, 8, 5), 1440, clockAt(now));
        EXPECT_EQ(d.selectedDay(), "2026-04-02");
        EXPECT_EQ(d.shownMonth(), QDate(2026, 4, 1));
        EXPECT_EQ(d.timeText(), "08:05");
        EXPECT_EQ(d.reminderLabel(), "1 day before");
        EXPECT_TRUE(d.canClear());
        d.clearDue();
        ASSERT_TRUE(d.result());
        EXPECT_TRUE(d.result()->cleared);
        EXPECT_EQ(d.result()->reminderMinutesBefore, std::nullopt);
    }
    {
        // Saved with "No reminder": it opens so, not with an hour added.
        DueDatePickerDialogState d(at(2026, 4, 2, 8, 5), std::nullopt, clockAt(now));
        EXPECT_EQ(d.reminderLabel(), "No reminder");
        d.confirm();
        EXPECT_EQ(d.result()->dueDate, at(2026, 4, 2, 8, 5));
        EXPECT_EQ(d.result()->reminderMinutesBefore, std::nullopt);
    }
    {
        DueDatePickerDialogState d(at(2026, 4, 2, 8, 5), 30, clockAt(now));
        d.chooseReminder(0);
        d.confirm();
        EXPECT_EQ(d.result()->reminderMinutesBefore, std::nullopt) << "No reminder answers none";
    }
    {
        DueDatePickerDialogState d(std::nullopt, std::nullopt, clockAt(now));
        d.escapePressed();
        EXPECT_FALSE(d.isOpen());
        EXPECT_FALSE(d.result());
    }
}

TEST(DueDatePickerDialogState, TheCalendarsRangeMonthsAndDaysCombineWithTheTime) {
    const QDateTime now = at(2026, 3, 11, 10, 17);
    DueDatePickerDialogState d(std::nullopt, std::nullopt, clockAt(now));
    EXPECT_EQ(d.firstDay(), QDate(2025, 3, 11)) << "365 days back";
    EXPECT_EQ(d.lastDay(), QDate(2031, 3, 10)) << "1,825 days on";
    const QVariantList cells = d.days();
    ASSERT_EQ(cells.size(), 42);
    EXPECT_EQ(cells[0].toMap().value("key").toString(), "2026-02-23") << "from the Monday of the month's first week";
    EXPECT_FALSE(cells[0].toMap().value("inMonth").toBool());
    EXPECT_EQ(cells[16].toMap().value("key").toString(), d.selectedDay()) << "today, an hour on";
    EXPECT_TRUE(cells[16].toMap().value("today").toBool());
    d.chooseDay("2025-03-10");
    EXPECT_EQ(d.selectedDay(), "2026-03-11") << "a day before the range is refused";
    d.chooseDay("2026-03-28");
    d.beginTimePick();
    d.draftSetHour(18);
    d.draftSetMinute(45);
    EXPECT_EQ(d.timeText(), "11:17") << "the picker's draft waits for OK";
    d.acceptTimePick();
    EXPECT_EQ(d.timeText(), "18:45");
    d.beginTimePick();
    EXPECT_FALSE(d.draftType("25:00"));
    EXPECT_FALSE(d.draftType("930pm"));
    EXPECT_TRUE(d.draftType("0907"));
    EXPECT_EQ(d.draftText(), "09:07");
    EXPECT_TRUE(d.draftType(" 7:30 "));
    d.beginTimePick();
    EXPECT_EQ(d.draftText(), "18:45") << "a picker closed without OK leaves the time";
    for (int i = 0; i < 12; ++i) d.showNextMonth();
    EXPECT_EQ(d.monthTitle(), "March 2027");
    for (int i = 0; i < 30; ++i) d.showPreviousMonth();
    EXPECT_EQ(d.shownMonth(), QDate(2025, 3, 1)) << "no month before the first day's";
    EXPECT_FALSE(d.canShowPrevious());
    d.confirm();
    const QDateTime due = d.result()->dueDate;
    EXPECT_EQ(due, at(2026, 3, 28, 18, 45));
    EXPECT_EQ(due.time().second(), 0);
    // A due day outside the range stays choosable where it is.
    DueDatePickerDialogState old(at(2024, 1, 5, 9, 0), 60, clockAt(now));
    EXPECT_EQ(old.firstDay(), QDate(2024, 1, 5));
    EXPECT_EQ(old.shownMonth(), QDate(2024, 1, 1));
}

TEST_F(DialogViewTest, TheDueDateDialogTakesADayATimeAndAReminderByTaps) {
    for (const int width : {900, 500}) {
        SCOPED_TRACE(width);
        openWindow(width, 760);
        auto task = DueDatePickerDialog::show(page(), std::nullopt, std::nullopt, clockAt(at(2026, 3, 11, 10, 17)));
        shown();
        ASSERT_TRUE(top<DueDatePickerDialogState>());
        EXPECT_FALSE(shownItem(find(QStringLiteral("dueClear"))));
        QQuickItem* panel = find(QStringLiteral("dialogPanel"));
        ASSERT_TRUE(panel);
        EXPECT_LE(panel->width(), 360);
        EXPECT_EQ(find(QStringLiteral("dueTimeChip"))->property("text").toString(), "11:17");
        click(find(QStringLiteral("dueDay_2026-03-20")));
        EXPECT_EQ(top<DueDatePickerDialogState>()->selectedDay(), "2026-03-20");
        click(find(QStringLiteral("dueTimeChip")));
        settle(200);
        click(find(QStringLiteral("dueHour_18")));
        click(find(QStringLiteral("dueMinute_30")));
        click(find(QStringLiteral("dueTimeOk")));
        settle(200);
        EXPECT_EQ(find(QStringLiteral("dueTimeChip"))->property("text").toString(), "18:30");
        click(find(QStringLiteral("dueReminderMenu")));
        settle(200);
        click(find(QStringLiteral("dueReminderOption_2")));
        settle(200);
        EXPECT_EQ(find(QStringLiteral("dueReminderMenu"))->property("text").toString(), "15 minutes before");
        click(find(QStringLiteral("dueConfirm")));
        const std::optional<DueDateResult> r = runSync(std::move(task));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->dueDate.toString(Qt::ISODate), at(2026, 3, 20, 18, 30).toString(Qt::ISODate));
        EXPECT_EQ(r->reminderMinutesBefore, 15);
        EXPECT_TRUE(goneSoon(QStringLiteral("dueDatePickerDialog")));
    }
}

TEST_F(DialogViewTest, TheDueDateDialogsTypedTimeClearAndClose) {
    openWindow(900, 760);
    {
        auto task = DueDatePickerDialog::show(page(), at(2026, 3, 12, 9, 0), 60, clockAt(at(2026, 3, 11, 10, 0)));
        shown();
        click(find(QStringLiteral("dueTimeChip")));
        settle(200);
        key(Qt::Key_A, Qt::ControlModifier);
        type("7:05");
        key(Qt::Key_Return);
        settle(200);
        EXPECT_EQ(find(QStringLiteral("dueTimeChip"))->property("text").toString(), "07:05");
        EXPECT_TRUE(top<DueDatePickerDialogState>()->isOpen()) << "Enter in the picker closes only the picker";
        click(find(QStringLiteral("dueClear")));
        const auto r = runSync(std::move(task));
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->cleared);
    }
    {
        auto task = DueDatePickerDialog::show(page(), at(2026, 3, 12, 9, 0), 60, clockAt(at(2026, 3, 11, 10, 0)));
        shown();
        click(find(QStringLiteral("dueClose")));
        EXPECT_EQ(runSync(std::move(task)), std::nullopt);
    }
}

}  // namespace due_date_picker_dialog_test
