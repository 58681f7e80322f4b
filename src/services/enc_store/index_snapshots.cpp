// Index snapshots: before the index is overwritten, the file as it stands is
// copied into ".keyguard/index_snapshots" (at most 10, none older than 30
// days), so that an earlier index can be put back.
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/encrypted_repo_parts.h"
#include "services/enc_store/index_codec.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/repo_io.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxSnapshots = 10;
constexpr qint64 kSnapshotMaxAgeMs = 30LL * 24 * 3600 * 1000;

struct SnapshotFile {
    QString path;
    QString name;
    qint64 mtimeMs = 0;
};

// Regular files ending in ".enc", newest first.
std::vector<SnapshotFile> listSnapshots(const QString& dir) {
    std::vector<SnapshotFile> out;
    const QDir d(dir);
    if (!d.exists()) return out;
    const auto entries = d.entryInfoList({QStringLiteral("*.enc")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& fi : entries) {
        if (!fi.isFile() || fi.isSymLink()) continue;
        const QDateTime t = fi.lastModified();
        if (!t.isValid()) continue;
        out.push_back({fi.absoluteFilePath(), fi.fileName(), t.toMSecsSinceEpoch()});
    }
    std::sort(out.begin(), out.end(), [](const SnapshotFile& a, const SnapshotFile& b) {
        return a.mtimeMs != b.mtimeMs ? a.mtimeMs > b.mtimeMs : a.name > b.name;
    });
    return out;
}

// One listing per index save: too old, or past the newest kMaxSnapshots.
void pruneSnapshots(const QString& dir, qint64 nowMs) {
    size_t kept = 0;
    for (const SnapshotFile& s : listSnapshots(dir)) {
        if (nowMs - s.mtimeMs > kSnapshotMaxAgeMs || kept >= kMaxSnapshots) {
            QFile::remove(s.path);
        } else {
            ++kept;
        }
    }
}

// A second name for the index file as it is. The index is only ever replaced
// by a rename, never written in place, so the linked file keeps this
// version's bytes once the save puts a new file in its place: a snapshot
// costs no copy. Where links are not possible, the bytes are copied.
void linkOrCopy(const QString& from, const QString& to) {
    enc_io::makePath(QFileInfo(to).absolutePath());
    const QString link = AtomicWriter::tmpSiblingOf(to);
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(link).constData()) == 0) {
        // No directory sync: every note save passes here, and a snapshot
        // only ever holds an index that is already on disk under its own
        // name, so a power cut that loses the newest link loses nothing.
        if (::rename(QFile::encodeName(link).constData(), QFile::encodeName(to).constData()) == 0) return;
        ::unlink(QFile::encodeName(link).constData());
    }
    enc_io::writeReplacing(to, enc_io::readOrThrow(from));
}

void stampTime(const QString& path, qint64 ms) {
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = 0;
    times[1].tv_sec = static_cast<time_t>(ms / 1000);
    times[1].tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

}  // namespace

QCoro::Task<void> EncryptedRepo::Parts::snapshotIndex() {
    const VaultLayout layout = ctx_->layout;
    const QString name = keyGuard_.stampNow() + QStringLiteral(".enc");
    const qint64 now = repo_.nowMs();
    auto snapshot = [layout, name, now] {
        try {
            if (!QFileInfo::exists(layout.indexEnc)) return;
            const QString target = QDir(layout.indexSnapshotsDir).filePath(name);
            linkOrCopy(layout.indexEnc, target);
            // The age of a snapshot is its file time; stamp it with the
            // repository's clock so that name and age agree.
            stampTime(target, now);
            pruneSnapshots(layout.indexSnapshotsDir, now);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Keyguard] _snapshotIndex failed:" << e.what();
        }
    };
    co_await enc_io::run(std::move(snapshot));
}

QCoro::Task<bool> EncryptedRepo::recoverIndexFromSnapshot() {
    auto self = shared_from_this();
    try {
        const VaultLayout layout = ctx_->layout;
        if (layout.root.isEmpty()) co_return false;
        auto listAll = [layout] { return listSnapshots(layout.indexSnapshotsDir); };
        const std::vector<SnapshotFile> snapshots = co_await enc_io::run(std::move(listAll));
        if (snapshots.empty()) co_return false;

        // A vault whose open failed is still locked: the password for the
        // snapshots is asked here, and nothing changes unless one opens.
        const bool wasLocked = !ctx_->mk;
        std::optional<SecureBytes> key = ctx_->mk;
        if (!key) {
            if (!ctx_->params) co_return false;
            std::optional<QString> password = co_await promptPassword_(enc_errors::reasonRestoreIndex());
            if (!password || password->isEmpty()) co_return false;
            key = co_await crypto_core::deriveMk(*password, *ctx_->params);
            // An open that failed only for a mistyped password leaves a good
            // index behind: it is kept rather than rolled back to a snapshot.
            const SecureBytes k = *key;
            auto current = [k, layout]() -> std::optional<std::vector<StoredRecord>> {
                try {
                    std::optional<QByteArray> bytes = enc_io::readIfExists(layout.indexEnc);
                    if (!bytes || !index_codec::isSealed(*bytes)) return std::nullopt;
                    return index_codec::openSealedStored(k, *bytes);
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            };
            std::optional<std::vector<StoredRecord>> intact = co_await enc_io::run(std::move(current));
            if (intact) {
                ctx_->mk = *key;
                parts_->index_.adoptOpened(std::move(*intact));
                co_await parts_->markIndexSealed();
                qInfo().noquote() << "[Keyguard] the current index opens with this password; kept it";
                co_await parts_->finishUnlock();
                co_return true;
            }
        }

        for (const SnapshotFile& snap : snapshots) {
            struct Candidate {
                bool ok = false;
                QByteArray bytes;
                std::vector<StoredRecord> records;
            };
            const SecureBytes k = *key;
            auto test = [k, snap] {
                Candidate c;
                try {
                    c.bytes = enc_io::readOrThrow(snap.path);
                    if (!index_codec::isSealed(c.bytes)) return c;
                    std::optional<std::vector<StoredRecord>> records = index_codec::openSealedStored(k, c.bytes);
                    if (!records) return c;
                    c.records = std::move(*records);
                    c.ok = true;
                } catch (const std::exception& e) {
                    qDebug().noquote() << "[Keyguard] snapshot" << snap.name << "is not usable:" << e.what();
                }
                return c;
            };
            Candidate candidate = co_await enc_io::run(std::move(test));
            if (!candidate.ok) {
                qDebug().noquote() << "[Keyguard] skipping snapshot" << snap.name;
                continue;
            }

            // The index being replaced is kept aside first; if that fails,
            // nothing is replaced.
            const QString aside =
                QDir(layout.keyguardDir).filePath(QStringLiteral("index.json.enc.replaced.") + parts_->keyGuard_.stampNow());
            auto readCurrent = [layout] { return enc_io::readIfExists(layout.indexEnc); };
            std::optional<QByteArray> current = co_await enc_io::run(std::move(readCurrent));
            if (current) co_await writeAtomic(aside, *current);
            co_await writeAtomic(layout.indexEnc, candidate.bytes);

            if (wasLocked) ctx_->mk = *key;
            parts_->index_.adoptOpened(std::move(candidate.records));
            co_await parts_->markIndexSealed();
            qInfo().noquote() << "[Keyguard] ✅ Recovered index from snapshot:" << snap.name;
            if (wasLocked) co_await parts_->finishUnlock();
            co_return true;
        }
        co_return false;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Keyguard] recoverIndexFromSnapshot failed:" << e.what();
        co_return false;
    }
}
