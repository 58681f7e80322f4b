#pragma once
// A backend that keeps one remote per vault id in memory: what tests (and a
// device simulated beside another) sync against. It behaves as the real
// backends promise: the index tag is the SHA-256 of its text, a conditional
// write with another tag is refused with "412", a missing file raises
// RemoteNotFound. Tests reach its state directly and can make any operation
// fail.
#include "core/sync/sync_client.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class MemorySyncClient : public SyncClient {
public:
    struct Remote {
        std::optional<QByteArray> index;
        std::optional<QByteArray> vaultMeta;
        std::optional<QString> sessionOwner;
        QMap<QString, QByteArray> files;  // relative path -> bytes
    };

    // Called before every operation with its name and path ("" when it has
    // none); it may throw to make the operation fail.
    using Hook = std::function<void(const QString& operation, const QString& path)>;

    Remote& remote(const QString& vaultId) { return remotes_[vaultId]; }
    void setHook(Hook hook) { hook_ = std::move(hook); }
    // WebDAV lists sub-folders as "name/"; the other backends list files only.
    void setListsFolders(bool on) { listsFolders_ = on; }
    // Every operation that ran, as "operation path".
    const QStringList& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    static QString etagOf(const QByteArray& text);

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
    void enter(const QString& operation, const QString& path);

    QHash<QString, Remote> remotes_;
    Hook hook_;
    bool listsFolders_ = true;
    QStringList calls_;
};
