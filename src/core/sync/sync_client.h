#pragma once
// The backend interface of the sync engine. A round reaches the remote only
// through these operations; every one names the vault it works on, so one
// backend object serves any number of vaults. Texts (the remote index, the
// vault metadata) travel as UTF-8 bytes.
#include "utils/errors.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <memory>
#include <optional>

class EncryptedIndexCodec;

// The remote index as stored, with the backend's version tag of it. Both are
// absent when the vault has no remote index yet.
struct RemoteIndexRead {
    std::optional<QByteArray> text;
    std::optional<QString> etag;
};

// The remote rejected the credentials.
class AuthRequired : public AppError {
public:
    using AppError::AppError;
};

// An unexpected answer of a server or a refused write condition. The message
// carries the status: "412" for a lost race on the remote index, "404" for a
// missing file.
class HttpException : public AppError {
public:
    using AppError::AppError;
};

// A remote file that does not exist. Every backend raises this one kind, so
// the engine tolerates a missing file the same way whatever the backend.
class RemoteNotFound : public AppError {
public:
    explicit RemoteNotFound(const QString& path);

protected:
    // A backend's own wording of the same kind.
    RemoteNotFound(QString en, QString zh, QString code) : AppError(std::move(en), std::move(zh), std::move(code)) {}
};

namespace sync_errors {
// A missing remote file: RemoteNotFound, or an HTTP answer "404".
bool isNotFound(const std::exception_ptr& failure);
// A refused conditional write of the remote index ("412").
bool isPreconditionFailed(const std::exception_ptr& failure);
}  // namespace sync_errors

class SyncClient {
public:
    virtual ~SyncClient() = default;

    // "index.json" of the vault; both fields absent when there is none.
    // AuthRequired when the credentials are rejected.
    virtual QCoro::Task<RemoteIndexRead> readIndexJsonWithMeta(QString vaultId) = 0;
    // Stores the index; with `ifMatch` only while the stored index carries
    // that tag, else HttpException with "412" and nothing stored.
    virtual QCoro::Task<void> writeIndexJson(QString vaultId, QByteArray text, std::optional<QString> ifMatch) = 0;
    // Readies the remote folder of the index ahead of its write, so that the
    // write can follow other work without waiting for it; false when this
    // backend has nothing to ready apart from the write.
    virtual QCoro::Task<bool> readyIndexFolder(QString vaultId) {
        (void)vaultId;
        co_return false;
    }
    // writeIndexJson once readyIndexFolder answered true for the vault.
    virtual QCoro::Task<void> writeIndexJsonInReadyFolder(QString vaultId, QByteArray text,
                                                          std::optional<QString> ifMatch) {
        co_await writeIndexJson(std::move(vaultId), std::move(text), std::move(ifMatch));
    }
    // Names directly inside the folder ("name/" for a sub-folder where the
    // backend lists them). Never fails: any failure gives what was read.
    virtual QCoro::Task<QStringList> listRemoteFiles(QString vaultId, QString folder) = 0;
    virtual QCoro::Task<void> uploadFile(QString vaultId, QString relativePath, QString localFile) = 0;
    // Readies `folder` of the vault as an upload into it would, ahead of the
    // uploads; false when this backend has nothing to ready apart from them.
    virtual QCoro::Task<bool> readyUploadFolder(QString vaultId, QString folder) {
        (void)vaultId;
        (void)folder;
        co_return false;
    }
    // Stores `bytes` as the vault's file, walking its folders as uploadFile
    // does: the sync round sends the very version whose entry it records.
    virtual QCoro::Task<void> uploadBytes(QString vaultId, QString relativePath, QByteArray bytes) = 0;
    // uploadBytes once readyUploadFolder answered true for the file's folder.
    virtual QCoro::Task<void> uploadBytesInReadyFolder(QString vaultId, QString relativePath, QByteArray bytes) {
        co_await uploadBytes(std::move(vaultId), std::move(relativePath), std::move(bytes));
    }
    // RemoteNotFound (or HttpException "404") when the remote file is missing.
    virtual QCoro::Task<void> downloadFile(QString vaultId, QString relativePath, QString localFile) = 0;
    // A file that is already gone counts as deleted.
    virtual QCoro::Task<void> deleteRemoteFile(QString vaultId, QString relativePath) = 0;
    virtual QCoro::Task<bool> remoteFileExists(QString vaultId, QString name) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> readVaultMeta(QString vaultId) = 0;
    virtual QCoro::Task<void> writeVaultMeta(QString vaultId, QByteArray text) = 0;
    // The device that holds the vault's session marker, if a live one exists.
    virtual QCoro::Task<std::optional<QString>> checkActiveSyncSession(QString vaultId) = 0;
    virtual QCoro::Task<void> beginSyncSession(QString vaultId, QString deviceId) = 0;
    // Never fails.
    virtual QCoro::Task<void> endSyncSession(QString vaultId) = 0;

    // The vault's index codec, for a backend that must open sealed copies of
    // the index it finds (a drive client's conflict copies). Kept weakly.
    virtual void useIndexCodec(const QString& vaultId, std::weak_ptr<EncryptedIndexCodec> codec) {
        (void)vaultId;
        (void)codec;
    }
};
