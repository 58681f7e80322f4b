#pragma once
// The sync backend over a Dropbox account: each vault is the folder "/<id>".
// The tag of the remote index is its Dropbox revision, and the index is
// written with a conditional upload on that revision, so another device's
// write between our read and our write is refused ("412") instead of lost.
#include "core/sync/dropbox_client.h"
#include "core/sync/sync_client.h"

#include <memory>

class DropboxSyncAdapter : public SyncClient {
public:
    explicit DropboxSyncAdapter(std::shared_ptr<DropboxClient> client);

    const std::shared_ptr<DropboxClient>& client() const { return client_; }

    QCoro::Task<RemoteIndexRead> readIndexJsonWithMeta(QString vaultId) override;
    QCoro::Task<void> writeIndexJson(QString vaultId, QByteArray text, std::optional<QString> ifMatch) override;
    QCoro::Task<QStringList> listRemoteFiles(QString vaultId, QString folder) override;
    QCoro::Task<void> uploadFile(QString vaultId, QString relativePath, QString localFile) override;
    QCoro::Task<void> uploadBytes(QString vaultId, QString relativePath, QByteArray bytes) override;
    QCoro::Task<void> downloadFile(QString vaultId, QString relativePath, QString localFile) override;
    QCoro::Task<void> deleteRemoteFile(QString vaultId, QString relativePath) override;
    QCoro::Task<bool> remoteFileExists(QString vaultId, QString name) override;
    QCoro::Task<std::optional<QByteArray>> readVaultMeta(QString vaultId) override;
    QCoro::Task<void> writeVaultMeta(QString vaultId, QByteArray text) override;
    QCoro::Task<std::optional<QString>> checkActiveSyncSession(QString vaultId) override;
    QCoro::Task<void> beginSyncSession(QString vaultId, QString deviceId) override;
    QCoro::Task<void> endSyncSession(QString vaultId) override;

private:
    static QString vaultPath(const QString& vaultId) { return QLatin1Char('/') + vaultId; }

    std::shared_ptr<DropboxClient> client_;
};
