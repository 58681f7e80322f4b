#pragma once
// The last 100 sync activity entries of a vault, ".sync/activity.json",
// oldest first. The engine's messages become entries through the owner's
// log callbacks; the maintenance center only reads them.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

enum class SyncActivityType { upload, download, merge, conflict, delete_, error, info, syncComplete };

namespace sync_activity {
// "upload", …, "delete", …, "syncComplete".
QString typeName(SyncActivityType type);
// The first type of that name; info for any other.
SyncActivityType typeFromName(const QString& name);
// The type of an engine log message, by its leading mark or the round's
// completion text (errors are typed by the caller).
SyncActivityType classifyMessage(const QString& message);
}  // namespace sync_activity

struct SyncActivityEntry {
    QDateTime time;  // local
    SyncActivityType type = SyncActivityType::info;
    QString message;
    std::optional<QString> path;

    // {"ts","type","msg"[,"path"]}; "path" only when set.
    Json toJson() const;
    // TypeError when "ts" is not a number or "msg"/"path" not a text.
    static SyncActivityEntry fromJson(const Json& obj);
    bool operator==(const SyncActivityEntry&) const = default;
};

class SyncActivityLog {
public:
    static constexpr int kMaxEntries = 100;

    explicit SyncActivityLog(QString vaultDir);

    QString file() const;
    // Fills the list from the file. A missing file leaves the list as it
    // was; an unusable one leaves it empty.
    QCoro::Task<void> load();
    // Appends, keeps the last 100 and writes the whole list. A failed write
    // is ignored: the log is a courtesy, never a reason to stop a sync.
    QCoro::Task<void> add(SyncActivityEntry entry);
    // A copy; later additions do not change it.
    QList<SyncActivityEntry> entries() const { return entries_; }

private:
    QString vaultDir_;
    QList<SyncActivityEntry> entries_;
};
