#include "core/backup/backup_service.h"

#include "core/backup/test_step.h"
#include "core/backup/zip_archive.h"
#include "core/vault/vault_open_mark.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using std::chrono::duration_cast;
using std::chrono::microseconds;

namespace {

// Temporaries of a killed backup older than this are swept by the pruning.
constexpr auto kStalePartAge = std::chrono::hours(24);

QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// The real path when the folder exists, so that links do not hide nesting.
QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? cleanAbsolute(path) : canonical;
}

bool isInside(const QString& child, const QString& parent) {
    return child == parent || child.startsWith(parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/'));
}

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

IoError backupIoError(const QString& en, const QString& zh) {
    return IoError(en, zh, QStringLiteral("backup_failed"));
}

std::optional<ScheduleClock::TimePoint> modificationTime(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    const auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return ScheduleClock::TimePoint(duration_cast<ScheduleClock::TimePoint::duration>(since));
}

struct Archive {
    QString path;
    ScheduleClock::TimePoint mtime;
};

// Regular files directly in `dir` whose names pass `match`; links are not followed.
QList<Archive> listMatching(const QString& dir, const std::function<bool(const QString&)>& match) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(QFile::encodeName(dir).toStdString()), ec);
    if (ec) {
        throw backupIoError(QStringLiteral("The backup folder cannot be listed: %1: %2").arg(dir, QString::fromStdString(ec.message())),
                            QStringLiteral("无法列出备份文件夹：%1：%2").arg(dir, QString::fromStdString(ec.message())));
    }
    QList<Archive> out;
    for (const fs::directory_entry& entry : it) {
        std::error_code sec;
        if (!entry.is_regular_file(sec) || entry.is_symlink(sec)) continue;
        const QString name = QFile::decodeName(QByteArray::fromStdString(entry.path().filename().string()));
        if (!match(name)) continue;
        const QString path = QDir(dir).filePath(name);
        if (auto t = modificationTime(path)) out.append({path, *t});
    }
    return out;
}

backup_test_step::TestStep& beforeListingHook() {
    static backup_test_step::TestStep step;
    return step;
}

struct BuildParams {
    QString vaultPath;
    QString backupsDir;
    int zipLevel = 6;
    ScheduleClock::TimePoint now;
};

// Runs on a worker: lists the vault, writes and checks the archive, and
// moves it into place.
QString buildArchive(const BuildParams& p, const zip_archive::ProgressFn& progress) {
    const QFileInfo vaultInfo(p.vaultPath);
    if (!vaultInfo.isDir()) {
        throw backupIoError(QStringLiteral("The vault folder does not exist: %1").arg(p.vaultPath),
                            QStringLiteral("笔记库文件夹不存在：%1").arg(p.vaultPath));
    }
    if (!private_files::makeFolders(p.backupsDir)) {
        throw backupIoError(QStringLiteral("The backup folder cannot be created: %1").arg(p.backupsDir),
                            QStringLiteral("无法创建备份文件夹：%1").arg(p.backupsDir));
    }
    const QString vaultName = QFileInfo(cleanAbsolute(p.vaultPath)).fileName();
    const QString vaultAbs = resolved(p.vaultPath);
    const QString backupsAbs = resolved(p.backupsDir);
    if (vaultName.isEmpty()) {
        throw ArgumentError(QStringLiteral("This folder cannot be backed up: %1").arg(p.vaultPath),
                            QStringLiteral("无法备份此文件夹：%1").arg(p.vaultPath), QStringLiteral("backup_failed"));
    }
    if (backupsAbs == vaultAbs) {
        throw ArgumentError(QStringLiteral("The backup folder cannot be the vault folder itself: %1").arg(p.backupsDir),
                            QStringLiteral("备份文件夹不能是笔记库文件夹本身：%1").arg(p.backupsDir),
                            QStringLiteral("backup_failed"));
    }
    // Only a backup folder inside the vault is left out of the archive.
    const bool skipBackups = isInside(backupsAbs, vaultAbs);

    QList<zip_archive::FileEntry> entries;
    auto cannotRead = [&p](const std::error_code& ec) {
        const QString reason = QString::fromStdString(ec.message());
        return backupIoError(QStringLiteral("The vault folder cannot be read: %1: %2").arg(p.vaultPath, reason),
                             QStringLiteral("无法读取笔记库文件夹：%1：%2").arg(p.vaultPath, reason));
    };
    // The vault keeps changing while it is listed (snapshots rotate, the
    // trash empties): a folder or file gone before it is reached is passed
    // over, as if the listing had come a moment later.
    const auto gone = [](const std::error_code& ec) { return ec == std::errc::no_such_file_or_directory; };
    const fs::path root(QFile::encodeName(vaultAbs).toStdString());
    std::vector<fs::path> pending{root};
    while (!pending.empty()) {
        const fs::path dir = std::move(pending.back());
        pending.pop_back();
        beforeListingHook().run(QFile::decodeName(QByteArray::fromStdString(dir.string())));
        std::error_code ec;
        fs::directory_iterator it(dir, fs::directory_options::none, ec);
        if (ec && gone(ec) && dir != root) continue;
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code sec;
            const fs::file_status st = it->symlink_status(sec);
            if (sec) {
                if (gone(sec)) continue;
                ec = sec;
                break;
            }
            if (fs::is_directory(st)) {
                pending.push_back(it->path());
                continue;
            }
            if (!fs::is_regular_file(st)) continue;  // links, sockets …
            const QString abs = QFile::decodeName(QByteArray::fromStdString(it->path().string()));
            if (skipBackups && isInside(abs, backupsAbs)) continue;
            // A write in flight: its temporary is renamed over the file or removed
            // at any moment, and the file it replaces is archived as it stands.
            static const QRegularExpression inFlight(QStringLiteral("\\.[0-9]+-[0-9]+\\.[0-9]+\\.tmp$"));
            if (inFlight.match(abs).hasMatch()) continue;
            const QString rel = abs.mid(vaultAbs.size() + 1);
            // The open mark tells of the app running now, not of the vault: a
            // restored copy would pass for one open elsewhere.
            if (rel == QLatin1String(VaultOpenMark::kFileName)) continue;
            entries.append({vaultName + QLatin1Char('/') + rel, abs});
        }
        if (ec) throw cannotRead(ec);
    }
    std::sort(entries.begin(), entries.end(),
              [](const zip_archive::FileEntry& a, const zip_archive::FileEntry& b) { return a.name < b.name; });
    if (progress) progress(0.02);

    // Never replace an existing archive: a stamp already taken moves on by a microsecond.
    auto when = p.now;
    QString target = QDir(p.backupsDir).filePath(backup_naming::archiveName(vaultName, when));
    while (QFileInfo::exists(target)) {
        when += microseconds(1);
        target = QDir(p.backupsDir).filePath(backup_naming::archiveName(vaultName, when));
    }
    const QString part = QDir(p.backupsDir).filePath(QLatin1Char('.') + QFileInfo(target).fileName() + QStringLiteral(".part"));
    QStringList leftOut;

    try {
        leftOut = zip_archive::writeFiles(part, entries, p.zipLevel, [&](double f) {
            if (progress) progress(0.02 + 0.88 * f);
        });
        const qint64 count = zip_archive::verify(part, [&](double f) {
            if (progress) progress(0.9 + 0.09 * f);
        });
        const qint64 expected = entries.size() - leftOut.size();
        if (count != expected) {
            throw backupIoError(QStringLiteral("The backup archive is incomplete: %1 of %2 files").arg(count).arg(expected),
                                QStringLiteral("备份归档不完整：%1 / %2 个文件").arg(count).arg(expected));
        }
        const QByteArray nativePart = QFile::encodeName(part);
        const int fd = ::open(nativePart.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            const int err = errno;
            if (fd >= 0) ::close(fd);
            throw backupIoError(QStringLiteral("The backup archive cannot be flushed: %1").arg(errnoText(err)),
                                QStringLiteral("无法将备份归档写入磁盘：%1").arg(errnoText(err)));
        }
        ::close(fd);
        if (::rename(nativePart.constData(), QFile::encodeName(target).constData()) != 0) {
            const int err = errno;
            throw backupIoError(QStringLiteral("The backup archive cannot be put in place: %1: %2").arg(target, errnoText(err)),
                                QStringLiteral("无法放置备份归档：%1：%2").arg(target, errnoText(err)));
        }
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    atomic_file::syncDirectory(p.backupsDir);
    if (progress) progress(1.0);
    qDebug().noquote() << "[Backup] wrote" << target << "with" << entries.size() - leftOut.size() << "files";
    if (!leftOut.isEmpty()) qDebug().noquote() << "[Backup] left out, gone while archived:" << leftOut.join(QStringLiteral(", "));
    return target;
}

}  // namespace

void setBeforeListingForTests(std::function<void(const QString& folder)> step) {
    beforeListingHook().set(std::move(step));
}

QString defaultBackupsDir() {
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QDir::currentPath();
    const QString documents = QDir(home).filePath(QStringLiteral("Documents"));
    const QString base = QFileInfo(documents).isDir() ? documents : home;
    return QDir(base).filePath(QStringLiteral("tessiknotesBackups"));
}

namespace backup_naming {

QString stamp(ScheduleClock::TimePoint time) {
    const qint64 micros = duration_cast<microseconds>(time.time_since_epoch()).count();
    const qint64 ms = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
    const int extra = static_cast<int>(micros - ms * 1000);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    QString s = utc.toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
    if (extra != 0) s += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return s + QLatin1Char('Z');
}

QString archiveName(const QString& vaultName, ScheduleClock::TimePoint time) {
    return vaultName + QLatin1Char('_') + stamp(time) + QStringLiteral(".nbk");
}

namespace {
const QString kStampPattern = QStringLiteral("_\\d{8}T\\d{9}(?:\\d{3})?Z\\.nbk");
}

bool isArchiveOf(const QString& vaultName, const QString& fileName) {
    const QRegularExpression re(QLatin1Char('^') + QRegularExpression::escape(vaultName) + kStampPattern + QLatin1Char('$'));
    return re.match(fileName).hasMatch();
}

bool isPartialArchiveOf(const QString& vaultName, const QString& fileName) {
    // libzip writes "<name>.XXXXXX" beside the file it closes.
    const QRegularExpression re(QStringLiteral("^\\.") + QRegularExpression::escape(vaultName) + kStampPattern +
                                QStringLiteral("\\.part(?:\\.[A-Za-z0-9]{6})?$"));
    return re.match(fileName).hasMatch();
}

}  // namespace backup_naming

BackupService::BackupService(QString vaultPath, BackupOptions options, ScheduleClock* clock)
    : vaultPath_(std::move(vaultPath)),
      backupsDir_(options.backupsDir.trimmed().isEmpty() ? defaultBackupsDir() : options.backupsDir.trimmed()),
      retention_(options.retention),
      maxCount_(std::max(0, options.maxCount)),
      zipLevel_(std::clamp(options.zipLevel, 0, 9)),
      clock_(clock ? clock : &ScheduleClock::system()) {}

QThreadPool* BackupService::workerPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

QCoro::Task<QString> BackupService::createBackup(ProgressFn onProgress) const {
    // The open vault's index saves still under way land before its files
    // are read (the open vault lives on the interface thread).
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        co_await EncryptedRepo::settleIndexOf(vaultPath_);
    }
    BuildParams params{vaultPath_, backupsDir_, zipLevel_, clock_->now()};

    // Progress from the worker is handed to the thread that asked for the backup.
    QObject relay;
    zip_archive::ProgressFn forward;
    if (onProgress) {
        QObject* target = &relay;
        forward = [target, onProgress](double f) {
            thread_hand_over::post(target, [onProgress, f] { onProgress(f); });
        };
        onProgress(0.0);
    }
    auto job = [params, forward] { return buildArchive(params, forward); };
    auto build = coro::inBackground(workerPool(), std::move(job));
    QString target = co_await std::move(build);
    if (onProgress) onProgress(1.0);
    co_return target;
}

QCoro::Task<void> BackupService::purgeOld() const {
    const QString dir = backupsDir_;
    const QString vaultName = QFileInfo(cleanAbsolute(vaultPath_)).fileName();
    const auto retention = retention_;
    const int maxCount = maxCount_;
    const auto now = clock_->now();

    auto job = [dir, vaultName, retention, maxCount, now] {
        if (!QFileInfo(dir).isDir()) return;
        auto isOurs = [&](const QString& name) { return backup_naming::isArchiveOf(vaultName, name); };

        // A retention of zero or less would delete the archive just written: keep all.
        if (retention > std::chrono::seconds::zero()) {
            for (const Archive& a : listMatching(dir, isOurs)) {
                if (now - a.mtime > retention && QFile::remove(a.path)) {
                    qDebug().noquote() << "[Backup] pruned by age" << a.path;
                }
            }
        }
        for (const Archive& a : listMatching(dir, [&](const QString& n) { return backup_naming::isPartialArchiveOf(vaultName, n); })) {
            if (now - a.mtime > kStalePartAge) QFile::remove(a.path);
        }
        if (maxCount > 0) {
            QList<Archive> all = listMatching(dir, isOurs);
            std::sort(all.begin(), all.end(), [](const Archive& a, const Archive& b) {
                return a.mtime != b.mtime ? a.mtime > b.mtime : a.path > b.path;
            });
            for (qsizetype i = maxCount; i < all.size(); ++i) {
                if (QFile::remove(all[i].path)) qDebug().noquote() << "[Backup] pruned by count" << all[i].path;
            }
        }
    };
    auto prune = coro::inBackground(workerPool(), std::move(job));
    co_await std::move(prune);
}
