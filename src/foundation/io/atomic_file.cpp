#include "foundation/io/atomic_file.h"

#include "foundation/io/private_files.h"
#include "foundation/io/process_pools.h"

#include "utils/errors.h"
#include "utils/thread_hand_over.h"

#include <QtConcurrent/QtConcurrent>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace tessik::detail_atomic_file {
void releaseLater(int fd);
}

namespace atomic_file {
namespace {

IoError ioError(const QString& what, const QString& path, int err) {
    const QString reason = QString::fromLocal8Bit(std::strerror(err));
    return IoError(QStringLiteral("%1 failed for %2: %3").arg(what, path, reason),
                   QStringLiteral("%1 失败：%2：%3").arg(what, path, reason),
                   QStringLiteral("write_failed"));
}

void writeAll(int fd, const char* p, qsizetype left, const QString& path) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ioError(QStringLiteral("write"), path, errno);
        }
        p += n;
        left -= n;
    }
}

void writeAll(int fd, const QByteArray& data, const QString& path) { writeAll(fd, data.constData(), data.size(), path); }

void ensureParent(const QString& path) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!private_files::makeFolders(parent)) {
        throw ioError(QStringLiteral("mkdir"), parent, errno ? errno : EACCES);
    }
}

// Overwrites the target in place, without ever removing it first.
void copyInto(const QString& target, const QByteArray& data) {
    private_files::refuseIfReadOnly(target);
    const QByteArray native = QFile::encodeName(target);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw ioError(QStringLiteral("open"), target, errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0) ::fchmod(fd, private_files::ownerOnly(st.st_mode & 07777));
    try {
        writeAll(fd, data, target);
        if (::fsync(fd) != 0) throw ioError(QStringLiteral("fsync"), target, errno);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

std::mutex& renameMutex() {
    static std::mutex m;
    return m;
}

RenameFn& renameHook() {
    // Never destroyed, like the writer's core: writes may come from the
    // destructors of statics.
    static RenameFn* hook = new RenameFn;
    return *hook;
}

FolderSyncFn& folderSyncHook() {
    static FolderSyncFn* hook = new FolderSyncFn;
    return *hook;
}

int syncFolderEntries(int fd) {
    FolderSyncFn hook;
    {
        std::lock_guard lock(renameMutex());
        hook = folderSyncHook();
    }
    return hook ? hook(fd) : ::fsync(fd);
}

int renameFile(const char* from, const char* to) {
    RenameFn hook;
    {
        std::lock_guard lock(renameMutex());
        hook = renameHook();
    }
    return hook ? hook(from, to) : ::rename(from, to);
}

}  // namespace

void setRenameForTests(RenameFn rename) {
    std::lock_guard lock(renameMutex());
    renameHook() = std::move(rename);
}

void setFolderSyncForTests(FolderSyncFn sync) {
    std::lock_guard lock(renameMutex());
    folderSyncHook() = std::move(sync);
}

void syncDirectory(const QString& dirPath) {
    const QByteArray native = QFile::encodeName(dirPath);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // A rename or delete whose folder did not reach the disk may be undone by
    // a power cut: callers must not go on (remove the only other copy, say)
    // as if it had. EINVAL: a file system that cannot flush a folder at all.
    const int rc = syncFolderEntries(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL) throw ioError(QStringLiteral("fsync"), dirPath, err);
}

void writeAndSync(const QString& path, const QByteArray& data) {
    ensureParent(path);
    copyInto(path, data);
}

QString damagedCopyPath(const QString& path) {
    return path + QStringLiteral(".damaged-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

namespace {

IoError readError(const QString& path, const QString& reason) {
    return IoError(QStringLiteral("Cannot read %1: %2").arg(path, reason),
                   QStringLiteral("无法读取 %1：%2").arg(path, reason), QStringLiteral("read_failed"));
}

IoError readError(const QString& path, int err) { return readError(path, QString::fromLocal8Bit(std::strerror(err))); }

// Opens `native` for reading; -1 when there is no such file. `noAtime`
// asks the kernel not to note the access (a file's first read after a write
// otherwise changes its inode); only the file's owner may, so a refusal is
// remembered and the file opened without it.
// Set once an open without the access time was refused (a file of another
// owner): every later read asks as the first would have succeeded.
std::atomic<bool> noAtimeRefused{false};

template <class PathOf>
int openForReading(int folderFd, const char* native, const PathOf& pathOf, bool noAtime) {
    const bool tryNoAtime = noAtime && !noAtimeRefused.load(std::memory_order_relaxed);
    int fd = -1;
    do {
        fd = ::openat(folderFd, native, O_RDONLY | O_CLOEXEC | (tryNoAtime ? O_NOATIME : 0));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && tryNoAtime && errno == EPERM) {
        noAtimeRefused.store(true, std::memory_order_relaxed);
        do {
            fd = ::openat(folderFd, native, O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return -1;
        throw readError(pathOf(), errno);
    }
    return fd;
}

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// Reads the open file to its end into `out`, whose first `got` bytes are
// read already: one stat and a read of the known size, so that a bulk read
// of small files (a vault's notes) spends little more than the kernel's
// share. `out`'s memory is reused when it has the room.
template <class PathOf>
void readRestInto(int fd, const PathOf& pathOf, QByteArray& out, qsizetype got) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw readError(pathOf(), errno);
    if (S_ISDIR(st.st_mode)) throw readError(pathOf(), EISDIR);
    // The size is a hint: a file that grows or shrinks meanwhile (or reports
    // none, as some special files do) is read to its end.
    const qsizetype room = std::max(got + 1, S_ISREG(st.st_mode) ? qsizetype(st.st_size) + 1 : qsizetype(4096));
    if (got > 0 || out.capacity() >= room) {
        out.resize(room);
    } else {
        out = QByteArray(room, Qt::Uninitialized);
    }
    for (;;) {
        if (got == out.size()) out.resize(out.size() * 2);
        const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw readError(pathOf(), errno);
        }
        if (n == 0) break;
        got += n;
        // A file read to the size it gave, with room left, is at its end: the
        // read that would say so cost a tenth of a small file's whole read.
        // Files that give no true size (/proc's) are still read until then.
        if (S_ISREG(st.st_mode) && got == qsizetype(st.st_size) && got < out.size()) break;
    }
    out.truncate(got);
}

// One open, one stat and a read of the known size. Into `out`; false when
// there is no such file (`out` untouched).
template <class PathOf>
bool readOpenedInto(int folderFd, const char* native, const PathOf& pathOf, QByteArray& out) {
    const int fd = openForReading(folderFd, native, pathOf, false);
    if (fd < 0) return false;
    const FdCloser closer{fd};
    readRestInto(fd, pathOf, out, 0);
    return true;
}

template <class PathOf>
std::optional<QByteArray> readOpened(int folderFd, const char* native, const PathOf& pathOf) {
    QByteArray out;
    if (!readOpenedInto(folderFd, native, pathOf, out)) return std::nullopt;
    return out;
}

}  // namespace

std::optional<QByteArray> readIfExists(const QString& path) {
    // Resources and whatever else only Qt can open go through QFile.
    // Looked at in place: the call's own cost showed in bulk reads.
    if (!path.isEmpty() && path.front() == u':') {
        QFile f(path);
        if (!f.exists()) return std::nullopt;
        if (!f.open(QIODevice::ReadOnly)) throw readError(path, f.errorString());
        return f.readAll();
    }
    const QByteArray native = QFile::encodeName(path);
    return readOpened(AT_FDCWD, native.constData(), [&] { return path; });
}

std::optional<QByteArray> readIfExistsIn(int folderFd, const QString& folder, const QString& name) {
    const QByteArray native = QFile::encodeName(name);
    return readOpened(folderFd, native.constData(), [&] { return QDir(folder).filePath(name); });
}

bool readNativeIfExistsInto(int folderFd, const QString& folder, const char* nativeName, QByteArray& into) {
    return readOpenedInto(folderFd, nativeName, [&] { return QDir(folder).filePath(QFile::decodeName(nativeName)); },
                          into);
}

SmallRead readSmallNativeIfExistsInto(int folderFd, const QString& folder, const char* nativeName, QByteArray& into) {
    auto pathOf = [&] { return QDir(folder).filePath(QFile::decodeName(nativeName)); };
    const int fd = openForReading(folderFd, nativeName, pathOf, true);
    if (fd < 0) return SmallRead::missing;
    const FdCloser closer{fd};
    // The stat is left out: one read into the room the buffer has. A read
    // that fills it goes on as readNativeIfExistsInto reads.
    constexpr qsizetype kRoom = 64 * 1024;
    if (into.capacity() >= kRoom) {
        into.resize(into.capacity());
    } else {
        into = QByteArray(kRoom, Qt::Uninitialized);
    }
    ssize_t n = -1;
    do {
        n = ::read(fd, into.data(), size_t(into.size()));
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw readError(pathOf(), errno);
    if (n < into.size()) {
        into.truncate(n);
        return SmallRead::endedShort;
    }
    readRestInto(fd, pathOf, into, qsizetype(n));
    return SmallRead::whole;
}

namespace {

constexpr qsizetype kSmallReadRoom = 16 * 1024;

std::atomic<bool> ringRefused{false};
std::atomic<bool> ringAllowed{true};

// This thread's submission ring, made on its first group read, with a slot
// in the ring's own file table for each file of a group: an open there takes
// no descriptor of the process.
class ReadRing {
public:
    ReadRing() = default;
    ReadRing(const ReadRing&) = delete;
    ReadRing& operator=(const ReadRing&) = delete;
    ~ReadRing() {
        if (ready_) io_uring_queue_exit(&ring_);
    }

    io_uring* get() {
        if (ready_) return &ring_;
        if (tried_ || ringRefused.load(std::memory_order_relaxed)) return nullptr;
        tried_ = true;
        if (io_uring_queue_init(unsigned(2 * kSmallReadGroup), &ring_, 0) != 0) {
            ringRefused.store(true, std::memory_order_relaxed);
            return nullptr;
        }
        if (io_uring_register_files_sparse(&ring_, unsigned(kSmallReadGroup)) != 0) {
            io_uring_queue_exit(&ring_);
            ringRefused.store(true, std::memory_order_relaxed);
            return nullptr;
        }
        ready_ = true;
        return &ring_;
    }

    // Hands what was queued to the kernel and takes `count` completions;
    // false when the ring failed (nothing is left in flight then only if it
    // never took the entries, so the ring is given up for good).
    template <class Take>
    bool submitAndTake(unsigned count, const Take& take) {
        int submitted = 0;
        do {
            submitted = io_uring_submit_and_wait(&ring_, count);
        } while (submitted == -EINTR);
        if (submitted < 0) {
            giveUp();
            return false;
        }
        for (unsigned seen = 0; seen < count;) {
            io_uring_cqe* cqe = nullptr;
            const int r = io_uring_wait_cqe(&ring_, &cqe);
            if (r == -EINTR) continue;
            if (r != 0) {
                giveUp();
                return false;
            }
            take(cqe->user_data, cqe->res);
            io_uring_cqe_seen(&ring_, cqe);
            ++seen;
        }
        return true;
    }

private:
    void giveUp() {
        io_uring_queue_exit(&ring_);
        ready_ = false;
        ringRefused.store(true, std::memory_order_relaxed);
    }

    io_uring ring_{};
    bool ready_ = false;
    bool tried_ = false;
};

ReadRing& threadRing() {
    thread_local ReadRing ring;
    return ring;
}

// What the kernel says when it has no direct opens or closes (older than 5.15).
bool ringLacks(int res) { return res == -EINVAL || res == -EOPNOTSUPP || res == -ENOSYS || res == -EBADF; }

}  // namespace

void readSmallNativeGroupInto(const int* folderFds, const char* const* nativeNames, std::size_t count, QByteArray* into,
                              std::optional<SmallRead>* got) {
    count = std::min(count, kSmallReadGroup);
    for (std::size_t i = 0; i < count; ++i) got[i].reset();
    if (count == 0 || !ringAllowed.load(std::memory_order_relaxed)) return;
    ReadRing& reader = threadRing();
    io_uring* ring = reader.get();
    if (!ring) return;
    // Opens: a file that is not there is missing, as a single read finds;
    // any other refusal is left to the caller's own read, which fails (or
    // succeeds) with the words a single read has.
    const int flags = O_RDONLY | (noAtimeRefused.load(std::memory_order_relaxed) ? 0 : O_NOATIME);
    unsigned asked = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (folderFds[i] < 0) continue;
        io_uring_sqe* sqe = io_uring_get_sqe(ring);
        io_uring_prep_openat_direct(sqe, folderFds[i], nativeNames[i], flags, 0, unsigned(i));
        io_uring_sqe_set_data64(sqe, i);
        ++asked;
    }
    if (asked == 0) return;
    bool opened[kSmallReadGroup] = {};
    bool lacking = false;
    const bool took = reader.submitAndTake(asked, [&](std::uint64_t i, int res) {
        if (res == 0) {
            opened[i] = true;
        } else if (res == -ENOENT || res == -ENOTDIR) {
            got[i] = SmallRead::missing;
        } else if (ringLacks(res)) {
            lacking = true;
        }
    });
    if (!took) return;
    // Reads, each with its close chained whatever the read gave, so that no
    // slot stays taken.
    constexpr std::uint64_t kClose = std::uint64_t(1) << 32;
    unsigned reading = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!opened[i]) continue;
        QByteArray& buffer = into[i];
        if (buffer.capacity() >= kSmallReadRoom) {
            buffer.resize(buffer.capacity());
        } else {
            buffer = QByteArray(kSmallReadRoom, Qt::Uninitialized);
        }
        io_uring_sqe* read = io_uring_get_sqe(ring);
        io_uring_prep_read(read, int(i), buffer.data(), unsigned(buffer.size()), 0);
        read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
        io_uring_sqe_set_data64(read, i);
        io_uring_sqe* close = io_uring_get_sqe(ring);
        io_uring_prep_close_direct(close, unsigned(i));
        io_uring_sqe_set_data64(close, kClose | i);
        reading += 2;
    }
    bool readsTaken = true;
    if (reading > 0) {
        readsTaken = reader.submitAndTake(reading, [&](std::uint64_t data, int res) {
            if (data & kClose) return;
            const std::size_t i = std::size_t(data);
            // A read that fills the room, or fails, is the caller's to repeat.
            if (res >= 0 && res < into[i].size()) {
                into[i].truncate(res);
                got[i] = SmallRead::endedShort;
            }
        });
    }
    if (!readsTaken) {
        for (std::size_t i = 0; i < count; ++i) {
            if (opened[i]) got[i].reset();
        }
    }
    if (lacking) ringRefused.store(true, std::memory_order_relaxed);
}

void WriteBackRun::start() {
    for (const int fd : std::exchange(fds_, {})) {
#ifdef __linux__
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
        ::close(fd);
    }
    forgetFolder();
}

int WriteBackRun::folder(const QString& path) {
#ifdef __linux__
    if (folderFd_ >= 0 && folderPath_ == path) return folderFd_;
    forgetFolder();
    folderFd_ = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ >= 0) folderPath_ = path;
    return folderFd_;
#else
    (void)path;
    return -1;
#endif
}

void WriteBackRun::forgetFolder() {
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
    folderPath_.clear();
}

void setRingReadsAllowed(bool allowed) { ringAllowed.store(allowed, std::memory_order_relaxed); }

bool ringReadsAvailable() { return ringAllowed.load(std::memory_order_relaxed) && threadRing().get() != nullptr; }

namespace {

// Writes (and unless `sync` is false, syncs) the temporary a replacement
// renames into place.
// Opens the temporary that will replace `target`. Files are their owner's
// alone: a new one 0600, a replaced one keeps only its owner's bits. A
// target known to be new is not looked up: in a folder of thousands of notes
// that look-up waited on the folder's lock behind the other writes' renames.
enum class Target { mayExist, isNew };

// Read, not set: umask() would change it for every thread while it asks.
bool umaskSparesOwner() {
    static const bool spares = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            return ok && (mask & 0600) == 0;
        }
        return false;
    }();
    return spares;
}

int openTemporary(const QString& target, const QString& tmpPath, int exclusive, Target known = Target::mayExist) {
    private_files::refuseIfReadOnly(target);
    mode_t mode = 0600;
    struct stat st {};
    if (known == Target::mayExist && ::stat(QFile::encodeName(target).constData(), &st) == 0) {
        mode = private_files::ownerOnly(st.st_mode & 07777);
    }
    const QByteArray native = QFile::encodeName(tmpPath);
    const int flags = O_WRONLY | O_CREAT | exclusive | O_CLOEXEC;
    int fd = ::open(native.constData(), flags, mode);
    // The folder is nearly always there: it is made only when the open says
    // it is missing, not looked up before every write.
    if (fd < 0 && errno == ENOENT) {
        ensureParent(target);
        fd = ::open(native.constData(), flags, mode);
    }
    if (fd < 0) throw ioError(QStringLiteral("open"), tmpPath, errno);
    // A reused temporary (O_TRUNC) keeps the mode it was made with; a file
    // made here for a new target has it already unless the umask took an
    // owner's bit.
    if (known == Target::mayExist || !(exclusive & O_EXCL) || !umaskSparesOwner()) ::fchmod(fd, mode);
    return fd;
}

void writeTemporary(const QString& target, const QByteArray& data, const QString& tmpPath, int exclusive,
                    bool sync = true, Target known = Target::mayExist) {
    const int fd = openTemporary(target, tmpPath, exclusive, known);
    const QByteArray nativeTmp = QFile::encodeName(tmpPath);
    try {
        writeAll(fd, data, tmpPath);
        if (sync && ::fsync(fd) != 0) throw ioError(QStringLiteral("fsync"), tmpPath, errno);
#ifdef __linux__
        // Unsynced: start the write-back now, so the later flush mostly waits
        // for what is already on its way.
        if (!sync) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    } catch (...) {
        ::close(fd);
        ::unlink(nativeTmp.constData());
        throw;
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(nativeTmp.constData());
        throw ioError(QStringLiteral("close"), tmpPath, err);
    }
}

void renameIntoPlace(const QString& target, const QString& tmpPath, bool syncFolder = true, bool holdReplaced = true) {
    const QByteArray nativeTmp = QFile::encodeName(tmpPath);
    const QByteArray nativeTarget = QFile::encodeName(target);
    const QString dir = QFileInfo(target).absolutePath();
    // The replaced file is freed when its last reference goes, which on some
    // file systems waits for the disk (a discard of its blocks): a reference
    // held across the rename and let go on a worker keeps that off this write.
    const int old = holdReplaced ? ::open(nativeTarget.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    int renameErr = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (renameFile(nativeTmp.constData(), nativeTarget.constData()) == 0) {
            if (old >= 0) tessik::detail_atomic_file::releaseLater(old);
            if (syncFolder) syncDirectory(dir);
            return;
        }
        renameErr = errno;
        if (renameErr == ENOENT && !QFileInfo::exists(tmpPath)) break;
        QThread::msleep(50);
    }
    if (old >= 0) ::close(old);
    // Writing the target in place would tear it if the process died on the
    // way: the old file stays whole, the new content stays in the temporary
    // (swept once it is old), and the caller hears of the failure.
    throw ioError(QStringLiteral("rename"), target, renameErr);
}

}  // namespace

StagedFile::StagedFile(const QString& target)
    : tmp_(AtomicWriter::tmpSiblingOf(target)), fd_(openTemporary(target, tmp_, O_EXCL)) {}

StagedFile::~StagedFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(QFile::encodeName(tmp_).constData());
}

void StagedFile::append(const char* data, qsizetype n) { writeAll(fd_, data, n, tmp_); }

void StagedFile::writeAt(qsizetype offset, const char* data, qsizetype n) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd_, data, static_cast<size_t>(n), static_cast<off_t>(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            throw ioError(QStringLiteral("write"), tmp_, errno);
        }
        data += w;
        offset += w;
        n -= w;
    }
}

QString StagedFile::finish() {
    if (::fsync(fd_) != 0) throw ioError(QStringLiteral("fsync"), tmp_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(tmp_).constData());
        throw ioError(QStringLiteral("close"), tmp_, err);
    }
    return tmp_;
}

namespace {

void writeStaged(const QString& target, const QByteArray& data, const QString& tmpPath) {
    writeTemporary(target, data, tmpPath, O_EXCL);
}

void replaceThrough(const QString& target, const QByteArray& data, const QString& tmpPath, int exclusive) {
    writeTemporary(target, data, tmpPath, exclusive);
    renameIntoPlace(target, tmpPath);
}

#ifdef __linux__
// A new file made without a name in its folder and named once it is whole:
// the folder gets one entry (not a temporary's, then a rename), and the file
// system picks its inode outside the folder's lock, which every other file
// written into the folder meanwhile waits on. A kill before the name is
// given leaves nothing behind. False when the file system makes no such
// files or the name cannot be given this way: nothing was written then.
bool linkNewFile(const QString& target, const QByteArray& data, const QString& folder, WriteBackRun* run) {
    private_files::refuseIfReadOnly(target);
    static std::atomic<bool> unsupported{false};
    if (unsupported.load(std::memory_order_relaxed)) return false;
    const int flags = O_TMPFILE | O_WRONLY | O_CLOEXEC;
    // A run's files are made and named through its folder's descriptor: the
    // walk of the folder's path was a part of every file's open and link.
    int atDir = run ? run->folder(folder) : -1;
    int fd = atDir >= 0 ? ::openat(atDir, ".", flags, 0600) : -1;
    if (fd < 0 && atDir >= 0) {
        // Removed meanwhile, or not a file system that makes nameless
        // files: the path's open below says which.
        run->forgetFolder();
        atDir = -1;
    }
    if (fd < 0) {
        const QByteArray nativeFolder = QFile::encodeName(folder);
        fd = ::open(nativeFolder.constData(), flags, 0600);
        if (fd < 0 && errno == ENOENT) {
            ensureParent(target);
            fd = ::open(nativeFolder.constData(), flags, 0600);
        }
    }
    if (fd < 0) {
        // Not a file system that makes nameless files, or no folder there:
        // the ordinary write, which reports what is wrong with the folder.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) unsupported = true;
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};
    if (!umaskSparesOwner()) ::fchmod(fd, 0600);
    writeAll(fd, data, target);
    // Named through its descriptor where the kernel lets this process (it
    // answers ENOENT where it does not), else through /proc, whose path
    // costs a walk of its own for every file.
    static std::atomic<bool> byDescriptorRefused{false};
    auto linkAs = [fd](int dir, const QByteArray& name) {
        if (!byDescriptorRefused.load(std::memory_order_relaxed)) {
            if (::linkat(fd, "", dir, name.constData(), AT_EMPTY_PATH) == 0) return 0;
            if (errno != ENOENT) return errno;
        }
        const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), dir, name.constData(), AT_SYMLINK_FOLLOW) != 0) return errno;
        byDescriptorRefused = true;
        return 0;
    };
    auto closeOrUnlink = [&closer, run](int dir, const QByteArray& name, const QString& path) {
        const int fd = std::exchange(closer.fd, -1);
        // A run starts the write-back later and closes the file then. Only
        // local file systems make nameless files, and their close reports
        // nothing; a late write error is the closing flush's to report.
        if (run) {
            run->add(fd);
            return;
        }
        // As for a named temporary: the later flush mostly waits for what is
        // on its way.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        if (::close(fd) != 0) {
            const int err = errno;
            ::unlinkat(dir, name.constData(), 0);
            throw ioError(QStringLiteral("close"), path, err);
        }
    };
    const int dir = atDir >= 0 ? atDir : AT_FDCWD;
    const QByteArray nativeTarget =
        atDir >= 0 ? QFile::encodeName(target.mid(target.lastIndexOf(QLatin1Char('/')) + 1)) : QFile::encodeName(target);
    const int err = linkAs(dir, nativeTarget);
    if (err == 0) {
        closeOrUnlink(dir, nativeTarget, target);
        return true;
    }
    // The folder gone meanwhile, or no /proc to name the file by (nor the
    // right to): the ordinary write, which makes the folder again as it would.
    if (err == ENOENT || err == EPERM || err == EACCES) {
        if (run && atDir >= 0) run->forgetFolder();
        if (err != ENOENT || ::access("/proc/self/fd", F_OK) != 0) unsupported = true;
        return false;
    }
    if (err != EEXIST) throw ioError(QStringLiteral("link"), target, err);
    // Something stands there after all: replaced by a rename, as any write does.
    const QString tmp = AtomicWriter::tmpSiblingOf(target);
    const QByteArray nativeTmp = QFile::encodeName(tmp);
    if (const int tmpErr = linkAs(AT_FDCWD, nativeTmp)) throw ioError(QStringLiteral("link"), tmp, tmpErr);
    closeOrUnlink(AT_FDCWD, nativeTmp, tmp);
    renameIntoPlace(target, tmp, false, false);
    return true;
}
#endif

void replaceUnsynced(const QString& target, const QByteArray& data, const QString& folder, WriteBackRun* run) {
#ifdef __linux__
    if (linkNewFile(target, data, folder, run)) return;
#else
    (void)run;
#endif
    const QString tmp = AtomicWriter::tmpSiblingOf(target);
    writeTemporary(target, data, tmp, O_EXCL, false, Target::isNew);
    // Mostly new files, in batches: a look-up of a target that is not there
    // would cost more than the release it saves.
    renameIntoPlace(target, tmp, false, false);
}

// The folder of `path`, cut from an absolute path without QFileInfo's look
// at it (a cost of its own in a batch of thousands of files).
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1String("/.")) || path.contains(QLatin1String("//"))) {
        return QFileInfo(path).absolutePath();
    }
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// fdatasync: the size and blocks are flushed with the data, which is all a
// reader after a power cut needs of a file written whole.
// `folderFd` (when not -1) is the path's folder opened: the name alone is
// looked up in it, not the whole path walked again for each of thousands.
void syncOne(const QString& path, int folderFd = -1, const QByteArray& name = {}) {
    const QByteArray native = folderFd >= 0 ? QByteArray() : QFile::encodeName(path);
    const int fd = folderFd >= 0 ? ::openat(folderFd, name.constData(), O_RDONLY | O_CLOEXEC)
                                 : ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return;
        throw ioError(QStringLiteral("open"), path, errno);
    }
    if (::fdatasync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        throw ioError(QStringLiteral("fsync"), path, err);
    }
    ::close(fd);
}

struct FlushAhead {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    std::exception_ptr failure;
    QThreadPool* pool = newProcessPool(1);

    // The failure of the flushes asked so far, once the one running ended.
    std::exception_ptr takeFailure() {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return !running; });
        return std::exchange(failure, {});
    }
};

FlushAhead& flushAhead() {
    static FlushAhead* const state = new FlushAhead;
    return *state;
}

}  // namespace

void flushDiskAhead(const QString& folder) {
    FlushAhead& state = flushAhead();
    {
        std::lock_guard lock(state.mutex);
        if (state.running) return;
        state.running = true;
    }
    state.pool->start(thread_hand_over::job([folder, &state] {
        std::exception_ptr failure;
        try {
            syncDirectory(folder);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(state.mutex);
            if (failure && !state.failure) state.failure = failure;
            state.running = false;
        }
        state.ended.notify_all();
    }));
}

void syncWritten(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // A flush asked ahead failed: what it was to put on disk may not be there.
    if (std::exception_ptr failure = flushAhead().takeFailure()) std::rethrow_exception(failure);
    // Flushes issued side by side share the file system's journal commits;
    // the lanes wait on the disk, not the processor (8 took about twice as
    // long over 10,000 files as 32).
    const qsizetype lanes = std::min<qsizetype>(32, (paths.size() + 31) / 32);
    // Each folder opened once, and synced through the same descriptor at the
    // end; one that does not open is left to each file's own open to report.
    struct Folder {
        int fd = -1;
        QString path;
    };
    QHash<QString, int> folderIndex;
    std::vector<Folder> folders;
    std::vector<std::pair<int, QByteArray>> named(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const QString folder = folderOf(path);
        auto at = folderIndex.constFind(folder);
        if (at == folderIndex.constEnd()) {
            const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            folders.push_back(Folder{fd, folder});
            at = folderIndex.insert(folder, int(folders.size() - 1));
        }
        const int fd = folders[size_t(*at)].fd;
        // The name is what follows the last slash, as QFileInfo's fileName().
        if (fd >= 0) named[size_t(i)] = {fd, QFile::encodeName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1))};
    }
    struct Closer {
        std::vector<Folder>& folders;
        ~Closer() {
            for (const Folder& f : folders) {
                if (f.fd >= 0) ::close(f.fd);
            }
        }
    } closer{folders};
    std::atomic<qsizetype> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto lane = [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++) {
            try {
                const auto& [folderFd, name] = named[size_t(i)];
                if (name.isEmpty()) {
                    syncOne(paths[i]);
                } else {
                    syncOne(paths[i], folderFd, name);
                }
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                return;
            }
        }
    };
    std::vector<std::thread> helpers;
    for (qsizetype i = 1; i < lanes; ++i) helpers.emplace_back(lane);
    lane();
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
    for (const Folder& f : folders) {
        if (f.fd < 0) {
            syncDirectory(f.path);
            continue;
        }
        // The files' names are in it: the index written next lists them.
        // EINVAL: a file system that cannot flush a folder at all.
        if (syncFolderEntries(f.fd) != 0) {
            const int err = errno;
            if (err != EINVAL) throw ioError(QStringLiteral("fsync"), f.path, err);
        }
    }
}

void replaceFile(const QString& target, const QByteArray& data) {
    // O_EXCL: the name is this write's own; an existing file is not ours to reuse.
    replaceThrough(target, data, AtomicWriter::tmpSiblingOf(target), O_EXCL);
}

void replaceFile(const QString& target, const QByteArray& data, const QString& tmpPath) {
    replaceThrough(target, data, tmpPath, O_TRUNC);
}

}  // namespace atomic_file

namespace tessik::detail_atomic_file {
struct Job;
}  // namespace tessik::detail_atomic_file

struct EarlyAtomicWrite::State {
    QString path;
    std::mutex mutex;
    enum class Stage { writing, staged, failed } stage = Stage::writing;
    enum class Verdict { open, commit, discard } verdict = Verdict::open;
    // Its rename reached the head of the path's queue before the temporary
    // was written: the stage's worker drains the queue once it is.
    bool parked = false;
    QString tmp;
    std::exception_ptr failure;
    std::shared_ptr<tessik::detail_atomic_file::Job> job;  // the rename, its promise started
};

namespace tessik::detail_atomic_file {

struct Job {
    QByteArray data;
    bool unsynced = false;
    // An early write's rename: it waits at the head of the queue until its
    // temporary is written (see EarlyAtomicWrite).
    std::shared_ptr<EarlyAtomicWrite::State> early;
    QString staged;  // a staged temporary to rename into place instead of writing data
    bool removal = false;  // deletes the file instead of writing it
    std::function<bool()> condition;
    std::function<void()> afterRename;
    // Only writeIf's future carries whether the write went ahead. The others
    // hand out void views, which hold no typed reference: the worker's
    // letting go of the promise is then the last one, and Qt clears a typed
    // result store there without the record's lock, while the waiter may be
    // walking it to attach a watcher. With no result, there is nothing to free.
    bool answers = false;
    std::optional<QPromise<bool>> promise{std::in_place};
    // Set for a blocking write. Its waiter does not wait on the QFuture: once
    // the application object is gone (the end of main, static destructors)
    // QFuture::waitForFinished dereferences a global pool that no longer
    // exists.
    std::optional<std::promise<void>> landed;
};

struct Queue {
    std::deque<std::shared_ptr<Job>> jobs;
    bool running = false;
};

// The state every AtomicWriter object shares: one queue per path in the process.
struct Core {
    Core() {
        // Its own pool, so a blocking write from a worker never waits on a
        // pool that is full of such workers.
        pool.setMaxThreadCount(4);
    }

    std::mutex mutex;
    std::unordered_map<QString, Queue> queues;
    QSet<QString> swept;  // folders already swept of stale temporaries
    std::atomic<qint64> staleAgeSecs{6 * 3600};
    QThreadPool pool;
};

Core& core() {
    // Never destroyed: a static made before the first write may still write
    // from its own destructor when the process ends.
    static Core* c = new Core;
    // Writes queued when the process ends land before it goes.
    static const struct Drain {
        ~Drain() { c->pool.waitForDone(); }
    } drain;
    return *c;
}

void releaseLater(int fd) {
    core().pool.start(thread_hand_over::job([fd] { ::close(fd); }));
}

void purgeStaleTmpFiles(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) return;
    // Only the temporaries this writer leaves behind: "<name>.<pid>-<random>[.<n>].tmp".
    static const QRegularExpression& ours =
        *new QRegularExpression(QStringLiteral("^.+\\.\\d+-\\d+(\\.\\d+)?\\.tmp$"));
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-core().staleAgeSecs.load());
    const auto entries = dir.entryInfoList({QStringLiteral("*.tmp")},
                                           QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System);
    for (const QFileInfo& fi : entries) {
        if (!ours.match(fi.fileName()).hasMatch()) continue;
        if (fi.lastModified().toUTC() < cutoff) QFile::remove(fi.absoluteFilePath());
    }
}

void writeOne(const QString& path, const QByteArray& data, bool unsynced, atomic_file::WriteBackRun* run = nullptr) {
    // One sweep per folder: listing the folder on the first write of every new
    // file would make creating many notes quadratic.
    const QString folder = atomic_file::folderOf(path);
    bool sweep = false;
    {
        std::lock_guard lock(core().mutex);
        if (!core().swept.contains(folder)) {
            core().swept.insert(folder);
            sweep = true;
        }
    }
    if (sweep) purgeStaleTmpFiles(folder);
    if (unsynced) {
        atomic_file::replaceUnsynced(path, data, folder, run);
    } else {
        atomic_file::replaceFile(path, data);
    }
}

void removeInPlace(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        if (err == ENOENT) return;
        throw IoError(QStringLiteral("Could not delete %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))),
                      QStringLiteral("无法删除 %1：%2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
    atomic_file::syncDirectory(atomic_file::folderOf(path));
}

// Whether an early write's temporary is written (or failed); parks the
// queue behind it otherwise. Under the queues' lock.
bool earlyStaged(Job& job) {
    using Stage = EarlyAtomicWrite::State::Stage;
    EarlyAtomicWrite::State& e = *job.early;
    std::lock_guard lock(e.mutex);
    if (e.stage == Stage::writing) {
        e.parked = true;
        return false;
    }
    if (e.stage == Stage::staged) job.staged = e.tmp;
    return true;
}

void drain(const QString& path) {
    Core& c = core();
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(c.mutex);
            Queue& q = c.queues[path];
            if (q.jobs.empty()) {
                c.queues.erase(path);
                return;
            }
            job = q.jobs.front();
            if (job->early && !earlyStaged(*job)) return;  // its worker drains on from here
            q.jobs.pop_front();
        }
        std::exception_ptr failure;
        try {
            if (job->early && job->early->failure) std::rethrow_exception(job->early->failure);
            const bool go = !job->condition || job->condition();
            if (go && job->removal) {
                removeInPlace(path);
            } else if (go && !job->staged.isEmpty()) {
                atomic_file::renameIntoPlace(path, job->staged, !job->unsynced);
                if (job->afterRename) job->afterRename();
            } else if (go) {
                writeOne(path, job->data, job->unsynced);
            }
            if (job->answers) thread_hand_over::inQtsRecord([&] { job->promise->addResult(go); });
        } catch (...) {
            failure = std::current_exception();
            thread_hand_over::inQtsRecord([&] { job->promise->setException(failure); });
        }
        thread_hand_over::handOverFrom(thread_hand_over::token(job->promise->future()));
        job->promise->finish();
        thread_hand_over::letGoOfFinished(job->promise);
        if (job->landed) {
            if (failure) {
                job->landed->set_exception(failure);
            } else {
                job->landed->set_value();
            }
        }
        // A failure's last reference may go here, after its waiter read it,
        // ordered by the standard library's own count.
        if (failure) thread_hand_over::inQtsRecord([&] {
            failure = nullptr;
            job.reset();
        });
    }
}

}  // namespace tessik::detail_atomic_file

const QString& AtomicWriter::writeToken() {
    // Never destroyed: a write at exit still names its temporary with it.
    static const QString& token = *new QString(QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(
        QRandomGenerator::system()->bounded(2147483647u)));
    return token;
}

QString AtomicWriter::tmpSiblingOf(const QString& path) {
    static std::atomic<quint64> next{0};
    return path + QLatin1Char('.') + writeToken() + QLatin1Char('.') + QString::number(next++) +
           QStringLiteral(".tmp");
}

void AtomicWriter::waitForQueuedWrites() { tessik::detail_atomic_file::core().pool.waitForDone(); }

void AtomicWriter::setStaleAgeSecs(qint64 secs) { tessik::detail_atomic_file::core().staleAgeSecs = secs; }

namespace tessik::detail_atomic_file {

// Queues the job behind the path's earlier writes; true when no writer runs
// for the path, so the caller must drain it.
bool queueBehind(const QString& path, std::shared_ptr<Job> job) {
    Core& c = core();
    std::lock_guard lock(c.mutex);
    Queue& q = c.queues[path];
    q.jobs.push_back(std::move(job));
    if (q.running) return false;
    q.running = true;
    return true;
}

QFuture<bool> enqueue(const QString& path, std::shared_ptr<Job> job) {
    job->promise->start();
    QFuture<bool> future = job->promise->future();
    if (queueBehind(path, std::move(job))) core().pool.start(thread_hand_over::job([path] { drain(path); }));
    return future;
}

}  // namespace tessik::detail_atomic_file

QFuture<void> AtomicWriter::write(const QString& path, const QByteArray& data) {
    using namespace tessik::detail_atomic_file;
    auto job = std::make_shared<Job>();
    job->data = data;
    return QFuture<void>(enqueue(path, std::move(job)));
}

QFuture<bool> AtomicWriter::writeIf(const QString& path, const QByteArray& data, std::function<bool()> stillExpected) {
    using namespace tessik::detail_atomic_file;
    auto job = std::make_shared<Job>();
    job->data = data;
    job->condition = std::move(stillExpected);
    job->answers = true;
    return enqueue(path, std::move(job));
}

QFuture<void> AtomicWriter::remove(const QString& path) {
    using namespace tessik::detail_atomic_file;
    auto job = std::make_shared<Job>();
    job->removal = true;
    return QFuture<void>(enqueue(path, std::move(job)));
}

QFuture<void> AtomicWriter::writeUnsynced(const QString& path, const QByteArray& data) {
    using namespace tessik::detail_atomic_file;
    auto job = std::make_shared<Job>();
    job->data = data;
    job->unsynced = true;
    return QFuture<void>(enqueue(path, std::move(job)));
}

void AtomicWriter::writeUnsyncedHere(const QString& path, const QByteArray& data, atomic_file::WriteBackRun* run) {
    using namespace tessik::detail_atomic_file;
    // No write of the path under way (a new note's file, nearly always):
    // this thread takes the path's turn and writes at once, without a job
    // and its promises; writes queued meanwhile run after it, here.
    {
        Core& c = core();
        bool mine = false;
        {
            std::lock_guard lock(c.mutex);
            auto [at, made] = c.queues.try_emplace(path);
            if (made) at->second.running = true;
            mine = made;
        }
        if (mine) {
            std::exception_ptr failure;
            try {
                writeOne(path, data, true, run);
            } catch (...) {
                failure = std::current_exception();
            }
            drain(path);
            if (failure) std::rethrow_exception(failure);
            return;
        }
    }
    // Queued like any write, so that it lands in turn; when the path has no
    // writer running, this thread drains it instead of waking one.
    auto job = std::make_shared<Job>();
    job->data = data;
    job->unsynced = true;
    std::future<void> landed = job->landed.emplace().get_future();
    job->promise->start();
    if (queueBehind(path, std::move(job))) drain(path);
    landed.get();
}

QFuture<QString> AtomicWriter::stage(const QString& path, const QByteArray& data) {
    // Outside the path's queue: the temporary is this write's alone.
    return thread_hand_over::run(&tessik::detail_atomic_file::core().pool, [path, data] {
        const QString tmp = tmpSiblingOf(path);
        atomic_file::writeStaged(path, data, tmp);
        return tmp;
    });
}

QFuture<void> AtomicWriter::commit(const QString& path, const QString& staged) {
    using namespace tessik::detail_atomic_file;
    auto job = std::make_shared<Job>();
    job->staged = staged;
    return QFuture<void>(enqueue(path, std::move(job)));
}

QFuture<void> AtomicWriter::commitUnsynced(const QString& path, const QString& staged, std::function<void()> afterRename) {
    using namespace tessik::detail_atomic_file;
    auto job = std::make_shared<Job>();
    job->staged = staged;
    job->unsynced = true;
    job->afterRename = std::move(afterRename);
    return QFuture<void>(enqueue(path, std::move(job)));
}

void AtomicWriter::discard(const QString& staged) { QFile::remove(staged); }

std::shared_ptr<EarlyAtomicWrite> AtomicWriter::startEarly(const QString& path, const QByteArray& data) {
    using namespace tessik::detail_atomic_file;
    auto state = std::make_shared<EarlyAtomicWrite::State>();
    state->path = path;
    state->job = std::make_shared<Job>();
    state->job->early = state;
    state->job->promise->start();
    core().pool.start(thread_hand_over::job([state, data] {
        using State = EarlyAtomicWrite::State;
        const QString tmp = tmpSiblingOf(state->path);
        std::exception_ptr failure;
        try {
            atomic_file::writeStaged(state->path, data, tmp);
        } catch (...) {
            failure = std::current_exception();
        }
        bool drainHere = false, unwanted = false;
        {
            std::lock_guard lock(state->mutex);
            if (failure) {
                state->stage = State::Stage::failed;
                state->failure = failure;
            } else {
                state->stage = State::Stage::staged;
                state->tmp = tmp;
            }
            drainHere = std::exchange(state->parked, false);
            unwanted = state->verdict == State::Verdict::discard;
        }
        if (unwanted && !failure) QFile::remove(tmp);
        // Committed while it was written and next in its path's turn: renamed
        // from here, as the worker a commit would wake would do.
        if (drainHere) drain(state->path);
    }));
    return std::make_shared<EarlyAtomicWrite>(std::move(state));
}

EarlyAtomicWrite::~EarlyAtomicWrite() { discard(); }

const QString& EarlyAtomicWrite::path() const { return state_->path; }

QFuture<void> EarlyAtomicWrite::commit() {
    using namespace tessik::detail_atomic_file;
    State& s = *state_;
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(s.mutex);
        if (s.verdict != State::Verdict::open || !s.job) return {};
        s.verdict = State::Verdict::commit;
        job = std::move(s.job);
    }
    QFuture<void> landed(job->promise->future());
    // Queued now, so that it lands in turn with the writes of the path asked
    // for before and after this commit, whenever its temporary is written.
    if (queueBehind(s.path, job)) {
        bool writing = false;
        {
            std::lock_guard lock(s.mutex);
            writing = s.stage == State::Stage::writing;
            if (writing) s.parked = true;
        }
        if (!writing) core().pool.start(thread_hand_over::job([path = s.path] { drain(path); }));
    }
    return landed;
}

void EarlyAtomicWrite::discard() {
    State& s = *state_;
    bool staged = false;
    std::shared_ptr<tessik::detail_atomic_file::Job> job;
    {
        std::lock_guard lock(s.mutex);
        if (s.verdict != State::Verdict::open) return;
        s.verdict = State::Verdict::discard;
        staged = s.stage == State::Stage::staged;
        job = std::move(s.job);
    }
    if (staged) QFile::remove(s.tmp);
    // Nobody waits for it: the future ends without a result.
    if (job) {
        job->early.reset();
        job->promise->finish();
    }
}

void AtomicWriter::writeBlocking(const QString& path, const QByteArray& data) {
    using namespace tessik::detail_atomic_file;
    auto job = std::make_shared<Job>();
    job->data = data;
    std::future<void> landed = job->landed.emplace().get_future();
    enqueue(path, std::move(job));
    landed.get();  // rethrows the write's failure
}
