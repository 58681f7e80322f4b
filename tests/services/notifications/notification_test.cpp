// What a fired reminder puts on the desktop: the user's switch decides
// whether anything does, the privacy level what its title and body reveal.
#include "platform/desktop_notifications.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/reminder_scheduler.h"
#include "utils/bilingual.h"
#include "utils/timer_source.h"

#include <gtest/gtest.h>

namespace notification_test {

class RecordingScheduler : public SystemNotificationScheduler {
public:
    QStringList reasons;
    QCoro::Task<void> rebuildSchedule(QString reason) override {
        reasons << reason;
        co_return;
    }
};

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto memory = std::make_unique<MemoryDesktopNotifications>();
        desktop = memory.get();
        DesktopNotifications::setInstance(std::move(memory));
        SystemNotificationScheduler::setInstanceForTests(&system);
        ReminderScheduler::setInstanceForTests(&reminders);
        NotificationService::instance().setClockForTests(clock);
        NotificationService::instance().setHandlers({}, [this](const InAppReminderArrival& a) { panel << a.id; });
        clock->setMs(QDateTime(QDate(2030, 1, 2), QTime(9, 0)).toMSecsSinceEpoch());
    }
    void TearDown() override {
        setInterfaceChinese(false);
        NotificationService::instance().clearHandlers();
        NotificationService::instance().setClockForTests(Clock::system());
        ReminderScheduler::setInstanceForTests(nullptr);
        SystemNotificationScheduler::setInstanceForTests(nullptr);
        DesktopNotifications::setInstance(std::make_unique<MemoryDesktopNotifications>());
    }

    // Arms the reminder 30 minutes ahead and lets it fire.
    void fire(const QString& id, const QString& kind, const QString& title) {
        reminders.upsertReminder(id, clock->nowLocal().addSecs(30 * 60), kind, title);
        timers->advance(std::chrono::minutes(30));
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>(clock);
    ReminderScheduler reminders{timers, clock};
    RecordingScheduler system;
    MemoryDesktopNotifications* desktop = nullptr;
    QStringList panel;
};

TEST_F(NotificationTest, ThePrivacyLevelDecidesTheTitleAndBodyOfAFiredReminder) {
    struct Case {
        const char* level;
        const char* kind;
        const char* title;
        bool chinese;
        const char* wantTitle;
        const char* wantBody;
    };
    // Each fires at 09:30.
    const Case cases[] = {
        {"strict", "note", "Dentist", false, "Tessik Notes", "You have a pending reminder"},
        {"strict", "task", "Dentist", true, "Tessik Notes", "你有一个待处理提醒"},
        {"normal", "note", "Dentist", false, "Note Reminder", "Dentist"},
        {"normal", "note", "Dentist", true, "笔记提醒", "Dentist"},
        {"normal", "task", "File taxes", false, "Task Due Soon", "File taxes"},
        {"normal", "task", "File taxes", true, "任务即将到期", "File taxes"},
        {"full", "note", "Dentist", false, "Dentist", "09:30"},
        {"full", "task", "", false, "Tessik Notes", "09:30"},
        // Anything else reveals no more than strict.
        {"", "note", "Dentist", false, "Tessik Notes", "You have a pending reminder"},
        {"Normal", "note", "Dentist", false, "Tessik Notes", "You have a pending reminder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.kind << " zh " << c.chinese);
        setInterfaceChinese(c.chinese);
        reminders.setPrivacyLevel(QString::fromLatin1(c.level));
        const QString id = QStringLiteral("note-%1").arg(++n);
        fire(id, QString::fromLatin1(c.kind), QString::fromUtf8(c.title));
        ASSERT_EQ(desktop->shown().size(), n);
        EXPECT_EQ(desktop->shown().last().title, QString::fromUtf8(c.wantTitle));
        EXPECT_EQ(desktop->shown().last().body, QString::fromUtf8(c.wantBody));
        EXPECT_EQ(panel.last(), id) << "the in-app panel lists it too";
        clock->setMs(QDateTime(QDate(2030, 1, 2), QTime(9, 0)).toMSecsSinceEpoch());
    }
    // A standalone reminder reads as a note's.
    EXPECT_EQ(NotificationService::buildNotificationContent(QStringLiteral("Call"), QStringLiteral("normal"),
                                                            QStringLiteral("standalone"), clock->nowLocal()),
              (NotificationContent{QStringLiteral("Note Reminder"), QStringLiteral("Call")}));
}

TEST_F(NotificationTest, SwitchedOffNothingReachesTheDesktopWhileThePanelStillListsIt) {
    system.updateEnabled(true);
    EXPECT_TRUE(system.reasons.isEmpty()) << "unchanged: no rebuild";

    system.updateEnabled(false);
    fire(QStringLiteral("a"), QStringLiteral("note"), QStringLiteral("Dentist"));
    EXPECT_TRUE(desktop->shown().isEmpty());
    EXPECT_EQ(panel, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(system.reasons.isEmpty());

    system.updateEnabled(true);
    EXPECT_EQ(system.reasons, QStringList{QStringLiteral("enabled_changed")});
    fire(QStringLiteral("b"), QStringLiteral("note"), QStringLiteral("Dentist"));
    EXPECT_EQ(desktop->shown().size(), 1);
}

TEST_F(NotificationTest, ANoteFiredAgainTakesThePlaceOfItsLastNotification) {
    fire(QStringLiteral("a"), QStringLiteral("note"), QStringLiteral("One"));
    fire(QStringLiteral("b"), QStringLiteral("note"), QStringLiteral("Two"));
    fire(QStringLiteral("a"), QStringLiteral("note"), QStringLiteral("One"));
    // A task alert of the same note is a notification of its own.
    fire(QStringLiteral("a"), QStringLiteral("task"), QStringLiteral("One"));
    ASSERT_EQ(desktop->shown().size(), 4);
    EXPECT_EQ(desktop->shown()[0].id, desktop->shown()[2].id);
    EXPECT_NE(desktop->shown()[0].id, desktop->shown()[1].id);
    EXPECT_NE(desktop->shown()[0].id, desktop->shown()[3].id);
    EXPECT_EQ(desktop->onScreen().size(), 3);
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
TEST_F(NotificationTest, AReminderFarAheadFiresWhenDueAlsoAfterTheMachineSlept) {
    using namespace std::chrono_literals;
    constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
    for (const int days : {30, 60, 400}) {
        for (const bool slept : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 days%2").arg(days).arg(slept ? ", slept 10 days" : "").toStdString());
            auto qt = std::make_shared<QtLikeTimers>();
            ReminderScheduler far{std::make_shared<DayBoundedTimerSource>(qt, clock), clock};
            ReminderScheduler::setInstanceForTests(&far);
            // The machine runs: both clocks move, and timers fire at their moment.
            auto awake = [&](qint64 spanMs) {
                while (spanMs > 0) {
                    const QList<std::chrono::milliseconds> pending = qt->running.pendingDelays();
                    const qint64 step = pending.isEmpty() ? spanMs : std::clamp<qint64>(pending.first().count(), 0, spanMs);
                    clock->advanceMs(step);
                    qt->running.advance(std::chrono::milliseconds(step));
                    spanMs -= step;
                }
            };
            const qint64 dueMs = clock->nowMs() + days * kDay;
            const QString id = QStringLiteral("far%1%2").arg(days).arg(slept);
            panel.clear();
            qint64 firedAtMs = 0;
            NotificationService::instance().setHandlers({}, [&](const InAppReminderArrival& a) {
                panel << a.id;
                firedAtMs = clock->nowMs();
            });
            far.upsertReminder(id, QDateTime::fromMSecsSinceEpoch(dueMs), QStringLiteral("note"), QStringLiteral("Later"));
            awake(3 * kDay);
            if (slept) clock->advanceMs(10 * kDay);
            awake(dueMs - clock->nowMs() - 1);
            EXPECT_TRUE(panel.isEmpty()) << "fired " << double(dueMs - firedAtMs) / kDay << " days early";
            awake(1);
            EXPECT_EQ(panel, QStringList{id}) << "due now";
            EXPECT_LE(qt->longest, std::chrono::milliseconds(kDay));
            EXPECT_EQ(qt->running.pendingCount(), 0);
            ReminderScheduler::setInstanceForTests(&reminders);
        }
    }
    NotificationService::instance().setHandlers({}, [this](const InAppReminderArrival& a) { panel << a.id; });
}

}  // namespace notification_test
