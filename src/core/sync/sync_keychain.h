#pragma once
// Sync secrets (WebDAV and Jianguoyun passwords, the Dropbox refresh token)
// in the platform keychain, under item names hashed from their logical key,
// so the keychain never lists a server or user name. Values are kept exactly
// as given: a password is never trimmed, logged or written to a file.
#include "platform/keychain.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

class SyncKeychain {
public:
    // Over the process-wide keychain at each call (tests replace it).
    SyncKeychain() = default;
    explicit SyncKeychain(Keychain* keychain) : keychain_(keychain) {}
    static SyncKeychain& instance();

    // The WebDAV account's logical key: trimmed URL, "|", trimmed user.
    static QString webdavKey(const QString& url, const QString& user);
    // "jianguoyun|" and the trimmed user.
    static QString jianguoyunKey(const QString& user);
    static constexpr const char* kDropboxRefreshToken = "dropbox_refresh_token";
    // "sync_pwd_" + lower-case hex SHA-256 of "sync:" + the logical key.
    static QString itemName(const QString& logicalKey);

    // Keychain failures reach the caller.
    QCoro::Task<std::optional<QString>> readPassword(QString logicalKey);
    QCoro::Task<void> savePassword(QString logicalKey, QString value);
    QCoro::Task<void> deletePassword(QString logicalKey);
    // False when secrets last only as long as this process.
    bool persistent() const { return keychain().persistent(); }

private:
    Keychain& keychain() const { return keychain_ ? *keychain_ : Keychain::instance(); }
    Keychain* keychain_ = nullptr;
};

namespace sync_secrets {
// The typed password when not empty, else the stored one when not empty.
std::optional<QString> resolveEffectiveSyncPassword(const QString& typed, const std::optional<QString>& stored);
// The cloud wizard starts past its credentials step only when asked to and
// a password is stored.
bool shouldSkipSyncCredentialStep(std::optional<bool> skip, const std::optional<QString>& stored);
}  // namespace sync_secrets
