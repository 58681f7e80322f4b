// Two devices of one user share a folder a drive client keeps in step (here
// one folder both homes can reach). The first chooses it in the settings as
// its External Folder, turns sync on in the vault center and syncs; the
// second takes the vault from the welcome screen's "Sync from Cloud" with
// "External Folder": the folder, its vault in the list, a place for it, the
// password, and its library lists the note with its text.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace journeys::external_folder_clone {

const QString kPassword = QStringLiteral("tidal-lantern-52");

struct Look {
    const char* locale;
    QString synced, cloned;
};

class ExternalFolderCloneJourney : public ::testing::TestWithParam<Look> {};

TEST_P(ExternalFolderCloneJourney, TheSecondDeviceClonesFromTheSharedFolder) {
    const Look& look = GetParam();
    const QString locale = QLatin1String(look.locale);
    // Beside the users' folders, on the same file system as they are.
    QTemporaryDir drive(inMemoryFolderTemplate());
    const QString shared = QDir(drive.path()).filePath(QStringLiteral("Drive"));
    ASSERT_TRUE(QDir().mkpath(shared));
    Journey first;
    Journey second;
    writeAppSettings(first.folders(), Json{{"locale", look.locale}});
    writeAppSettings(second.folders(), Json{{"locale", look.locale}});
    first.run([&] {
        AppRun* a = &first.start();
        first.step("the first device makes the vault and a note", [&] {
            createVault(*a, QStringLiteral("Harbour"), kPassword);
            a->click(QStringLiteral("newNoteButton"));
            typeInto(*a, QStringLiteral("titleField"), QStringLiteral("Tides"));
            a->key(QStringLiteral("Return"));
            a->waitFor(QStringLiteral("titleField"), [](const Item& i) { return !i.focus; });
            a->type(QStringLiteral("High water at noon"));
            waitForTitleRow(*a, QStringLiteral("Tides"));
        });
        first.step("the settings' Sync section: External Folder and the shared folder", [&] {
            a->click(QStringLiteral("activitySettings"));
            a->click(a->waitFor(QStringLiteral("settingsNav_sync")));
            a->click(a->waitFor(QStringLiteral("settingsSyncProviderBox")));
            a->click(a->waitFor(QStringLiteral("settingsSyncProviderBox_local_folder")));
            typeInto(*a, QStringLiteral("settingsLocalFolderInput"), shared);
            a->waitFor(QStringLiteral("settingsLocalFolderInput"), [&](const Item& i) { return i.text == shared; });
            keepScreen(first, QStringLiteral("external_settings_") + locale);
            a->click(QStringLiteral("settingsClose"));
            a->waitGone(QStringLiteral("settingsDialog"));
        });
        first.step("the vault center shows the folder; sync on, Sync Now", [&] {
            a->click(QStringLiteral("activityVaultCenter"));
            a->waitFor(QStringLiteral("maintenancePanel"));
            a->click(QStringLiteral("maintenanceNav_sync"));
            // The account line sits further down the section.
            a->waitUntil([&](const ItemMap& m) {
                for (const Item& i : m.all(QStringLiteral("maintenanceSyncAccount"))) {
                    if (i.text.endsWith(shared)) return true;
                }
                return false;
            }, QStringLiteral("the folder as the sync account"));
            const Item enable = a->waitFor(QStringLiteral("maintenanceSyncEnabled"));
            a->clickAt(enable, QPoint(enable.rect.width() - 28, enable.rect.height() / 2));
            a->click(syncNowButton(*a, look.locale));
            a->waitFor(QStringLiteral("maintenanceSyncStatusText"), [&](const Item& i) { return i.text == look.synced; }, 60000);
            keepScreen(first, QStringLiteral("external_vault_center_") + locale);
            a->click(QStringLiteral("maintenanceClose"));
            a->waitGone(QStringLiteral("maintenancePanel"));
            check(QFileInfo::exists(QDir(shared).filePath(QStringLiteral(".tessik_sync_root.json"))),
                  QStringLiteral("the shared folder names its vaults"));
        });
        first.step("quit", [&] { EXPECT_EQ(quit(*a), 0); });
    });
    second.run([&] {
        AppRun* b = &second.start();
        second.step("the second device: Sync from Cloud, External Folder, the shared folder", [&] {
            b->click(QStringLiteral("firstRunCloudButton"));
            b->waitFor(QStringLiteral("cloudSyncWizard"));
            b->click(QStringLiteral("wizardProvider"));
            b->click(b->waitFor(QStringLiteral("wizardProvider_local_folder")));
            typeInto(*b, QStringLiteral("wizardExternalFolderInput"), shared);
            keepScreen(second, QStringLiteral("external_wizard_folder_") + locale);
            b->click(QStringLiteral("wizardTest"));
        });
        second.step("its vault is listed; a place for it, Start Sync and the password", [&] {
            b->click(b->waitFor(QStringLiteral("wizardVault_0"), [](const Item& i) { return i.text == QLatin1String("Harbour"); }));
            b->click(b->waitFor(QStringLiteral("wizardNext"), [](const Item& i) { return i.enabled; }));
            b->waitFor(QStringLiteral("wizardPath"), [](const Item& i) { return i.text.endsWith(QStringLiteral("/Harbour")); });
            keepScreen(second, QStringLiteral("external_wizard_place_") + locale);
            b->click(QStringLiteral("wizardStartSync"));
            b->waitFor(QStringLiteral("masterPasswordDialog"), {}, 40000);
            typeInto(*b, QStringLiteral("passwordFieldInput"), kPassword);
            const qint64 mark = b->passingMark();
            b->key(QStringLiteral("Return"));
            b->waitGone(QStringLiteral("masterPasswordDialog"), 40000);
            waitForSnackSince(*b, look.cloned, mark, 40000);
        });
        second.step("its library lists the note with its text", [&] {
            b->click(waitForTitleRow(*b, QStringLiteral("Tides")));
            b->waitUntil([](const ItemMap& m) {
                for (const Item& blk : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (blk.text.startsWith(QStringLiteral("High water at noon"))) return true;
                }
                return false;
            }, QStringLiteral("the note's text"), 30000);
            keepScreen(second, QStringLiteral("external_cloned_") + locale);
        });
        second.step("quit", [&] { EXPECT_EQ(quit(*b), 0); });
    });
    const QString settings = second.folders().support + QStringLiteral("/app_settings.json");
    EXPECT_EQ(jqCompact(settings, QStringLiteral("[.app.syncProvider, .app.localFolderPath]")),
              QStringLiteral("[\"local_folder\",\"%1\"]").arg(shared));
}

INSTANTIATE_TEST_SUITE_P(Looks, ExternalFolderCloneJourney,
                         ::testing::Values(Look{"en", QStringLiteral("Synced"), QStringLiteral("Sync \"Harbour\" to local")},
                                           Look{"zh", QStringLiteral("已同步"), QStringLiteral("同步「Harbour」到本地")}),
                         [](const ::testing::TestParamInfo<Look>& i) { return std::string(i.param.locale); });

}  // namespace journeys::external_folder_clone
