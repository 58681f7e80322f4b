// A new user sets sync up in the vault center against a WebDAV server
// (Apache on this machine): "Test & Connect" closes the center with
// "Sync configured. Starting first sync…", and the sync section then shows
// the vault synced and the uploads in its activity log. In English on the
// light theme and in Chinese on the dark one.
#include "support/apache_dav_server.h"
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace journeys::vault_center_sync {

const QString kPassword = QStringLiteral("amber-field-91");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString configured, synced;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("Sync configured. Starting first sync…"), QStringLiteral("Synced")},
        {"chinese_dark", "zh", "dark", QStringLiteral("同步已配置，开始首次同步…"), QStringLiteral("已同步")},
    };
    return all;
}

void writeSettings(const UserFolders& folders, const Look& look) {
    writeAppSettings(folders, Json{{"themeMode", look.theme}, {"locale", look.locale}});
}

// The signals bar's sync dot, beside the status hub's dot, whose size stays
// the same whatever the status.
void clickSyncDot(AppRun& app) {
    app.waitFor(QStringLiteral("smartSignalHub"));
    app.click(QStringLiteral("syncIcon"));
}

class VaultCenterSyncJourney : public ::testing::TestWithParam<Look> {};

TEST_P(VaultCenterSyncJourney, TestAndConnectThenTheVaultSyncs) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();

    const Look& look = GetParam();
    Journey j;
    writeSettings(j.folders(), look);
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Roam"), kPassword); });
        j.step("a note", [&] {
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Notes that travel"));
        });
        j.step("the signals bar's sync dot opens the vault center's sync setup", [&] {
            clickSyncDot(*app);
            app->waitFor(QStringLiteral("maintenancePanel"));
            app->waitFor(QStringLiteral("maintenanceTestConnect"));
        });
        j.step("the account and Test & Connect", [&] {
            typeInto(*app, QStringLiteral("maintenanceWebdavUrlInput"), server.baseUrl());
            typeInto(*app, QStringLiteral("maintenanceWebdavUserInput"), server.user);
            typeInto(*app, QStringLiteral("maintenanceWebdavPasswordInput"), server.password);
            const qint64 mark = app->passingMark();
            app->click(QStringLiteral("maintenanceTestConnect"));
            app->waitGone(QStringLiteral("maintenancePanel"), 40000);
            app->waitForPassing(QStringLiteral("snackBar"), look.configured, mark);
        });
        j.step("the sync dot leads to the section, which shows the vault synced", [&] {
            clickSyncDot(*app);
            app->waitFor(QStringLiteral("maintenancePanel"));
            app->waitFor(QStringLiteral("maintenanceSyncStatusText"), [&](const Item& i) { return i.text == look.synced; }, 60000);
        });
        j.step("its activity log shows the uploads", [&] {
            // The log is the section's last part: the wheel brings it up, and
            // the click waits until the page has taken every turn.
            app->click(scrollWithin(*app, j.desktop(), QStringLiteral("maintenanceContent"), QStringLiteral("maintenanceActivityLog")));
            j.desktop().xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("15"),
                             QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("5")});
            app->waitUntil([](const ItemMap& m) {
                for (const Item& i : m.shownWithPrefix(QStringLiteral("maintenanceActivity_"))) {
                    if (i.text.startsWith(QStringLiteral("↑"))) return true;
                }
                return false;
            }, QStringLiteral("an upload in the activity log"));
        });
        j.step("quit", [&] {
            app->click(QStringLiteral("maintenanceClose"));
            app->waitGone(QStringLiteral("maintenancePanel"));
            EXPECT_EQ(quit(*app), 0);
        });
    });
    // The server holds the vault's sealed index and its notes.
    bool index = false;
    int notes = 0;
    QDirIterator it(server.davFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(QLatin1String("/index.json"))) index = true;
        if (f.contains(QLatin1String("/notes/")) && f.endsWith(QLatin1String(".json.enc"))) ++notes;
    }
    EXPECT_TRUE(index);
    EXPECT_GE(notes, 1);
    // The first round recorded the vault under its name, and this device, in the server's registry.
    QFile registry(server.davFolder() + QStringLiteral("/TesVaults/.tessik/registry.json"));
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(registry.readAll().contains("\"displayName\":\"Roam\""));
    EXPECT_TRUE(QFileInfo::exists(server.davFolder() + QStringLiteral("/TesVaults/.tessik/devices.json")));
}

INSTANTIATE_TEST_SUITE_P(Looks, VaultCenterSyncJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::vault_center_sync
