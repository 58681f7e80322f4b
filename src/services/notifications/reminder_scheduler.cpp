#include "services/notifications/reminder_scheduler.h"

#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/reminder_history_service.h"
#include "services/notifications/reminder_store.h"
#include "services/notifications/repeat_rules.h"
#include "services/notifications/system_notification_scheduler.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QtCore/QDebug>
#include <QtCore/QUuid>

using ReminderSchedulerSlot = InstanceSlot<ReminderScheduler, ReminderScheduler*>;

namespace tessik::detail_reminder_scheduler {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
// Shown as missed up to this many whole days late; marked fired silently after.
constexpr qint64 kMissedDays = 7;

bool repeats(const IndexRecord& r) { return r.recurringPattern && !r.recurringPattern->isEmpty(); }
bool completedTask(const IndexRecord& r) { return r.taskStatus && *r.taskStatus == u"completed"; }

// The first occurrence of the record's series after `afterMs`, within its end.
std::optional<qint64> nextAfter(const IndexRecord& r, qint64 afterMs) {
    if (!repeats(r) || !r.remindAtMs) return std::nullopt;
    const std::optional<QString> days = r.recurringDays;
    return repeat_rules::firstOccurrenceAfter(*r.remindAtMs, days, r.recurringEndMs, *r.recurringPattern, afterMs);
}

std::optional<qint64> dueAlertOf(const IndexRecord& r) {
    if (!r.dueDateMs || !r.reminderMinutesBefore) return std::nullopt;
    return *r.dueDateMs - *r.reminderMinutesBefore * 60 * 1000;
}

// Pending at `at`: the record's reminder time moves there.
EncryptedRepo::Updater advanceTo(qint64 at) {
    return [at](IndexRecord& rec) {
        rec.remindAtMs = at;
        rec.remindFiredMs.reset();
    };
}

void clearReminder(IndexRecord& rec) {
    rec.remindAtMs.reset();
    rec.remindFiredMs.reset();
    rec.recurringPattern = std::nullopt;
    rec.recurringEndMs.reset();
    rec.recurringDays = std::nullopt;
}

QCoro::Task<void> write(QString noteId, EncryptedRepo::Updater updater) {
    QList<QPair<QString, EncryptedRepo::Updater>> updates;
    updates.append(qMakePair(noteId, std::move(updater)));
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    co_await repo->batchUpdateMeta(std::move(updates));
}

// The open vault's record of the note, trashed ones left out; none while
// the vault is locked (nothing here asks for its password).
std::optional<IndexRecord> findRecord(const QString& noteId) {
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    if (!repo->isUnlocked()) {
        throw StateError(QStringLiteral("Vault not unlocked"), QStringLiteral("笔记库未解锁"), QStringLiteral("locked"));
    }
    std::optional<IndexRecord> r = repo->recordCopy(noteId);
    if (r && r->trashed) return std::nullopt;
    return r;
}

}  // namespace tessik::detail_reminder_scheduler

ReminderScheduler& ReminderScheduler::instance() {
    if (ReminderScheduler* borrowed = ReminderSchedulerSlot::current()) return *borrowed;
    static ReminderScheduler scheduler;
    return scheduler;
}

void ReminderScheduler::setInstanceForTests(ReminderScheduler* scheduler) { ReminderSchedulerSlot::exchange(scheduler); }

ReminderScheduler::ReminderScheduler(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock)
    : timers_(std::move(timers)), clock_(std::move(clock)) {}

ReminderScheduler::~ReminderScheduler() {
    *alive_ = false;
    notes_.clear();
    tasks_.clear();
    ReminderSchedulerSlot::releaseIf(this);
}

void ReminderScheduler::upsertReminder(const QString& noteId, const QDateTime& when, const QString& kind,
                                       const QString& title) {
    const QString k = kind == u"task" ? QStringLiteral("task") : QStringLiteral("note");
    cancelReminder(noteId, k);
    const qint64 at = when.toMSecsSinceEpoch();
    const qint64 now = clock_->nowMs();
    if (!when.isValid() || at <= now) {
        qInfo().noquote() << "[ReminderScheduler] not armed, time passed:" << noteId;
        return;
    }
    // One moment, one alert: the reminder stands for a due alert at its moment.
    if (k == u"task") {
        if (auto n = notes_.find(noteId); n != notes_.end() && n->second.atMs == at) return;
    } else if (auto t = tasks_.find(noteId); t != tasks_.end() && t->second.atMs == at) {
        tasks_.erase(t);
    }
    Armed a;
    a.atMs = at;
    a.title = title;
    a.serial = ++nextSerial_;
    std::weak_ptr<bool> alive = alive_;
    const quint64 serial = a.serial;
    a.timer = timers_->startSingleShot(std::chrono::milliseconds(at - now), [this, alive, noteId, title, k, at, serial] {
        if (alive.expired()) return;
        onTimerFired(noteId, title, k, at, serial);
    });
    timersOf(k)[noteId] = std::move(a);
}

void ReminderScheduler::cancelReminder(const QString& noteId) {
    notes_.erase(noteId);
    tasks_.erase(noteId);
}

void ReminderScheduler::cancelReminder(const QString& noteId, const QString& kind) { timersOf(kind).erase(noteId); }

void ReminderScheduler::cancelAllReminders() {
    notes_.clear();
    tasks_.clear();
}

bool ReminderScheduler::isArmed(const QString& noteId) const { return notes_.count(noteId) || tasks_.count(noteId); }

std::optional<qint64> ReminderScheduler::armedAtMs(const QString& noteId) const {
    if (const std::optional<qint64> note = armedAtMs(noteId, QStringLiteral("note"))) return note;
    return armedAtMs(noteId, QStringLiteral("task"));
}

std::optional<qint64> ReminderScheduler::armedAtMs(const QString& noteId, const QString& kind) const {
    const std::map<QString, Armed>& map = kind == u"task" ? tasks_ : notes_;
    const auto it = map.find(noteId);
    if (it == map.end()) return std::nullopt;
    return it->second.atMs;
}

QStringList ReminderScheduler::armedKinds(const QString& noteId) const {
    QStringList out;
    if (notes_.count(noteId)) out << QStringLiteral("note");
    if (tasks_.count(noteId)) out << QStringLiteral("task");
    return out;
}

QStringList ReminderScheduler::armedIds() const {
    QStringList out;
    for (const auto& [id, a] : notes_) out << id;
    for (const auto& [id, a] : tasks_) {
        if (!notes_.count(id)) out << id;
    }
    out.sort();
    return out;
}

bool ReminderScheduler::coversAlert(const QString& noteId, qint64 atMs) const {
    if (firing_.contains(noteId + u'@' + QString::number(atMs))) return true;
    return armedAtMs(noteId, QStringLiteral("note")) == atMs || armedAtMs(noteId, QStringLiteral("task")) == atMs;
}

QCoro::Task<void> ReminderScheduler::onTimerFired(QString noteId, QString title, QString kind, qint64 atMs,
                                                  quint64 serial) {
    namespace d = tessik::detail_reminder_scheduler;
    std::weak_ptr<bool> alive = alive_;
    const QString moment = noteId + u'@' + QString::number(atMs);
    firing_.insert(moment);
    // The timer is running this call: its handle lives until it returns.
    std::unique_ptr<TimerSource::Handle> running;
    if (auto it = timersOf(kind).find(noteId); it != timersOf(kind).end() && it->second.serial == serial) {
        running = std::move(it->second.timer);
    }
    auto forget = [this, noteId, kind, serial] {
        std::map<QString, Armed>& map = timersOf(kind);
        // A timer armed meanwhile (the next occurrence) stays.
        if (auto it = map.find(noteId); it != map.end() && it->second.serial == serial) map.erase(it);
    };
    auto done = [this, moment] { firing_.remove(moment); };

    // 1. Compare and set: only the reminder, never the due alert, is marked.
    try {
        const std::optional<IndexRecord> r = d::findRecord(noteId);
        if (!r) {
            forget();
            done();
            co_return;
        }
        if (kind == u"note" && r->remindFiredMs) {
            forget();
            done();
            co_return;
        }
        if (kind == u"note" && r->remindAtMs) {
            const qint64 now = clock_->nowMs();
            // The occurrence that fired is behind, however early its timer ran.
            const std::optional<qint64> next = d::nextAfter(*r, std::max(now, *r->remindAtMs));
            const qint64 old = *r->remindAtMs;
            EncryptedRepo::Updater mark = [next, now](IndexRecord& rec) {
                if (next) {
                    rec.remindAtMs = next;
                    rec.remindFiredMs.reset();
                } else {
                    rec.remindFiredMs = now;
                }
            };
            co_await d::write(noteId, std::move(mark));
            if (alive.expired()) co_return;
            if (next) {
                upsertReminder(noteId, QDateTime::fromMSecsSinceEpoch(*next), QStringLiteral("note"), title);
                co_await ReminderHistoryService::instance().record(QStringLiteral("auto_advanced"), noteId, old, r->title,
                                                                   next);
                if (alive.expired()) co_return;
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[ReminderScheduler] compare-and-set failed for" << noteId << ":" << e.what();
    }
    if (alive.expired()) co_return;

    // 2. Notify, unless the task is done.
    try {
        bool completed = false;
        try {
            const std::optional<IndexRecord> r = d::findRecord(noteId);
            completed = r && d::completedTask(*r);
        } catch (const std::exception&) {
        }
        if (!completed) {
            co_await NotificationService::instance().showReminderNotification(noteId, title, kind, privacyLevel_, atMs);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[ReminderScheduler] not shown:" << e.what();
    }
    if (alive.expired()) co_return;

    // 3. The system schedule follows.
    SystemNotificationScheduler& system = SystemNotificationScheduler::instance();
    system.cancelForNote(noteId);
    system.rebuildSchedule(QStringLiteral("fired:") + noteId);

    // 4.
    if (onReminderFired) {
        try {
            onReminderFired(noteId, kind);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[ReminderScheduler] onReminderFired failed:" << e.what();
        }
    }
    // 5.
    forget();
    done();
}

QCoro::Task<void> ReminderScheduler::fireMissedReminder(QString noteId, QString title, qint64 remindAtMs) {
    namespace d = tessik::detail_reminder_scheduler;
    std::weak_ptr<bool> alive = alive_;
    try {
        const std::optional<IndexRecord> r = d::findRecord(noteId);
        if (!r || r->remindFiredMs) co_return;
        const qint64 now = clock_->nowMs();
        EncryptedRepo::Updater mark = [now](IndexRecord& rec) { rec.remindFiredMs = now; };
        co_await d::write(noteId, std::move(mark));
        if (alive.expired()) co_return;
        // Missed ones reveal no more than the strictest level.
        co_await NotificationService::instance().showReminderNotification(noteId, title, QStringLiteral("note"),
                                                                          QStringLiteral("strict"), remindAtMs);
        if (alive.expired()) co_return;
        if (onReminderFired) onReminderFired(noteId, QStringLiteral("note"));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[ReminderScheduler] missed reminder of" << noteId << "failed:" << e.what();
    }
}

QCoro::Task<void> ReminderScheduler::resyncFromIndex() {
    namespace d = tessik::detail_reminder_scheduler;
    std::weak_ptr<bool> alive = alive_;
    cancelAllReminders();
    int scheduled = 0, missed = 0, silent = 0;
    try {
        std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
        if (!repo->isUnlocked()) {
            qInfo().noquote() << "[ReminderScheduler] vault locked: nothing re-armed";
            co_return;
        }
        QList<IndexRecord> records;
        std::function<void(const IndexRecord&)> keep = [&records](const IndexRecord& r) {
            if (r.remindAtMs || r.dueDateMs) records << r;
        };
        co_await repo->visitListed(std::move(keep));
        if (alive.expired()) co_return;
        const qint64 p = clock_->nowMs();
        for (const IndexRecord& r : records) {
            const bool completed = d::completedTask(r);
            if (r.remindAtMs && *r.remindAtMs > p && !r.remindFiredMs) {
                upsertReminder(r.id, QDateTime::fromMSecsSinceEpoch(*r.remindAtMs), QStringLiteral("note"), r.title);
                ++scheduled;
            } else if (r.remindAtMs && *r.remindAtMs <= p) {
                const qint64 old = *r.remindAtMs;
                const std::optional<qint64> next = d::nextAfter(r, p);
                if (!r.remindFiredMs) {
                    const qint64 daysLate = (p - old) / d::kDayMs;
                    if (completed || daysLate > d::kMissedDays) {
                        EncryptedRepo::Updater mark = [p](IndexRecord& rec) { rec.remindFiredMs = p; };
                        if (!next) co_await d::write(r.id, std::move(mark));
                        ++silent;
                    } else if (!next) {
                        co_await fireMissedReminder(r.id, r.title, old);
                        ++missed;
                    } else {
                        // Shown as missed, then on to the series' next time.
                        co_await NotificationService::instance().showReminderNotification(
                            r.id, r.title, QStringLiteral("note"), QStringLiteral("strict"), old);
                        if (alive.expired()) co_return;
                        if (onReminderFired) onReminderFired(r.id, QStringLiteral("note"));
                        ++missed;
                    }
                    if (alive.expired()) co_return;
                }
                if (next) {
                    EncryptedRepo::Updater advance = d::advanceTo(*next);
                    co_await d::write(r.id, std::move(advance));
                    if (alive.expired()) co_return;
                    upsertReminder(r.id, QDateTime::fromMSecsSinceEpoch(*next), QStringLiteral("note"), r.title);
                    co_await ReminderHistoryService::instance().record(QStringLiteral("auto_advanced"), r.id, old, r.title,
                                                                       next);
                    if (alive.expired()) co_return;
                    ++scheduled;
                }
            }
            const std::optional<qint64> alert = d::dueAlertOf(r);
            if (alert && *alert > p && !completed) {
                upsertReminder(r.id, QDateTime::fromMSecsSinceEpoch(*alert), QStringLiteral("task"), r.title);
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[ReminderScheduler] resync failed:" << e.what();
        co_return;
    }
    if (alive.expired()) co_return;
    qInfo().noquote() << QStringLiteral("[ReminderScheduler] resync: %1 scheduled, %2 missed, %3 marked fired")
                             .arg(scheduled)
                             .arg(missed)
                             .arg(silent);
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("resync"));
}

QCoro::Task<void> ReminderScheduler::snoozeReminder(QString noteId, QString title, std::chrono::milliseconds duration) {
    namespace d = tessik::detail_reminder_scheduler;
    const qint64 now = clock_->nowMs();
    const qint64 t = now + duration.count();
    std::optional<IndexRecord> r;
    try {
        r = d::findRecord(noteId);
    } catch (const std::exception&) {
    }
    ReminderStore& store = ReminderStore::instance();
    if (r && d::repeats(*r) && store.loadedForVault()) {
        // The series keeps its times: the snoozed occurrence comes back once,
        // as a reminder of its own linked to the note.
        StandaloneReminder once;
        once.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        once.title = title;
        once.startMs = t;
        once.linkedNoteId = noteId;
        once.linkedNoteTitleSnapshot = title;
        once.source = ReminderSource::linkedNote;
        once.createdMs = now;
        once.updatedMs = now;
        co_await store.create(once);
    } else {
        EncryptedRepo::Updater move = d::advanceTo(t);
        co_await d::write(noteId, std::move(move));
        upsertReminder(noteId, QDateTime::fromMSecsSinceEpoch(t), QStringLiteral("note"), title);
    }
    SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("snooze:") + noteId);
    co_await ReminderHistoryService::instance().record(QStringLiteral("snoozed"), noteId, t, title, t);
}

QCoro::Task<std::optional<QString>> ReminderScheduler::dismissReminder(QString noteId) {
    namespace d = tessik::detail_reminder_scheduler;
    cancelReminder(noteId, QStringLiteral("note"));
    const std::optional<IndexRecord> r = d::findRecord(noteId);
    SystemNotificationScheduler& system = SystemNotificationScheduler::instance();
    const qint64 now = clock_->nowMs();
    if (r && r->remindAtMs) {
        // The occurrence dismissed is the current one, even while still ahead.
        if (const std::optional<qint64> next = d::nextAfter(*r, std::max(now, *r->remindAtMs))) {
            const qint64 old = *r->remindAtMs;
            const std::optional<QString> archived = co_await archiveNoteLevelReminder(noteId, old, r->title);
            EncryptedRepo::Updater advance = d::advanceTo(*next);
            co_await d::write(noteId, std::move(advance));
            upsertReminder(noteId, QDateTime::fromMSecsSinceEpoch(*next), QStringLiteral("note"), r->title);
            system.rebuildSchedule(QStringLiteral("dismiss_advance:") + noteId);
            co_await ReminderHistoryService::instance().record(QStringLiteral("dismissed"), noteId, old, r->title, next);
            co_return archived;
        }
    }
    std::optional<QString> archived;
    if (r && r->remindAtMs) archived = co_await archiveNoteLevelReminder(noteId, *r->remindAtMs, r->title);
    if (r) {
        EncryptedRepo::Updater clear = d::clearReminder;
        co_await d::write(noteId, std::move(clear));
    }
    system.cancelForNote(noteId);
    system.rebuildSchedule(QStringLiteral("dismiss:") + noteId);
    if (r && r->remindAtMs) {
        co_await ReminderHistoryService::instance().record(QStringLiteral("dismissed"), noteId, *r->remindAtMs, r->title);
    }
    co_return archived;
}

QCoro::Task<std::optional<QString>> ReminderScheduler::archiveNoteLevelReminder(QString noteId, qint64 remindAtMs,
                                                                                QString title) {
    ReminderStore& store = ReminderStore::instance();
    if (!store.loadedForVault()) co_return std::nullopt;
    const qint64 now = clock_->nowMs();
    StandaloneReminder r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.title = title;
    r.startMs = remindAtMs;
    r.linkedNoteId = noteId;
    r.linkedNoteTitleSnapshot = title;
    r.source = ReminderSource::linkedNote;
    r.status = ReminderStatus::dismissed;
    r.dismissedMs = now;
    r.createdMs = now;
    r.updatedMs = now;
    co_await store.create(r);
    co_return r.id;
}
