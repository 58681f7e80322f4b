#pragma once
// The shared files of the windows (registry and message bus) live in
// "<support folder>/.tessik". Every window is a process of its own, so each
// change is a read, change and atomic replace under the file's lock; the
// folder is private to the user (0700) and the files to their owner (0600).
// Everything here blocks: run it on a worker thread.
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace window_store {

// How long a change waits for another window's lock. A live holder is
// always waited out (its synced write can take seconds on a busy disk); the
// lock of a window that died is taken over as soon as it is found stale.
inline constexpr int kStaleLockMs = 10000;
inline constexpr int kLockWaitMs = kStaleLockMs + 2000;
// Pauses between attempts of a failed write; the old file stays meanwhile.
inline constexpr int kWriteAttempts = 5;
inline constexpr int kFirstRetryPauseMs = 50;

// "<supportDir>/.tessik", created 0700 when missing; narrowed to 0700 when
// it is ours and wider. IoError when it cannot be made.
QString ensureFolder(const QString& supportDir);

// Creates the file with `initial` when missing; narrows an existing one of
// ours to 0600.
void ensureFile(const QString& file, const QByteArray& initial);

// The whole file, nullopt when it cannot be read.
std::optional<QByteArray> read(const QString& file);

// Under the file's lock: reads it (empty when unreadable), asks `change` for
// the new content (nullopt leaves the file alone) and replaces the file with
// it through the atomic writer, retrying a failed write with a growing
// pause. False when the lock was not had or every attempt failed.
using Change = std::function<std::optional<QByteArray>(const QByteArray& current)>;
bool changeLocked(const QString& file, const Change& change);

// The atomic write with its retries, without the lock (the caller holds it).
bool writeWithRetry(const QString& file, const QByteArray& bytes);

}  // namespace window_store
