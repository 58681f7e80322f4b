// What a fired reminder puts on the desktop: the user's switch decides
// whether anything does, the privacy level what its title and body reveal,
// and a note's next notification takes the place of its last.
#include "reminder_fixture.h"

#include <gtest/gtest.h>

namespace notification_service_test {

using namespace reminder_test;

class NotificationServiceTest : public ReminderFixture {
protected:
    void show(const QString& id, const QString& kind, const QString& title, const QString& level = QStringLiteral("strict")) {
        runSync(notifications.showReminderNotification(id, title, kind, level, ++moment_));
    }
    qint64 moment_ = 0;
};

TEST_F(NotificationServiceTest, ThePrivacyLevelDecidesTheTitleAndBody) {
    struct Case {
        const char* level;
        const char* kind;
        const char* title;
        bool chinese;
        const char* wantTitle;
        const char* wantBody;
    };
    const Case cases[] = {
        {"strict", "note", "Dentist", false, "Tessik Notes", "You have a pending reminder"},
        {"strict", "task", "Dentist", true, "Tessik Notes", "你有一个待处理提醒"},
        {"normal", "note", "Dentist", false, "Note Reminder", "Dentist"},
        {"normal", "standalone", "Dentist", true, "笔记提醒", "Dentist"},
        {"normal", "task", "File taxes", false, "Task Due Soon", "File taxes"},
        {"normal", "task", "File taxes", true, "任务即将到期", "File taxes"},
        {"full", "note", "Dentist", false, "Dentist", "09:00"},
        {"full", "task", "", false, "Tessik Notes", "09:00"},
        // Anything else reveals no more than strict.
        {"", "note", "Dentist", false, "Tessik Notes", "You have a pending reminder"},
        {"Normal", "note", "Dentist", false, "Tessik Notes", "You have a pending reminder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.kind << " zh " << c.chinese);
        setInterfaceChinese(c.chinese);
        show(QStringLiteral("note-%1").arg(++n), QString::fromLatin1(c.kind), QString::fromUtf8(c.title), QString::fromLatin1(c.level));
        ASSERT_EQ(desktop->shown().size(), n);
        EXPECT_EQ(desktop->shown().last().title, QString::fromUtf8(c.wantTitle));
        EXPECT_EQ(desktop->shown().last().body, QString::fromUtf8(c.wantBody));
        EXPECT_EQ(panel.last().id, QStringLiteral("note-%1").arg(n)) << "the in-app panel lists it too";
    }
}

TEST_F(NotificationServiceTest, SwitchedOffNothingReachesTheDesktopWhileThePanelStillListsIt) {
    system.updateEnabled(false);
    show(QStringLiteral("a"), QStringLiteral("note"), QStringLiteral("Dentist"));
    EXPECT_TRUE(desktop->shown().isEmpty());
    EXPECT_EQ(panelIds(), QStringList{QStringLiteral("a")});
    system.updateEnabled(true);
    show(QStringLiteral("b"), QStringLiteral("note"), QStringLiteral("Dentist"));
    EXPECT_EQ(desktop->shown().size(), 1);
    // Before the service is initialised only the panel gets it.
    NotificationService fresh{timers, clock};
    runSync(fresh.showReminderNotification(QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("note")));
    EXPECT_EQ(desktop->shown().size(), 1);
}

TEST_F(NotificationServiceTest, ANoteShownAgainTakesThePlaceOfItsLastNotificationAndOneMomentShowsOnce) {
    show(QStringLiteral("a"), QStringLiteral("note"), QStringLiteral("One"));
    show(QStringLiteral("b"), QStringLiteral("note"), QStringLiteral("Two"));
    show(QStringLiteral("a"), QStringLiteral("note"), QStringLiteral("One"));
    // A task alert of the same note is a notification of its own.
    show(QStringLiteral("a"), QStringLiteral("task"), QStringLiteral("One"));
    ASSERT_EQ(desktop->shown().size(), 4);
    EXPECT_EQ(desktop->shown()[0].id, 1u) << "the process's first immediate id";
    EXPECT_EQ(desktop->shown()[0].id, desktop->shown()[2].id);
    EXPECT_NE(desktop->shown()[0].id, desktop->shown()[1].id);
    EXPECT_NE(desktop->shown()[0].id, desktop->shown()[3].id);
    EXPECT_EQ(desktop->onScreen().size(), 3);
    // The schedule's item for a moment the reminder scheduler showed adds nothing.
    runSync(notifications.showReminderNotification(QStringLiteral("z"), QStringLiteral("Z"), QStringLiteral("note"),
                                                   QStringLiteral("strict"), 777));
    runSync(notifications.showScheduledNotification(std::nullopt, QStringLiteral("z"), QStringLiteral("Z"), 99,
                                                    QStringLiteral("strict"), 777, QStringLiteral("note")));
    EXPECT_EQ(desktop->shown().size(), 5);
}

TEST_F(NotificationServiceTest, TaskAlertsArmOnlyWithMinutesAndShowTheirDueTime) {
    const QDateTime due = QDateTime::fromMSecsSinceEpoch(clock->nowMs() + 2 * kHour);
    notifications.scheduleAllTaskReminders({{due, QStringLiteral("t0"), 0, QStringLiteral("Zero")},
                                            {due, QStringLiteral("tn"), std::nullopt, QStringLiteral("None")},
                                            {due, QStringLiteral("t15"), 15, QStringLiteral("Report")},
                                            {QDateTime::fromMSecsSinceEpoch(clock->nowMs() + kMinute), QStringLiteral("past"), 5,
                                             QStringLiteral("Late")}});
    EXPECT_EQ(notifications.taskAlertIds(), QStringList{QStringLiteral("t15")});
    EXPECT_EQ(notifications.taskAlertAtMs(QStringLiteral("t15")), due.toMSecsSinceEpoch() - 15 * kMinute);
    advance(2 * kHour);
    ASSERT_EQ(desktop->shown().size(), 1);
    EXPECT_EQ(desktop->shown()[0].title, QStringLiteral("Task due soon"));
    EXPECT_EQ(desktop->shown()[0].body, QStringLiteral("\"Report\" is due at ") + due.toString(QStringLiteral("HH:mm")));
    EXPECT_TRUE(panel.isEmpty()) << "task alerts are not the panel's";
    // The reminder scheduler's due alert for the same note and moment is the one shown.
    addNote(QStringLiteral("tn2"), QStringLiteral("Note task"));
    const QDateTime due2 = QDateTime::fromMSecsSinceEpoch(clock->nowMs() + kHour);
    reminders.upsertReminder(QStringLiteral("tn2"), due2.addSecs(-10 * 60), QStringLiteral("task"), QStringLiteral("Note task"));
    notifications.scheduleTaskReminder(due2, QStringLiteral("tn2"), QStringLiteral("Note task"), 10);
    advance(kHour);
    EXPECT_EQ(desktop->shown().size(), 2);
    EXPECT_EQ(desktop->shown().last().body, QStringLiteral("You have a pending reminder"));
}

}  // namespace notification_service_test
