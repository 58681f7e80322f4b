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
#include <unistd.h>

SyncSessionGuard& SyncSessionGuard::instance() {
    static SyncSessionGuard shared;
    return shared;
}

SyncSessionGuard::~SyncSessionGuard() {
    for (int fd : std::as_const(held_)) ::close(fd);
}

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
    const QString file = lockFileOf(key);
    auto lockIt = [file] {
        private_files::makeFolders(QFileInfo(file).absolutePath());
        const int opened = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (opened < 0) {
            const int err = errno;
            throw IoError(QStringLiteral("Cannot open the sync lock %1: %2").arg(file, systemErrorText(err)),
                          QStringLiteral("无法打开同步锁 %1：%2").arg(file, systemErrorText(err)),
                          QStringLiteral("io_error"));
        }
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            ::close(opened);
            throw IoError(QStringLiteral("Another program is syncing this vault right now"),
                          QStringLiteral("另一个程序正在同步此笔记库"), QStringLiteral("sync_locked"));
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
