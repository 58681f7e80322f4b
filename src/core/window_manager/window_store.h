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

// The lock of a file is a kernel lock on "<file>.lock": the kernel drops it
// when its holder ends, however it ends, so a window that died never blocks
// the others and a live one is never overrun. A waiter checks often, and
// waits as long as the lock keeps passing between windows: it gives up, and
// says so, only when one holder keeps the lock this long.
inline constexpr int kLockWaitMs = 12000;
// Pauses between attempts of a failed write; the old file stays meanwhile.
inline constexpr int kWriteAttempts = 5;
inline constexpr int kFirstRetryPauseMs = 50;

// The lock of `file`, held while the object lives (a window holding the
// shared file).
class FileLock {
public:
    explicit FileLock(const QString& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Waits while others hold it; false when one holder kept it `waitMs`.
    bool acquire(int waitMs);
    void release();
    bool held() const { return held_; }

private:
    QString path_;
    int fd_ = -1;
    bool held_ = false;
};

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
