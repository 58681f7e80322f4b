#include "core/vault/sandbox_migration_service.h"

#include "utils/platform_utils.h"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>

bool SandboxMigrationService::isMigrationNeeded() { return isMacSandbox(); }

QCoro::Task<void> SandboxMigrationService::migrateVault(QString targetPath, Progress, QString sourcePath) {
    qDebug().noquote() << "[SandboxMigration] no application sandbox on this system; nothing to migrate from"
                       << sourcePath << "to" << targetPath;
    co_return;
}

QCoro::Task<bool> SandboxMigrationService::verifyMigration(QString sourcePath, QString targetPath) {
    qDebug().noquote() << "[SandboxMigration] no application sandbox on this system; nothing was migrated to"
                       << targetPath;
    co_return QFileInfo(sourcePath).isDir();
}
