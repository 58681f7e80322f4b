#include "core/sync/dropbox_sync_adapter.h"

#include <QtCore/QLoggingCategory>

namespace tessik::detail_dropbox_sync_adapter {
Q_LOGGING_CATEGORY(lcDropboxAdapter, "tessik.sync.dropbox")
}

namespace d_dba = tessik::detail_dropbox_sync_adapter;

DropboxSyncAdapter::DropboxSyncAdapter(std::shared_ptr<DropboxClient> client) : client_(std::move(client)) {}

QCoro::Task<RemoteIndexRead> DropboxSyncAdapter::readIndexJsonWithMeta(QString vaultId) {
    const DropboxClient::TextRead read = co_await client_->readText(vaultPath(vaultId) + QStringLiteral("/index.json"));
    RemoteIndexRead out;
    out.text = read.text;
    if (read.text) out.etag = read.rev;
    co_return out;
}

QCoro::Task<void> DropboxSyncAdapter::writeIndexJson(QString vaultId, QByteArray text, std::optional<QString> ifMatch) {
    DropboxClient::WriteMode mode;
    // Without a tag the round saw no index: one that appeared since is not overwritten.
    if (ifMatch && !ifMatch->isEmpty()) {
        mode.kind = DropboxClient::WriteMode::update;
        mode.rev = *ifMatch;
    } else {
        mode.kind = DropboxClient::WriteMode::add;
    }
    co_await client_->writeText(vaultPath(vaultId) + QStringLiteral("/index.json"), std::move(text), mode);
}

QCoro::Task<QStringList> DropboxSyncAdapter::listRemoteFiles(QString vaultId, QString folder) {
    QStringList out;
    try {
        const QString path = folder.isEmpty() ? vaultPath(vaultId) : vaultPath(vaultId) + QLatin1Char('/') + folder;
        const QList<DropboxEntry> entries = co_await client_->listFolder(path);
        for (const DropboxEntry& e : entries) {
            if (!e.isFolder && !e.name.startsWith(QLatin1Char('.'))) out << e.name;
        }
    } catch (const std::exception& e) {
        qCInfo(d_dba::lcDropboxAdapter) << "[Sync] listing failed:" << e.what();
        out.clear();
    }
    co_return out;
}

QCoro::Task<void> DropboxSyncAdapter::uploadFile(QString vaultId, QString relativePath, QString localFile) {
    const QString path = vaultPath(vaultId) + QLatin1Char('/') + relativePath;
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    if (folder != vaultPath(vaultId)) co_await client_->createFolder(folder);
    co_await client_->uploadFile(path, localFile);
}

QCoro::Task<void> DropboxSyncAdapter::uploadBytes(QString vaultId, QString relativePath, QByteArray bytes) {
    const QString path = vaultPath(vaultId) + QLatin1Char('/') + relativePath;
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    if (folder != vaultPath(vaultId)) co_await client_->createFolder(folder);
    const DropboxClient::WriteMode replace;
    co_await client_->writeText(path, std::move(bytes), replace);
}

QCoro::Task<void> DropboxSyncAdapter::downloadFile(QString vaultId, QString relativePath, QString localFile) {
    co_await client_->downloadFile(vaultPath(vaultId) + QLatin1Char('/') + relativePath, localFile);
}

QCoro::Task<void> DropboxSyncAdapter::deleteRemoteFile(QString vaultId, QString relativePath) {
    try {
        co_await client_->deleteFile(vaultPath(vaultId) + QLatin1Char('/') + relativePath);
    } catch (const DropboxNotFound&) {
        // Already gone.
    }
}

QCoro::Task<bool> DropboxSyncAdapter::remoteFileExists(QString vaultId, QString name) {
    Q_UNUSED(name)
    try {
        const std::optional<DropboxFileMetadata> m = co_await client_->getMetadata(vaultPath(vaultId) + QStringLiteral("/mk.json"));
        co_return m.has_value();
    } catch (const std::exception& e) {
        qCInfo(d_dba::lcDropboxAdapter) << "[Sync] metadata failed:" << e.what();
    }
    co_return false;
}

QCoro::Task<std::optional<QByteArray>> DropboxSyncAdapter::readVaultMeta(QString vaultId) {
    const DropboxClient::TextRead read = co_await client_->readText(vaultPath(vaultId) + QStringLiteral("/vault_meta.enc"));
    co_return read.text;
}

QCoro::Task<void> DropboxSyncAdapter::writeVaultMeta(QString vaultId, QByteArray text) {
    const DropboxClient::WriteMode replace;
    co_await client_->writeText(vaultPath(vaultId) + QStringLiteral("/vault_meta.enc"), std::move(text), replace);
}

QCoro::Task<std::optional<QString>> DropboxSyncAdapter::checkActiveSyncSession(QString vaultId) {
    Q_UNUSED(vaultId)
    co_return std::nullopt;
}

QCoro::Task<void> DropboxSyncAdapter::beginSyncSession(QString vaultId, QString deviceId) {
    Q_UNUSED(vaultId)
    Q_UNUSED(deviceId)
    co_return;
}

QCoro::Task<void> DropboxSyncAdapter::endSyncSession(QString vaultId) {
    Q_UNUSED(vaultId)
    co_return;
}
