// Format migrations run inside the vault open, so that the rest of the system
// only ever sees current files and keys. Steps that would be costly to repeat
// record their completion in ".keyguard/migrations.json"; the others look at
// the files and do nothing when there is nothing to move. No failure here
// reaches the user; only a decoration folder that cannot be listed ends the
// open.
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/migrations.h"
#include "services/enc_store/vault_blobs.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/vault_markers.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

namespace {

const char* kDerivedV1 = "derived_encryption_v1";
const char* kDerivedV1Ts = "derived_encryption_v1_ts";
const char* kDerivedV2 = "derived_encryption_v2";
const char* kDerivedV2Ts = "derived_encryption_v2_ts";
const char* kDerivedV2DekFp = "derived_encryption_v2_dek_fp";

const QStringList& derivedBlobKeys() {
    static const QStringList keys{QStringLiteral("derived_index"), QStringLiteral("derived/ai_topic_cache"),
                                  QStringLiteral("derived/agent_audit")};
    return keys;
}

void moveOldBackups(const VaultLayout& layout) {
    const QDir root(layout.root);
    const auto entries = root.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& fi : entries) {
        if (fi.isSymLink() || !fi.isFile()) continue;
        const QString name = fi.fileName();
        QString target;
        static const QString kIndexBak = QStringLiteral("index.json.enc.bak.");
        static const QString kMkBak = QStringLiteral("mk.json.bak.");
        if (name.startsWith(kIndexBak)) {
            enc_io::makePath(layout.indexSnapshotsDir);
            target = QDir(layout.indexSnapshotsDir).filePath(name.mid(kIndexBak.size()) + QStringLiteral(".enc"));
        } else if (name.startsWith(kMkBak)) {
            enc_io::makePath(layout.keyguardDir);
            target = QDir(layout.keyguardDir).filePath(name);
        } else {
            continue;
        }
        const QString source = fi.absoluteFilePath();
        if (QFileInfo::exists(target)) {
            QFile::remove(source);
            continue;
        }
        if (QFile::rename(source, target)) continue;
        // Left for the next open when the copy or the removal fails.
        if (QFile::copy(source, target)) QFile::remove(source);
    }
}

enum class BlobState { Absent, Current, Resealed };

struct BlobCheck {
    BlobState state = BlobState::Absent;
    QByteArray sealed;
};

enum class DecorationState { AlreadyMk, OtherDevice, Resealed };

struct DecorationCheck {
    DecorationState state = DecorationState::AlreadyMk;
    QByteArray sealed;
};

struct DecorationFile {
    QString hash;
    QString path;
};

const QString kDecorationSuffix = QStringLiteral(".png.enc.json");

QString decorationDir(const VaultLayout& layout) {
    return QDir(layout.root).filePath(QStringLiteral("decoration_blobs"));
}

std::vector<DecorationFile> listDecorationFiles(const QString& dir) {
    std::vector<DecorationFile> out;
    const QFileInfo info(dir);
    if (!info.isDir()) return out;  // no such folder (a file of that name is not one)
    if (!info.isReadable()) {
        throw IoError(QStringLiteral("Cannot list %1").arg(dir), QStringLiteral("无法列出 %1").arg(dir),
                      QStringLiteral("list_failed"));
    }
    const auto entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& fi : entries) {
        if (fi.isSymLink() || !fi.isFile()) continue;
        const QString name = fi.fileName();
        if (!name.endsWith(kDecorationSuffix)) continue;
        const QString hash = name.chopped(kDecorationSuffix.size());
        if (!vault_names::isSha256Hex(hash)) continue;
        out.push_back({hash, fi.absoluteFilePath()});
    }
    return out;
}

}  // namespace

QStringList VaultMigrations::listDecorationBlobs(const VaultLayout& layout) {
    QStringList paths;
    for (const DecorationFile& f : listDecorationFiles(decorationDir(layout))) paths << f.path;
    return paths;
}

void VaultMigrations::moveOldBackupsQuietly(const VaultLayout& layout) {
    try {
        moveOldBackups(layout);
    } catch (const std::exception& e) {
        qInfo().noquote() << "[Keyguard] Migration of old .bak files failed: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> VaultMigrations::migrateOldBackups() {
    const VaultLayout layout = ctx_->layout;
    auto move = [layout] { moveOldBackupsQuietly(layout); };
    co_await enc_io::run(std::move(move));
}

QCoro::Task<void> VaultMigrations::runUnlocked() {
    // Nearly every vault has both done: their markers are read once here
    // rather than by each, one trip to a worker fewer while the library waits.
    // A migration that is not marked done reads them again itself.
    Json markers;
    std::optional<QStringList> decorations;
    if (ctx_->openReadAhead) {
        decorations = std::move(ctx_->openReadAhead->decorationBlobs);
        // Read by the unlock a moment ago: a marker is only ever added, so
        // they never call done a migration that is not.
        markers = std::move(ctx_->openReadAhead->markers);
        ctx_->openReadAhead.reset();
    } else {
        const VaultLayout layout = ctx_->layout;
        auto readFn = [layout] { return vault_markers::read(layout); };
        markers = co_await enc_io::run(std::move(readFn));
    }
    // The blob migrations write files: the folder is listed after them.
    if (!vault_markers::isSet(markers, kDerivedV1) || !vault_markers::isSet(markers, kDerivedV2)) decorations.reset();
    if (!vault_markers::isSet(markers, kDerivedV1)) {
        try {
            co_await migrateDerivedPlaintext();
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] derived plaintext migration failed:" << e.what();
        }
    }
    if (!vault_markers::isSet(markers, kDerivedV2)) {
        try {
            co_await migrateV1BlobsToV2();
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] v1→v2 blob migration failed:" << e.what();
        }
    }
    co_await migrateDecorationBlobsToMk(std::move(decorations));
}

QCoro::Task<void> VaultMigrations::migrateDerivedPlaintext() {
    if (!ctx_->mk) co_return;
    const VaultLayout layout = ctx_->layout;
    auto readFn = [layout] { return vault_markers::read(layout); };
    const Json markers = co_await enc_io::run(std::move(readFn));
    if (vault_markers::isSet(markers, kDerivedV1)) co_return;

    bool failed = false;
    const QString plainIndex = QDir(layout.root).filePath(QStringLiteral("derived_index.json"));
    try {
        auto removeIndex = [plainIndex] {
            if (!QFileInfo::exists(plainIndex)) return false;
            QFile f(plainIndex);
            if (!f.remove()) {
                throw IoError(QStringLiteral("cannot delete: ") + f.errorString(),
                              QStringLiteral("无法删除：") + f.errorString());
            }
            return true;
        };
        if (co_await enc_io::run(std::move(removeIndex))) {
            qDebug().noquote() << "[EncryptedRepo] Migrated: deleted plaintext derived_index.json";
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncryptedRepo] Migrate derived_index.json failed: " + QString::fromUtf8(e.what());
        failed = true;
    }

    const QList<QPair<QString, QString>> pairs{
        {QStringLiteral("derived/ai_topic_cache.json"), QStringLiteral("derived/ai_topic_cache")},
        {QStringLiteral("derived/agent_audit.json"), QStringLiteral("derived/agent_audit")},
    };
    for (const auto& [rel, blobKey] : pairs) {
        const QString plain = QDir(layout.root).filePath(rel);
        try {
            auto readPlain = [plain]() -> std::optional<QByteArray> {
                std::optional<QByteArray> bytes = enc_io::readIfExists(plain);
                if (!bytes) return std::nullopt;
                if (!json::parse(*bytes)) {
                    throw AppError(QStringLiteral("not valid JSON"), QStringLiteral("不是有效的 JSON"));
                }
                return bytes;
            };
            std::optional<QByteArray> text = co_await enc_io::run(std::move(readPlain));
            if (!text) continue;
            co_await blobs_.write(blobKey, *text);
            auto removePlain = [plain] {
                QFile f(plain);
                if (!f.remove()) {
                    throw IoError(QStringLiteral("cannot delete: ") + f.errorString(),
                                  QStringLiteral("无法删除：") + f.errorString());
                }
            };
            co_await enc_io::run(std::move(removePlain));
            qDebug().noquote() << "[EncryptedRepo] Migrated: " + plain + " → " + blobKey + ".enc.json";
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] Migrate " + plain + " failed: " + QString::fromUtf8(e.what());
            failed = true;
        }
    }
    if (failed) co_return;

    Json done = Json::object();
    done[kDerivedV1] = true;
    done[kDerivedV1Ts] = ctx_->nowMs();
    try {
        auto write = [layout, done] { vault_markers::add(layout, done); };
        co_await enc_io::run(std::move(write));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncryptedRepo] Write migration marker failed: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> VaultMigrations::migrateV1BlobsToV2() {
    if (!ctx_->mk || !ctx_->vaultDek) co_return;
    const VaultLayout layout = ctx_->layout;
    auto readFn = [layout] { return vault_markers::read(layout); };
    const Json markers = co_await enc_io::run(std::move(readFn));
    if (vault_markers::isSet(markers, kDerivedV2)) co_return;

    const SecureBytes mk = *ctx_->mk;
    const SecureBytes dek = *ctx_->vaultDek;
    bool failed = false;
    for (const QString& key : derivedBlobKeys()) {
        try {
            const QString path = blobs_.pathOf(key);
            auto check = [path, mk, dek] {
                BlobCheck c;
                std::optional<QByteArray> sealed = enc_io::readIfExists(path);
                if (!sealed) return c;
                try {
                    (void)crypto_core::decryptBytesWithDek(dek, *sealed);
                    c.state = BlobState::Current;
                    return c;
                } catch (const CryptoError&) {
                }
                QByteArray plain = crypto_core::decryptBytesWithDek(mk, *sealed);
                c.sealed = crypto_core::encryptBytesWithDek(dek, plain);
                wipeBytes(plain);
                c.state = BlobState::Resealed;
                return c;
            };
            BlobCheck c = co_await enc_io::run(std::move(check));
            if (c.state != BlobState::Resealed) continue;
            co_await ctx_->writeAtomic(path, c.sealed);
            qDebug().noquote() << "[EncryptedRepo] Migrated v1→v2: " + key;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] Migrate v1→v2 " + key + " failed: " + QString::fromUtf8(e.what());
            failed = true;
        }
    }
    if (failed) co_return;

    Json done = Json::object();
    done[kDerivedV2] = true;
    done[kDerivedV2Ts] = ctx_->nowMs();
    QByteArray raw = dek.toByteArray();
    done[kDerivedV2DekFp] = json::toStd(crypto_core::sha256Hex(raw).left(16));
    wipeBytes(raw);
    try {
        auto write = [layout, done] { vault_markers::add(layout, done); };
        co_await enc_io::run(std::move(write));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncryptedRepo] Write v2 migration marker failed: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> VaultMigrations::migrateDecorationBlobsToMk(std::optional<QStringList> listed) {
    if (!ctx_->mk) co_return;
    std::vector<DecorationFile> files;
    if (listed) {
        // Read ahead by the unlock: a blob written since waits for the next open.
        for (const QString& path : *listed) {
            files.push_back({QFileInfo(path).fileName().chopped(kDecorationSuffix.size()), path});
        }
    } else {
        const QString dir = decorationDir(ctx_->layout);
        auto list = [dir] { return listDecorationFiles(dir); };
        // A folder that cannot be listed fails the open.
        files = co_await enc_io::run(std::move(list));
    }

    const SecureBytes mk = *ctx_->mk;
    const std::optional<SecureBytes> dek = ctx_->vaultDek;
    int migrated = 0;
    int alreadyMk = 0;
    int otherDevice = 0;
    for (const DecorationFile& f : files) {
        try {
            auto check = [f, mk, dek] {
                DecorationCheck c;
                const QByteArray sealed = enc_io::readOrThrow(f.path);
                try {
                    (void)crypto_core::decryptBytesWithDek(mk, sealed);
                    c.state = DecorationState::AlreadyMk;
                    return c;
                } catch (const CryptoError&) {
                }
                QByteArray plain;
                try {
                    if (!dek) throw CryptoError(QStringLiteral("no vault data key"));
                    plain = crypto_core::decryptBytesWithDek(*dek, sealed);
                } catch (const CryptoError&) {
                    c.state = DecorationState::OtherDevice;
                    return c;
                }
                // Refused when the name is not the hash of the content: the
                // nonce must never be chosen any other way.
                const QByteArray nonce = QByteArray::fromHex(f.hash.left(24).toLatin1());
                c.sealed = crypto_core::encryptBytesWithDekDeterministic(mk, plain, nonce);
                wipeBytes(plain);
                c.state = DecorationState::Resealed;
                return c;
            };
            DecorationCheck c = co_await enc_io::run(std::move(check));
            switch (c.state) {
            case DecorationState::AlreadyMk:
                ++alreadyMk;
                break;
            case DecorationState::OtherDevice:
                ++otherDevice;
                break;
            case DecorationState::Resealed:
                co_await ctx_->writeAtomic(f.path, c.sealed);
                ++migrated;
                break;
            }
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] decoration blob migrate skipped " + f.hash.left(8) +
                                      "…: " + QString::fromUtf8(e.what());
        }
    }
    if (migrated > 0 || otherDevice > 0) {
        qDebug().noquote() << QStringLiteral("[EncryptedRepo] decoration blob migration: migrated=%1, already_mk=%2, "
                                             "other_device=%3")
                                  .arg(migrated)
                                  .arg(alreadyMk)
                                  .arg(otherDevice);
    }
}
