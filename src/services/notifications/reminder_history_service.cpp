#include "services/notifications/reminder_history_service.h"

#include "services/notifications/reminder_numbers.h"
#include "services/notifications/sealed_vault_file.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>

#include <algorithm>
#include <cmath>

namespace tessik::detail_reminder_history {

[[noreturn]] void wrongType(const char* key) {
    throw TypeError(QStringLiteral("History field \"%1\" is of the wrong type").arg(QLatin1String(key)),
                    QStringLiteral("历史字段“%1”类型错误").arg(QLatin1String(key)));
}

const Json* present(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}

QString text(const Json& o, const char* key, const QString& fallback) {
    const Json* v = present(o, key);
    if (!v) return fallback;
    if (!v->is_string()) wrongType(key);
    return json::toQ(v->get<std::string>());
}

std::optional<qint64> ms(const Json& o, const char* key) {
    const Json* v = present(o, key);
    if (!v) return std::nullopt;
    const std::optional<qint64> whole = reminder_numbers::whole(*v, reminder_numbers::kTimeLimitMs);
    if (!whole) wrongType(key);
    return whole;
}

}  // namespace tessik::detail_reminder_history

using ReminderHistorySlot = InstanceSlot<ReminderHistoryService, ReminderHistoryService*>;

Json ReminderHistoryEntry::toJson() const {
    Json o = Json::object();
    o["noteId"] = json::toStd(noteId);
    o["title"] = json::toStd(title);
    o["remindAtMs"] = remindAtMs;
    o["actionAtMs"] = actionAtMs;
    o["action"] = json::toStd(action);
    if (newRemindAtMs) o["newRemindAtMs"] = *newRemindAtMs;
    return o;
}

ReminderHistoryEntry ReminderHistoryEntry::fromJson(const Json& j) {
    namespace d = tessik::detail_reminder_history;
    if (!j.is_object()) d::wrongType("entry");
    ReminderHistoryEntry e;
    e.noteId = d::text(j, "noteId", QString());
    e.title = d::text(j, "title", QString());
    e.remindAtMs = d::ms(j, "remindAtMs").value_or(0);
    e.actionAtMs = d::ms(j, "actionAtMs").value_or(0);
    e.action = d::text(j, "action", QStringLiteral("dismissed"));
    e.newRemindAtMs = d::ms(j, "newRemindAtMs");
    return e;
}

ReminderHistoryService& ReminderHistoryService::instance() {
    if (ReminderHistoryService* borrowed = ReminderHistorySlot::current()) return *borrowed;
    static ReminderHistoryService service;
    return service;
}

void ReminderHistoryService::setInstanceForTests(ReminderHistoryService* service) {
    ReminderHistorySlot::exchange(service);
}

ReminderHistoryService::ReminderHistoryService(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

ReminderHistoryService::~ReminderHistoryService() { ReminderHistorySlot::releaseIf(this); }

QString ReminderHistoryService::historyFile() const { return QDir(folder_).filePath(fileName()); }

QCoro::Task<void> ReminderHistoryService::init(QString vaultFolder, bool sealed) {
    folder_ = vaultFolder;
    sealed_ = sealed;
    entries_.clear();
    loaded_ = false;
    unread_ = false;
    co_await load();
}

QCoro::Task<void> ReminderHistoryService::load() {
    namespace svf = sealed_vault_file;
    loaded_ = true;
    unread_ = false;
    const QString folder = folder_;
    const QString path = historyFile();
    const svf::Read got = co_await svf::read(path, sealed_);
    if (folder_ != folder) co_return;  // rebound meanwhile
    if (got.outcome == svf::Outcome::missing) co_return;
    if (got.outcome == svf::Outcome::locked) {
        qWarning().noquote() << "[ReminderHistoryService] the vault is locked: history read later";
        unread_ = true;
        co_return;
    }
    QList<ReminderHistoryEntry> read;
    QString error = got.error;
    if (got.outcome == svf::Outcome::read) {
        try {
            if (!got.json.is_array()) throw TypeError(QStringLiteral("not a list"), QStringLiteral("不是列表"));
            for (const Json& e : got.json) read << ReminderHistoryEntry::fromJson(e);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (!error.isEmpty()) {
        // Treated as empty, and kept where the next save cannot overwrite it.
        qWarning().noquote() << "[ReminderHistoryService] history treated as empty:" << error;
        sealed_vault_file::setAside(path, clock_->nowMs(), "[ReminderHistoryService]");
        co_return;
    }
    // Entries recorded while it was being read come after it.
    read << entries_;
    entries_ = read;
}

QCoro::Task<void> ReminderHistoryService::save() {
    const QString folder = folder_;
    Json list = Json::array();
    for (const ReminderHistoryEntry& e : entries_) list.push_back(e.toJson());
    try {
        co_await sealed_vault_file::write(QDir(folder).filePath(fileName()), std::move(list), sealed_);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[ReminderHistoryService] not written:" << e.what();
    }
}

QCoro::Task<void> ReminderHistoryService::record(QString action, QString noteId, qint64 remindAtMs, QString title,
                                                 std::optional<qint64> newRemindAtMs) {
    if (folder_.isEmpty()) co_return;
    ReminderHistoryEntry e;
    e.noteId = noteId;
    e.title = title;
    e.remindAtMs = remindAtMs;
    e.actionAtMs = clock_->nowMs();
    e.action = action;
    e.newRemindAtMs = newRemindAtMs;
    entries_ << e;
    if (unread_) {
        co_await load();
        // Still locked: writing now would drop what the file holds.
        if (unread_) co_return;
    }
    co_await save();
}

QList<ReminderHistoryEntry> ReminderHistoryService::getRecent(int limit, const std::optional<QString>& noteId) const {
    QList<ReminderHistoryEntry> out;
    for (const ReminderHistoryEntry& e : entries_) {
        if (!noteId || e.noteId == *noteId) out << e;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ReminderHistoryEntry& a, const ReminderHistoryEntry& b) { return a.actionAtMs > b.actionAtMs; });
    if (limit >= 0 && out.size() > limit) out.resize(limit);
    return out;
}
