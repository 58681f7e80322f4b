#include "services/notifications/reminder_scheduler.h"

#include "services/notifications/notification_service.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/instance_slot.h"

#include <QtCore/QDebug>

using ReminderSchedulerSlot = InstanceSlot<ReminderScheduler, ReminderScheduler*>;

ReminderScheduler& ReminderScheduler::instance() {
    if (ReminderScheduler* borrowed = ReminderSchedulerSlot::current()) return *borrowed;
    static ReminderScheduler scheduler;
    return scheduler;
}

void ReminderScheduler::setInstanceForTests(ReminderScheduler* scheduler) { ReminderSchedulerSlot::exchange(scheduler); }

ReminderScheduler::ReminderScheduler(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock)
    : timers_(std::move(timers)), clock_(std::move(clock)) {}

ReminderScheduler::~ReminderScheduler() {
    ReminderSchedulerSlot::releaseIf(this);
}

void ReminderScheduler::upsertReminder(const QString& id, const QDateTime& when, const QString& kind,
                                       const QString& title) {
    cancelReminder(id);
    const qint64 at = when.toMSecsSinceEpoch();
    const qint64 now = clock_->nowMs();
    if (!when.isValid() || at <= now) {
        qInfo().noquote() << "[Reminders] not armed, time passed:" << id;
        return;
    }
    Armed a;
    a.atMs = at;
    a.kind = kind;
    a.title = title;
    a.timer = timers_->startSingleShot(std::chrono::milliseconds(at - now), [this, id] { fire(id); });
    armed_[id] = std::move(a);
}

void ReminderScheduler::cancelReminder(const QString& id) { armed_.erase(id); }

void ReminderScheduler::cancelAll() { armed_.clear(); }

std::optional<qint64> ReminderScheduler::armedAtMs(const QString& id) const {
    const auto it = armed_.find(id);
    if (it == armed_.end()) return std::nullopt;
    return it->second.atMs;
}

QStringList ReminderScheduler::armedIds() const {
    QStringList out;
    for (const auto& [id, a] : armed_) out << id;
    return out;
}

void ReminderScheduler::fire(const QString& id) {
    auto it = armed_.find(id);
    if (it == armed_.end()) return;
    InAppReminderArrival arrival;
    arrival.id = id;
    arrival.remindAtMs = it->second.atMs;
    arrival.reminderType = it->second.kind;
    arrival.title = it->second.title;
    if (it->second.kind == u"note") arrival.noteId = id;
    // The timer is running this call: keep its handle alive until it returns.
    std::unique_ptr<TimerSource::Handle> running = std::move(it->second.timer);
    armed_.erase(it);
    NotificationService::instance().showReminderNotification(arrival, privacyLevel_);
}

QCoro::Task<void> ReminderScheduler::resyncFromIndex() {
    // StateError when no vault is open reaches the caller.
    const QList<IndexRecord> records = EncryptedRepo::to()->allRecords();
    resyncFromRecords(records);
    co_return;
}

void ReminderScheduler::resyncFromRecords(const QList<IndexRecord>& records) {
    const qint64 now = clock_->nowMs();
    std::map<QString, const IndexRecord*> due;
    for (const IndexRecord& r : records) {
        if (!r.trashed && r.remindAtMs && *r.remindAtMs > now) due[r.id] = &r;
    }
    for (auto it = armed_.begin(); it != armed_.end();) {
        if (it->second.kind == u"note" && !due.count(it->first)) {
            it = armed_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [id, r] : due) {
        const auto armed = armed_.find(id);
        if (armed != armed_.end() && armed->second.atMs == *r->remindAtMs && armed->second.title == r->title) continue;
        upsertReminder(id, QDateTime::fromMSecsSinceEpoch(*r->remindAtMs), QStringLiteral("note"), r->title);
    }
}
