#include "core/sync/sync_activity_log.h"

#include "core/sync/sync_files.h"
#include "foundation/io/atomic_file.h"
#include "utils/errors.h"

#include <QtCore/QLoggingCategory>

namespace tessik::detail_sync_activity_log {
Q_LOGGING_CATEGORY(lcActivity, "tessik.sync.activity")

constexpr SyncActivityType kAllTypes[] = {SyncActivityType::upload,   SyncActivityType::download,
                                          SyncActivityType::merge,    SyncActivityType::conflict,
                                          SyncActivityType::delete_,  SyncActivityType::error,
                                          SyncActivityType::info,     SyncActivityType::syncComplete};
}  // namespace tessik::detail_sync_activity_log

QString sync_activity::typeName(SyncActivityType type) {
    switch (type) {
    case SyncActivityType::upload: return QStringLiteral("upload");
    case SyncActivityType::download: return QStringLiteral("download");
    case SyncActivityType::merge: return QStringLiteral("merge");
    case SyncActivityType::conflict: return QStringLiteral("conflict");
    case SyncActivityType::delete_: return QStringLiteral("delete");
    case SyncActivityType::error: return QStringLiteral("error");
    case SyncActivityType::info: return QStringLiteral("info");
    case SyncActivityType::syncComplete: return QStringLiteral("syncComplete");
    }
    return QStringLiteral("info");
}

SyncActivityType sync_activity::typeFromName(const QString& name) {
    for (SyncActivityType t : tessik::detail_sync_activity_log::kAllTypes) {
        if (typeName(t) == name) return t;
    }
    return SyncActivityType::info;
}

SyncActivityType sync_activity::classifyMessage(const QString& message) {
    if (message.startsWith(QStringLiteral("↑"))) return SyncActivityType::upload;
    if (message.startsWith(QStringLiteral("↓"))) return SyncActivityType::download;
    if (message.startsWith(QStringLiteral("🔀"))) return SyncActivityType::merge;
    if (message.startsWith(QStringLiteral("⚠"))) return SyncActivityType::conflict;
    if (message.startsWith(QStringLiteral("🗑"))) return SyncActivityType::delete_;
    if (message.contains(QStringLiteral("同步完成")) || message.contains(QLatin1String("Sync complete"))) {
        return SyncActivityType::syncComplete;
    }
    return SyncActivityType::info;
}

Json SyncActivityEntry::toJson() const {
    Json j = Json::object();
    j["ts"] = time.toMSecsSinceEpoch();
    j["type"] = json::toStd(sync_activity::typeName(type));
    j["msg"] = json::toStd(message);
    if (path) j["path"] = json::toStd(*path);
    return j;
}

SyncActivityEntry SyncActivityEntry::fromJson(const Json& obj) {
    if (!obj.contains("ts") || !obj["ts"].is_number()) throw TypeError(QStringLiteral("activity: ts is not a number"));
    SyncActivityEntry e;
    e.time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(obj["ts"].get<double>()));
    if (obj.contains("type") && obj["type"].is_string()) {
        e.type = sync_activity::typeFromName(json::toQ(obj["type"].get<std::string>()));
    }
    if (obj.contains("msg")) {
        if (!obj["msg"].is_string()) throw TypeError(QStringLiteral("activity: msg is not a text"));
        e.message = json::toQ(obj["msg"].get<std::string>());
    }
    if (obj.contains("path") && !obj["path"].is_null()) {
        if (!obj["path"].is_string()) throw TypeError(QStringLiteral("activity: path is not a text"));
        e.path = json::toQ(obj["path"].get<std::string>());
    }
    return e;
}

SyncActivityLog::SyncActivityLog(QString vaultDir) : vaultDir_(std::move(vaultDir)) {}

QString SyncActivityLog::file() const { return vaultDir_ + QStringLiteral("/.sync/activity.json"); }

QCoro::Task<void> SyncActivityLog::load() {
    const QString path = file();
    std::optional<QByteArray> bytes;
    try {
        auto readFile = [path] { return atomic_file::readIfExists(path); };
        bytes = co_await sync_files::run(std::move(readFile));
    } catch (const std::exception&) {
        entries_.clear();
        co_return;
    }
    if (!bytes) co_return;
    QList<SyncActivityEntry> read;
    try {
        const std::optional<Json> doc = json::parse(*bytes);
        if (!doc || !doc->is_array()) throw TypeError(QStringLiteral("activity: not an array"));
        for (const Json& item : *doc) {
            if (item.is_object()) read.append(SyncActivityEntry::fromJson(item));
        }
    } catch (const std::exception&) {
        read.clear();
    }
    entries_ = std::move(read);
}

QCoro::Task<void> SyncActivityLog::add(SyncActivityEntry entry) {
    entries_.append(std::move(entry));
    if (entries_.size() > kMaxEntries) entries_.remove(0, entries_.size() - kMaxEntries);
    Json doc = Json::array();
    for (const SyncActivityEntry& e : entries_) doc.push_back(e.toJson());
    // The writer orders writes of one path, so the file ends with the latest list.
    const QByteArray text = json::dump(doc);
    try {
        co_await sync_files::writeFile(file(), text);
    } catch (const std::exception& e) {
        qCWarning(tessik::detail_sync_activity_log::lcActivity) << "activity log not written:" << e.what();
    }
}
