#include "core/app_settings/settings_service.h"
#include "core/vault/sandbox_migration_check.h"
#include "core/vault/vault_registry.h"
#include "platform/folder_bookmarks.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

namespace {

class SandboxCheck : public ::testing::Test {
protected:
    void SetUp() override {
        inside = folder(QStringLiteral("Users/me/Library/Containers/app/Data/Documents/TesVaults/Work"));
        outside = folder(QStringLiteral("Users/me/Documents/Personal"));
        runSync(registry.addRecent(outside));
        runSync(registry.addRecent(inside));
    }
    QString folder(const QString& rel) {
        const QString p = QDir(tmp.path()).filePath(rel);
        QDir().mkpath(p);
        return QDir(p).canonicalPath();
    }
    SandboxMigrationCheckDeps deps(bool sandboxed, std::optional<SandboxMigrationResult> answer) {
        SandboxMigrationCheckDeps d;
        d.sandboxed = sandboxed;
        d.settings = &settings;
        d.registry = &registry;
        d.showDialog = [this, answer](QStringList paths, int dismissCount)
            -> QCoro::Task<std::optional<SandboxMigrationResult>> {
            shownWith << paths;
            shownCount = dismissCount;
            co_return answer;
        };
        return d;
    }
    AppSettings stored() { return runSync(settings.loadApp()); }

    QTemporaryDir tmp;
    SettingsService settings{QDir(tmp.path()).filePath(QStringLiteral("app_settings.json"))};
    MemoryFolderBookmarks platform;
    VaultRegistry registry{&settings, &platform};
    QString inside, outside;
    QList<QStringList> shownWith;
    int shownCount = -1;
};

}  // namespace

TEST_F(SandboxCheck, UnconfinedTheDialogNeverShows) {
    EXPECT_EQ(runSync(checkSandboxMigration(deps(false, std::nullopt))), std::nullopt);
    EXPECT_TRUE(shownWith.isEmpty());
    EXPECT_EQ(stored().sandboxMigrationDismissCount, 0);
    // The real answer on this platform.
    SandboxMigrationCheckDeps real = deps(false, std::nullopt);
    real.sandboxed.reset();
    runSync(checkSandboxMigration(real));
    EXPECT_TRUE(shownWith.isEmpty());
}

TEST_F(SandboxCheck, SandboxedItOffersTheVaultsInsideAndCountsPostponements) {
    SandboxMigrationResult later;
    later.action = MigrationAction::later;
    runSync(checkSandboxMigration(deps(true, later)));
    ASSERT_EQ(shownWith.size(), 1);
    EXPECT_EQ(shownWith.front(), QStringList{inside});
    EXPECT_EQ(shownCount, 0);
    EXPECT_EQ(stored().sandboxMigrationDismissCount, 1);
    EXPECT_FALSE(stored().sandboxMigrationDontShowAgain);

    runSync(checkSandboxMigration(deps(true, std::nullopt)));  // closed without an answer
    EXPECT_EQ(shownCount, 1);
    EXPECT_EQ(stored().sandboxMigrationDismissCount, 2);

    later.dontShowAgain = true;
    runSync(checkSandboxMigration(deps(true, later)));
    EXPECT_EQ(shownCount, 2);
    EXPECT_EQ(stored().sandboxMigrationDismissCount, 3);
    EXPECT_TRUE(stored().sandboxMigrationDontShowAgain);

    runSync(checkSandboxMigration(deps(true, later)));
    EXPECT_EQ(shownWith.size(), 3) << "not shown again once told so";
}

TEST_F(SandboxCheck, AMigrationStoresNothingAndNoVaultInsideShowsNothing) {
    SandboxMigrationResult done;
    done.action = MigrationAction::migrate;
    done.migratedPaths.insert(inside, outside + QStringLiteral("/Work"));
    EXPECT_EQ(runSync(checkSandboxMigration(deps(true, done)))->migratedPaths.size(), 1);
    EXPECT_EQ(stored().sandboxMigrationDismissCount, 0);

    runSync(registry.removeRecent(inside));
    shownWith.clear();
    runSync(checkSandboxMigration(deps(true, std::nullopt)));
    EXPECT_TRUE(shownWith.isEmpty());
}
