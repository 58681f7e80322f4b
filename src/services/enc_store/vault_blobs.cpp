// Vault blobs: data of the whole vault (rebuildable indexes, caches,
// thumbnails) in "<key>.enc.json" files, and decoration images sealed so that
// one image always gives the same file.
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/crypto_core_padded.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/vault_blobs.h"
#include "services/enc_store/repo_io.h"
#include "utils/json_view.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

namespace tessik::detail_vault_blobs {

const QString kBlobSuffix = QStringLiteral(".enc.json");

QString decorationKey(const QString& sha256Hex) {
    return QStringLiteral("decoration_blobs/") + sha256Hex + QStringLiteral(".png");
}

struct OpenedBlob {
    std::optional<QByteArray> bytes;
    bool fellBack = false;
    QString error;
};

}  // namespace tessik::detail_vault_blobs


bool VaultBlobs::isUnsafeKey(const QString& key) {
    return key.isEmpty() || key.contains(QLatin1String("..")) || key.startsWith(QLatin1Char('/')) ||
           key.startsWith(QLatin1Char('\\')) || key.contains(QLatin1Char(':'));
}

QString VaultBlobs::fileIn(const QString& root, const QString& key) {
    if (isUnsafeKey(key)) throw enc_errors::invalidVaultBlobKey(key);
    return root + QLatin1Char('/') + key + tessik::detail_vault_blobs::kBlobSuffix;
}

QString VaultBlobs::pathOf(const QString& key) const {
    if (ctx_->layout.root.isEmpty()) throw enc_errors::notOpened();
    return fileIn(ctx_->layout.root, key);
}

QCoro::Task<void> VaultBlobs::remove(QString key) {
    const QString path = pathOf(key);
    auto drop = [path] {
        QFile file(path);
        if (file.exists() && !file.remove()) {
            throw IoError(QStringLiteral("Cannot delete %1: %2").arg(path, file.errorString()),
                          QStringLiteral("无法删除 %1：%2").arg(path, file.errorString()), QStringLiteral("delete_failed"));
        }
    };
    co_await enc_io::run(std::move(drop));
}

QCoro::Task<void> VaultBlobs::write(QString key, QByteArray bytes) {
    std::vector<QByteArray> parts;
    parts.push_back(std::move(bytes));
    co_await writeParts(std::move(key), std::move(parts));
}

QCoro::Task<void> VaultBlobs::writeParts(QString key, std::vector<QByteArray> parts) {
    auto held = std::make_shared<std::vector<QByteArray>>(std::move(parts));
    crypto_core::PartSource source = [held, at = size_t(0)]() mutable -> std::optional<QByteArray> {
        if (at == held->size()) return std::nullopt;
        return std::exchange((*held)[at++], QByteArray());
    };
    co_await writeStreamed(std::move(key), std::move(source));
}

QCoro::Task<void> VaultBlobs::writeStreamed(QString key, crypto_core::PartSource parts) {
    const SecureBytes& mk = ctx_->requireMk(enc_errors::writeProhibited);
    const SecureBytes sealKey = ctx_->vaultDek ? *ctx_->vaultDek : mk;
    const QString path = pathOf(key);
    if (ctx_->plainWrites) {
        // Sealed straight into the temporary as the parts come: neither the
        // text nor its sealed form, a third larger, is ever held whole.
        auto stage = [sealKey, parts = std::move(parts), path] {
            atomic_file::StagedFile staged(path);
            crypto_core::SealSink sink;
            sink.append = [&staged](const char* data, qsizetype n) { staged.append(data, n); };
            sink.patch = [&staged](qsizetype offset, const char* data, qsizetype n) { staged.writeAt(offset, data, n); };
            crypto_core::encryptPartsWithDekInto(sealKey, parts, sink);
            return staged.finish();
        };
        const QString staged = co_await enc_io::run(std::move(stage));
        AtomicWriter writer;
        QFuture<void> landed = writer.commit(path, staged);
        co_await landed;
        co_return;
    }
    // A writer handed in takes whole files.
    auto seal = [sealKey, parts = std::move(parts), path] {
        QByteArray bytes;
        while (std::optional<QByteArray> part = parts()) bytes.append(*part);
        enc_io::makePath(QFileInfo(path).absolutePath());
        return crypto_core::encryptBytesWithDek(sealKey, bytes);
    };
    const QByteArray sealed = co_await enc_io::run(std::move(seal));
    co_await ctx_->writeAtomic(path, sealed);
}

QCoro::Task<std::optional<QByteArray>> VaultBlobs::read(QString key) {
    if (!ctx_->mk) co_return std::nullopt;
    const QString path = pathOf(key);
    const std::optional<SecureBytes> dek = ctx_->vaultDek;
    const SecureBytes mk = *ctx_->mk;
    auto open = [path, dek, mk] {
        tessik::detail_vault_blobs::OpenedBlob out;
        try {
            std::optional<QByteArray> sealed = enc_io::readIfExists(path);
            if (!sealed) return out;
            // With room past the end for the JSON readers, which read a few
            // bytes beyond a text: the derived index, megabytes, was copied
            // for that at every launch.
            constexpr qsizetype kRoom = JsonView::kInPlacePadding;
            if (dek) {
                try {
                    out.bytes = crypto_core::decryptBytesWithDekPadded(*dek, *sealed, kRoom);
                    return out;
                } catch (const std::exception&) {
                    out.fellBack = true;
                }
            }
            out.bytes = crypto_core::decryptBytesWithDekPadded(mk, *sealed, kRoom);
        } catch (const std::exception& e) {
            out.bytes.reset();
            out.error = QString::fromUtf8(e.what());
        }
        return out;
    };
    tessik::detail_vault_blobs::OpenedBlob blob = co_await enc_io::run(std::move(open));
    if (blob.fellBack && !fallbackLogged_) {
        fallbackLogged_ = true;
        qDebug().noquote() << "[EncryptedRepo] readVaultBlob fell back to MK path (v1 blob or vault DEK mismatch) — key=" +
                                  key;
    }
    if (!blob.error.isEmpty()) {
        qDebug().noquote() << "[EncryptedRepo] readVaultBlob " + key + " decrypt failed: " + blob.error;
    }
    co_return blob.bytes;
}

QCoro::Task<void> VaultBlobs::writeDecoration(QString sha256Hex, QByteArray bytes) {
    const SecureBytes mk = ctx_->requireMk(enc_errors::writeProhibited);
    if (!vault_names::isSha256Hex(sha256Hex)) throw enc_errors::decorationHashMalformed();
    const QString key = tessik::detail_vault_blobs::decorationKey(sha256Hex);
    if (isUnsafeKey(key)) throw enc_errors::invalidDecorationBlobKey(key);
    const QString path = pathOf(key);
    const QByteArray nonce = QByteArray::fromHex(sha256Hex.left(24).toLatin1());
    auto seal = [mk, bytes, nonce, path] {
        // The nonce comes from the hash: a hash that is not the bytes' own
        // would let two images share a nonce under the master key.
        if (crypto_core::contentNonce(bytes) != nonce) throw enc_errors::decorationHashMismatch();
        enc_io::makePath(QFileInfo(path).absolutePath());
        return crypto_core::encryptBytesWithDekDeterministic(mk, bytes);
    };
    const QByteArray sealed = co_await enc_io::run(std::move(seal));
    co_await ctx_->writeAtomic(path, sealed);
}

QCoro::Task<std::optional<QByteArray>> VaultBlobs::readDecoration(QString sha256Hex) {
    std::optional<QByteArray> bytes = co_await read(tessik::detail_vault_blobs::decorationKey(sha256Hex));
    co_return bytes;
}
