#include "core/sync/memory_sync_client.h"

#include "foundation/crypto/crypto_core.h"
#include "foundation/io/atomic_file.h"

#include <QtCore/QFile>
#include <QtCore/QSet>

#include <algorithm>

QString MemorySyncClient::etagOf(const QByteArray& text) { return crypto_core::sha256Hex(text); }

void MemorySyncClient::enter(const QString& operation, const QString& path) {
    calls_ << (path.isEmpty() ? operation : operation + QLatin1Char(' ') + path);
    if (hook_) hook_(operation, path);
}

QCoro::Task<RemoteIndexRead> MemorySyncClient::readIndexJsonWithMeta(QString vaultId) {
    enter(QStringLiteral("readIndex"), QString());
    RemoteIndexRead read;
    const Remote& r = remotes_[vaultId];
    if (r.index) {
        read.text = *r.index;
        read.etag = etagOf(*r.index);
    }
    co_return read;
}

QCoro::Task<void> MemorySyncClient::writeIndexJson(QString vaultId, QByteArray text, std::optional<QString> ifMatch) {
    enter(QStringLiteral("writeIndex"), QString());
    Remote& r = remotes_[vaultId];
    if (ifMatch && r.index && etagOf(*r.index) != *ifMatch) {
        throw HttpException(QStringLiteral("ETag mismatch (412 equivalent): expected=%1, actual=%2")
                                .arg(*ifMatch, etagOf(*r.index)));
    }
    r.index = text;
    co_return;
}

QCoro::Task<QStringList> MemorySyncClient::listRemoteFiles(QString vaultId, QString folder) {
    enter(QStringLiteral("list"), folder);
    QStringList names;
    QSet<QString> seen;
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    for (auto it = remotes_[vaultId].files.constBegin(); it != remotes_[vaultId].files.constEnd(); ++it) {
        if (!it.key().startsWith(prefix)) continue;
        const QString rest = it.key().mid(prefix.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        QString name;
        if (slash < 0) {
            if (!listsFolders_ && rest.startsWith(QLatin1Char('.'))) continue;
            name = rest;
        } else {
            if (!listsFolders_) continue;
            name = rest.left(slash) + QLatin1Char('/');
        }
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    co_return names;
}

QCoro::Task<void> MemorySyncClient::uploadFile(QString vaultId, QString relativePath, QString localFile) {
    enter(QStringLiteral("upload"), relativePath);
    QFile f(localFile);
    if (!f.open(QIODevice::ReadOnly)) {
        throw IoError(QStringLiteral("Cannot read %1: %2").arg(localFile, f.errorString()));
    }
    remotes_[vaultId].files.insert(relativePath, f.readAll());
    co_return;
}

QCoro::Task<void> MemorySyncClient::uploadBytes(QString vaultId, QString relativePath, QByteArray bytes) {
    enter(QStringLiteral("upload"), relativePath);
    remotes_[vaultId].files.insert(relativePath, std::move(bytes));
    co_return;
}

QCoro::Task<void> MemorySyncClient::downloadFile(QString vaultId, QString relativePath, QString localFile) {
    enter(QStringLiteral("download"), relativePath);
    const Remote& r = remotes_[vaultId];
    auto it = r.files.constFind(relativePath);
    if (it == r.files.constEnd()) throw RemoteNotFound(relativePath);
    atomic_file::writeAndSync(localFile, *it);
    co_return;
}

QCoro::Task<void> MemorySyncClient::deleteRemoteFile(QString vaultId, QString relativePath) {
    enter(QStringLiteral("delete"), relativePath);
    remotes_[vaultId].files.remove(relativePath);
    co_return;
}

QCoro::Task<bool> MemorySyncClient::remoteFileExists(QString vaultId, QString name) {
    enter(QStringLiteral("exists"), name);
    co_return remotes_[vaultId].files.contains(name);
}

QCoro::Task<std::optional<QByteArray>> MemorySyncClient::readVaultMeta(QString vaultId) {
    enter(QStringLiteral("readVaultMeta"), QString());
    // A copy: co_return of a member would move out of it.
    std::optional<QByteArray> text = remotes_[vaultId].vaultMeta;
    co_return text;
}

QCoro::Task<void> MemorySyncClient::writeVaultMeta(QString vaultId, QByteArray text) {
    enter(QStringLiteral("writeVaultMeta"), QString());
    remotes_[vaultId].vaultMeta = text;
    co_return;
}

QCoro::Task<std::optional<QString>> MemorySyncClient::checkActiveSyncSession(QString vaultId) {
    enter(QStringLiteral("checkSession"), QString());
    std::optional<QString> owner = remotes_[vaultId].sessionOwner;
    co_return owner;
}

QCoro::Task<void> MemorySyncClient::beginSyncSession(QString vaultId, QString deviceId) {
    enter(QStringLiteral("beginSession"), QString());
    remotes_[vaultId].sessionOwner = deviceId;
    co_return;
}

QCoro::Task<void> MemorySyncClient::endSyncSession(QString vaultId) {
    enter(QStringLiteral("endSession"), QString());
    remotes_[vaultId].sessionOwner.reset();
    co_return;
}
