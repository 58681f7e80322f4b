#include "core/window_manager/window_store.h"

#include "services/file_service/file_service.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QThread>

#include <cerrno>
#include <cstring>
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
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockWaitMs)) return;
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
    QLockFile lock(file + QStringLiteral(".lock"));
    // A lock left by a killed window goes stale; live ones hold it for milliseconds.
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockWaitMs)) {
        qWarning().noquote() << "[WindowStore] lock not had:" << file;
        return false;
    }
    const QByteArray current = read(file).value_or(QByteArray());
    const std::optional<QByteArray> next = change(current);
    if (!next) return true;
    return writeWithRetry(file, *next);
}

}  // namespace window_store
