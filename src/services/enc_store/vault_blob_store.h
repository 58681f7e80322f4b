#pragma once
// Vault blobs: "<key>.enc.json" in the vault folder, sealed under the vault
// data key (the master key when there is none), and the decoration images.
// Reached with EncryptedRepo::blobs(); each operation keeps the repository
// alive until it ends, so the handle itself may go at once.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EncryptedRepo;

class VaultBlobStore {
public:
    explicit VaultBlobStore(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    QCoro::Task<void> writeVaultBlob(QString key, QByteArray bytes);
    // The blob of the parts joined, sealed without joining them.
    QCoro::Task<void> writeVaultBlobParts(QString key, std::vector<QByteArray> parts);
    // The blob of the parts `parts` gives in turn, none at the end; they are
    // asked for on the sealing thread, one at a time.
    QCoro::Task<void> writeVaultBlobStreamed(QString key, std::function<std::optional<QByteArray>()> parts);
    // nullopt when locked, missing, or opened by neither key.
    QCoro::Task<std::optional<QByteArray>> readVaultBlob(QString key);
    // Deletes the blob; nothing to do when there is none, locked or not.
    QCoro::Task<void> removeVaultBlob(QString key);
    // "decoration_blobs/<sha256>.png", sealed under the master key with the
    // nonce taken from the hash, so one image always gives the same file.
    // The hash must be the SHA-256 of `bytes`.
    QCoro::Task<void> writeDecorationBlob(QString sha256Hex, QByteArray bytes);
    QCoro::Task<std::optional<QByteArray>> readDecorationBlob(QString sha256Hex);
    QString vaultBlobPath(const QString& key) const;

private:
    std::shared_ptr<EncryptedRepo> repo_;
};
