#pragma once
// Saved AI chat sessions of a vault: one sealed file per session and a sealed
// index in the vault's "chat" folder, pruned by age and count. The operations
// of one vault run one after another, in the order they were asked.
#include "core/app_settings/app_settings.h"
#include "services/enc_store/encrypted_repo_fwd.h"
#include "services/enc_store/session_lock.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class AiChatHistoryService {
public:
    static constexpr int kSchema = 1;

    static AiChatHistoryService& instance();
    AiChatHistoryService();
    ~AiChatHistoryService();

    // Whose master key seals the files of a vault folder; null or a repo of
    // another folder means that vault is locked. The open vault by default.
    using RepoSource = std::function<std::shared_ptr<EncryptedRepo>(const QString& vaultPath)>;
    using SettingsSource = std::function<QCoro::Task<AppSettings>()>;
    void setRepoSource(RepoSource source) { repoSource_ = std::move(source); }
    void setSettingsSource(SettingsSource source) { settingsSource_ = std::move(source); }

    // Registers the "chat" folder so a password change re-seals its files.
    static void registerSealedFolder();

    QCoro::Task<bool> saveSession(Json indexEntry, QString sessionId, Json session, QString vaultPath);
    // Newest "updatedAt" first.
    QCoro::Task<QList<Json>> listSessions(QString vaultPath);
    QCoro::Task<std::optional<Json>> loadSession(QString sessionId, QString vaultPath);
    QCoro::Task<bool> renameSession(QString title, QString sessionId, QString vaultPath);
    // Errors reach the caller.
    QCoro::Task<void> deleteSession(QString sessionId, QString vaultPath);
    QCoro::Task<void> clearAll(QString vaultPath);
    // Drops leftovers of interrupted writes and entries whose file is gone.
    QCoro::Task<void> reconcileAll(QString vaultPath);

    // Only the ids the chat makes ("sess_", digits, "_", digits) name files.
    static bool isValidSessionId(const QString& id);
    static QString chatFolder(const QString& vaultPath);
    static QString sessionPath(const QString& vaultPath, const QString& sessionId);
    static QString indexPath(const QString& vaultPath);
    // An entry's "updatedAt"; the start of the epoch when missing or unreadable.
    static QDateTime entryTime(const Json& entry);
    // The index entry that describes a session object.
    static Json entryOfSession(const Json& session);

private:
    struct Sealer;
    std::shared_ptr<SessionLock> lockFor(const QString& vaultPath);
    Sealer sealerFor(const QString& vaultPath) const;
    // The vault's master key held steady across an operation (nothing held
    // while the vault is locked).
    QCoro::Task<SessionLock::Guard> holdKeyOf(QString vaultPath);
    QCoro::Task<QList<Json>> loadIndexLocked(QString vaultPath);
    QCoro::Task<void> saveIndexLocked(QString vaultPath, QList<Json> entries);
    QCoro::Task<void> writeSealed(QString vaultPath, QString path, Json value);
    QCoro::Task<std::optional<Json>> readSealedObject(QString vaultPath, QString path, bool* unopenable);
    QCoro::Task<QList<Json>> rebuildIndexLocked(QString vaultPath, QByteArray damaged);
    QCoro::Task<void> pruneLocked(QString vaultPath, AppSettings settings);

    QHash<QString, std::shared_ptr<SessionLock>> locks_;
    RepoSource repoSource_;
    SettingsSource settingsSource_;
};
