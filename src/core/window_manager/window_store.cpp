#include "core/window_manager/window_store.h"

#include "services/file_service/file_service.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace window_store {
namespace detail_window_store {

void narrowMode(const QByteArray& native, mode_t wanted) {
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return;
    if (st.st_uid != ::geteuid() || S_ISLNK(st.st_mode)) return;
    if ((st.st_mode & 07777) != wanted) ::chmod(native.constData(), wanted);
}

}  // namespace detail_window_store

FileLock::FileLock(const QString& file) : path_(file + QStringLiteral(".lock")) {}

FileLock::~FileLock() {
    // Closing drops the lock. The file stays: a window waiting on it would
    // otherwise hold a lock on a name another window has made anew.
    if (fd_ >= 0) ::close(fd_);
}

void FileLock::release() {
    if (held_) ::flock(fd_, LOCK_UN);
    held_ = false;
}

bool FileLock::acquire(int waitMs) {
    if (held_) return true;
    const QByteArray native = QFile::encodeName(path_);
    if (fd_ < 0) {
        fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return false;
        detail_window_store::narrowMode(native, 0600);
    }
    // Each holder leaves a mark of its own in the file. While the mark
    // changes the lock is passing between windows and the wait goes on;
    // only a holder that keeps it `waitMs` without letting go ends it.
    using Steady = std::chrono::steady_clock;
    Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(waitMs);
    quint64 lastMark = 0;
    unsigned long pause = 1;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            static std::atomic<quint32> taken{0};
            const quint64 mark = (quint64(::getpid()) << 32) | ++taken;
            if (::pwrite(fd_, &mark, sizeof mark, 0) != ssize_t(sizeof mark)) {
                // Unmarked, waiters may give up on us sooner; the lock holds all the same.
            }
            held_ = true;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        quint64 mark = 0;
        if (::pread(fd_, &mark, sizeof mark, 0) == ssize_t(sizeof mark) && mark != lastMark) {
            lastMark = mark;
            deadline = Steady::now() + std::chrono::milliseconds(waitMs);
        }
        if (Steady::now() >= deadline) return false;
        QThread::msleep(pause);
        pause = std::min<unsigned long>(pause * 2, 10);
    }
}

QString ensureFolder(const QString& supportDir) {
    const QString folder = QDir(supportDir).filePath(QStringLiteral(".tessik"));
    QDir().mkpath(supportDir);
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        throw IoError(QStringLiteral("Cannot create %1: %2").arg(folder, reason),
                      QStringLiteral("无法创建 %1：%2").arg(folder, reason), QStringLiteral("write_failed"));
    }
    detail_window_store::narrowMode(native, 0700);
    return folder;
}

void ensureFile(const QString& file, const QByteArray& initial) {
    const QByteArray native = QFile::encodeName(file);
    if (QFileInfo::exists(file)) {
        detail_window_store::narrowMode(native, 0600);
        return;
    }
    FileLock lock(file);
    if (!lock.acquire(kLockWaitMs)) return;
    if (!QFileInfo::exists(file)) writeWithRetry(file, initial);
}

std::optional<QByteArray> read(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

bool writeWithRetry(const QString& file, const QByteArray& bytes) {
    int pause = kFirstRetryPauseMs;
    for (int attempt = 1;; ++attempt) {
        try {
            FileService::instance().writer().writeBlocking(file, bytes);
            return true;
        } catch (const std::exception& e) {
            if (attempt >= kWriteAttempts) {
                qWarning().noquote() << "[WindowStore] write failed, file kept as it was:" << file << e.what();
                return false;
            }
        }
        QThread::msleep(static_cast<unsigned long>(pause));
        pause *= 2;
    }
}

bool changeLocked(const QString& file, const Change& change) {
    FileLock lock(file);
    if (!lock.acquire(kLockWaitMs)) {
        qWarning().noquote() << "[WindowStore] lock not had:" << file;
        return false;
    }
    const QByteArray current = read(file).value_or(QByteArray());
    const std::optional<QByteArray> next = change(current);
    if (!next) return true;
    return writeWithRetry(file, *next);
}

}  // namespace window_store
