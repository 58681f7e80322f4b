#include "services/enc_store/repo_io.h"

#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "foundation/io/process_pools.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace enc_io {

QThreadPool* pool() {
    static QThreadPool* p = newProcessPool(4);
    return p;
}

std::optional<QByteArray> readIfExists(const QString& path) { return atomic_file::readIfExists(path); }

bool holdsExactly(const QString& path, QByteArrayView expected) {
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != expected.size()) return false;
    // A piece the allocator has at hand: no fresh pages to fault in.
    constexpr qsizetype kPiece = 64 * 1024;
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    qsizetype at = 0;
    for (;;) {
        const ssize_t n = ::read(fd, piece.get(), size_t(kPiece));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return at == expected.size();
        if (n > expected.size() - at || std::memcmp(piece.get(), expected.data() + at, size_t(n)) != 0) return false;
        at += n;
    }
}

QByteArray readOrThrow(const QString& path) {
    std::optional<QByteArray> bytes = readIfExists(path);
    if (!bytes) {
        throw IoError(QStringLiteral("File not found: %1").arg(path), QStringLiteral("找不到文件：%1").arg(path),
                      QStringLiteral("not_found"));
    }
    return std::move(*bytes);
}

bool existsReadable(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return false;
    bool regular = false;
    if (fd >= 0) {
        struct stat st {};
        regular = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
        ::close(fd);
    }
    // What does not open as a file fails as a read of it does.
    if (!regular) return readIfExists(path).has_value();
    return true;
}

void makePath(const QString& dir) {
    if (!private_files::makeFolders(dir)) {
        throw IoError(QStringLiteral("Cannot create the folder %1").arg(dir),
                      QStringLiteral("无法创建文件夹 %1").arg(dir), QStringLiteral("mkdir_failed"));
    }
}

void writeReplacing(const QString& path, const QByteArray& data) {
    // Through the process's writer, which orders it with every other write of
    // the path (an index save and a rollback of the same file never mix).
    AtomicWriter writer;
    writer.writeBlocking(path, data);
}

}  // namespace enc_io
