// The key guard: ".keyguard" keeps the last trusted mk.json and its
// fingerprint (also in the keychain), a backup before every change, and the
// vault id. At open, an mk.json that differs from what is trusted is put back.
#include "foundation/keychain/vault_keychain.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/keyguard.h"
#include "services/enc_store/repo_io.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <algorithm>

#include <sys/stat.h>
#include <time.h>

namespace tessik::detail_keyguard {

std::optional<QByteArray> readQuietly(const QString& path) {
    try {
        return enc_io::readIfExists(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tessik::detail_keyguard


QString KeyGuard::stampNow() const {
    return ctx_->options.clock->nowLocal().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

void KeyGuard::applyMkFile(const MkFile& file) {
    ctx_->params = file.params;
    ctx_->mkState = file;
}

MkFile KeyGuard::currentMkFile() const {
    MkFile f = ctx_->mkState;
    if (ctx_->params) f.params = *ctx_->params;
    return f;
}

QCoro::Task<void> KeyGuard::writeMkJson(MkFile next) {
    ctx_->sealedMkStamp.reset();
    co_await ctx_->writeAtomic(ctx_->layout.mkJson, next.toBytes());
    applyMkFile(next);
}

std::optional<QString> KeyGuard::makeFoldersAndReadId(const VaultLayout& layout) {
    enc_io::makePath(layout.keyguardDir);
    enc_io::makePath(layout.indexSnapshotsDir);
    std::optional<QByteArray> id = enc_io::readIfExists(layout.vaultIdFile);
    if (!id) return std::nullopt;
    return QString::fromUtf8(*id).trimmed();
}

KeyGuard::IntegrityFiles KeyGuard::readIntegrityFiles(const VaultLayout& layout) {
    IntegrityFiles f;
    f.mk = enc_io::readIfExists(layout.mkJson);
    if (!f.mk) return f;
    try {
        f.sealed = enc_io::readIfExists(layout.mkSealed);
    } catch (const std::exception& e) {
        f.sealedError = QString::fromUtf8(e.what());
    }
    f.fingerprint = tessik::detail_keyguard::readQuietly(layout.mkFingerprint);
    return f;
}

QCoro::Task<void> KeyGuard::init() {
    const VaultLayout layout = ctx_->layout;
    auto setUp = [layout] { return makeFoldersAndReadId(layout); };
    std::optional<QString> id = co_await enc_io::run(std::move(setUp));
    if (id) {
        ctx_->vaultId = *id;
        co_return;
    }
    // The first fingerprint of mk.json names the vault for good.
    auto readMk = [layout] { return enc_io::readOrThrow(layout.mkJson); };
    const QByteArray mk = co_await enc_io::run(std::move(readMk));
    ctx_->vaultId = mkFingerprintOf(mk);
    co_await ctx_->writeAtomic(layout.vaultIdFile, ctx_->vaultId.toUtf8());
}

QCoro::Task<void> KeyGuard::verifyMkIntegrity(std::optional<IntegrityFiles> read) {
    const VaultLayout layout = ctx_->layout;
    // One trip for all three files: the usual open needs only the first, a
    // vault without the keychain's fingerprint all of them.
    if (!read) {
        auto readAll = [layout] { return readIntegrityFiles(layout); };
        read = co_await enc_io::run(std::move(readAll));
    }
    const std::optional<QByteArray>& mk = read->mk;
    if (!mk) co_return;
    const QString current = mkFingerprintOf(*mk);

    std::optional<QString> kc;
    try {
        kc = co_await ctx_->keychain().readMkFingerprintOrThrow(ctx_->vaultId);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Keyguard] Keychain read failed (degraded mode):" << e.what();
    }

    if (kc && !kc->isEmpty()) {
        if (*kc == current) {
            ctx_->sealedMkHash = current;
            co_return;
        }
        qWarning().noquote() << "[Keyguard] mk.json fingerprint MISMATCH (keychain)! expected=" + *kc +
                                    " actual=" + current;
        const bool restored = co_await restoreMkFromSealed();
        if (!restored) {
            qWarning().noquote() << "[Keyguard] WARNING: mk.json may be compromised, no sealed backup";
            ctx_->sealedMkHash = current;
        }
        co_return;
    }

    if (read->sealedError) qWarning().noquote() << "[Keyguard] Error reading sealed:" << *read->sealedError;
    const std::optional<QByteArray>& sealed = read->sealed;
    if (sealed && !read->sealedError) {
        const QString s = mkFingerprintOf(*sealed);
        if (s != current) {
            qWarning().noquote() << "[Keyguard] mk.json differs from sealed (no keychain data) sealed=" + s +
                                        " current=" + current;
            const bool restored = co_await restoreMkFromSealed();
            if (!restored) ctx_->sealedMkHash = current;
            co_return;
        }
        ctx_->sealedMkHash = current;
        try {
            co_await ctx_->keychain().saveMkFingerprint(ctx_->vaultId, current);
        } catch (const std::exception&) {
        }
        co_return;
    }

    // Trust on first use: nothing vouches for another mk.json.
    ctx_->sealedMkHash = current;
    const std::optional<QByteArray>& fp = read->fingerprint;
    if (fp) {
        const QString text = QString::fromUtf8(*fp).trimmed();
        if (!text.isEmpty() && text != current) {
            qWarning().noquote() << "[Keyguard] mk.json differs from file fingerprint (TOFU with warning) fp=" +
                                        text + " current=" + current;
        }
    }
}

QCoro::Task<void> KeyGuard::sealMkIfChanged() {
    namespace d = tessik::detail_keyguard;
    const VaultLayout layout = ctx_->layout;
    try {
        // Every index save comes here: an unchanged file is not read again.
        // The stamp is taken before the read, so a change racing the read
        // shows as another stamp next time.
        const std::optional<VaultContext::FileStamp> stamp = VaultContext::stampOf(layout.mkJson);
        if (stamp && ctx_->sealedMkStamp == stamp && !ctx_->sealedMkHash.isEmpty() &&
            ctx_->sealedMkStampHash == ctx_->sealedMkHash) {
            co_return;
        }
        auto readMk = [layout] { return enc_io::readIfExists(layout.mkJson); };
        std::optional<QByteArray> mk = co_await enc_io::run(std::move(readMk));
        if (!mk) co_return;
        const QString h = mkFingerprintOf(*mk);
        auto remember = [&] {
            const bool keep = stamp && VaultContext::stampSettled(*stamp);
            ctx_->sealedMkStamp = keep ? stamp : std::nullopt;
            ctx_->sealedMkStampHash = keep ? h : QString();
        };
        if (!ctx_->sealedMkHash.isEmpty() && h == ctx_->sealedMkHash) {
            remember();
            co_return;
        }
        ctx_->sealedMkStamp.reset();
        co_await ctx_->writeAtomic(layout.mkSealed, *mk);
        co_await ctx_->writeAtomic(layout.mkFingerprint, h.toUtf8());
        try {
            co_await ctx_->keychain().saveMkFingerprint(ctx_->vaultId, h);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Keyguard] Failed to save fingerprint to OS keychain:" << e.what();
        }
        ctx_->sealedMkHash = h;
        remember();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Keyguard] _sealMkIfChanged failed:" << e.what();
    }
}

QCoro::Task<bool> KeyGuard::restoreMkFromSealed() {
    const VaultLayout layout = ctx_->layout;
    try {
        auto readSealed = [layout] { return enc_io::readIfExists(layout.mkSealed); };
        std::optional<QByteArray> sealed = co_await enc_io::run(std::move(readSealed));
        if (!sealed) {
            qWarning().noquote() << "[Keyguard] No mk.sealed available for recovery";
            co_return false;
        }
        // Parsed before it replaces anything: a damaged copy must not
        // overwrite a usable mk.json.
        const MkFile restored = MkFile::parse(*sealed);
        co_await ctx_->writeAtomic(layout.mkJson, *sealed);
        applyMkFile(restored);
        ctx_->sealedMkHash = mkFingerprintOf(*sealed);
        qInfo().noquote() << "[Keyguard] ✅ Restored mk.json from mk.sealed";
        co_return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Keyguard] Failed to restore from mk.sealed:" << e.what();
        co_return false;
    }
}

QCoro::Task<void> KeyGuard::backupMk() {
    const VaultLayout layout = ctx_->layout;
    try {
        auto readMk = [layout] { return enc_io::readIfExists(layout.mkJson); };
        std::optional<QByteArray> mk = co_await enc_io::run(std::move(readMk));
        if (!mk) co_return;
        const QString target = QDir(layout.keyguardDir).filePath(QStringLiteral("mk.json.bak.") + stampNow());
        co_await ctx_->writeAtomic(target, *mk);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Keyguard] _backupMkToKeyguard failed:" << e.what();
    }
}

QCoro::Task<void> KeyGuard::setHint(std::optional<QString> hint) {
    if (ctx_->layout.root.isEmpty()) throw enc_errors::notOpened();
    const QString trimmed = hint ? hint->trimmed() : QString();
    // Not in the middle of a password change, which rewrites mk.json too.
    SessionLock::Guard session = co_await ctx_->session.shared();
    MkFile next = currentMkFile();
    next.hint = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    co_await backupMk();
    co_await writeMkJson(next);
    // Sealed now rather than at the next index save: an open before that save
    // would otherwise put the sealed copy back and lose the change.
    co_await sealMkIfChanged();
}
