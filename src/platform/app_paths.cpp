#include "platform/app_paths.h"

#include "foundation/io/private_files.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>

namespace tessik::detail_app_paths {
QMutex supportDirMutex;
QString supportDirOverride;
}  // namespace tessik::detail_app_paths

void AppPaths::setSupportDirOverride(const QString& dir) {
    using namespace tessik::detail_app_paths;
    QMutexLocker lock(&supportDirMutex);
    supportDirOverride = dir;
}

QString AppPaths::supportDir() {
    using namespace tessik::detail_app_paths;
    QString dir;
    {
        QMutexLocker lock(&supportDirMutex);
        dir = supportDirOverride;
    }
    if (dir.isEmpty()) dir = qEnvironmentVariable("TESSIK_SUPPORT_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    private_files::makeFolders(dir);
    return dir;
}

QString AppPaths::tempDir() { return QDir::tempPath(); }

QString AppPaths::documentsDir() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString AppPaths::homeDir() { return QDir::homePath(); }
