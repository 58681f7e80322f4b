#pragma once
// Keychain entries of vaults: the remembered password of a vault folder
// (with the fingerprint of the vault it was saved for) and the fingerprint of
// each vault's trusted "mk.json" for the key guard.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

class Keychain;

class VaultKeychain {
public:
    static VaultKeychain& instance();
    // Uses `keychain` instead of the process-wide one (tests).
    explicit VaultKeychain(Keychain* keychain = nullptr) : keychain_(keychain) {}

    // Keychain failures reach the caller from these five.
    QCoro::Task<void> savePassword(QString vaultPath, QString password);
    QCoro::Task<void> savePasswordWithFingerprint(QString vaultPath, QString fingerprint, QString password);
    // "pwd" of the entry, else the "value" of an older one.
    QCoro::Task<std::optional<QString>> readPassword(QString vaultPath);
    // Only when the entry was saved for this very vault.
    QCoro::Task<std::optional<QString>> readPasswordIfFingerprintMatches(QString vaultPath, QString fingerprint);
    QCoro::Task<void> deletePassword(QString vaultPath);

    QCoro::Task<void> saveMkFingerprint(QString vaultId, QString fingerprint);
    // Never fails: an unreachable keychain reads as no fingerprint.
    QCoro::Task<std::optional<QString>> readMkFingerprint(QString vaultId);
    // As readMkFingerprint, but a keychain failure reaches the caller (the
    // key guard logs that it runs degraded).
    QCoro::Task<std::optional<QString>> readMkFingerprintOrThrow(QString vaultId);
    // Never fails.
    QCoro::Task<void> deleteMkFingerprint(QString vaultId);

    // "vault_pwd_" + SHA-256 hex of the path's UTF-8 bytes, path as given.
    static QString keyFor(const QString& vaultPath);
    static QString mkFpKeyFor(const QString& vaultId);
    // False when its secrets last only as long as this process.
    bool persistent() const;

private:
    Keychain& keychain() const;

    Keychain* keychain_;
};
