#include "foundation/io/private_files.h"

#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace private_files {

namespace {

std::mutex& readOnlyMutex() {
    static std::mutex m;
    return m;
}

QStringList& readOnlyFolders() {
    // Never destroyed: writes may come from the destructors of statics.
    static QStringList* folders = new QStringList;
    return *folders;
}

}  // namespace

void setReadOnlyFolders(const QStringList& folders) {
    QStringList clean;
    for (const QString& f : folders) clean << QDir::cleanPath(QFileInfo(f).absoluteFilePath());
    std::lock_guard lock(readOnlyMutex());
    readOnlyFolders() = clean;
}

bool isReadOnly(const QString& path) {
    std::lock_guard lock(readOnlyMutex());
    if (readOnlyFolders().isEmpty()) return false;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QString& f : std::as_const(readOnlyFolders())) {
        if (clean == f || clean.startsWith(f + QLatin1Char('/'))) return true;
    }
    return false;
}

void refuseIfReadOnly(const QString& path) {
    if (!isReadOnly(path)) return;
    throw IoError(QStringLiteral("This vault is open read-only here: it is open in another app. Nothing is written to it."),
                  QStringLiteral("此库在此处以只读方式打开：它已在另一个应用中打开。不会写入任何内容。"),
                  QStringLiteral("read_only"));
}

bool makeFolders(const QString& dir) {
    if (dir.isEmpty()) return false;
    if (isReadOnly(dir)) {
        struct stat st {};
        if (::stat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        errno = EROFS;
        return false;
    }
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
    if (isReadOnly(file.fileName())) {
        errno = EROFS;
        return false;
    }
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
