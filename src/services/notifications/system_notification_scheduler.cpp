#include "services/notifications/system_notification_scheduler.h"

#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/reminder_scheduler.h"
#include "services/notifications/reminder_store.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QtCore/QDebug>

#include <algorithm>

using SystemNotificationSchedulerSlot = InstanceSlot<SystemNotificationScheduler, SystemNotificationScheduler*>;

namespace tessik::detail_system_notification_scheduler {

bool completedTask(const IndexRecord& r) { return r.taskStatus && *r.taskStatus == u"completed"; }

}  // namespace tessik::detail_system_notification_scheduler

// ---- The upcoming items ------------------------------------------------------------

void UpcomingItems::add(const QString& id, const QString& title, qint64 timeMs, const QString& type,
                        const std::optional<QString>& linkedNoteId) {
    ScheduledItem item;
    item.id = id;
    item.title = title;
    item.timeMs = timeMs;
    item.notificationId = SystemNotificationScheduler::notificationIdFor(id, timeMs);
    item.type = type;
    item.linkedNoteId = linkedNoteId;
    items_ << std::move(item);
}

void UpcomingItems::addRecord(const IndexRecord& r) {
    namespace d = tessik::detail_system_notification_scheduler;
    // A finished task reminds of nothing.
    if (d::completedTask(r)) return;
    std::optional<qint64> alert;
    if (r.dueDateMs && r.reminderMinutesBefore) alert = *r.dueDateMs - *r.reminderMinutesBefore * 60 * 1000;
    const bool pendingNote = r.remindAtMs && !r.remindFiredMs && *r.remindAtMs > nowMs_;
    if (pendingNote) add(r.id, r.title, *r.remindAtMs, QStringLiteral("note"), {});
    // A note reminder at the moment of the due alert stands for it.
    if (alert && *alert > nowMs_ && !(pendingNote && *alert == *r.remindAtMs)) {
        add(r.id, r.title, *alert, QStringLiteral("task"), {});
    }
}

void UpcomingItems::addStandalone(const StandaloneReminder& r) {
    if (r.status != ReminderStatus::active) return;
    QString title = r.title;
    if (title.isEmpty()) title = r.linkedNoteTitleSnapshot.value_or(QString());
    if (title.isEmpty()) title = bilingual(QStringLiteral("Untitled Reminder"), QStringLiteral("未命名提醒"));
    QList<int> offsets = r.alertsBefore.isEmpty() ? QList<int>{0} : r.alertsBefore;
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::optional<StandaloneReminder::Upcoming> next = r.nextUpcoming(nowMs_);
    // A repeat whose alerts all lie before its start has nothing left of an
    // occurrence once they passed: the next occurrence's alerts stand in.
    for (int occurrence = 0; next && occurrence < 8; ++occurrence) {
        if (next->snoozed) {
            add(r.id, title, next->dueMs, QStringLiteral("standalone"), r.linkedNoteId);
            return;
        }
        // Each alert offset is an item of its own; 0 is the occurrence itself.
        bool added = false;
        for (const int minutes : offsets) {
            if (minutes < 0) continue;
            const qint64 at = next->dueMs - qint64(minutes) * 60 * 1000;
            if (at <= nowMs_) continue;
            add(r.id, title, at, QStringLiteral("standalone"), r.linkedNoteId);
            added = true;
        }
        if (added || !r.isRecurring()) return;
        next = r.nextUpcoming(next->dueMs);
    }
}

QList<ScheduledItem> UpcomingItems::take() {
    auto earlier = [](const ScheduledItem& a, const ScheduledItem& b) { return a.timeMs < b.timeMs; };
    if (items_.size() > kMaxItems) {
        std::partial_sort(items_.begin(), items_.begin() + kMaxItems, items_.end(), earlier);
        items_.resize(kMaxItems);
    } else {
        std::sort(items_.begin(), items_.end(), earlier);
    }
    return std::exchange(items_, {});
}

// ---- The scheduler ------------------------------------------------------------------

SystemNotificationScheduler& SystemNotificationScheduler::instance() {
    if (SystemNotificationScheduler* borrowed = SystemNotificationSchedulerSlot::current()) return *borrowed;
    static SystemNotificationScheduler scheduler;
    return scheduler;
}

void SystemNotificationScheduler::setInstanceForTests(SystemNotificationScheduler* scheduler) {
    SystemNotificationSchedulerSlot::exchange(scheduler);
}

SystemNotificationScheduler::SystemNotificationScheduler(std::shared_ptr<TimerSource> timers,
                                                         std::shared_ptr<const Clock> clock)
    : timers_(std::move(timers)), clock_(std::move(clock)) {}

SystemNotificationScheduler::~SystemNotificationScheduler() {
    *alive_ = false;
    debounce_.reset();
    armed_.clear();
    SystemNotificationSchedulerSlot::releaseIf(this);
}

quint32 SystemNotificationScheduler::fnv31(const QString& text) {
    quint32 h = 0x811C9DC5u;
    for (const QChar c : text) h = ((h ^ c.unicode()) * 16777619u) & 0x7FFFFFFFu;
    return h;
}

quint32 SystemNotificationScheduler::notificationIdFor(const QString& id, qint64 timeMs) {
    return fnv31(id + u':' + QString::number(timeMs));
}

QString SystemNotificationScheduler::itemPayload(const ScheduledItem& item) {
    return NotificationService::buildPayload(item.linkedNoteId, item.id, item.type);
}

QCoro::Task<void> SystemNotificationScheduler::rebuildSchedule(QString reason) {
    std::weak_ptr<bool> alive = alive_;
    debounce_ = timers_->startSingleShot(kDebounce, [this, alive, reason] {
        if (alive.expired()) return;
        // The timer is running this call: keep its handle until it returns.
        std::unique_ptr<TimerSource::Handle> running = std::move(debounce_);
        doRebuild(reason);
    });
    co_return;
}

void SystemNotificationScheduler::updateEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) {
        rebuildSchedule(QStringLiteral("enabled_changed"));
    } else {
        cancelAll();
    }
}

void SystemNotificationScheduler::clearArmed() {
    std::map<quint32, std::unique_ptr<TimerSource::Handle>> gone = std::move(armed_);
    armed_.clear();
    gone.clear();
    scheduled_.clear();
}

QCoro::Task<void> SystemNotificationScheduler::cancelAll() {
    // A rebuild under way arms nothing after this.
    ++generation_;
    clearArmed();
    co_await NotificationService::instance().cancelScheduledNotifications();
}

void SystemNotificationScheduler::cancelForNote(const QString& noteId) {
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->id != noteId) {
            ++it;
            continue;
        }
        armed_.erase(it->notificationId);
        it = scheduled_.erase(it);
    }
}

QCoro::Task<void> SystemNotificationScheduler::cancelAllForVault() { co_await cancelAll(); }

void SystemNotificationScheduler::dispose() {
    debounce_.reset();
    cancelAll();
}

void SystemNotificationScheduler::arm(const ScheduledItem& item, std::chrono::milliseconds delay) {
    std::weak_ptr<bool> alive = alive_;
    armed_[item.notificationId] = timers_->startSingleShot(delay, [this, alive, item] {
        if (alive.expired()) return;
        onZonedTimerFire(item);
    });
}

QCoro::Task<void> SystemNotificationScheduler::doRebuild(QString reason) {
    if (!enabled_) co_return;
    std::weak_ptr<bool> alive = alive_;
    const quint64 generation = ++generation_;
    QList<ScheduledItem> items;
    std::shared_ptr<EncryptedRepo> repo;
    try {
        repo = EncryptedRepo::to();
    } catch (const StateError&) {
        qInfo().noquote() << "[SysNotifScheduler] no vault open:" << reason;
        co_return;
    }
    try {
        // A locked vault is never asked for its password from here: the
        // schedule stays as it was until it opens again.
        if (!repo->isUnlocked()) {
            qInfo().noquote() << "[SysNotifScheduler] vault locked, schedule kept:" << reason;
            co_return;
        }
        UpcomingItems upcoming(clock_->nowMs());
        std::function<void(const IndexRecord&)> add = [&upcoming](const IndexRecord& r) { upcoming.addRecord(r); };
        co_await repo->visitListed(std::move(add));
        if (alive.expired() || generation != generation_) co_return;
        const ReminderStore& store = ReminderStore::instance();
        if (store.loadedForVault()) {
            for (const StandaloneReminder& r : store.listPending()) upcoming.addStandalone(r);
        }
        items = upcoming.take();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SysNotifScheduler] rebuild failed (" << reason << "):" << e.what();
        co_return;
    }
    clearArmed();
    co_await NotificationService::instance().cancelScheduledNotifications();
    if (alive.expired() || generation != generation_) co_return;
    const qint64 now = clock_->nowMs();
    NotificationService& notifications = NotificationService::instance();
    int count = 0;
    for (const ScheduledItem& item : items) {
        const qint64 delay = item.timeMs - now;
        if (delay < 0) continue;
        const NotificationContent content =
            NotificationService::buildNotificationContent(item.title, privacyLevel_, item.type, clock_->nowLocal());
        co_await notifications.scheduleZonedNotification(item.notificationId, content.title, content.body,
                                                         itemPayload(item), QDateTime::fromMSecsSinceEpoch(item.timeMs));
        if (alive.expired() || generation != generation_) co_return;
        arm(item, std::chrono::milliseconds(delay));
        ++count;
    }
    scheduled_ = items;
    qInfo().noquote() << QStringLiteral("[SysNotifScheduler] %1 scheduled (%2)").arg(count).arg(reason);
}

QCoro::Task<void> SystemNotificationScheduler::onZonedTimerFire(ScheduledItem item) {
    namespace d = tessik::detail_system_notification_scheduler;
    std::weak_ptr<bool> alive = alive_;
    // The timer is running this call: its handle lives until it returns.
    std::unique_ptr<TimerSource::Handle> running;
    if (auto it = armed_.find(item.notificationId); it != armed_.end()) {
        running = std::move(it->second);
        armed_.erase(it);
    }
    if (item.type == u"standalone") {
        const ReminderStore& store = ReminderStore::instance();
        if (store.loadedForVault()) {
            const std::optional<StandaloneReminder> r = store.get(item.id);
            if (!r || r->status != ReminderStatus::active) {
                rebuildSchedule(QStringLiteral("skip_inactive:") + item.id);
                co_return;
            }
        }
    } else {
        try {
            std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
            if (repo->isUnlocked()) {
                const std::optional<IndexRecord> r = repo->recordCopy(item.id);
                if (!r || r->trashed) {
                    rebuildSchedule(QStringLiteral("not_found:") + item.id);
                    co_return;
                }
                if (item.type == u"note" && r->remindFiredMs) {
                    rebuildSchedule(QStringLiteral("skip_duplicate:") + item.id);
                    co_return;
                }
                if (d::completedTask(*r)) {
                    rebuildSchedule(QStringLiteral("skip_inactive:") + item.id);
                    co_return;
                }
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "[SysNotifScheduler] check before showing failed:" << e.what();
        }
        // The reminder scheduler fires this very moment of the note (and
        // marks it fired): it shows it, once.
        if (ReminderScheduler::instance().coversAlert(item.id, item.timeMs)) co_return;
    }
    co_await NotificationService::instance().showScheduledNotification(item.linkedNoteId, item.id, item.title,
                                                                       item.notificationId, privacyLevel_, item.timeMs,
                                                                       item.type);
    if (alive.expired()) co_return;
    rebuildSchedule(QStringLiteral("zoned_fired:") + item.id);
}
