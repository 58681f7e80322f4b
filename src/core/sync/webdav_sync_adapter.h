#pragma once
// The sync backend over a WebDAV server: each vault is the folder named by
// its id inside "TesVaults". The server's ETag guards the remote index. A
// server may tag a file changed within the last second weakly ("W/..."),
// and a weak tag never satisfies If-Match: such a read waits past the second
// and reads again, and a weak tag is never sent as a condition. The index
// read last under a strong tag is kept: a round reads it twice, and the
// second read asks for it only if its tag changed (a strong tag names the
// exact bytes).
#include "core/sync/sync_client.h"
#include "core/sync/webdav_client.h"
#include "utils/timer_source.h"

#include <chrono>
#include <memory>

class WebDavSyncAdapter : public SyncClient {
public:
    struct Options {
        std::shared_ptr<TimerSource> timers = TimerSource::system();
        // How long a read waits before reading a weakly tagged index again.
        std::chrono::milliseconds weakTagWait{1100};
        int weakTagReads = 3;
    };

    // `client` is rooted at the vaults folder ("TesVaults/" under the server).
    explicit WebDavSyncAdapter(std::shared_ptr<WebDavClient> client);
    WebDavSyncAdapter(std::shared_ptr<WebDavClient> client, Options options);

    const std::shared_ptr<WebDavClient>& client() const { return client_; }

    QCoro::Task<RemoteIndexRead> readIndexJsonWithMeta(QString vaultId) override;
    QCoro::Task<void> writeIndexJson(QString vaultId, QByteArray text, std::optional<QString> ifMatch) override;
    QCoro::Task<bool> readyIndexFolder(QString vaultId) override;
    QCoro::Task<void> writeIndexJsonInReadyFolder(QString vaultId, QByteArray text,
                                                  std::optional<QString> ifMatch) override;
    QCoro::Task<QStringList> listRemoteFiles(QString vaultId, QString folder) override;
    QCoro::Task<void> uploadFile(QString vaultId, QString relativePath, QString localFile) override;
    QCoro::Task<bool> readyUploadFolder(QString vaultId, QString folder) override;
    QCoro::Task<void> uploadBytes(QString vaultId, QString relativePath, QByteArray bytes) override;
    QCoro::Task<void> uploadBytesInReadyFolder(QString vaultId, QString relativePath, QByteArray bytes) override;
    QCoro::Task<void> downloadFile(QString vaultId, QString relativePath, QString localFile) override;
    QCoro::Task<void> deleteRemoteFile(QString vaultId, QString relativePath) override;
    QCoro::Task<bool> remoteFileExists(QString vaultId, QString name) override;
    QCoro::Task<std::optional<QByteArray>> readVaultMeta(QString vaultId) override;
    QCoro::Task<void> writeVaultMeta(QString vaultId, QByteArray text) override;
    QCoro::Task<std::optional<QString>> checkActiveSyncSession(QString vaultId) override;
    QCoro::Task<void> beginSyncSession(QString vaultId, QString deviceId) override;
    QCoro::Task<void> endSyncSession(QString vaultId) override;

    static bool isWeak(const QString& etag) { return etag.startsWith(QLatin1String("W/")); }

private:
    struct KeptIndex {
        QString path;
        QString etag;
        QByteArray text;
    };

    std::shared_ptr<WebDavClient> client_;
    Options options_;
    std::optional<KeptIndex> keptIndex_;
};
