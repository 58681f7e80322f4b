#pragma once
// Tear-free file replacement: the bytes go to a temporary sibling, are flushed
// and fsync'd, then the sibling is renamed over the target and the folder is
// fsync'd. A reader (or a crash) sees the old file or the new one, never a mix.
#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace atomic_file {

// Writes `data` to `tmpPath`, syncs it and renames it over `target`.
// Creates missing parent folders. The target is never deleted before the
// rename; when the rename keeps failing the content is copied into the
// target in place instead, so the new content is never lost. Throws IoError.
void replaceFile(const QString& target, const QByteArray& data, const QString& tmpPath);

// Flushes a folder's entry table to disk (after a rename or a delete).
void syncDirectory(const QString& dirPath);

// Writes a whole file and fsyncs it (not atomic; for temporaries and copies).
void writeAndSync(const QString& path, const QByteArray& data);

// "<path>.damaged-<local yyyyMMdd-HHmmss-zzz>": where a copy of a file that
// could not be read is kept before the file is written anew.
QString damagedCopyPath(const QString& path);

// The file's bytes, nullopt when it does not exist; IoError when it exists
// but cannot be read.
std::optional<QByteArray> readIfExists(const QString& path);

}  // namespace atomic_file

// Process-wide writer of files that must not tear. Writes of one path run
// strictly in call order, one at a time, on a worker thread; writes of
// different paths run independently. Thread-safe.
class AtomicWriter {
public:
    AtomicWriter();
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    // The per-process token that makes temporary names differ between processes.
    static const QString& writeToken();
    // "<path>.<token>.tmp"
    static QString tmpSiblingOf(const QString& path);

    // Queues a write; the future finishes when the file is in place and
    // carries the failure (IoError) if there was one.
    QFuture<void> write(const QString& path, const QByteArray& data);
    // Same ordering guarantees, but blocks the calling thread (never the UI thread).
    void writeBlocking(const QString& path, const QByteArray& data);

    // The age past which a temporary sibling counts as stale (6 hours by default).
    void setStaleAgeSecs(qint64 secs) { staleAgeSecs_ = secs; }

private:
    struct Job;
    struct Queue {
        std::deque<std::shared_ptr<Job>> jobs;
        bool running = false;
    };

    void drain(const QString& path);
    void writeOne(const QString& path, const QByteArray& data);
    void purgeStaleTmpFiles(const QString& folder);

    std::mutex mutex_;
    std::unordered_map<QString, Queue> queues_;
    QSet<QString> swept_;  // folders already swept of stale temporaries
    qint64 staleAgeSecs_ = 6 * 3600;
    QThreadPool pool_;
};
