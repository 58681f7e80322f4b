#include "core/sync/sync_files.h"

#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "foundation/io/process_pools.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik::detail_sync_files {

IoError fileError(const QString& what, const QString& path, const QString& reason) {
    return IoError(QStringLiteral("%1 failed for %2: %3").arg(what, path, reason),
                   QStringLiteral("%1 失败：%2：%3").arg(what, path, reason), QStringLiteral("sync_io"));
}

// Not following a link: a link is not the file or folder it names.
std::optional<sync_files::FileVersion> versionOf(const QString& path, mode_t type) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || (st.st_mode & S_IFMT) != type) return std::nullopt;
    return sync_files::FileVersion{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                                   qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                                   qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

}  // namespace tessik::detail_sync_files

namespace sync_files {

QThreadPool* pool() {
    static QThreadPool* p = newProcessPool(2);
    return p;
}

QString sha256Of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw tessik::detail_sync_files::fileError(QStringLiteral("read"), path, f.errorString());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) throw tessik::detail_sync_files::fileError(QStringLiteral("read"), path, f.errorString());
    return QString::fromLatin1(hash.result().toHex());
}

bool holdsVersion(const QString& path, const std::optional<QString>& hash) {
    return hash && QFileInfo(path).isFile() && sha256Of(path) == *hash;
}

std::optional<FileVersion> versionOf(const QString& path) {
    return tessik::detail_sync_files::versionOf(path, S_IFREG);
}

std::optional<FileVersion> folderVersionOf(const QString& path) {
    return tessik::detail_sync_files::versionOf(path, S_IFDIR);
}

std::optional<Idx> entryOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Idx idx;
    idx.ts = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    idx.size = st.st_size;
    idx.hash = sha256Of(path);
    return idx;
}

bool stillAsScanned(const QString& path, const std::optional<Idx>& scanned) {
    if (!scanned || !scanned->isLive()) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
    }
    const std::optional<Idx> now = entryOf(path);
    if (!now || now->ts != scanned->ts || now->size != scanned->size) return false;
    return !scanned->hash || now->hash == scanned->hash;
}

std::optional<FileRead> readVersion(const QString& path) {
    namespace d = tessik::detail_sync_files;
    // One descriptor: a save by rename leaves the open file as it was, and an
    // in-place write shows in its stat.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw d::fileError(QStringLiteral("read"), path, systemErrorText(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    auto same = [](const struct stat& a, const struct stat& b) {
        return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat before {};
        if (::fstat(fd, &before) != 0) throw d::fileError(QStringLiteral("read"), path, systemErrorText(errno));
        QByteArray bytes(qsizetype(before.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        // One byte past the size tells a file that grew meanwhile.
        char extra = 0;
        for (;;) {
            char* to = got < bytes.size() ? bytes.data() + got : &extra;
            const size_t room = got < bytes.size() ? size_t(bytes.size() - got) : 1;
            const ssize_t n = ::pread(fd, to, room, off_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw d::fileError(QStringLiteral("read"), path, systemErrorText(errno));
            if (n == 0) break;
            got += n;
            if (got > bytes.size()) break;
        }
        struct stat after {};
        if (::fstat(fd, &after) != 0) throw d::fileError(QStringLiteral("read"), path, systemErrorText(errno));
        if (got != bytes.size() || !same(before, after)) continue;
        FileRead out;
        out.entry.ts = qint64(before.st_mtim.tv_sec) * 1000 + before.st_mtim.tv_nsec / 1000000;
        out.entry.size = before.st_size;
        out.entry.hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        out.bytes = std::move(bytes);
        return out;
    }
    return std::nullopt;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw tessik::detail_sync_files::fileError(QStringLiteral("read"), path, f.errorString());
    }
    return f.readAll();
}

void makeFolders(const QString& dir) {
    if (!private_files::makeFolders(dir)) {
        throw tessik::detail_sync_files::fileError(QStringLiteral("mkdir"), dir, systemErrorText(errno));
    }
}

void removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        throw tessik::detail_sync_files::fileError(QStringLiteral("delete"), path, systemErrorText(errno));
    }
}

void moveFile(const QString& from, const QString& to) {
    makeFolders(QFileInfo(to).absolutePath());
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        atomic_file::syncDirectory(QFileInfo(to).absolutePath());
        return;
    }
    atomic_file::writeAndSync(to, readAll(from));
    removeFile(from);
}

QCoro::Task<bool> replaceIfStill(QString target, QByteArray bytes, std::optional<Idx> expected) {
    AtomicWriter writer;
    std::function<bool()> check = [target, expected] {
        try {
            return stillAsScanned(target, expected);
        } catch (const std::exception&) {
            return false;
        }
    };
    QFuture<bool> done = writer.writeIf(target, bytes, std::move(check));
    const bool wrote = co_await done;
    co_return wrote;
}

QCoro::Task<bool> replaceIfHash(QString target, QByteArray bytes, QString expectedHash) {
    AtomicWriter writer;
    std::function<bool()> check = [target, expectedHash] {
        try {
            if (expectedHash.isEmpty()) return !QFileInfo::exists(target);
            return QFileInfo(target).isFile() && sha256Of(target) == expectedHash;
        } catch (const std::exception&) {
            return false;
        }
    };
    QFuture<bool> done = writer.writeIf(target, bytes, std::move(check));
    const bool wrote = co_await done;
    co_return wrote;
}

QCoro::Task<void> writeFile(QString target, QByteArray bytes) {
    AtomicWriter writer;
    QFuture<void> done = writer.write(target, bytes);
    co_await done;
}

QCoro::Task<void> writeFileUnsyncedFolder(QString target, QByteArray bytes) {
    AtomicWriter writer;
    QFuture<QString> staging = writer.stage(target, bytes);
    const QString staged = co_await staging;
    QFuture<void> landed = writer.commitUnsynced(target, staged);
    co_await landed;
}

}  // namespace sync_files
