// A device syncing through a shared folder changes how often it syncs: the
// engine keeps running, and the vault center goes on saying "Synced" (it read
// "Sync Not Enabled" until the next round before).
#include "journeys/two_homes.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>

namespace journeys::sync_interval {

using namespace two_homes;

// The interval the vault's sync settings hold, or -1 while unreadable.
int savedInterval(const QString& vault) {
    QFile f(vault + QStringLiteral("/.sync/sync_config.json"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    return o.contains(QLatin1String("intervalSeconds")) ? o.value(QLatin1String("intervalSeconds")).toInt() : -1;
}

class SyncIntervalJourney : public ::testing::TestWithParam<Language> {};

TEST_P(SyncIntervalJourney, ANewIntervalKeepsTheEngineAndTheStatusSaysSynced) {
    if (const QString why = TwoHomes::missing(Backend::folder); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(Backend::folder, GetParam());
    h.a.run([&] {
        AppRun& a = h.a.start();
        h.appA = &a;
        h.a.step("the device makes the vault and syncs it through the folder", [&] {
            createVault(a, h.vaultName, h.password);
            h.setUpSyncOnA();
        });
        h.a.step("every 2 minutes instead; the status still says synced", [&] {
            h.openSyncSection(a);
            a.waitFor(QStringLiteral("maintenanceSyncStatusText"), [&](const Item& i) { return i.text == h.syncedText(); });
            check(savedInterval(h.vaultA()) != 120, QStringLiteral("the vault already syncs every 2 minutes"));
            a.click(a.waitFor(QStringLiteral("maintenanceSyncIntervalBox")));
            a.click(a.waitFor(QStringLiteral("maintenanceSyncIntervalBox_1")));
            // The sync settings are saved, and the engine configured again, before the status is read.
            Deadline saved(20000);
            while (savedInterval(h.vaultA()) != 120 && !saved.passed()) QThread::msleep(50);
            check(savedInterval(h.vaultA()) == 120, QStringLiteral("the new interval was not saved"));
            a.waitFor(QStringLiteral("maintenanceSyncStatusText"), [&](const Item& i) { return i.text == h.syncedText(); });
            a.waitFor(QStringLiteral("maintenanceLastSync"), [](const Item& i) { return i.visible && !i.text.isEmpty(); });
        });
        // Closed only now, so that the last step's picture shows the status.
        h.a.step("the device closes the vault center and quits", [&] {
            h.closeVaultCenter(a);
            check(quit(a) == 0, QStringLiteral("the exit code"));
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Folder, SyncIntervalJourney, ::testing::Values(Language{"en"}, Language{"zh"}),
                         [](const ::testing::TestParamInfo<Language>& i) { return std::string(i.param.locale); });

}  // namespace journeys::sync_interval
