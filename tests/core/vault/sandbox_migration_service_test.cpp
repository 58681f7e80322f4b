#include "core/vault/sandbox_migration_service.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

TEST(SandboxMigrationTest, NothingMovesOnAnUnconfinedSystem) {
    QTemporaryDir tmp;
    const QString source = QDir(tmp.path()).filePath(QStringLiteral("vault"));
    const QString target = QDir(tmp.path()).filePath(QStringLiteral("moved"));
    QDir().mkpath(source + QStringLiteral("/notes"));
    QFile f(source + QStringLiteral("/notes/a.json.enc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();

    EXPECT_FALSE(SandboxMigrationService::isMigrationNeeded());
    int calls = 0;
    runSync(SandboxMigrationService::migrateVault(target, [&](int, int) { ++calls; }, source));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo::exists(source + QStringLiteral("/notes/a.json.enc")));
    EXPECT_TRUE(runSync(SandboxMigrationService::verifyMigration(source, target)));
    EXPECT_FALSE(runSync(SandboxMigrationService::verifyMigration(target, source)));
}
