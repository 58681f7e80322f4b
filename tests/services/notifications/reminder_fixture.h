#pragma once
// An unlocked vault in a temporary folder with every reminder service of
// the test's own on one manual clock and timer source, the desktop in
// memory, and the taps and in-app arrivals recorded.
#include "../enc_store/vault_fixture.h"
#include "platform/desktop_notifications.h"
#include "services/enc_store/index_record.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/reminder_history_service.h"
#include "services/notifications/reminder_scheduler.h"
#include "services/notifications/reminder_store.h"
#include "services/notifications/system_notification_scheduler.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "utils/bilingual.h"
#include "utils/timer_source.h"

#include <functional>

namespace reminder_test {

inline qint64 local(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch();
}

constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

class ReminderFixture : public vault_test::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        clock->setMs(local(2030, 1, 2, 9, 0));
        repo = open(QStringLiteral("reminder-pw"));
        auto memory = std::make_unique<MemoryDesktopNotifications>();
        desktop = memory.get();
        DesktopNotifications::setInstance(std::move(memory));
        NotificationService::setInstanceForTests(&notifications);
        ReminderScheduler::setInstanceForTests(&reminders);
        SystemNotificationScheduler::setInstanceForTests(&system);
        ReminderHistoryService::setInstanceForTests(&history);
        runSync(notifications.init());
        notifications.setHandlers([this](const QString& payload) { taps << payload; },
                                  [this](const InAppReminderArrival& a) { panel << a; });
        runSync(history.init(root, true));
    }
    void TearDown() override {
        setInterfaceChinese(false);
        ReminderStore::instance().dispose();
        drainPendingWork([] {});
        ReminderHistoryService::setInstanceForTests(nullptr);
        SystemNotificationScheduler::setInstanceForTests(nullptr);
        ReminderScheduler::setInstanceForTests(nullptr);
        NotificationService::setInstanceForTests(nullptr);
        DesktopNotifications::setInstance(std::make_unique<MemoryDesktopNotifications>());
    }

    // A note of the vault, its record shaped by `shape`.
    void addNote(const QString& id, const QString& title, const std::function<void(IndexRecord&)>& shape = {}) {
        IndexRecord r = record(id, title);
        if (shape) shape(r);
        repo->insertIndexRecord(r);
    }
    IndexRecord rec(const QString& id) const { return repo->recordCopy(id).value_or(IndexRecord()); }
    void change(const QString& id, EncryptedRepo::Updater updater) {
        QList<QPair<QString, EncryptedRepo::Updater>> updates;
        updates.append(qMakePair(id, std::move(updater)));
        runSync(repo->batchUpdateMeta(std::move(updates)));
    }
    // Time moves on, the timers due on the way fire, and what they started
    // (index writes, history) runs to its end.
    void advance(qint64 ms) {
        timers->advance(std::chrono::milliseconds(ms));
        settle();
    }
    // Firings write the index and the history off the UI thread: waited
    // for until none is under way and the writes have landed.
    void settle() {
        QElapsedTimer t;
        t.start();
        do {
            drainPendingWork([] {}, 200);
            runSync(repo->indexSavesDone());
            if (reminders.firingsUnderWay() > 0) processEventsOrSleep(5);
        } while (reminders.firingsUnderWay() > 0 && t.elapsed() < 30000);
        drainPendingWork([] {}, 200);
    }
    void resync() {
        runSync(reminders.resyncFromIndex());
        settle();
    }
    // The debounced rebuild, run.
    void rebuild() {
        runSync(system.rebuildSchedule(QStringLiteral("test")));
        advance(SystemNotificationScheduler::kDebounce.count());
    }
    QStringList panelIds() const {
        QStringList out;
        for (const InAppReminderArrival& a : panel) out << a.id;
        return out;
    }
    QStringList bodies() const {
        QStringList out;
        for (const DesktopNotification& n : desktop->shown()) out << n.title + u'|' + n.body;
        return out;
    }

    std::shared_ptr<EncryptedRepo> repo;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>(clock);
    NotificationService notifications{timers, clock};
    ReminderScheduler reminders{timers, clock};
    SystemNotificationScheduler system{timers, clock};
    ReminderHistoryService history{clock};
    MemoryDesktopNotifications* desktop = nullptr;
    QList<InAppReminderArrival> panel;
    QStringList taps;
};

}  // namespace reminder_test
