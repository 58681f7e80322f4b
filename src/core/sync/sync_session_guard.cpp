#include "core/sync/sync_session_guard.h"

#include "core/sync/sync_files.h"
#include "foundation/io/private_files.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SyncSessionGuard& SyncSessionGuard::instance() {
    static SyncSessionGuard shared;
    return shared;
}

SyncSessionGuard::~SyncSessionGuard() {
    for (int fd : std::as_const(held_)) ::close(fd);
    for (int fd : std::as_const(ready_)) ::close(fd);
}

namespace tessik::detail_sync_session_guard {

IoError lockedElsewhere() {
    return IoError(QStringLiteral("Another program is syncing this vault right now"),
                   QStringLiteral("另一个程序正在同步此笔记库"), QStringLiteral("sync_locked"));
}

int openLockFile(const QString& file) {
    private_files::makeFolders(QFileInfo(file).absolutePath());
    return ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace tessik::detail_sync_session_guard

QString SyncSessionGuard::keyOf(const QString& folder) {
    QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key;
}

QString SyncSessionGuard::lockFileOf(const QString& folder) { return keyOf(folder) + QStringLiteral("/.sync/lock"); }

bool SyncSessionGuard::holds(const QString& folder) const {
    QMutexLocker lock(&mutex_);
    return held_.contains(keyOf(folder));
}

QCoro::Task<void> SyncSessionGuard::acquire(QString folder) {
    const QString key = keyOf(folder);
    if (holds(key)) co_return;
    namespace d = tessik::detail_sync_session_guard;
    int ready = -1;
    {
        QMutexLocker lock(&mutex_);
        auto it = ready_.find(key);
        if (it != ready_.end()) {
            ready = *it;
            ready_.erase(it);
        }
    }
    if (ready >= 0) {
        // Locking a file already open waits on no disk. A file taken away
        // since it was opened is no longer the lock others take.
        struct stat st {};
        if (::fstat(ready, &st) == 0 && st.st_nlink > 0) {
            if (::flock(ready, LOCK_EX | LOCK_NB) != 0) {
                ::close(ready);
                throw d::lockedElsewhere();
            }
            QMutexLocker lock(&mutex_);
            if (held_.contains(key)) {
                ::close(ready);
            } else {
                held_.insert(key, ready);
            }
            co_return;
        }
        ::close(ready);
    }
    const QString file = lockFileOf(key);
    auto lockIt = [file] {
        const int opened = d::openLockFile(file);
        if (opened < 0) {
            const int err = errno;
            throw IoError(QStringLiteral("Cannot open the sync lock %1: %2").arg(file, systemErrorText(err)),
                          QStringLiteral("无法打开同步锁 %1：%2").arg(file, systemErrorText(err)),
                          QStringLiteral("io_error"));
        }
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            ::close(opened);
            throw d::lockedElsewhere();
        }
        return opened;
    };
    const int fd = co_await sync_files::run(std::move(lockIt));
    QMutexLocker lock(&mutex_);
    if (held_.contains(key)) {
        ::close(fd);
        co_return;
    }
    held_.insert(key, fd);
}

QCoro::Task<void> SyncSessionGuard::release(QString folder) {
    int fd = -1;
    {
        QMutexLocker lock(&mutex_);
        auto it = held_.find(keyOf(folder));
        if (it != held_.end()) {
            fd = *it;
            held_.erase(it);
        }
    }
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    co_return;
}

QCoro::Task<void> SyncSessionGuard::prepare(QString folder) {
    const QString key = keyOf(folder);
    if (holds(key)) co_return;
    auto openIt = [file = lockFileOf(key)] { return tessik::detail_sync_session_guard::openLockFile(file); };
    int fd = -1;
    try {
        fd = co_await sync_files::run(std::move(openIt));
    } catch (const std::exception&) {
    }
    if (fd < 0) co_return;
    QMutexLocker lock(&mutex_);
    if (held_.contains(key)) {
        ::close(fd);
        co_return;
    }
    auto it = ready_.find(key);
    if (it != ready_.end()) {
        ::close(*it);
        *it = fd;
    } else {
        ready_.insert(key, fd);
    }
}
