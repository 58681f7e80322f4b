#include "foundation/keychain/vault_keychain.h"

#include "platform/keychain.h"
#include "foundation/crypto/crypto_core.h"
#include "utils/json.h"

#include <QtCore/QDebug>

namespace {

QCoro::Task<std::optional<Json>> readJson(Keychain& kc, QString key) {
    std::optional<QString> raw = co_await kc.read(key);
    if (!raw || raw->isEmpty()) co_return std::nullopt;
    std::optional<Json> parsed = json::parseObject(raw->toUtf8());
    co_return parsed;
}

QCoro::Task<void> writeJson(Keychain& kc, QString key, Json value) {
    co_await kc.write(key, json::dumpString(value));
}

Json passwordEntry(const QString& password, const QString& fingerprint) {
    Json j = Json::object();
    j["pwd"] = json::toStd(password);
    j["fp"] = json::toStd(fingerprint);
    return j;
}

}  // namespace

VaultKeychain& VaultKeychain::instance() {
    static VaultKeychain vk;
    return vk;
}

Keychain& VaultKeychain::keychain() const { return keychain_ ? *keychain_ : Keychain::instance(); }

bool VaultKeychain::persistent() const { return keychain().persistent(); }

QString VaultKeychain::keyFor(const QString& vaultPath) {
    return QStringLiteral("vault_pwd_") + crypto_core::sha256Hex(vaultPath.toUtf8());
}

QString VaultKeychain::mkFpKeyFor(const QString& vaultId) { return QStringLiteral("mk_fp_") + vaultId; }

QCoro::Task<void> VaultKeychain::savePassword(QString vaultPath, QString password) {
    co_await writeJson(keychain(), keyFor(vaultPath), passwordEntry(password, QString()));
}

QCoro::Task<void> VaultKeychain::savePasswordWithFingerprint(QString vaultPath, QString fingerprint, QString password) {
    co_await writeJson(keychain(), keyFor(vaultPath), passwordEntry(password, fingerprint));
}

QCoro::Task<std::optional<QString>> VaultKeychain::readPassword(QString vaultPath) {
    std::optional<Json> entry = co_await readJson(keychain(), keyFor(vaultPath));
    if (!entry) co_return std::nullopt;
    if (auto pwd = json::optStr(entry->value("pwd", Json()))) co_return pwd;
    if (auto legacy = json::optStr(entry->value("value", Json()))) co_return legacy;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> VaultKeychain::readPasswordIfFingerprintMatches(QString vaultPath,
                                                                                    QString fingerprint) {
    std::optional<Json> entry = co_await readJson(keychain(), keyFor(vaultPath));
    if (!entry) co_return std::nullopt;
    const QString pwd = json::str(*entry, "pwd");
    const QString fp = json::str(*entry, "fp");
    if (pwd.isEmpty() || fp.isEmpty() || fp != fingerprint) co_return std::nullopt;
    co_return pwd;
}

QCoro::Task<void> VaultKeychain::deletePassword(QString vaultPath) { co_await keychain().remove(keyFor(vaultPath)); }

QCoro::Task<void> VaultKeychain::saveMkFingerprint(QString vaultId, QString fingerprint) {
    co_await keychain().write(mkFpKeyFor(vaultId), fingerprint);
}

QCoro::Task<std::optional<QString>> VaultKeychain::readMkFingerprintOrThrow(QString vaultId) {
    std::optional<QString> fp = co_await keychain().read(mkFpKeyFor(vaultId));
    co_return fp;
}

QCoro::Task<std::optional<QString>> VaultKeychain::readMkFingerprint(QString vaultId) {
    try {
        std::optional<QString> fp = co_await keychain().read(mkFpKeyFor(vaultId));
        co_return fp;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[VaultKeychain] fingerprint read failed:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<void> VaultKeychain::deleteMkFingerprint(QString vaultId) {
    try {
        co_await keychain().remove(mkFpKeyFor(vaultId));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[VaultKeychain] fingerprint delete failed:" << e.what();
    }
}
