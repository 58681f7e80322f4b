#pragma once
// Records, in order, each folder flush and each rename the atomic writes of
// this process make ("sync <folder's real path>", "rename <target>"), for
// tests of what must reach the disk before what. A rename whose target
// `failRename` accepts fails with EIO. The writes' own calls come back when
// the log goes.
#include "foundation/io/atomic_file.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <mutex>
#include <unistd.h>

class WriteOrderLog {
public:
    WriteOrderLog() {
        atomic_file::setFolderSyncForTests([this](int fd) {
            char target[PATH_MAX] = {};
            const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
            const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
            add(QStringLiteral("sync ") + QFile::decodeName(QByteArray(target, n > 0 ? n : 0)));
            return ::fsync(fd);
        });
        atomic_file::setRenameForTests([this](const char* from, const char* to) {
            const QString target = QFile::decodeName(to);
            add(QStringLiteral("rename ") + target);
            if (failRename && failRename(target)) {
                errno = EIO;
                return -1;
            }
            return ::rename(from, to);
        });
    }
    ~WriteOrderLog() {
        atomic_file::setFolderSyncForTests({});
        atomic_file::setRenameForTests({});
    }
    WriteOrderLog(const WriteOrderLog&) = delete;
    WriteOrderLog& operator=(const WriteOrderLog&) = delete;

    QStringList events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::string text() const { return events().join(QLatin1Char('\n')).toStdString(); }

    // Set while no write runs.
    std::function<bool(const QString& target)> failRename;

private:
    void add(const QString& event) {
        std::lock_guard lock(mutex_);
        events_ << event;
    }
    mutable std::mutex mutex_;
    QStringList events_;
};
