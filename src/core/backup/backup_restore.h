#pragma once
// Restores a ".nbk" archive into a new vault folder, or unpacks a vault's ZIP
// into a chosen one. Every entry name is checked before anything is written
// (no absolute paths, no "..", no links; one top folder for a restore), the
// files go to a hidden staging folder beside the target, and only a
// complete, checked copy takes the target's name (or moves into the chosen
// folder), so a failed restore leaves nothing behind.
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
    // The folder of that name itself takes the package, made when missing:
    // any ZIP of a vault, its names read with "\" as "/" and without their
    // common top folder when all share one. Files of the same names are
    // replaced and the folder's other files left; its subfolders are never
    // gone through when they are links. Without it, the archive must hold one
    // top folder and the target must not exist.
    bool intoChosenFolder = false;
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

// Throws ArgumentError (code "unsafe_entry", "target_exists" or
// "target_not_folder") for an archive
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
