// Note reminders and due alerts fired by the in-app timers: the compare-and-
// set in the index, repeating reminders carried to their next time, the
// catch-up at start, and snoozes and dismissals.
#include "reminder_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace reminder_scheduler_test {

using namespace reminder_test;

class ReminderSchedulerTest : public ReminderFixture {};

TEST_F(ReminderSchedulerTest, AReminderFiresOnceAtItsTimeAndIsMarkedFired) {
    const qint64 at = clock->nowMs() + 30 * kMinute;
    addNote(QStringLiteral("n1"), QStringLiteral("Dentist"), [at](IndexRecord& r) { r.remindAtMs = at; });
    resync();
    EXPECT_EQ(reminders.armedAtMs(QStringLiteral("n1")), at);
    advance(30 * kMinute - 1);
    EXPECT_TRUE(panel.isEmpty());
    advance(1);
    EXPECT_EQ(panelIds(), QStringList{QStringLiteral("n1")});
    EXPECT_EQ(rec(QStringLiteral("n1")).remindFiredMs, at);
    EXPECT_FALSE(reminders.isArmed(QStringLiteral("n1")));
    ASSERT_EQ(desktop->shown().size(), 1);
    EXPECT_EQ(desktop->shown()[0].payload, QStringLiteral("n1"));
    // Fired elsewhere first (a sync brought the mark): nothing is shown.
    const qint64 again = clock->nowMs() + kHour;
    change(QStringLiteral("n1"), [again](IndexRecord& r) {
        r.remindAtMs = again;
        r.remindFiredMs.reset();
    });
    reminders.upsertReminder(QStringLiteral("n1"), QDateTime::fromMSecsSinceEpoch(again), QStringLiteral("note"),
                             QStringLiteral("Dentist"));
    change(QStringLiteral("n1"), [again](IndexRecord& r) { r.remindFiredMs = again - 1; });
    advance(kHour);
    EXPECT_EQ(panel.size(), 1);
}

TEST_F(ReminderSchedulerTest, ADailyReminderMovesToItsFirstTimeAfterNowWithinItsEnd) {
    const qint64 at = clock->nowMs() + kMinute;
    addNote(QStringLiteral("d"), QStringLiteral("Stretch"), [at](IndexRecord& r) {
        r.remindAtMs = at;
        r.recurringPattern = QStringLiteral("daily");
    });
    addNote(QStringLiteral("e"), QStringLiteral("Ends"), [at](IndexRecord& r) {
        r.remindAtMs = at;
        r.recurringPattern = QStringLiteral("daily");
        r.recurringEndMs = at + kDay - 1;
    });
    resync();
    advance(kMinute);
    EXPECT_EQ(rec(QStringLiteral("d")).remindAtMs, at + kDay);
    EXPECT_FALSE(rec(QStringLiteral("d")).remindFiredMs);
    EXPECT_EQ(reminders.armedAtMs(QStringLiteral("d")), at + kDay);
    EXPECT_EQ(rec(QStringLiteral("e")).remindFiredMs, at) << "the end came first";
    EXPECT_FALSE(reminders.isArmed(QStringLiteral("e")));
    const QList<ReminderHistoryEntry> h = history.getRecent(10, QStringLiteral("d"));
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].action, QStringLiteral("auto_advanced"));
    EXPECT_EQ(h[0].remindAtMs, at);
    EXPECT_EQ(h[0].newRemindAtMs, at + kDay);
    // The next day it fires again; a cancel stops the timer of the next one.
    advance(kDay);
    EXPECT_EQ(panelIds().count(QStringLiteral("d")), 2);
    EXPECT_EQ(panelIds().count(QStringLiteral("e")), 1);
    EXPECT_EQ(reminders.armedAtMs(QStringLiteral("d")), at + 2 * kDay);
    reminders.cancelReminder(QStringLiteral("d"));
    EXPECT_FALSE(reminders.isArmed(QStringLiteral("d")));
}

TEST_F(ReminderSchedulerTest, AtStartMissedRemindersShowUpToSevenWholeDaysLateAndRepeatingOnesMoveOn) {
    const qint64 now = clock->nowMs();
    struct Row {
        const char* id;
        qint64 lateMs;
        const char* rule;
        bool fired;
        bool shown;        // notified as missed
        qint64 nextMs;     // where remind_at goes; 0: stays
    };
    const Row rows[] = {
        {"late7d23h", 7 * kDay + 23 * kHour, nullptr, false, true, 0},
        {"late8d", 8 * kDay, nullptr, false, false, 0},
        // Three days of a daily one passed unseen: shown once, then tomorrow's.
        {"daily3d", 3 * kDay - kHour, "daily", false, true, now + kHour},
        // Fired weeks ago, its later times all passed: on to the next still to come.
        {"weeklyFired", 3 * 7 * kDay + kDay, "weekly", true, false, now + 6 * kDay},
        {"monthlyOld", 400 * kDay, "monthly", false, false, -1},
    };
    for (const Row& r : rows) {
        addNote(QString::fromLatin1(r.id), QString::fromLatin1(r.id), [&](IndexRecord& rec) {
            rec.remindAtMs = now - r.lateMs;
            if (r.rule) rec.recurringPattern = QString::fromLatin1(r.rule);
            if (r.fired) rec.remindFiredMs = now - r.lateMs;
        });
    }
    resync();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const QString id = QString::fromLatin1(r.id);
        const IndexRecord after = rec(id);
        EXPECT_EQ(panelIds().contains(id), r.shown);
        if (r.nextMs > 0) {
            EXPECT_EQ(after.remindAtMs, r.nextMs);
            EXPECT_FALSE(after.remindFiredMs);
            EXPECT_EQ(reminders.armedAtMs(id), r.nextMs);
        } else if (r.nextMs == 0) {
            EXPECT_EQ(after.remindFiredMs, now) << "marked fired at the resync";
            EXPECT_FALSE(reminders.isArmed(id));
        } else {
            EXPECT_GT(*after.remindAtMs, now);
            EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(*after.remindAtMs).time(),
                      QDateTime::fromMSecsSinceEpoch(now - r.lateMs).time());
        }
    }
    // Missed ones reveal nothing: the strictest texts whatever the level.
    for (const DesktopNotification& n : desktop->shown()) EXPECT_EQ(n.title, QStringLiteral("Tessik Notes"));
}

TEST_F(ReminderSchedulerTest, ADueAlertFiresApartFromTheNoteReminderAndNeverMarksIt) {
    const qint64 now = clock->nowMs();
    addNote(QStringLiteral("t"), QStringLiteral("Taxes"), [now](IndexRecord& r) {
        r.kind = QStringLiteral("task");
        r.remindAtMs = now + 3 * kHour;
        r.dueDateMs = now + 2 * kHour;
        r.reminderMinutesBefore = 30;
    });
    reminders.setPrivacyLevel(QStringLiteral("normal"));
    resync();
    EXPECT_EQ(reminders.armedKinds(QStringLiteral("t")), (QStringList{QStringLiteral("note"), QStringLiteral("task")}));
    advance(90 * kMinute);
    ASSERT_EQ(bodies(), QStringList{QStringLiteral("Task Due Soon|Taxes")});
    EXPECT_FALSE(rec(QStringLiteral("t")).remindFiredMs) << "the due alert leaves the reminder pending";
    advance(90 * kMinute);
    EXPECT_EQ(bodies().last(), QStringLiteral("Note Reminder|Taxes"));
    EXPECT_TRUE(rec(QStringLiteral("t")).remindFiredMs);

    // At one moment they are one alert.
    const qint64 at = clock->nowMs() + kHour;
    change(QStringLiteral("t"), [at](IndexRecord& r) {
        r.remindAtMs = at;
        r.remindFiredMs.reset();
        r.dueDateMs = at;
        r.reminderMinutesBefore = 0;
    });
    resync();
    EXPECT_EQ(reminders.armedKinds(QStringLiteral("t")), QStringList{QStringLiteral("note")});
    advance(kHour);
    EXPECT_EQ(desktop->shown().size(), 3);
}

TEST_F(ReminderSchedulerTest, AFinishedTaskGetsNoMissedReminderNoReminderAndNoDueAlert) {
    const qint64 now = clock->nowMs();
    auto done = [](IndexRecord& r) {
        r.kind = QStringLiteral("task");
        r.taskStatus = QStringLiteral("completed");
    };
    addNote(QStringLiteral("missed"), QStringLiteral("Old"), [&](IndexRecord& r) {
        done(r);
        r.remindAtMs = now - kHour;
    });
    addNote(QStringLiteral("ahead"), QStringLiteral("Soon"), [&](IndexRecord& r) {
        done(r);
        r.remindAtMs = now + kHour;
        r.dueDateMs = now + 3 * kHour;
        r.reminderMinutesBefore = 60;
    });
    resync();
    EXPECT_EQ(rec(QStringLiteral("missed")).remindFiredMs, now) << "marked, silently";
    EXPECT_EQ(reminders.armedKinds(QStringLiteral("ahead")), QStringList{QStringLiteral("note")});
    advance(3 * kHour);
    EXPECT_TRUE(panel.isEmpty());
    EXPECT_TRUE(desktop->shown().isEmpty());
    EXPECT_TRUE(rec(QStringLiteral("ahead")).remindFiredMs) << "its timer still marks the reminder fired";
    EXPECT_EQ(system.scheduledItems().size(), 0);
}

TEST_F(ReminderSchedulerTest, SnoozingARepeatingReminderMovesThatOccurrenceOnlyAndDismissingArchivesIt) {
    runSync(ReminderStore::instance().init(root, true));
    const qint64 nine = local(2030, 1, 3, 9, 0);
    addNote(QStringLiteral("s"), QStringLiteral("Standup"), [nine](IndexRecord& r) {
        r.remindAtMs = nine;
        r.recurringPattern = QStringLiteral("daily");
    });
    resync();
    runSync(reminders.snoozeReminder(QStringLiteral("s"), QStringLiteral("Standup"), std::chrono::minutes(10)));
    EXPECT_EQ(rec(QStringLiteral("s")).remindAtMs, nine) << "the series keeps its time";
    const QList<StandaloneReminder> once = ReminderStore::instance().listByLinkedNote(QStringLiteral("s"));
    ASSERT_EQ(once.size(), 1);
    EXPECT_EQ(once[0].startMs, clock->nowMs() + 10 * kMinute);
    EXPECT_FALSE(once[0].isRecurring());

    // A one-off reminder's snooze is its new time.
    addNote(QStringLiteral("o"), QStringLiteral("Once"), [nine](IndexRecord& r) { r.remindAtMs = nine; });
    runSync(reminders.snoozeReminder(QStringLiteral("o"), QStringLiteral("Once"), std::chrono::hours(2)));
    EXPECT_EQ(rec(QStringLiteral("o")).remindAtMs, clock->nowMs() + 2 * kHour);
    EXPECT_EQ(reminders.armedAtMs(QStringLiteral("o")), clock->nowMs() + 2 * kHour);

    // Dismissed, the daily one moves on and leaves an archived copy.
    const std::optional<QString> archived = runSync(reminders.dismissReminder(QStringLiteral("s")));
    ASSERT_TRUE(archived);
    EXPECT_EQ(rec(QStringLiteral("s")).remindAtMs, nine + kDay) << "tomorrow's occurrence was the one dismissed";
    EXPECT_EQ(reminders.armedAtMs(QStringLiteral("s")), nine + kDay);
    const std::optional<StandaloneReminder> copy = ReminderStore::instance().get(*archived);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->status, ReminderStatus::dismissed);
    EXPECT_EQ(copy->source, ReminderSource::linkedNote);
    EXPECT_EQ(copy->linkedNoteId, QStringLiteral("s"));
    EXPECT_EQ(copy->startMs, nine);

    // Dismissed, the one-off one loses all five fields.
    runSync(reminders.dismissReminder(QStringLiteral("o")));
    const IndexRecord o = rec(QStringLiteral("o"));
    EXPECT_FALSE(o.remindAtMs || o.remindFiredMs || o.recurringPattern || o.recurringEndMs || o.recurringDays);
    QStringList actions;
    for (const ReminderHistoryEntry& e : history.getRecent(10)) actions << e.action;
    EXPECT_EQ(actions.count(QStringLiteral("dismissed")), 2);
    EXPECT_EQ(actions.count(QStringLiteral("snoozed")), 2);
}

TEST_F(ReminderSchedulerTest, AReminderSixtyDaysAheadFiresOnceOnTheDayBoundedTimers) {
    // The process's own timers wait in pieces of at most a day.
    ReminderScheduler far{std::make_shared<DayBoundedTimerSource>(timers, clock), clock};
    ReminderScheduler::setInstanceForTests(&far);
    const qint64 at = clock->nowMs() + 60 * kDay;
    addNote(QStringLiteral("far"), QStringLiteral("Later"), [at](IndexRecord& r) { r.remindAtMs = at; });
    runSync(far.resyncFromIndex());
    settle();
    EXPECT_LE(timers->pendingDelays().last(), std::chrono::milliseconds(kDay));
    advance(60 * kDay - 1);
    EXPECT_TRUE(panel.isEmpty());
    advance(1);
    EXPECT_EQ(panelIds(), QStringList{QStringLiteral("far")});
    EXPECT_EQ(rec(QStringLiteral("far")).remindFiredMs, at);
    advance(kDay);
    EXPECT_EQ(panel.size(), 1);
    ReminderScheduler::setInstanceForTests(&reminders);
}

// Timers as Qt 6.4 keeps them: the delay taken as an int of milliseconds (a
// negative one never fires), counted on the machine's running time, which
// stands still while it sleeps.
class QtLikeTimers final : public TimerSource {
public:
    std::unique_ptr<Handle> startSingleShot(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        longest = std::max(longest, delay);
        const int asInt = static_cast<int>(delay.count());
        if (asInt < 0) return std::make_unique<Handle>();
        return running.startSingleShot(std::chrono::milliseconds(asInt), std::move(onFire));
    }
    ManualTimerSource running{std::make_shared<ManualClock>()};
    std::chrono::milliseconds longest{0};
};

// A reminder weeks or a year ahead fires when it is due, on the wall clock,
// also when the machine slept on the way: no timer is asked to wait more than
// a day.
TEST_F(ReminderSchedulerTest, AReminderFarAheadFiresWhenDueAlsoAfterTheMachineSlept) {
    for (const int days : {30, 60, 400}) {
        for (const bool slept : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 days%2").arg(days).arg(slept ? ", slept 10 days" : "").toStdString());
            auto qt = std::make_shared<QtLikeTimers>();
            ReminderScheduler far{std::make_shared<DayBoundedTimerSource>(qt, clock), clock};
            ReminderScheduler::setInstanceForTests(&far);
            auto settleFar = [&] {
                do {
                    drainPendingWork([] {}, 200);
                    runSync(repo->indexSavesDone());
                } while (far.firingsUnderWay() > 0);
            };
            // The machine runs: both clocks move, and timers fire at their moment.
            auto awake = [&](qint64 spanMs) {
                while (spanMs > 0) {
                    const QList<std::chrono::milliseconds> pending = qt->running.pendingDelays();
                    const qint64 step = pending.isEmpty() ? spanMs : std::clamp<qint64>(pending.first().count(), 0, spanMs);
                    clock->advanceMs(step);
                    qt->running.advance(std::chrono::milliseconds(step));
                    settleFar();
                    spanMs -= step;
                }
            };
            const qint64 dueMs = clock->nowMs() + days * kDay;
            const QString id = QStringLiteral("far%1%2").arg(days).arg(slept);
            addNote(id, QStringLiteral("Later"), [dueMs](IndexRecord& r) { r.remindAtMs = dueMs; });
            panel.clear();
            far.upsertReminder(id, QDateTime::fromMSecsSinceEpoch(dueMs), QStringLiteral("note"), QStringLiteral("Later"));
            awake(3 * kDay);
            if (slept) clock->advanceMs(10 * kDay);
            awake(dueMs - clock->nowMs() - 1);
            EXPECT_TRUE(panel.isEmpty()) << "fired early";
            awake(1);
            EXPECT_EQ(panelIds(), QStringList{id}) << "due now";
            EXPECT_EQ(rec(id).remindFiredMs, dueMs);
            EXPECT_LE(qt->longest, std::chrono::milliseconds(kDay));
            EXPECT_EQ(qt->running.pendingCount(), 0);
            ReminderScheduler::setInstanceForTests(&reminders);
        }
    }
}

}  // namespace reminder_scheduler_test
