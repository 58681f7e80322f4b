#include "foundation/io/private_files.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace private_files {

bool makeFolders(const QString& dir) {
    if (dir.isEmpty()) return false;
    // Every write asks first; the folder is nearly always there already, and
    // one stat says so.
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    QStringList missing;
    // One look a level: with a look for a folder and another for anything,
    // a writer beside this one that made the folder between them made it
    // look like a file in the way (two staged writes into a new folder).
    for (;;) {
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) break;
            errno = ENOTDIR;
            return false;
        }
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path) break;
        path = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    return QFileInfo(dir).isDir();
}

bool openForWriting(QFile& file, QIODevice::OpenMode mode) {
    if (file.exists()) narrow(file.fileName());
    return file.open(mode, kFileMode);
}

unsigned ownerOnly(unsigned current) { return (current & 0700) | 0600; }

void narrow(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    const mode_t mode = st.st_mode & 07777;
    const mode_t wanted = S_ISDIR(st.st_mode) ? 0700 : ownerOnly(mode);
    if (mode != wanted) ::chmod(native.constData(), wanted);
}

}  // namespace private_files
