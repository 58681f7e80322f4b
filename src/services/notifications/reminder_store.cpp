#include "services/notifications/reminder_store.h"

#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/mk_sealed_registry.h"
#include "services/enc_store/vault_sealing.h"
#include "services/notifications/reminder_numbers.h"
#include "services/notifications/repeat_rules.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cmath>

namespace tessik::detail_reminder_store {

const char* sourceName(ReminderSource s) { return s == ReminderSource::linkedNote ? "linkedNote" : "standalone"; }

const char* statusName(ReminderStatus s) {
    switch (s) {
        case ReminderStatus::completed: return "completed";
        case ReminderStatus::dismissed: return "dismissed";
        case ReminderStatus::active: break;
    }
    return "active";
}

[[noreturn]] void wrongType(const char* key) {
    throw TypeError(QStringLiteral("Reminder field \"%1\" is missing or of the wrong type").arg(QLatin1String(key)),
                    QStringLiteral("提醒字段“%1”缺失或类型错误").arg(QLatin1String(key)));
}

const Json* present(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}

qint64 requiredMs(const Json& o, const char* key) {
    const Json* v = present(o, key);
    const std::optional<qint64> ms = v ? reminder_numbers::whole(*v, reminder_numbers::kTimeLimitMs) : std::nullopt;
    if (!ms) wrongType(key);
    return *ms;
}

std::optional<qint64> optMs(const Json& o, const char* key) {
    const Json* v = present(o, key);
    if (!v) return std::nullopt;
    const std::optional<qint64> ms = reminder_numbers::whole(*v, reminder_numbers::kTimeLimitMs);
    if (!ms) wrongType(key);
    return ms;
}

std::optional<QString> optText(const Json& o, const char* key) {
    const Json* v = present(o, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key);
    return json::toQ(v->get<std::string>());
}

void refuseId(const QString& id) {
    throw ArgumentError(QStringLiteral("Invalid reminder id: ") + id, QStringLiteral("无效的提醒编号：") + id,
                        QStringLiteral("invalid_reminder_id"));
}

}  // namespace tessik::detail_reminder_store

bool isValidReminderId(const QString& id) {
    if (id.isEmpty() || id.size() > 128) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
                        u == u'-';
        if (!ok) return false;
    }
    return true;
}

bool StandaloneReminder::isOccurrenceHandled(qint64 occurrenceStartMs) const {
    for (const OccurrenceException& e : exceptions) {
        if (e.occurrenceStartMs != occurrenceStartMs) continue;
        if (e.action == u"completed" || e.action == u"dismissed" || e.action == u"skipped") return true;
    }
    return false;
}

std::optional<qint64> StandaloneReminder::getOccurrenceSnoozedUntil(qint64 occurrenceStartMs) const {
    const OccurrenceException* best = nullptr;
    for (const OccurrenceException& e : exceptions) {
        if (e.occurrenceStartMs != occurrenceStartMs || e.action != u"snoozed" || !e.snoozedUntilMs) continue;
        if (!best || e.actionAtMs > best->actionAtMs) best = &e;
    }
    if (!best) return std::nullopt;
    return best->snoozedUntilMs;
}

qint64 StandaloneReminder::dueOf(qint64 occurrenceStartMs) const {
    if (!isAllDay) return occurrenceStartMs;
    const QDate day = QDateTime::fromMSecsSinceEpoch(occurrenceStartMs, Qt::LocalTime).date();
    return QDateTime(day, QTime(9, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

std::optional<StandaloneReminder::Upcoming> StandaloneReminder::nextUpcoming(qint64 nowMs) const {
    std::optional<Upcoming> best;
    auto offer = [&best](const Upcoming& u) {
        if (!best || u.dueMs < best->dueMs) best = u;
    };
    // A snooze stands for its occurrence, wherever that lies.
    QList<qint64> snoozedStarts;
    for (const OccurrenceException& e : exceptions) {
        if (e.action == u"snoozed" && e.snoozedUntilMs && !snoozedStarts.contains(e.occurrenceStartMs)) {
            snoozedStarts << e.occurrenceStartMs;
        }
    }
    for (const qint64 start : snoozedStarts) {
        if (isOccurrenceHandled(start)) continue;
        const std::optional<qint64> until = getOccurrenceSnoozedUntil(start);
        if (until && *until > nowMs) offer({start, *until, true});
    }
    auto stillToCome = [&](qint64 start) {
        return !isOccurrenceHandled(start) && !snoozedStarts.contains(start) && dueOf(start) > nowMs;
    };
    if (!isRecurring()) {
        if (stillToCome(startMs)) offer({startMs, dueOf(startMs), false});
        return best;
    }
    // From the last occurrence a day before now on: an all-day one is due
    // up to nine hours after its start.
    std::optional<qint64> at = startMs;
    if (startMs <= nowMs) {
        at = repeat_rules::firstOccurrenceAfter(startMs, recurringDays, recurringEndMs, *recurringPattern,
                                                nowMs - 24LL * 60 * 60 * 1000);
    }
    // Handled occurrences in a row end the search after a bounded run.
    for (int step = 0; at && step < 1000; ++step) {
        if (stillToCome(*at)) {
            offer({*at, dueOf(*at), false});
            break;
        }
        const std::optional<QDateTime> next =
            repeat_rules::computeNextOccurrence(*at, recurringDays, recurringEndMs, *recurringPattern);
        if (!next || next->toMSecsSinceEpoch() <= *at) break;
        at = next->toMSecsSinceEpoch();
    }
    return best;
}

Json StandaloneReminder::toJson() const {
    namespace d = tessik::detail_reminder_store;
    Json o = Json::object();
    o["id"] = json::toStd(id);
    o["title"] = json::toStd(title);
    if (description) o["description"] = json::toStd(*description);
    o["start_at"] = startMs;
    if (endMs) o["end_at"] = *endMs;
    o["is_all_day"] = isAllDay;
    Json alerts = Json::array();
    for (int a : alertsBefore) alerts.push_back(a);
    o["alerts_before"] = std::move(alerts);
    if (recurringPattern) o["recurring_pattern"] = json::toStd(*recurringPattern);
    if (recurringDays) o["recurring_days"] = json::toStd(*recurringDays);
    if (recurringEndMs) o["recurring_end"] = *recurringEndMs;
    if (linkedNoteId) o["linked_note_id"] = json::toStd(*linkedNoteId);
    if (linkedNoteTitleSnapshot) o["linked_note_title_snapshot"] = json::toStd(*linkedNoteTitleSnapshot);
    o["source"] = d::sourceName(source);
    o["status"] = d::statusName(status);
    if (completedMs) o["completed_at"] = *completedMs;
    if (dismissedMs) o["dismissed_at"] = *dismissedMs;
    if (!exceptions.isEmpty()) {
        Json list = Json::array();
        for (const OccurrenceException& e : exceptions) {
            Json x = Json::object();
            x["occurrence_start"] = e.occurrenceStartMs;
            x["action"] = json::toStd(e.action);
            x["action_at"] = e.actionAtMs;
            if (e.rescheduledToMs) x["rescheduled_to"] = *e.rescheduledToMs;
            if (e.snoozedUntilMs) x["snoozed_until"] = *e.snoozedUntilMs;
            list.push_back(std::move(x));
        }
        o["exceptions"] = std::move(list);
    }
    if (color) o["color"] = json::toStd(*color);
    o["created_at"] = createdMs;
    o["updated_at"] = updatedMs;
    return o;
}

StandaloneReminder StandaloneReminder::fromJson(const Json& j) {
    namespace d = tessik::detail_reminder_store;
    if (!j.is_object()) d::wrongType("reminder");
    StandaloneReminder r;
    const std::optional<QString> id = d::optText(j, "id");
    if (!id) d::wrongType("id");
    r.id = *id;
    r.title = d::optText(j, "title").value_or(QString());
    r.description = d::optText(j, "description");
    r.startMs = d::requiredMs(j, "start_at");
    r.endMs = d::optMs(j, "end_at");
    if (const Json* v = d::present(j, "is_all_day")) {
        if (!v->is_boolean()) d::wrongType("is_all_day");
        r.isAllDay = v->get<bool>();
    }
    if (const Json* v = d::present(j, "alerts_before")) {
        if (!v->is_array()) d::wrongType("alerts_before");
        r.alertsBefore.clear();
        for (const Json& a : *v) {
            const std::optional<qint64> minutes = reminder_numbers::whole(a, reminder_numbers::kIntLimit);
            if (!minutes) d::wrongType("alerts_before");
            r.alertsBefore << int(*minutes);
        }
    }
    r.recurringPattern = d::optText(j, "recurring_pattern");
    r.recurringDays = d::optText(j, "recurring_days");
    r.recurringEndMs = d::optMs(j, "recurring_end");
    r.linkedNoteId = d::optText(j, "linked_note_id");
    r.linkedNoteTitleSnapshot = d::optText(j, "linked_note_title_snapshot");
    const QString source = d::optText(j, "source").value_or(QString());
    r.source = source == QLatin1String("linkedNote") ? ReminderSource::linkedNote : ReminderSource::standalone;
    const QString status = d::optText(j, "status").value_or(QString());
    r.status = status == QLatin1String("completed")   ? ReminderStatus::completed
               : status == QLatin1String("dismissed") ? ReminderStatus::dismissed
                                                      : ReminderStatus::active;
    r.completedMs = d::optMs(j, "completed_at");
    r.dismissedMs = d::optMs(j, "dismissed_at");
    if (const Json* v = d::present(j, "exceptions")) {
        if (!v->is_array()) d::wrongType("exceptions");
        for (const Json& x : *v) {
            if (!x.is_object()) d::wrongType("exceptions");
            OccurrenceException e;
            e.occurrenceStartMs = d::requiredMs(x, "occurrence_start");
            const std::optional<QString> action = d::optText(x, "action");
            if (!action) d::wrongType("action");
            e.action = *action;
            e.actionAtMs = d::requiredMs(x, "action_at");
            e.rescheduledToMs = d::optMs(x, "rescheduled_to");
            e.snoozedUntilMs = d::optMs(x, "snoozed_until");
            r.exceptions << e;
        }
    }
    r.color = d::optText(j, "color");
    r.createdMs = d::requiredMs(j, "created_at");
    r.updatedMs = d::requiredMs(j, "updated_at");
    return r;
}

void ReminderStore::registerSealedFolder() {
    static const int handle = MkSealedRegistry::instance().add(
        MkSealedLocation{QStringLiteral("reminders"), QStringLiteral("*.json.enc"), false});
    Q_UNUSED(handle);
}

ReminderStore& ReminderStore::instance() {
    static ReminderStore store;
    return store;
}

QCoro::Task<void> ReminderStore::init(QString vaultFolder, bool sealed) {
    ++generation_;
    folder_ = QDir(vaultFolder).filePath(QStringLiteral("reminders"));
    sealed_ = sealed;
    order_.clear();
    byId_.clear();
    loaded_ = false;
    private_files::makeFolders(folder_);
    co_await loadAll();
}

void ReminderStore::dispose() {
    ++generation_;
    folder_.clear();
    sealed_ = false;
    loaded_ = false;
    order_.clear();
    byId_.clear();
}

QString ReminderStore::fileFor(const QString& id) const {
    return QDir(folder_).filePath(id + (sealed_ ? QStringLiteral(".json.enc") : QStringLiteral(".json")));
}

void ReminderStore::isolateCorrupted(const QString& file) {
    const QString aside = QDir(folder_).filePath(QStringLiteral("corrupted"));
    private_files::makeFolders(aside);
    const QString target = QDir(aside).filePath(QFileInfo(file).fileName());
    QFile::remove(target);
    if (!QFile::rename(file, target)) qWarning().noquote() << "[ReminderStore] could not move aside:" << file;
}

QCoro::Task<void> ReminderStore::loadAll() {
    if (folder_.isEmpty()) co_return;
    const quint64 generation = ++generation_;
    order_.clear();
    byId_.clear();
    const QString folder = folder_;
    const bool sealed = sealed_;
    const QString suffix = sealed ? QStringLiteral(".json.enc") : QStringLiteral(".json");
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    std::shared_ptr<EncryptedRepo> repo;
    if (sealed) {
        try {
            repo = EncryptedRepo::to();
        } catch (const std::exception&) {
        }
    }
    // Read halfway through a password change, files already re-sealed would
    // not open and be moved aside.
    SessionLock::Guard steady;
    if (repo) steady = co_await repo->sealing().holdMasterKeySteady();
    int corrupted = 0;
    for (const QString& name : names) {
        if (!name.endsWith(suffix) || name.endsWith(QLatin1String(".tmp"))) continue;
        if (!sealed && name.endsWith(QLatin1String(".json.enc"))) continue;
        const QString path = QDir(folder).filePath(name);
        try {
            auto reading = coro::inBackground([path] { return atomic_file::readIfExists(path).value_or(QByteArray()); });
            QByteArray bytes = co_await std::move(reading);
            if (generation != generation_) co_return;
            QString text = QString::fromUtf8(bytes);
            if (sealed) {
                const std::optional<QString> opened = repo ? repo->sealing().decryptWithMk(bytes) : std::nullopt;
                if (!opened) throw IoError(QStringLiteral("Failed to decrypt: ") + path);
                text = *opened;
            }
            const std::optional<Json> parsed = json::parse(text);
            if (!parsed || !parsed->is_object()) throw IoError(QStringLiteral("Not a reminder: ") + path);
            const StandaloneReminder r = StandaloneReminder::fromJson(*parsed);
            // The id names the file: one that does not is someone else's.
            if (!isValidReminderId(r.id) || name != r.id + suffix) {
                throw IoError(QStringLiteral("Reminder id does not match its file: ") + path);
            }
            if (!byId_.contains(r.id)) order_ << r.id;
            byId_.insert(r.id, r);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[ReminderStore] moved aside" << name << ":" << e.what();
            isolateCorrupted(path);
            ++corrupted;
        }
        // Disposed, rebound or loaded again meanwhile: that one fills the store.
        if (generation != generation_) co_return;
    }
    loaded_ = true;
    qInfo().noquote() << QStringLiteral("[ReminderStore] loaded %1 reminders%2")
                             .arg(order_.size())
                             .arg(corrupted ? QStringLiteral(", %1 moved aside").arg(corrupted) : QString());
}

std::optional<StandaloneReminder> ReminderStore::get(const QString& id) const {
    auto it = byId_.constFind(id);
    if (it == byId_.constEnd()) return std::nullopt;
    return *it;
}

QList<StandaloneReminder> ReminderStore::listAll() const {
    QList<StandaloneReminder> out;
    for (const QString& id : order_) out << byId_.value(id);
    return out;
}

QList<StandaloneReminder> ReminderStore::listPending() const {
    QList<StandaloneReminder> out;
    for (const QString& id : order_) {
        const StandaloneReminder& r = byId_[id];
        if (r.status == ReminderStatus::active) out << r;
    }
    return out;
}

QList<StandaloneReminder> ReminderStore::listByLinkedNote(const QString& noteId) const {
    QList<StandaloneReminder> out;
    for (const QString& id : order_) {
        const StandaloneReminder& r = byId_[id];
        if (r.linkedNoteId == noteId) out << r;
    }
    return out;
}

int ReminderStore::activeCount() const {
    int n = 0;
    for (const StandaloneReminder& r : byId_) n += r.status == ReminderStatus::active ? 1 : 0;
    return n;
}

void ReminderStore::restore(const QString& id, const std::optional<StandaloneReminder>& before) {
    if (before) {
        byId_.insert(id, *before);
        return;
    }
    byId_.remove(id);
    order_.removeAll(id);
}

QCoro::Task<StandaloneReminder> ReminderStore::create(StandaloneReminder reminder) {
    if (!isValidReminderId(reminder.id)) tessik::detail_reminder_store::refuseId(reminder.id);
    const QString id = reminder.id;
    const std::optional<StandaloneReminder> before = get(id);
    if (!before) order_ << id;
    byId_.insert(id, reminder);
    const QString folder = folder_;
    try {
        co_await saveOne(id);
    } catch (...) {
        // Rebound meanwhile: what is in memory is another vault's.
        if (folder_ == folder) restore(id, before);
        throw;
    }
    co_return reminder;
}

QCoro::Task<void> ReminderStore::update(StandaloneReminder reminder) {
    if (!isValidReminderId(reminder.id)) tessik::detail_reminder_store::refuseId(reminder.id);
    const QString id = reminder.id;
    const std::optional<StandaloneReminder> before = get(id);
    if (!before) {
        throw StateError(QStringLiteral("Reminder not found: ") + id, QStringLiteral("未找到提醒：") + id,
                         QStringLiteral("reminder_not_found"));
    }
    byId_.insert(id, reminder);
    const QString folder = folder_;
    try {
        co_await saveOne(id);
    } catch (...) {
        // Deleted meanwhile: it stays deleted.
        if (folder_ == folder && byId_.contains(id)) restore(id, before);
        throw;
    }
}

QCoro::Task<void> ReminderStore::remove(QString id) {
    if (!isValidReminderId(id)) tessik::detail_reminder_store::refuseId(id);
    byId_.remove(id);
    order_.removeAll(id);
    if (folder_.isEmpty()) co_return;
    const QString path = fileFor(id);
    // In turn with the file's writes: one still on its way would put it back.
    AtomicWriter writer;
    QFuture<void> removed = writer.remove(path);
    try {
        co_await removed;
    } catch (const IoError&) {
        throw IoError(QStringLiteral("Could not delete the reminder file: ") + path,
                      QStringLiteral("无法删除提醒文件：") + path);
    }
}

QCoro::Task<void> ReminderStore::saveOne(QString id) {
    if (folder_.isEmpty() || !byId_.contains(id)) co_return;
    const QString folder = folder_;
    // Sealed under a key a password change replaces meanwhile, the file
    // would never open again.
    SessionLock::Guard steady;
    std::shared_ptr<EncryptedRepo> repo = sealed_ ? EncryptedRepo::to() : nullptr;
    if (repo) steady = co_await repo->sealing().holdMasterKeySteady();
    // Read once the key is steady: a deletion or a rebind meanwhile wins,
    // and a later change of the same reminder is what is written.
    if (folder_ != folder || !byId_.contains(id)) co_return;
    const QString text = QString::fromUtf8(json::dumpPretty(byId_.value(id).toJson(), 2));
    QByteArray data = repo ? repo->sealing().encryptWithMk(text) : text.toUtf8();
    AtomicWriter writer;
    QFuture<void> written = writer.write(fileFor(id), data);
    co_await written;
}
