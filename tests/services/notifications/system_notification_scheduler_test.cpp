// The schedule of upcoming reminders: which items it holds (48 at most,
// standalone ones at their next occurrence still to come, each alert offset
// its own), what each shows and hands back, and its debounce and switch.
#include "reminder_fixture.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace system_notification_scheduler_test {

using namespace reminder_test;

class SystemScheduleTest : public ReminderFixture {
protected:
    void SetUp() override {
        ReminderFixture::SetUp();
        runSync(ReminderStore::instance().init(root, true));
    }
    StandaloneReminder standalone(const QString& id, qint64 startMs) {
        StandaloneReminder r;
        r.id = id;
        r.title = id;
        r.startMs = startMs;
        r.createdMs = r.updatedMs = clock->nowMs();
        return r;
    }
    void store(const StandaloneReminder& r) { runSync(ReminderStore::instance().create(r)); }
    QList<qint64> timesOf(const QString& id) const {
        QList<qint64> out;
        for (const ScheduledItem& i : system.scheduledItems()) {
            if (i.id == id) out << i.timeMs;
        }
        return out;
    }
};

TEST_F(SystemScheduleTest, NotificationIdsAndPayloadsAreTheOnesThePlatformHandsBack) {
    EXPECT_EQ(SystemNotificationScheduler::fnv31(QStringLiteral("abc")), 440920331u);
    EXPECT_EQ(SystemNotificationScheduler::notificationIdFor(QStringLiteral("abc"), 42),
              SystemNotificationScheduler::fnv31(QStringLiteral("abc:42")));
    EXPECT_LE(SystemNotificationScheduler::notificationIdFor(QStringLiteral("note-1"), 1'900'000'000'000), 0x7FFFFFFFu);
    EXPECT_NE(SystemNotificationScheduler::notificationIdFor(QStringLiteral("n"), 1),
              SystemNotificationScheduler::notificationIdFor(QStringLiteral("n"), 2));

    struct Case {
        std::optional<QString> linked;
        const char* id;
        const char* type;
        const char* payload;
    };
    const Case cases[] = {
        {std::nullopt, "n1", "note", "n1"},
        {std::nullopt, "n1", "task", "n1"},
        {std::nullopt, "r1", "standalone", R"({"type":"standalone","reminderId":"r1"})"},
        {QStringLiteral("n9"), "r1", "standalone", R"({"type":"standalone","reminderId":"r1","linkedNoteId":"n9"})"},
    };
    for (const Case& c : cases) {
        const QString payload = NotificationService::buildPayload(c.linked, QString::fromLatin1(c.id), QString::fromLatin1(c.type));
        EXPECT_EQ(payload, QString::fromLatin1(c.payload));
        const ReminderPayload back = NotificationService::parsePayload(payload);
        EXPECT_EQ(back.type, QString::fromLatin1(c.type) == u"standalone" ? QStringLiteral("standalone") : QStringLiteral("note"));
        EXPECT_EQ(back.linkedNoteId, c.linked);
    }
    // A text that only looks like JSON is a note id; so is one of the wrong shape.
    EXPECT_EQ(NotificationService::parsePayload(QStringLiteral("{oops")).noteId, QStringLiteral("{oops"));
    EXPECT_EQ(NotificationService::parsePayload(QStringLiteral(R"({"type":5})")).type, QStringLiteral("note"));
    EXPECT_EQ(NotificationService::parsePayload(QStringLiteral(R"({"type":5})")).noteId, QStringLiteral(R"({"type":5})"));
}

TEST_F(SystemScheduleTest, TheFortyEightEarliestAreScheduledAndTheFortyNinthComesInOnceOneHasFired) {
    const qint64 now = clock->nowMs();
    for (int i = 0; i < 49; ++i) {
        const qint64 at = now + (i + 1) * kMinute;
        addNote(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("N"), [at](IndexRecord& r) { r.remindAtMs = at; });
    }
    // A fired one and one in the trash are left out.
    addNote(QStringLiteral("fired"), QStringLiteral("F"), [now](IndexRecord& r) {
        r.remindAtMs = now + 30;
        r.remindFiredMs = now;
    });
    addNote(QStringLiteral("trashed"), QStringLiteral("T"), [now](IndexRecord& r) {
        r.remindAtMs = now + 30;
        r.trashed = true;
    });
    rebuild();
    ASSERT_EQ(system.scheduledItems().size(), 48);
    EXPECT_EQ(system.armedCount(), 48);
    EXPECT_EQ(system.scheduledItems().first().id, QStringLiteral("n00"));
    EXPECT_EQ(system.scheduledItems().last().id, QStringLiteral("n47"));
    // The first fires (by the reminder scheduler's timer too, once resynced).
    resync();
    advance(kMinute + SystemNotificationScheduler::kDebounce.count());
    EXPECT_EQ(system.scheduledItems().last().id, QStringLiteral("n48"));
    EXPECT_EQ(desktop->shown().size(), 1) << "one notification for the one moment";
}

TEST_F(SystemScheduleTest, StandaloneRemindersAreScheduledAtTheirNextOccurrenceStillToCome) {
    const qint64 now = clock->nowMs();  // 2030-01-02 09:00
    // Daily since a week ago at 10:00: today's 10:00.
    StandaloneReminder daily = standalone(QStringLiteral("daily"), local(2029, 12, 26, 10, 0));
    daily.recurringPattern = QStringLiteral("daily");
    // Today's occurrence handled: tomorrow's.
    StandaloneReminder skipped = daily;
    skipped.id = QStringLiteral("skipped");
    skipped.exceptions << OccurrenceException{local(2030, 1, 2, 10, 0), QStringLiteral("skipped"), now, {}, {}};
    // Snoozed last week's to a time still ahead: that time, the series after.
    StandaloneReminder snoozed = daily;
    snoozed.id = QStringLiteral("snoozed");
    snoozed.exceptions << OccurrenceException{local(2029, 12, 28, 10, 0), QStringLiteral("snoozed"), now - kDay, {}, now + 20 * kMinute};
    // Alert offsets: each its own item.
    StandaloneReminder alerts = standalone(QStringLiteral("alerts"), now + 2 * kHour);
    alerts.alertsBefore = {0, 30, 30, 60 * 24};
    // Only an alert half an hour ahead of a daily 09:20: today's has passed
    // at 09:01, so tomorrow's; once, it has nothing left.
    StandaloneReminder early = standalone(QStringLiteral("early"), local(2029, 12, 26, 9, 20));
    early.recurringPattern = QStringLiteral("daily");
    early.alertsBefore = {30};
    StandaloneReminder earlyOnce = standalone(QStringLiteral("earlyOnce"), local(2030, 1, 2, 9, 20));
    earlyOnce.alertsBefore = {30};
    // All-day: 09:00 of its day; before 09:00 today's, after it nothing but a snooze.
    StandaloneReminder allDayTomorrow = standalone(QStringLiteral("allday"), local(2030, 1, 3, 0, 0));
    allDayTomorrow.isAllDay = true;
    StandaloneReminder allDayToday = standalone(QStringLiteral("alldayToday"), local(2030, 1, 2, 0, 0));
    allDayToday.isAllDay = true;
    StandaloneReminder allDaySnoozed = allDayToday;
    allDaySnoozed.id = QStringLiteral("alldaySnoozed");
    allDaySnoozed.exceptions << OccurrenceException{allDayToday.startMs, QStringLiteral("snoozed"), now, {}, now + 3 * kHour};
    StandaloneReminder done = standalone(QStringLiteral("done"), now + kHour);
    done.status = ReminderStatus::completed;
    StandaloneReminder handled = standalone(QStringLiteral("handled"), now + kHour);
    handled.exceptions << OccurrenceException{handled.startMs, QStringLiteral("dismissed"), now, {}, {}};
    StandaloneReminder untitled = standalone(QStringLiteral("untitled"), now + 5 * kHour);
    untitled.title.clear();
    for (const StandaloneReminder& r :
         {daily, skipped, snoozed, alerts, early, earlyOnce, allDayTomorrow, allDayToday, allDaySnoozed, done, handled, untitled}) {
        store(r);
    }
    clock->setMs(now + kMinute);  // 09:01: today's all-day moment has passed
    rebuild();
    const qint64 ten = local(2030, 1, 2, 10, 0);
    EXPECT_EQ(timesOf(QStringLiteral("daily")), QList<qint64>{ten});
    EXPECT_EQ(timesOf(QStringLiteral("skipped")), QList<qint64>{ten + kDay});
    EXPECT_EQ(timesOf(QStringLiteral("snoozed")), QList<qint64>{now + 20 * kMinute}) << "the snooze comes before today's";
    EXPECT_EQ(timesOf(QStringLiteral("alerts")), (QList<qint64>{now + kHour + 30 * kMinute, now + 2 * kHour}))
        << "a day before has passed";
    EXPECT_EQ(timesOf(QStringLiteral("early")), QList<qint64>{local(2030, 1, 3, 8, 50)});
    EXPECT_TRUE(timesOf(QStringLiteral("earlyOnce")).isEmpty());
    EXPECT_EQ(timesOf(QStringLiteral("allday")), QList<qint64>{local(2030, 1, 3, 9, 0)});
    EXPECT_TRUE(timesOf(QStringLiteral("alldayToday")).isEmpty());
    EXPECT_EQ(timesOf(QStringLiteral("alldaySnoozed")), QList<qint64>{now + 3 * kHour});
    EXPECT_TRUE(timesOf(QStringLiteral("done")).isEmpty());
    EXPECT_TRUE(timesOf(QStringLiteral("handled")).isEmpty());
    for (const ScheduledItem& i : system.scheduledItems()) {
        if (i.id == u"untitled") {
            EXPECT_EQ(i.title, QStringLiteral("Untitled Reminder"));
        }
    }

    // Once today's daily one has fired, tomorrow's takes its place.
    advance(ten - clock->nowMs() + SystemNotificationScheduler::kDebounce.count());
    EXPECT_TRUE(panelIds().contains(QStringLiteral("daily")));
    EXPECT_EQ(timesOf(QStringLiteral("daily")), QList<qint64>{ten + kDay});
}

TEST_F(SystemScheduleTest, WhatAFiredItemShowsFollowsTheLevelAndATapHandsBackItsPayload) {
    const qint64 now = clock->nowMs();
    StandaloneReminder r = standalone(QStringLiteral("call"), now + kHour);
    r.title = QStringLiteral("Call mum");
    r.linkedNoteId = QStringLiteral("note-7");
    store(r);
    system.setPrivacyLevel(QStringLiteral("normal"));
    rebuild();
    advance(kHour);
    ASSERT_EQ(desktop->shown().size(), 1);
    const DesktopNotification n = desktop->shown()[0];
    EXPECT_EQ(n.title + u'|' + n.body, QStringLiteral("Note Reminder|Call mum"));
    EXPECT_EQ(n.id, SystemNotificationScheduler::notificationIdFor(QStringLiteral("call"), now + kHour));
    ASSERT_EQ(panel.size(), 1);
    EXPECT_TRUE(panel[0].isStandalone);
    EXPECT_EQ(panel[0].noteId, QStringLiteral("note-7"));
    EXPECT_TRUE(desktop->tap(n.id));
    EXPECT_EQ(taps, QStringList{QStringLiteral(R"({"type":"standalone","reminderId":"call","linkedNoteId":"note-7"})")});

    // Deleted before its time: its timer shows nothing and asks for a rebuild.
    StandaloneReminder gone = standalone(QStringLiteral("gone"), clock->nowMs() + kHour);
    store(gone);
    rebuild();
    runSync(ReminderStore::instance().remove(QStringLiteral("gone")));
    advance(kHour);
    EXPECT_EQ(desktop->shown().size(), 1);
}

TEST_F(SystemScheduleTest, RequestsWithinTheDebounceGiveOneRebuildAndSwitchedOffNothingIsScheduled) {
    const qint64 now = clock->nowMs();
    addNote(QStringLiteral("a"), QStringLiteral("A"), [now](IndexRecord& r) { r.remindAtMs = now + kHour; });
    for (int i = 0; i < 5; ++i) {
        runSync(system.rebuildSchedule(QStringLiteral("burst")));
        advance(100);
    }
    EXPECT_TRUE(system.scheduledItems().isEmpty()) << "the wait restarted with each request";
    advance(100);
    EXPECT_EQ(system.scheduledItems().size(), 1);
    system.cancelForNote(QStringLiteral("a"));
    EXPECT_EQ(system.armedCount(), 0);
    rebuild();
    system.updateEnabled(false);
    EXPECT_EQ(system.armedCount(), 0);
    rebuild();
    EXPECT_EQ(system.armedCount(), 0);
    system.updateEnabled(true);
    advance(SystemNotificationScheduler::kDebounce.count());
    EXPECT_EQ(system.armedCount(), 1) << "switched on, it rebuilds";
    system.dispose();
    EXPECT_EQ(system.armedCount(), 0);
    EXPECT_FALSE(system.rebuildPending());
}

TEST_F(SystemScheduleTest, ADesktopThatSchedulesGetsEachItemAndAShownOneIsNotWithdrawnByTheNextRebuild) {
    desktop->schedules = true;
    const qint64 now = clock->nowMs();
    addNote(QStringLiteral("a"), QStringLiteral("A"), [now](IndexRecord& r) { r.remindAtMs = now + kHour; });
    addNote(QStringLiteral("b"), QStringLiteral("B"), [now](IndexRecord& r) { r.remindAtMs = now + 2 * kHour; });
    rebuild();
    EXPECT_EQ(desktop->scheduled().size(), 2);
    const quint32 a = SystemNotificationScheduler::notificationIdFor(QStringLiteral("a"), now + kHour);
    const quint32 b = SystemNotificationScheduler::notificationIdFor(QStringLiteral("b"), now + 2 * kHour);
    advance(kHour + SystemNotificationScheduler::kDebounce.count());
    ASSERT_EQ(desktop->onScreen().size(), 1);
    EXPECT_EQ(desktop->onScreen()[0].id, a);
    EXPECT_TRUE(desktop->withdrawals().contains(b)) << "the pending one is handed over again";
    EXPECT_FALSE(desktop->withdrawals().contains(a));
    EXPECT_EQ(desktop->scheduled().keys(), QList<quint32>{b});
}

}  // namespace system_notification_scheduler_test
