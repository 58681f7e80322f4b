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
    // An existing empty folder of that name takes the vault (a chooser can
    // only name folders that exist); one holding anything is still refused.
    bool intoEmptyFolder = false;
    // Whether a vault of this identity (see fingerprintOf) exists already:
    // the restored one is then a copy and gets an identity of its own, so
    // that it never syncs into the original's cloud vault or shares its
    // keychain entries. Asked on the staged copy; not given: never a copy.
    std::function<bool(QString identity)> identityTaken;
};

struct RestoreResult {
    QString vaultPath;
    qint64 fileCount = 0;
    qint64 byteCount = 0;
    // The vault was restored as a copy, under an identity of its own.
    bool newIdentity = false;
};

// Throws ArgumentError (code "unsafe_entry" or "target_exists") for an archive
// or target that must not be written, IoError for read and write failures.
QCoro::Task<RestoreResult> restoreBackup(RestoreOptions options);

namespace backup_restore {
// The path parts of a safe entry name ("Work/notes/a.enc" -> Work, notes,
// a.enc), or nullopt for an absolute name, a drive or UNC prefix, a
// backslash, an empty, "." or ".." part. A trailing "/" marks a folder.
std::optional<QStringList> safeEntryParts(const QString& name);
// Gives a vault folder a new random identity: ".keyguard/vault_id" and
// ".sync/active_vault_id", and none of the sync bookkeeping of the vault
// it was copied from (base index, tags, conflict records holding the
// original's paths). Returns the new identity; IoError when it cannot be
// written.
QString renewIdentity(const QString& vaultFolder);
}  // namespace backup_restore
