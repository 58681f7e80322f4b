#include "platform/runtime_dir.h"

#include "platform/app_paths.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tessik::detail_runtime_dir {

bool makePrivate(const QString& dir) {
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) return false;
    return AppRuntimeDir::isPrivateFolder(dir);
}

}  // namespace tessik::detail_runtime_dir

bool AppRuntimeDir::isPrivateFolder(const QString& dir) {
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString AppRuntimeDir::path() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateFolder(xdg)) {
        const QString dir = xdg + QStringLiteral("/tessik-notes");
        if (tessik::detail_runtime_dir::makePrivate(dir)) return dir;
    }
    const QString fallback = AppPaths::supportDir() + QStringLiteral("/.run");
    if (tessik::detail_runtime_dir::makePrivate(fallback)) return fallback;
    throw IoError(QStringLiteral("No private folder for the application's local sockets: ") + fallback,
                  QStringLiteral("没有可用于本地通信的私有文件夹：") + fallback, QStringLiteral("runtime_dir_unsafe"));
}
