#pragma once
// The sync backend over a folder on disk, usually one a cloud-drive client
// keeps in step between computers. Each vault is the folder named by its id
// under the root. Other processes may write the same files, the drive client
// may still be filling a file, and it leaves its own conflict copies of
// "index.json": so the index write happens under a lock file (created
// exclusively, the tag compared under it), a round leaves a session marker,
// a download waits until the file holds still, and index copies are merged
// back when the index is read.
#include "core/sync/sync_client.h"
#include "utils/clock.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>

class LocalFolderSyncAdapter : public SyncClient {
public:
    struct Options {
        std::shared_ptr<const Clock> clock = Clock::system();
        // Between the two looks of the stability check of a download.
        std::chrono::milliseconds stabilityWait{500};
        // Tests only: runs on the download's worker after each wait, before
        // the second look, where a drive client's write falls.
        std::function<void()> afterStabilityWait;
    };

    explicit LocalFolderSyncAdapter(QString root);
    LocalFolderSyncAdapter(QString root, Options options);

    static constexpr const char* kLockFile = ".tessik_sync.lock";
    static constexpr const char* kSessionFile = ".tessik_syncing";
    static constexpr const char* kTempSuffix = ".~tessik.tmp";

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
    void useIndexCodec(const QString& vaultId, std::weak_ptr<EncryptedIndexCodec> codec) override;

    // "index (1).json", "Index (conflicted copy).JSON": a drive client's copy.
    static bool isIndexConflictCopy(const QString& name);
    // Index texts merged path by path, the newer "ts" winning and the first
    // text winning ties; the other members from the first text that parses.
    struct Merged {
        QByteArray text;
        QList<int> used;  // which inputs had their "files" read whole
    };
    static Merged mergeConflictIndices(const QList<QByteArray>& texts);

    // The vault folder's lock around the index write. Taken only by an
    // exclusive create; one 5 minutes old or unreadable is taken over.
    static bool tryAcquireLock(const QString& vaultFolder, qint64 nowMs);
    static void releaseLock(const QString& vaultFolder);

    const QString& root() const { return root_; }

private:
    QString vaultDir(const QString& vaultId) const;
    QString filePath(const QString& vaultId, const QString& name) const;
    std::shared_ptr<EncryptedIndexCodec> codecFor(const QString& vaultId) const;

    QString root_;
    Options options_;
    mutable QMutex codecsMutex_;
    QHash<QString, std::weak_ptr<EncryptedIndexCodec>> codecs_;
};
