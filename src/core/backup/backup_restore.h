#pragma once
// Restores a ".nbk" archive into a new vault folder. Every entry name is
// checked before anything is written (no absolute paths, no "..", no links,
// one top folder), the files go to a hidden staging folder beside the
// target, and only a complete, checked copy takes the target's name, so a
// failed restore leaves nothing behind and never touches an existing folder.
#include "core/backup/backup_service.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <optional>

struct RestoreOptions {
    QString archivePath;
    // The folder that receives the vault folder.
    QString destinationDir;
    // Name of the restored vault folder; empty keeps the archive's own.
    QString folderName;
    // Runs on the staged copy before it takes its final name, for example an
    // unlock of the vault that checks its notes are readable. Throwing aborts
    // the restore and removes the copy.
    std::function<QCoro::Task<void>(QString stagedVaultPath)> verify;
    BackupService::ProgressFn onProgress;
};

struct RestoreResult {
    QString vaultPath;
    qint64 fileCount = 0;
    qint64 byteCount = 0;
};

// Throws ArgumentError (code "unsafe_entry" or "target_exists") for an archive
// or target that must not be written, IoError for read and write failures.
QCoro::Task<RestoreResult> restoreBackup(RestoreOptions options);

namespace backup_restore {
// The path parts of a safe entry name ("Work/notes/a.enc" -> Work, notes,
// a.enc), or nullopt for an absolute name, a drive or UNC prefix, a
// backslash, an empty, "." or ".." part. A trailing "/" marks a folder.
std::optional<QStringList> safeEntryParts(const QString& name);
}  // namespace backup_restore
