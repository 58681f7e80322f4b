#include "core/sync/remote_rotation.h"

#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/mk_file.h"
#include "services/enc_store/rotation.h"
#include "utils/coro.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>

namespace remote_rotation {

bool isRemoteRotation(const QByteArray& localMkJson, const QByteArray& remoteMkJson) {
    try {
        const MkFile local = MkFile::parse(localMkJson);
        const MkFile remote = MkFile::parse(remoteMkJson);
        return local.params.salt != remote.params.salt || local.params.iter != remote.params.iter;
    } catch (const std::exception&) {
        return false;
    }
}

QCoro::Task<bool> adoptRemotePassword(EncryptedRepo& repo, RemoteKeyMaterial material, QString password) {
    MkKdfParams params;
    try {
        params = MkFile::parse(material.mkJson).params;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Sync] the remote mk.json does not parse:" << e.what();
        co_return false;
    }
    if (password.isEmpty()) co_return false;
    SecureBytes key = co_await crypto_core::deriveMk(password, params);
    const bool adopted =
        co_await repo.rotation().acceptRemoteRotation(material.mkJson, material.index, std::move(key), params);
    co_return adopted;
}

QCoro::Task<void> publishLocalChange(EncryptedRepo& repo, RemoteKeySource& remote) {
    const QString path = repo.layout().mkJson;
    auto read = [path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray mk = co_await coro::inBackground(std::move(read));
    if (mk.isEmpty()) co_return;
    co_await remote.uploadMkJson(mk);
}

}  // namespace remote_rotation
