#include "core/backup/backup_restore.h"

#include "core/backup/zip_archive.h"
#include "core/sync/sync_state_reset.h"
#include "core/vault/vault_identity.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backup_restore {

std::optional<QStringList> safeEntryParts(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return std::nullopt;
    static thread_local const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch()) return std::nullopt;
    QString body = name;
    if (body.endsWith(QLatin1Char('/'))) body.chop(1);
    const QStringList parts = body.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return std::nullopt;
        for (QChar c : part) {
            if (c.unicode() < 0x20) return std::nullopt;
        }
    }
    return parts;
}

namespace {
void writeSmall(const QString& path, const QByteArray& bytes) {
    if (!private_files::makeFolders(QFileInfo(path).absolutePath())) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno ? errno : EACCES));
        throw IoError(QStringLiteral("Cannot write %1: %2").arg(path, reason), QStringLiteral("无法写入 %1：%2").arg(path, reason),
                      QStringLiteral("restore_failed"));
    }
    QFile f(path);
    if (!private_files::openForWriting(f, QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
        !f.flush() || ::fsync(f.handle()) != 0) {
        throw IoError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()),
                      QStringLiteral("无法写入 %1：%2").arg(path, f.errorString()), QStringLiteral("restore_failed"));
    }
}
}  // namespace

QString renewIdentity(const QString& vaultFolder) {
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray id = QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
    // The original's bookkeeping describes its own remote; its conflict
    // records even name its files by absolute path.
    sync_state_reset::resetBlocking(vaultFolder);
    writeSmall(QDir(vaultFolder).filePath(QStringLiteral(".keyguard/vault_id")), id);
    writeSmall(QDir(vaultFolder).filePath(QStringLiteral(".sync/active_vault_id")), id);
    return QString::fromLatin1(id);
}

}  // namespace backup_restore

namespace {

ArgumentError unsafeEntry(const QString& name) {
    return ArgumentError(QStringLiteral("The backup archive holds an unsafe entry and was not restored: %1").arg(name),
                         QStringLiteral("备份归档包含不安全的条目，未进行恢复：%1").arg(name), QStringLiteral("unsafe_entry"));
}

IoError restoreIoError(const QString& path, int err) {
    const QString reason = QString::fromLocal8Bit(std::strerror(err));
    return IoError(QStringLiteral("Restoring the backup failed at %1: %2").arg(path, reason),
                   QStringLiteral("恢复备份失败：%1：%2").arg(path, reason), QStringLiteral("restore_failed"));
}

struct Plan {
    QString vaultName;
    struct Item {
        zip_archive::EntryInfo entry;
        QString relative;  // below the vault folder, "/"-separated; empty for the folder itself
    };
    QList<Item> items;
    quint64 totalBytes = 0;
};

// The top folder all file entries share ("MyVault/"), or nothing when one
// lies at the top or another folder holds one.
std::optional<QString> commonTopFolder(const QList<zip_archive::EntryInfo>& entries) {
    std::optional<QString> top;
    for (const zip_archive::EntryInfo& e : entries) {
        if (e.isDirectory) continue;
        const QString name = QString(e.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        if (slash <= 0) return std::nullopt;
        const QString folder = name.left(slash + 1);
        if (top && *top != folder) return std::nullopt;
        top = folder;
    }
    return top;
}

// Checks every entry before a single byte is written.
Plan planRestore(const zip_archive::Reader& reader, bool package) {
    // The caps of every import: checked on the sizes the archive states,
    // before a byte is written (the reader refuses an entry that inflates
    // past its own).
    constexpr qsizetype kMaxEntries = 100'000;
    constexpr quint64 kMaxBytes = quint64(4) * 1024 * 1024 * 1024;
    if (reader.entries().size() > kMaxEntries) {
        throw ArgumentError(QStringLiteral("The archive holds more than 100,000 entries and was not imported"),
                            QStringLiteral("压缩包超过 100,000 个条目，未导入"), QStringLiteral("too_large"));
    }
    Plan plan;
    if (package) {
        // Any ZIP of a vault: only its files count, their folders come with them.
        const std::optional<QString> top = commonTopFolder(reader.entries());
        for (const zip_archive::EntryInfo& e : reader.entries()) {
            if (e.isDirectory) continue;
            const QString name = QString(e.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (!backup_restore::safeEntryParts(name) || e.isSymlink) throw unsafeEntry(e.name);
            const QString relative = top ? name.mid(top->size()) : name;
            if (relative.isEmpty()) continue;
            plan.items.append({e, relative});
            plan.totalBytes += e.size;
            if (plan.totalBytes > kMaxBytes) {
                throw ArgumentError(QStringLiteral("The archive unpacks to more than 4 GiB and was not imported"),
                                    QStringLiteral("压缩包解压后超过 4 GiB，未导入"), QStringLiteral("too_large"));
            }
        }
        if (top) plan.vaultName = top->chopped(1);
        return plan;
    }
    for (const zip_archive::EntryInfo& e : reader.entries()) {
        auto parts = backup_restore::safeEntryParts(e.name);
        if (!parts || e.isSymlink) throw unsafeEntry(e.name);
        if (parts->size() < 2 && !e.isDirectory) throw unsafeEntry(e.name);  // a file outside the vault folder
        if (plan.vaultName.isEmpty()) plan.vaultName = parts->first();
        if (parts->first() != plan.vaultName) throw unsafeEntry(e.name);
        plan.items.append({e, parts->mid(1).join(QLatin1Char('/'))});
        if (!e.isDirectory) plan.totalBytes += e.size;
        if (plan.totalBytes > kMaxBytes) {
            throw ArgumentError(QStringLiteral("The archive unpacks to more than 4 GiB and was not imported"),
                                QStringLiteral("压缩包解压后超过 4 GiB，未导入"), QStringLiteral("too_large"));
        }
    }
    if (plan.vaultName.isEmpty()) {
        throw ArgumentError(QStringLiteral("The backup archive is empty"), QStringLiteral("备份归档为空"),
                            QStringLiteral("unsafe_entry"));
    }
    return plan;
}

void writeEntry(const zip_archive::Reader& reader, const zip_archive::EntryInfo& entry, const QString& path,
                const std::function<void(qint64)>& onBytes) {
    if (!private_files::makeFolders(QFileInfo(path).absolutePath())) throw restoreIoError(path, errno ? errno : EACCES);
    const QByteArray native = QFile::encodeName(path);
    // Never through a link and never over a file: the staging folder is ours alone.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw restoreIoError(path, errno);
    try {
        reader.read(entry, [&](const char* p, qint64 n) {
            while (n > 0) {
                const ssize_t w = ::write(fd, p, static_cast<size_t>(n));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    throw restoreIoError(path, errno);
                }
                p += w;
                n -= w;
                onBytes(w);
            }
        });
        if (::fsync(fd) != 0) throw restoreIoError(path, errno);
        if (entry.modifiedUtc >= 0) {
            // A time that cannot be set leaves the file as written.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(entry.modifiedUtc), 0}};
            (void)::futimens(fd, times);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

struct Staged {
    QString staging;
    QString target;
    qint64 files = 0;
    qint64 bytes = 0;
    bool intoChosenFolder = false;  // the target, when it exists, takes the files
    QString identity;              // of the staged vault, as fingerprintOf reads it
};

ArgumentError targetExists(const QString& name) {
    return ArgumentError(QStringLiteral("A folder named %1 already exists there; choose another name").arg(name),
                         QStringLiteral("该位置已存在名为 %1 的文件夹，请换一个名称").arg(name), QStringLiteral("target_exists"));
}

ArgumentError targetNotFolder(const QString& path) {
    return ArgumentError(QStringLiteral("%1 is not a folder the package can be unpacked into").arg(path),
                         QStringLiteral("%1 不是可以解压包的文件夹").arg(path), QStringLiteral("target_not_folder"));
}

bool isPlainFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

Staged stage(const RestoreOptions& o, const zip_archive::ProgressFn& progress) {
    zip_archive::Reader reader(o.archivePath);
    const Plan plan = planRestore(reader, o.intoChosenFolder);
    const QString name = o.folderName.isEmpty() ? plan.vaultName : o.folderName;
    if (!backup_restore::safeEntryParts(name) || name.contains(QLatin1Char('/'))) throw unsafeEntry(name);

    if (!private_files::makeFolders(o.destinationDir)) throw restoreIoError(o.destinationDir, errno ? errno : EACCES);
    Staged s;
    s.target = QDir(o.destinationDir).filePath(name);
    s.intoChosenFolder = o.intoChosenFolder;
    if (QFileInfo::exists(s.target) || QFileInfo(s.target).isSymLink()) {
        if (!o.intoChosenFolder) throw targetExists(name);
        if (!isPlainFolder(s.target)) throw targetNotFolder(s.target);
    }
    s.staging = QDir(o.destinationDir).filePath(QStringLiteral(".%1.restore-%2").arg(name).arg(
        QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')));
    if (::mkdir(QFile::encodeName(s.staging).constData(), 0700) != 0) throw restoreIoError(s.staging, errno);

    try {
        quint64 done = 0;
        for (const Plan::Item& item : plan.items) {
            const QString path = item.relative.isEmpty() ? s.staging : QDir(s.staging).filePath(item.relative);
            if (item.entry.isDirectory) {
                if (!private_files::makeFolders(path)) throw restoreIoError(path, errno ? errno : EACCES);
                continue;
            }
            writeEntry(reader, item.entry, path, [&](qint64 n) {
                done += static_cast<quint64>(n);
                s.bytes += n;
                if (progress && plan.totalBytes > 0) progress(0.95 * static_cast<double>(done) / static_cast<double>(plan.totalBytes));
            });
            ++s.files;
        }
    } catch (...) {
        QDir(s.staging).removeRecursively();
        throw;
    }
    s.identity = fingerprintOf(s.staging);
    return s;
}

// The folders of `relative` below `root`, made where missing; a link or a
// file on the way stops the move, so nothing lands outside the folder.
void makeFoldersBelow(const QString& root, const QString& relative) {
    QString path = root;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        const QFileInfo info(path);
        if (info.isSymLink()) throw targetNotFolder(path);
        if (info.isDir()) continue;
        if (info.exists()) throw targetNotFolder(path);
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) throw restoreIoError(path, errno);
    }
}

// Each staged file moves over the chosen folder's file of that name; the
// folder's other files stay. A failure stops there and what moved stays, as
// the unpacking's own writes would.
void mergeStaged(const Staged& s) {
    QStringList files;
    QDirIterator it(s.staging, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(s.staging).relativeFilePath(it.next());
    try {
        for (const QString& relative : files) {
            makeFoldersBelow(s.target, relative);
            const QString to = QDir(s.target).filePath(relative);
            if (isPlainFolder(to)) throw targetNotFolder(to);
            if (::rename(QFile::encodeName(QDir(s.staging).filePath(relative)).constData(), QFile::encodeName(to).constData()) != 0) {
                throw restoreIoError(to, errno);
            }
        }
    } catch (...) {
        QDir(s.staging).removeRecursively();
        throw;
    }
    QDir(s.staging).removeRecursively();
    atomic_file::syncDirectory(s.target);
}

void placeStaged(const Staged& s) {
    if (s.intoChosenFolder && QFileInfo::exists(s.target)) {
        if (!isPlainFolder(s.target)) {
            QDir(s.staging).removeRecursively();
            throw targetNotFolder(s.target);
        }
        mergeStaged(s);
        return;
    }
    // RENAME_NOREPLACE: a folder that appeared meanwhile is never replaced.
    if (::renameat2(AT_FDCWD, QFile::encodeName(s.staging).constData(), AT_FDCWD,
                    QFile::encodeName(s.target).constData(), RENAME_NOREPLACE) != 0) {
        const int err = errno;
        if ((err == EEXIST || err == ENOTEMPTY) && s.intoChosenFolder && isPlainFolder(s.target)) {
            mergeStaged(s);
            return;
        }
        QDir(s.staging).removeRecursively();
        if (err == EEXIST || err == ENOTEMPTY) throw targetExists(QFileInfo(s.target).fileName());
        throw restoreIoError(s.target, err);
    }
    atomic_file::syncDirectory(QFileInfo(s.target).absolutePath());
}

}  // namespace

QCoro::Task<RestoreResult> restoreBackup(RestoreOptions options) {
    QObject relay;
    zip_archive::ProgressFn forward;
    if (options.onProgress) {
        QObject* target = &relay;
        auto fn = options.onProgress;
        forward = [target, fn](double f) {
            thread_hand_over::post(target, [fn, f] { fn(f); });
        };
    }
    auto stageJob = [options, forward] { return stage(options, forward); };
    auto staging = coro::inBackground(BackupService::workerPool(), std::move(stageJob));
    const Staged staged = co_await std::move(staging);

    bool newIdentity = false;
    {
        std::exception_ptr failure;
        try {
            if (options.identityTaken && !staged.identity.isEmpty() && options.identityTaken(staged.identity)) {
                auto renew = [dir = staged.staging] { backup_restore::renewIdentity(dir); };
                auto renewing = coro::inBackground(BackupService::workerPool(), std::move(renew));
                co_await std::move(renewing);
                newIdentity = true;
            }
            if (options.verify) {
                auto check = options.verify(staged.staging);
                co_await std::move(check);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            auto cleanup = [dir = staged.staging] { QDir(dir).removeRecursively(); };
            auto removal = coro::inBackground(BackupService::workerPool(), std::move(cleanup));
            co_await std::move(removal);
            std::rethrow_exception(failure);
        }
    }
    auto placeJob = [staged] { placeStaged(staged); };
    auto placing = coro::inBackground(BackupService::workerPool(), std::move(placeJob));
    co_await std::move(placing);
    if (options.onProgress) options.onProgress(1.0);
    qDebug().noquote() << "[Backup] restored" << staged.files << "files into" << staged.target;
    co_return RestoreResult{staged.target, staged.files, staged.bytes, newIdentity};
}
