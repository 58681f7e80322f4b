#pragma once
// ".nbk" backups of one vault folder: a ZIP archive of every file of the
// vault exactly as stored (still encrypted), named
// <vault folder name>_<UTC stamp>.nbk, plus pruning of that vault's old
// archives by age and by number.
#include "core/backup/schedule_clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>

class QThreadPool;

// <home>/Documents/tessiknotesBackups, or <home>/tessiknotesBackups when the
// home folder has no Documents folder. HOME, else the working folder. Not created.
QString defaultBackupsDir();

// Tests change the vault at the moment a backup lists a folder of it: `step`
// runs with each folder's path just before it is listed. Empty clears it.
void setBeforeListingForTests(std::function<void(const QString& folder)> step);

namespace backup_naming {
// Compact UTC ISO-8601 stamp: 20261215T163426123Z, with three more digits
// when the microseconds are not zero (20261215T163426123456Z).
QString stamp(ScheduleClock::TimePoint time);
// "<vault>_<stamp>.nbk"
QString archiveName(const QString& vaultName, ScheduleClock::TimePoint time);
// Whether `fileName` is an archive of exactly this vault (not of "<vault>_2").
bool isArchiveOf(const QString& vaultName, const QString& fileName);
// Whether `fileName` is a temporary file that a backup of this vault left
// behind when it was killed while writing.
bool isPartialArchiveOf(const QString& vaultName, const QString& fileName);
}  // namespace backup_naming

struct BackupOptions {
    QString backupsDir = {};  // empty: defaultBackupsDir()
    // Archives older than this are pruned; zero or less keeps every archive by age.
    std::chrono::seconds retention = std::chrono::hours(24 * 14);
    int maxCount = 0;  // newest archives kept by pruning; 0 means no limit
    int zipLevel = 6;  // 0 … 9
};

class BackupService {
public:
    // Fraction 0 … 1 of a backup, reported on the thread that started it.
    using ProgressFn = std::function<void(double)>;

    explicit BackupService(QString vaultPath, BackupOptions options = {},
                           ScheduleClock* clock = &ScheduleClock::system());

    const QString& vaultPath() const { return vaultPath_; }
    const QString& backupsDir() const { return backupsDir_; }
    std::chrono::seconds retention() const { return retention_; }
    int maxCount() const { return maxCount_; }
    int zipLevel() const { return zipLevel_; }

    // Writes a new archive and returns its full path. The archive is built in
    // a hidden temporary file in the backup folder, read back and checked, and
    // only then renamed to its final name, so a failure or a kill never leaves
    // a torn archive under an ".nbk" name. Throws IoError / ArgumentError.
    QCoro::Task<QString> createBackup(ProgressFn onProgress = {}) const;

    // Deletes this vault's archives older than the retention, then all but the
    // newest `maxCount`. Throws only when the folder cannot be listed.
    QCoro::Task<void> purgeOld() const;

    // The pool that builds archives (tests wait on it).
    static QThreadPool* workerPool();

private:
    QString vaultPath_;
    QString backupsDir_;
    std::chrono::seconds retention_;
    int maxCount_;
    int zipLevel_;
    ScheduleClock* clock_;
};
