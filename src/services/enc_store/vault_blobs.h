#pragma once
// Vault blobs: data of the whole vault (rebuildable indexes, caches,
// thumbnails) in "<key>.enc.json" files sealed under the vault data key (the
// master key when there is none), and decoration images sealed under the
// master key so that one image always gives the same file.
//
// Threading: the UI thread; sealing and file work run on the vault's workers.
#include "foundation/crypto/seal_parts.h"
#include "services/enc_store/vault_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

class VaultBlobs {
public:
    explicit VaultBlobs(std::shared_ptr<VaultContext> ctx) : ctx_(std::move(ctx)) {}

    QCoro::Task<void> write(QString key, QByteArray bytes);
    // The blob of the parts joined; with the plain writer they are never joined.
    QCoro::Task<void> writeParts(QString key, std::vector<QByteArray> parts);
    // The blob of the parts `parts` gives, asked for on the sealing thread as
    // they are sealed (with the plain writer the text is never held whole).
    QCoro::Task<void> writeStreamed(QString key, crypto_core::PartSource parts);
    // nullopt when locked, missing, or opened by neither key.
    QCoro::Task<std::optional<QByteArray>> read(QString key);
    // Deletes the blob's file; nothing to do when there is none. Works while
    // locked too: forgetting a note's copy never needs its key.
    QCoro::Task<void> remove(QString key);
    // "decoration_blobs/<sha256>.png"; the hash must be the SHA-256 of `bytes`.
    QCoro::Task<void> writeDecoration(QString sha256Hex, QByteArray bytes);
    QCoro::Task<std::optional<QByteArray>> readDecoration(QString sha256Hex);

    static bool isUnsafeKey(const QString& key);
    // The blob holding a note's picture for the library and the tab previews.
    static QString thumbnailKey(const QString& noteId) { return QStringLiteral("thumbnails/") + noteId; }
    // The file of `key` under the vault folder `root` (the key must be safe).
    static QString fileIn(const QString& root, const QString& key);
    // The file of `key`; throws when the vault is not open or the key unsafe.
    QString pathOf(const QString& key) const;

private:
    std::shared_ptr<VaultContext> ctx_;
    bool fallbackLogged_ = false;
};
