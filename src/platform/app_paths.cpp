#include "platform/app_paths.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>

namespace {
QMutex g_mutex;
QString g_override;
}

void AppPaths::setSupportDirOverride(const QString& dir) {
    QMutexLocker lock(&g_mutex);
    g_override = dir;
}

QString AppPaths::supportDir() {
    QString dir;
    {
        QMutexLocker lock(&g_mutex);
        dir = g_override;
    }
    if (dir.isEmpty()) dir = qEnvironmentVariable("TESSIK_SUPPORT_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

QString AppPaths::tempDir() { return QDir::tempPath(); }

QString AppPaths::documentsDir() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString AppPaths::homeDir() { return QDir::homePath(); }
