#pragma once
// Tear-free file replacement: the bytes go to a temporary sibling, are flushed
// and fsync'd, then the sibling is renamed over the target and the folder is
// fsync'd. A reader (or a crash) sees the old file or the new one, never a mix.
#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace atomic_file {

// Writes `data` to a temporary sibling of its own, syncs it and renames it
// over `target`. Creates missing parent folders. The target is never deleted
// or written in place: when the rename keeps failing, the error is raised and
// the temporary, holding the new content, stays beside the target. Throws
// IoError. Files that other writes may replace at the same time go through
// AtomicWriter instead, which orders them.
void replaceFile(const QString& target, const QByteArray& data);
// The same through a temporary the caller names (a writer that orders its
// own writes and keeps one temporary per file).
void replaceFile(const QString& target, const QByteArray& data, const QString& tmpPath);

// Flushes a folder's entry table to disk (after a rename or a delete).
// Throws IoError when the flush fails: the change may not survive a power cut.
void syncDirectory(const QString& dirPath);

// Flushes files written by AtomicWriter::writeUnsynced, then their folders,
// several at a time. A file gone meanwhile is skipped. Throws IoError when
// one, or a folder's entry table, cannot be flushed: its content or its name
// may not be on disk.
void syncWritten(const QStringList& paths);

// Asks the disk to put what has been written so far on stable storage,
// through a flush of `folder` on a thread of its own, one at a time (a call
// while one runs does nothing). For a batch of writeUnsynced files that
// calls it as it goes: the disk empties its cache while the batch goes on,
// where the closing syncWritten waited for all of it at once. Best a folder
// the batch does not write into (a folder's flush writes its changed
// entries too). The next syncWritten waits for one under way and raises its
// failure: the files' content may not be on disk then either.
void flushDiskAhead(const QString& folder);

// The write-back of new files a worker writes one after another with
// AtomicWriter::writeUnsyncedHere, started for all of them at once when
// start() is called (or the run ends) instead of after each file. On a
// virtual disk each write-back started between two files woke the disk's
// host; started back to back, it takes the later ones while still busy with
// the first. Nothing about a file's durability changes: each is in place
// when its write returns, and is flushed by syncWritten as before.
class WriteBackRun {
public:
    WriteBackRun() = default;
    ~WriteBackRun() { start(); }
    WriteBackRun(const WriteBackRun&) = delete;
    WriteBackRun& operator=(const WriteBackRun&) = delete;

    // Takes a descriptor of a written file, its own: closed once the
    // file's write-back has been started.
    void add(int fd) { fds_.push_back(fd); }
    // Starts the write-back of every file added since the last call, and
    // lets go of the folder.
    void start();

    // The folder `path` opened for the run's files (a path descriptor),
    // until start(): each new file is made and named through it instead of
    // its path being walked again for each. -1 where it does not open.
    int folder(const QString& path);
    // The folder stopped taking files through it (removed meanwhile).
    void forgetFolder();

private:
    std::vector<int> fds_;
    QString folderPath_;
    int folderFd_ = -1;
};

// Writes a whole file and fsyncs it (not atomic; for temporaries and copies).
void writeAndSync(const QString& path, const QByteArray& data);

// "<path>.damaged-<local yyyyMMdd-HHmmss-zzz>": where a copy of a file that
// could not be read is kept before the file is written anew.
QString damagedCopyPath(const QString& path);

// The file's bytes, nullopt when it does not exist; IoError when it exists
// but cannot be read.
std::optional<QByteArray> readIfExists(const QString& path);
// readIfExists of `name` in the folder open as `folderFd` (many reads of one
// folder skip its path's walk); `folder` names the file in errors.
std::optional<QByteArray> readIfExistsIn(int folderFd, const QString& folder, const QString& name);
// The same for a name already in the file system's encoding (NUL-ended),
// into `into`, reusing its memory when it has the room (a job that reads
// many files keeps one buffer); false when there is no such file.
bool readNativeIfExistsInto(int folderFd, const QString& folder, const char* nativeName, QByteArray& into);
// readNativeIfExistsInto for a read of many small files, a system call
// fewer a file: no stat for the size, a read that returns less than the room
// it was given taken for the file's end (`endedShort`), and the access time
// left as it was where the file's owner reads. A regular file gives a short
// read only at its end, but another kind of file (or a network file system)
// may give one sooner: a caller that finds the bytes of an `endedShort` read
// damaged reads the file again with readNativeIfExistsInto before it says so.
enum class SmallRead { missing, whole, endedShort };
SmallRead readSmallNativeIfExistsInto(int folderFd, const QString& folder, const char* nativeName, QByteArray& into);
// Up to kSmallReadGroup files read as readSmallNativeIfExistsInto reads
// them, where the kernel's submission ring takes the group's opens, and then
// its reads and closes, in one call each: the system calls of a small file
// cost more than its read. `got[i]` says how file i (`nativeNames[i]` in the
// folder open as `folderFds[i]`) read into `into[i]`; none where the caller
// must read it itself, as before (no ring here, a folder of -1, a file that
// fills its room, any failure), so that a failure is always that of a single
// read. The ring is made once per thread; a kernel that refuses it leaves
// every file to the caller.
constexpr std::size_t kSmallReadGroup = 8;
void readSmallNativeGroupInto(const int* folderFds, const char* const* nativeNames, std::size_t count, QByteArray* into,
                              std::optional<SmallRead>* got);
// Tests: off, readSmallNativeGroupInto reads nothing, as where the kernel
// refuses the ring.
void setRingReadsAllowed(bool allowed);
// Whether this thread's group reads go through the ring.
bool ringReadsAvailable();

// Replaces the system's rename in tests (to make it fail); null restores it.
using RenameFn = std::function<int(const char* from, const char* to)>;
void setRenameForTests(RenameFn rename);
// Replaces the flush of a folder's entry table in syncWritten (to make it
// fail); null restores fsync.
using FolderSyncFn = std::function<int(int fd)>;
void setFolderSyncForTests(FolderSyncFn sync);

// A temporary sibling of `target` written piece by piece on the calling
// thread (a worker): content of megabytes need not be held whole beside the
// parts it is made from. finish() syncs and closes it and gives its name, for
// AtomicWriter::commit to rename into place in turn with the target's other
// writes. One not finished is removed. Throws IoError.
class StagedFile {
public:
    explicit StagedFile(const QString& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void append(const char* data, qsizetype n);
    // Overwrites bytes already appended.
    void writeAt(qsizetype offset, const char* data, qsizetype n);
    QString finish();

private:
    QString tmp_;
    int fd_ = -1;
};

}  // namespace atomic_file

class EarlyAtomicWrite;

// The process's writer of files that must not tear. Every AtomicWriter object
// shares one queue per path: writes of one path run strictly in call order,
// one at a time, on the writer's workers, whichever object they were given
// to; writes of different paths run independently. Each write has its own
// temporary name. Thread-safe.
class AtomicWriter {
public:
    AtomicWriter() = default;
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    // The per-process token that makes temporary names differ between processes.
    static const QString& writeToken();
    // A fresh "<path>.<pid>-<number>.tmp": no two writes of this process share one.
    static QString tmpSiblingOf(const QString& path);
    // Blocks until every write queued in this process has landed or failed.
    static void waitForQueuedWrites();

    // Queues a write; the future finishes when the file is in place and
    // carries the failure (IoError) if there was one.
    QFuture<void> write(const QString& path, const QByteArray& data);
    // The same, but `stillExpected` is asked on the writer's worker when the
    // write's turn comes, after every earlier write of the path has landed;
    // when it answers false nothing is written and the future gives false.
    // A replacement that must not overwrite a change made meanwhile (sync)
    // tests the file there.
    QFuture<bool> writeIf(const QString& path, const QByteArray& data, std::function<bool()> stillExpected);
    // Deletes the file in turn with the path's writes: one queued before
    // lands and then goes, so a deletion is never undone by a write still on
    // its way. No file there is no failure; the folder is synced after.
    QFuture<void> remove(const QString& path);
    // Same ordering guarantees, but blocks the calling thread (never the UI
    // thread; never a thread of the writer itself).
    void writeBlocking(const QString& path, const QByteArray& data);
    // The same tear-free replacement, in turn like write(), without waiting
    // for the disk: a reader or a killed process sees the old file or the
    // new one, but a power cut may lose it until atomic_file::syncWritten()
    // has flushed it. For many files that become durable together (a batch
    // of new notes before the index that lists them). The file is taken to
    // be new: it is made 0600 without a look for one it replaces, and one
    // there after all ends up 0600 too.
    QFuture<void> writeUnsynced(const QString& path, const QByteArray& data);
    // The same, written on the calling thread when no other write of the
    // path is queued (otherwise after them, in turn), returning once the
    // file is in place or throwing IoError: a worker that makes many new
    // files need not wake one of the writer's threads for each. Blocks; for
    // workers, never the UI thread nor one of the writer's own. With a run,
    // the file's write-back starts with the run's others (a file written in
    // turn behind other writes of its path starts its own at once).
    void writeUnsyncedHere(const QString& path, const QByteArray& data, atomic_file::WriteBackRun* run = nullptr);

    // A write in two halves, so that the slow half can run while something
    // that must land first is still under way. stage() writes and syncs a
    // temporary sibling of its own (the future gives its name); commit()
    // renames it over `path` and syncs the folder, in turn with the other
    // writes of `path`; discard() removes a staged temporary not wanted.
    QFuture<QString> stage(const QString& path, const QByteArray& data);
    QFuture<void> commit(const QString& path, const QString& staged);
    // commit() without the folder's sync, for several files of one folder
    // put in place together: the caller syncs the folder once after them
    // (atomic_file::syncDirectory); until then a power cut may undo the rename.
    // `afterRename` runs on the writer's thread right after a rename, not on a
    // trip of its own; what it writes, the caller reads once the future has
    // finished and it took it over (thread_hand_over::takenOver).
    QFuture<void> commitUnsynced(const QString& path, const QString& staged, std::function<void()> afterRename = {});
    static void discard(const QString& staged);

    // The age past which a temporary sibling counts as stale (6 hours by default).
    static void setStaleAgeSecs(qint64 secs);

    // stage() begun before the caller knows whether it will commit: the
    // temporary is written and synced meanwhile, and a commit() that comes
    // before it is staged is carried out by the stage's own worker once it
    // is, without a trip back to the caller's thread.
    static std::shared_ptr<EarlyAtomicWrite> startEarly(const QString& path, const QByteArray& data);
};

class EarlyAtomicWrite {
public:
    struct State;
    explicit EarlyAtomicWrite(std::shared_ptr<State> state) : state_(std::move(state)) {}
    EarlyAtomicWrite(const EarlyAtomicWrite&) = delete;
    EarlyAtomicWrite& operator=(const EarlyAtomicWrite&) = delete;
    // Discards the write unless it was committed.
    ~EarlyAtomicWrite();

    const QString& path() const;
    // Renames the temporary over path() once it is staged, in turn with the
    // other writes of the path, and syncs the folder; the future carries the
    // stage's failure as well. Once, and never after discard().
    QFuture<void> commit();
    // Not wanted after all: the temporary goes, now or once it is written.
    void discard();

private:
    std::shared_ptr<State> state_;
};
