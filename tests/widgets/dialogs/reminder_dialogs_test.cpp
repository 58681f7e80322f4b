// The quick reminder dialog and the note reminder dialog: what they answer
// from their forms, and the views driven by clicks and keys, full screen
// below 600 px and floating above.
#include "dialog_view_fixture.h"

#include "utils/bilingual.h"
#include "widgets/dialogs/note_reminder_dialog.h"
#include "widgets/dialogs/quick_reminder_dialog.h"

namespace reminder_dialogs_test {

QDateTime at(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime); }

const QDateTime kNow = at(2026, 3, 11, 10, 30);

std::shared_ptr<ManualClock> clock() { return std::make_shared<ManualClock>(kNow.toMSecsSinceEpoch()); }

TEST(QuickReminderDialogState, ANewReminderFromTheFormAndTheTitleItMustHave) {
    {
        QuickReminderDialogInputs in;
        in.initialDate = at(2026, 3, 14, 9, 0);
        QuickReminderDialogState d(in, clock());
        EXPECT_EQ(d.title(), "");
        EXPECT_EQ(d.linkLine(), "") << "no link line without a linked note";
        EXPECT_EQ(d.texts().value("confirm").toString(), "Create");
        EXPECT_FALSE(d.detailsShown());
        d.setTitle("   ");
        d.confirm();
        EXPECT_TRUE(d.isOpen()) << "a blank title is refused";
        EXPECT_EQ(d.titleRefused(), 1);
        d.setTitle("  Call the dentist ");
        d.toggleAlert(0);
        EXPECT_EQ(d.alertsBefore(), QList<int>{0}) << "the last alert stays";
        d.toggleAlert(30);
        d.toggleAlert(5);
        d.chooseColor("#34A853");
        d.picker()->choosePattern("weekly");
        d.confirm();
        ASSERT_FALSE(d.isOpen());
        ASSERT_TRUE(d.result());
        const StandaloneReminder r = d.result()->reminder;
        EXPECT_EQ(r.title, "Call the dentist");
        EXPECT_EQ(r.description, std::nullopt);
        EXPECT_EQ(r.startMs, at(2026, 3, 14, 9, 0).toMSecsSinceEpoch());
        EXPECT_EQ(r.alertsBefore, (QList<int>{0, 30, 5})) << "in the order chosen";
        EXPECT_EQ(r.recurringPattern, QStringLiteral("weekly"));
        EXPECT_EQ(r.color, QStringLiteral("#34A853"));
        EXPECT_EQ(r.source, ReminderSource::standalone);
        EXPECT_EQ(r.status, ReminderStatus::active);
        EXPECT_EQ(r.createdMs, kNow.toMSecsSinceEpoch());
        EXPECT_EQ(r.updatedMs, kNow.toMSecsSinceEpoch());
        EXPECT_TRUE(isValidReminderId(r.id));
        EXPECT_EQ(r.id.size(), 36);
    }
    {
        QuickReminderDialogInputs in;
        in.linkedNoteId = QStringLiteral("n-42");
        in.linkedNoteTitle = QStringLiteral("Quarterly plan");
        QuickReminderDialogState d(in, clock());
        EXPECT_EQ(d.title(), "Quarterly plan");
        EXPECT_EQ(d.linkLine(), "Quarterly plan");
        d.confirm();
        const StandaloneReminder r = d.result()->reminder;
        EXPECT_EQ(r.source, ReminderSource::linkedNote);
        EXPECT_EQ(r.linkedNoteId, QStringLiteral("n-42"));
        EXPECT_EQ(r.linkedNoteTitleSnapshot, QStringLiteral("Quarterly plan"));
        EXPECT_EQ(r.startMs, kNow.addSecs(3600).toMSecsSinceEpoch()) << "no day given: an hour from now";
        EXPECT_EQ(r.alertsBefore, QList<int>{0});
    }
}

TEST(QuickReminderDialogState, AnEditReplacesEveryFormValueAndKeepsTheRest) {
    StandaloneReminder old;
    old.id = QStringLiteral("r1");
    old.title = QStringLiteral("Gym");
    old.description = QStringLiteral("bring shoes");
    old.startMs = at(2026, 3, 12, 18, 0).toMSecsSinceEpoch();
    old.recurringPattern = QStringLiteral("custom");
    old.recurringDays = QStringLiteral("1,3");
    old.recurringEndMs = at(2026, 6, 1, 0, 0).toMSecsSinceEpoch();
    old.color = QStringLiteral("#EA4335");
    old.alertsBefore = {15};
    old.status = ReminderStatus::active;
    old.exceptions = {OccurrenceException{123, QStringLiteral("dismissed"), 456, std::nullopt, std::nullopt}};
    old.createdMs = 1000;
    old.updatedMs = 2000;
    QuickReminderDialogInputs in;
    in.existingReminder = old;
    QuickReminderDialogState d(in, clock());
    EXPECT_TRUE(d.detailsShown());
    EXPECT_TRUE(d.descriptionShown());
    EXPECT_TRUE(d.picker()->expanded());
    EXPECT_EQ(d.picker()->recurringDays(), QStringLiteral("1,3"));
    EXPECT_EQ(d.texts().value("confirm").toString(), "Save");
    d.setDescription("  ");
    d.chooseColor(QString());
    d.picker()->choosePattern(QString());
    d.confirm();
    const StandaloneReminder r = d.result()->reminder;
    EXPECT_EQ(r.id, "r1");
    EXPECT_EQ(r.description, std::nullopt);
    EXPECT_EQ(r.color, std::nullopt);
    EXPECT_EQ(r.recurringPattern, std::nullopt);
    EXPECT_EQ(r.recurringDays, std::nullopt);
    EXPECT_EQ(r.recurringEndMs, old.recurringEndMs) << "the picker reports the end as it holds it";
    EXPECT_EQ(r.alertsBefore, QList<int>{15});
    EXPECT_EQ(r.exceptions.size(), 1);
    EXPECT_EQ(r.createdMs, 1000);
    EXPECT_EQ(r.updatedMs, kNow.toMSecsSinceEpoch());
    EXPECT_EQ(r.startMs, old.startMs);
}

TEST(NoteReminderDialogState, AnswersTheTimeWithItsRuleOrTheReminderCleared) {
    {
        NoteReminderDialogState d({}, clock());
        EXPECT_FALSE(d.editMode());
        EXPECT_FALSE(d.picker()->expanded());
        d.picker()->pickTime(17, 40);
        d.picker()->setAllDay(true);
        d.confirm();
        ASSERT_TRUE(d.result());
        EXPECT_EQ(*d.result()->time, at(2026, 3, 11, 9, 0)) << "all-day notifies at 09:00";
        EXPECT_FALSE(d.result()->cleared);
    }
    {
        NoteReminderDialogInputs in;
        in.initialTime = at(2026, 3, 20, 8, 0);
        in.initialRecurringPattern = QStringLiteral("weekly");
        in.initialRecurringEndMs = at(2026, 9, 1, 0, 0).toMSecsSinceEpoch();
        NoteReminderDialogState d(in, clock());
        EXPECT_TRUE(d.editMode());
        EXPECT_TRUE(d.picker()->expanded());
        d.picker()->choosePattern(QString());
        d.confirm();
        EXPECT_EQ(*d.result()->time, at(2026, 3, 20, 8, 0));
        EXPECT_EQ(d.result()->recurringPattern, std::nullopt);
        EXPECT_EQ(d.result()->recurringEndMs, in.initialRecurringEndMs) << "the end goes on with no rule";
    }
    {
        NoteReminderDialogInputs in;
        in.initialTime = at(2026, 3, 20, 8, 0);
        NoteReminderDialogState d(in, clock());
        d.clearReminder();
        EXPECT_TRUE(d.result()->cleared);
        EXPECT_EQ(d.result()->time, std::nullopt);
    }
}

TEST_F(DialogViewTest, TheQuickReminderDialogMadeByClicksAndKeysFullScreenOnlyBelow600) {
    for (const int width : {500, 599, 900}) {
        SCOPED_TRACE(width);
        openWindow(width, 760);
        auto task = QuickReminderDialog::show(page(), at(2026, 3, 14, 9, 0), std::nullopt, std::nullopt, clock());
        shown();
        auto* d = top<QuickReminderDialogState>();
        ASSERT_TRUE(d);
        QQuickItem* panel = find(QStringLiteral("dialogPanel"));
        ASSERT_TRUE(panel);
        if (width < 600) {
            EXPECT_EQ(panel->width(), width) << "full screen below 600";
            EXPECT_FALSE(shownItem(find(QStringLiteral("dialogFrost"))));
        } else {
            EXPECT_LT(panel->width(), width);
            EXPECT_TRUE(shownItem(find(QStringLiteral("dialogFrost"))));
        }
        EXPECT_EQ(find(QStringLiteral("quickReminderConfirm"))->property("text").toString(), "Create");
        // The title has the keys when the dialog opens.
        type("Water the plants");
        click(find(QStringLiteral("reminderPill_2")));
        click(find(QStringLiteral("reminderMoreToggle")));
        settle(250);
        ASSERT_TRUE(shownItem(find(QStringLiteral("reminderRepeat_weekly"))));
        click(find(QStringLiteral("reminderRepeat_weekly")));
        click(find(QStringLiteral("quickReminderAlert_15")));
        // With a weekly rule's days the details pass the fold of a 760 px window.
        scrollTo(find(QStringLiteral("quickReminderColor_1")));
        click(find(QStringLiteral("quickReminderColor_1")));
        click(find(QStringLiteral("quickReminderConfirm")));
        const std::optional<QuickReminderResult> r = runSync(std::move(task));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->reminder.title, "Water the plants");
        EXPECT_EQ(r->reminder.startMs, at(2026, 3, 12, 9, 0).toMSecsSinceEpoch()) << "Tomorrow morning";
        EXPECT_EQ(r->reminder.recurringPattern, QStringLiteral("weekly"));
        EXPECT_EQ(r->reminder.alertsBefore, (QList<int>{0, 15}));
        EXPECT_EQ(r->reminder.color, QStringLiteral("#4285F4"));
        EXPECT_TRUE(goneSoon(QStringLiteral("quickReminderDialog")));
    }
}

TEST_F(DialogViewTest, TheQuickReminderDialogTypedTimeEnterAndCancel) {
    openWindow(900, 760);
    {
        auto task = QuickReminderDialog::show(page(), at(2026, 3, 14, 9, 0), std::nullopt, std::nullopt, clock());
        shown();
        type("Pay rent");
        click(find(QStringLiteral("reminderMoreToggle")));
        settle(250);
        click(find(QStringLiteral("reminderTimeField")));
        key(Qt::Key_A, Qt::ControlModifier);
        type("7:30pm");
        key(Qt::Key_Return);
        EXPECT_EQ(find(QStringLiteral("reminderSummaryTime"))->property("text").toString(), "7:30 PM");
        click(find(QStringLiteral("quickReminderTitle")));
        key(Qt::Key_Return);
        const auto r = runSync(std::move(task));
        ASSERT_TRUE(r) << "Enter in the title confirms";
        EXPECT_EQ(r->reminder.startMs, at(2026, 3, 14, 19, 30).toMSecsSinceEpoch());
    }
    {
        auto task = QuickReminderDialog::show(page(), std::nullopt, std::nullopt, std::nullopt, clock());
        shown();
        type("Never mind");
        click(find(QStringLiteral("quickReminderCancel")));
        EXPECT_EQ(runSync(std::move(task)), std::nullopt);
    }
}

TEST_F(DialogViewTest, TheNoteReminderDialogKeepsAWeeklyRuleAndClears) {
    openWindow(900, 760);
    NoteReminderDialogInputs in;
    in.initialTime = at(2026, 3, 16, 8, 0);
    in.initialRecurringPattern = QStringLiteral("weekly");
    {
        auto task = NoteReminderDialog::show(page(), in, clock());
        shown();
        ASSERT_TRUE(shownItem(find(QStringLiteral("noteReminderClear"))));
        ASSERT_TRUE(shownItem(find(QStringLiteral("reminderRepeat_weekly")))) << "opens with its details";
        EXPECT_TRUE(find(QStringLiteral("reminderRepeat_weekly"))->property("selected").toBool());
        click(find(QStringLiteral("reminderSummaryTime")));
        settle(200);
        ASSERT_TRUE(shownItem(find(QStringLiteral("reminderTimePopup"))) || find(QStringLiteral("reminderTimeOk")));
        click(find(QStringLiteral("reminderTimeOk")));
        click(find(QStringLiteral("noteReminderConfirm")));
        const auto r = runSync(std::move(task));
        ASSERT_TRUE(r);
        EXPECT_EQ(*r->time, at(2026, 3, 16, 8, 0));
        EXPECT_EQ(r->recurringPattern, QStringLiteral("weekly"));
    }
    {
        auto task = NoteReminderDialog::show(page(), in, clock());
        shown();
        click(find(QStringLiteral("noteReminderClear")));
        const auto r = runSync(std::move(task));
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->cleared);
    }
    {
        auto task = NoteReminderDialog::show(page(), {}, clock());
        shown();
        EXPECT_FALSE(shownItem(find(QStringLiteral("noteReminderClear"))));
        key(Qt::Key_Escape);
        EXPECT_EQ(runSync(std::move(task)), std::nullopt);
    }
}

TEST_F(DialogViewTest, TheDateChooserSetsTheDayAndTheRepeatEnd) {
    openWindow(900, 800);
    NoteReminderDialogInputs in;
    in.initialTime = at(2026, 3, 16, 8, 0);
    in.initialRecurringPattern = QStringLiteral("daily");
    auto task = NoteReminderDialog::show(page(), in, clock());
    shown();
    click(find(QStringLiteral("reminderSummaryDate")));
    settle(200);
    ASSERT_TRUE(find(QStringLiteral("reminderDay_2026-03-20")));
    click(find(QStringLiteral("reminderDay_2026-03-20")));
    click(find(QStringLiteral("reminderDateOk")));
    settle(200);
    click(find(QStringLiteral("reminderEndButton")));
    settle(200);
    click(find(QStringLiteral("reminderDateNext")));
    click(find(QStringLiteral("reminderDay_2026-05-01")));
    click(find(QStringLiteral("reminderDateOk")));
    settle(200);
    EXPECT_EQ(find(QStringLiteral("reminderEndText"))->property("text").toString(), "Set end date: 2026-05-01");
    click(find(QStringLiteral("noteReminderConfirm")));
    const auto r = runSync(std::move(task));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r->time, at(2026, 3, 20, 8, 0));
    EXPECT_EQ(r->recurringEndMs, at(2026, 5, 1, 0, 0).toMSecsSinceEpoch());
}

}  // namespace reminder_dialogs_test
