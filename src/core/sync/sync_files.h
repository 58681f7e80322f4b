#pragma once
// File work of the sync engine, run on its own workers so that the UI thread
// never waits on the disk. Every replacement of a vault file goes through the
// process's atomic writer, so it is ordered with the note store's own writes
// of the same path.
#include "core/sync/sync_index.h"
#include "utils/coro.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QThreadPool>

#include <optional>

namespace sync_files {

QThreadPool* pool();

template <typename F>
auto run(F fn) {
    return coro::inBackground(pool(), std::move(fn));
}

// Lower-case hex SHA-256 of the file, read as a stream. IoError when it
// cannot be read.
QString sha256Of(const QString& path);
// Whether a plain file at the path holds the version of that hash (a base
// copy stands as a merge's ancestor only then). False without a hash.
bool holdsVersion(const QString& path, const std::optional<QString>& hash);
// The file's entry (modification time in whole ms, size, hash); nullopt when
// there is no plain file at the path.
std::optional<Idx> entryOf(const QString& path);
// Whether the file is still what a scan saw: absent when the scan had no live
// entry, else the same size, time and hash.
bool stillAsScanned(const QString& path, const std::optional<Idx>& scanned);

// What tells one version of a file from another without reading it: the
// inode, size and both times to the nanosecond (a replacement by rename is a
// new inode). nullopt when there is no plain file at the path.
struct FileVersion {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileVersion&) const = default;
};
std::optional<FileVersion> versionOf(const QString& path);
// The same for a folder: a file created, renamed into or removed from it
// moves its times.
std::optional<FileVersion> folderVersionOf(const QString& path);

// Blocking, for workers: the bytes, or IoError.
QByteArray readAll(const QString& path);
// A file's bytes with the entry a scan would give them (its time and size
// from the open file, the hash of the bytes read), so that what is sent and
// what is recorded are one version. nullopt while the file is being written
// (its time or size moved during each of a few reads); IoError when it
// cannot be opened or read.
struct FileRead {
    QByteArray bytes;
    Idx entry;
};
std::optional<FileRead> readVersion(const QString& path);
// Creates the folder and its parents (0700); IoError on failure.
void makeFolders(const QString& dir);
// Removes a file; a missing one counts as removed.
void removeFile(const QString& path);
// Moves a file by rename, else by copy and delete of the source; creates the
// target's folders. IoError on failure.
void moveFile(const QString& from, const QString& to);

// Replaces `target` with `bytes` through the atomic writer when the file is
// still as `expected` says at the moment the write's turn comes (a save that
// landed meanwhile wins). False when it was not.
QCoro::Task<bool> replaceIfStill(QString target, QByteArray bytes, std::optional<Idx> expected);
// The same with the file's current hash as the condition ("" for absent).
QCoro::Task<bool> replaceIfHash(QString target, QByteArray bytes, QString expectedHash);
// Writes a whole file through the atomic writer (synced before it returns).
QCoro::Task<void> writeFile(QString target, QByteArray bytes);
// The same, but only the new bytes are synced before the rename, not the
// folder after it: a power cut may bring back the file as it was, never a
// torn one. For records whose older version is still a sound one.
QCoro::Task<void> writeFileUnsyncedFolder(QString target, QByteArray bytes);

}  // namespace sync_files
