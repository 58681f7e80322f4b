#include "core/sync/sync_keychain.h"

#include "foundation/crypto/crypto_core.h"

SyncKeychain& SyncKeychain::instance() {
    static SyncKeychain shared;
    return shared;
}

QString SyncKeychain::webdavKey(const QString& url, const QString& user) {
    return url.trimmed() + QLatin1Char('|') + user.trimmed();
}

QString SyncKeychain::jianguoyunKey(const QString& user) { return QStringLiteral("jianguoyun|") + user.trimmed(); }

QString SyncKeychain::itemName(const QString& logicalKey) {
    return QStringLiteral("sync_pwd_") + crypto_core::sha256Hex((QStringLiteral("sync:") + logicalKey).toUtf8());
}

QCoro::Task<std::optional<QString>> SyncKeychain::readPassword(QString logicalKey) {
    std::optional<QString> value = co_await keychain().read(itemName(logicalKey));
    co_return value;
}

QCoro::Task<void> SyncKeychain::savePassword(QString logicalKey, QString value) {
    co_await keychain().write(itemName(logicalKey), std::move(value));
}

QCoro::Task<void> SyncKeychain::deletePassword(QString logicalKey) {
    co_await keychain().remove(itemName(logicalKey));
}

std::optional<QString> sync_secrets::resolveEffectiveSyncPassword(const QString& typed,
                                                                  const std::optional<QString>& stored) {
    if (!typed.isEmpty()) return typed;
    if (stored && !stored->isEmpty()) return stored;
    return std::nullopt;
}

bool sync_secrets::shouldSkipSyncCredentialStep(std::optional<bool> skip, const std::optional<QString>& stored) {
    return skip.value_or(false) && stored && !stored->isEmpty();
}
