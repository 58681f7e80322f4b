#pragma once
// What happened to a vault's note reminders (auto-advances of repeating
// ones, snoozes, dismissals): ".reminder_history.json" in the vault folder,
// sealed exactly when the vault is encrypted. The reminder scheduler records,
// the agenda's completed tab and the Properties tab read.
#include "utils/clock.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

struct ReminderHistoryEntry {
    QString noteId;
    QString title;
    qint64 remindAtMs = 0;
    qint64 actionAtMs = 0;
    // "auto_advanced", "snoozed" or "dismissed".
    QString action = QStringLiteral("dismissed");
    std::optional<qint64> newRemindAtMs;

    Json toJson() const;
    // Missing or null members take their defaults; TypeError for a member of
    // the wrong type.
    static ReminderHistoryEntry fromJson(const Json& json);
};

class ReminderHistoryService {
public:
    static ReminderHistoryService& instance();
    // Borrowed; nullptr returns to the process's own.
    static void setInstanceForTests(ReminderHistoryService* service);

    explicit ReminderHistoryService(std::shared_ptr<const Clock> clock = Clock::system());
    ~ReminderHistoryService();

    // Binds the vault and loads its history (empty when there is none or it
    // cannot be read; a file that cannot be read is set aside first).
    QCoro::Task<void> init(QString vaultFolder, bool sealed);
    bool isBound() const { return !folder_.isEmpty(); }
    bool isLoaded() const { return loaded_; }

    // Appends an entry stamped now and writes the file; nothing without a
    // vault. A failed write is logged; the entry is written with the next.
    QCoro::Task<void> record(QString action, QString noteId, qint64 remindAtMs, QString title,
                             std::optional<qint64> newRemindAtMs = std::nullopt);
    // Newest first, at most `limit`, of the note when given.
    QList<ReminderHistoryEntry> getRecent(int limit, const std::optional<QString>& noteId = std::nullopt) const;

    static QString fileName() { return QStringLiteral(".reminder_history.json"); }

private:
    QString historyFile() const;
    QCoro::Task<void> load();
    QCoro::Task<void> save();

    std::shared_ptr<const Clock> clock_;
    QString folder_;
    bool sealed_ = false;
    bool loaded_ = false;
    // The file is there but the vault was locked when it was read: read it
    // again before writing over it.
    bool unread_ = false;
    QList<ReminderHistoryEntry> entries_;
};
