// The sync account as two devices see it. The vault center's "Already
// configured? Open Settings" and "Manage Sync Account" open the settings
// center at its Sync section. And a WebDAV server with a self-signed
// certificate (Apache over TLS on 127.0.0.1): the vault center's Test &
// Connect and the clone wizard offer it by its SHA-256 fingerprint and trust
// it only when asked; in Settings › Sync, with the trust forgotten, Test
// Connection offers it again with "Trust this certificate". Once the server's
// certificate changes, the connection is refused with both fingerprints
// named, in the settings and in the vault center's sync log.
#include "journeys/two_homes.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::sync_account {

using namespace two_homes;

// The settings center, open at its Sync section, closed again.
void expectSettingsAtSync(AppRun& app, Journey& j, const QString& shot) {
    app.waitFor(QStringLiteral("settingsDialog"));
    app.waitFor(QStringLiteral("settingsSyncProvider"));
    keepShot(j, shot);
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
}

class SyncAccountJourney : public ::testing::TestWithParam<Params> {};

TEST_P(SyncAccountJourney, TheVaultCentersAccountButtonsOpenTheSyncSettings) {
    const Params p = GetParam();
    if (const QString why = TwoHomes::missing(p.backend); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(p.backend, p.language);
    const QString name = QString::fromStdString(paramName(p));
    h.run([&] {
        AppRun& a = *h.appA;
        h.writeNote(a, QStringLiteral("Account"), {QStringLiteral("ACCOUNT-1 notes")});
        h.a.step("Already configured? Open Settings", [&] {
            h.openSyncSection(a);
            clickOpening(a, scrollWithin(a, h.a.desktop(), QStringLiteral("maintenanceContent"), QStringLiteral("maintenanceOpenSettings")),
                         QStringLiteral("settingsDialog"));
            a.waitGone(QStringLiteral("maintenancePanel"));
            expectSettingsAtSync(a, h.a, QStringLiteral("open_settings_") + name);
        });
    }, [&] {
        for (AppRun* app : {h.appA, h.appB}) {
            Journey& j = h.journeyOf(*app);
            j.step("Manage Sync Account", [&] {
                h.openSyncSection(*app);
                // A wheel turn taken late moves the pane on after the button
                // was read, and the click lands below it.
                clickOpening(*app,
                             scrollWithin(*app, j.desktop(), QStringLiteral("maintenanceContent"),
                                          QStringLiteral("maintenanceManageAccount")),
                             QStringLiteral("settingsDialog"));
                app->waitGone(QStringLiteral("maintenancePanel"));
                expectSettingsAtSync(*app, j, QStringLiteral("manage_account_") + name);
            });
        }
    });
}

INSTANTIATE_TEST_SUITE_P(TwoHomes, SyncAccountJourney, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Params>& i) { return paramName(i.param); });

class SelfSignedJourney : public ::testing::TestWithParam<Language> {};

TEST_P(SelfSignedJourney, ACertificateIsTrustedByItsFingerprintAndAChangedOneRefused) {
    if (const QString why = TwoHomes::missing(Backend::webdav); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TwoHomes h(Backend::webdav, GetParam(), true);
    const QString lang = QLatin1String(h.lang.locale);
    h.run([&] { h.writeNote(*h.appA, QStringLiteral("Cert"), {QStringLiteral("CERT-1 kiwi")}); }, [&] {
        AppRun& a = *h.appA;
        AppRun& b = *h.appB;
        const QString trusted = h.serverFingerprint();
        h.b.step("Settings › Sync shows the trusted certificate; forgotten, Test Connection offers it again", [&] {
            b.click(QStringLiteral("activitySettings"));
            b.click(b.waitFor(QStringLiteral("settingsNav_sync")));
            b.waitFor(QStringLiteral("settingsSyncPinned"), [&](const Item& i) { return i.text == trusted; });
            b.click(QStringLiteral("settingsSyncForget"));
            b.waitGone(QStringLiteral("settingsSyncPinned"));
            b.click(scrollSettingsTo(b, h.b.desktop(), QStringLiteral("settingsSyncTest")));
            b.waitFor(QStringLiteral("settingsSyncUntrusted"), [&](const Item& i) { return i.text == trusted; }, 40000);
            b.waitFor(QStringLiteral("settingsSyncTrust"));
            keepShot(h.b, QStringLiteral("self_signed_settings_") + lang);
        });
        h.b.step("Trust this certificate: the test passes", [&] {
            b.click(QStringLiteral("settingsSyncTrust"));
            b.waitFor(QStringLiteral("settingsSyncResult"), [&](const Item&) { return true; }, 40000);
            b.waitUntil([&](const ItemMap& m) {
                return shownWithText(m, QStringLiteral("settingsSyncPinned"), trusted).has_value() &&
                       !m.shown(QStringLiteral("settingsSyncTrust")).has_value();
            }, QStringLiteral("the certificate trusted again"), 40000);
            b.click(QStringLiteral("settingsClose"));
            b.waitGone(QStringLiteral("settingsDialog"));
            h.syncNow(b);
        });
        h.a.step("the server's certificate changes", [&] {
            QString why;
            h.server()->stop();
            check(h.server()->renewCertificate(&why) && h.server()->start(&why), QStringLiteral("Apache: ") + why);
            check(h.serverFingerprint() != trusted, QStringLiteral("a new certificate"));
        });
        const QString presented = h.serverFingerprint();
        h.b.step("Test Connection refuses it, naming both fingerprints, and offers no trust", [&] {
            b.click(QStringLiteral("activitySettings"));
            b.click(b.waitFor(QStringLiteral("settingsNav_sync")));
            b.click(scrollSettingsTo(b, h.b.desktop(), QStringLiteral("settingsSyncTest")));
            b.waitFor(QStringLiteral("settingsSyncResult"), [&](const Item&) { return true; }, 40000);
            b.waitUntil([&](const ItemMap& m) {
                for (const Item& i : m.all(QStringLiteral("settingsSyncResultText"))) {
                    if (i.visible && i.text.contains(trusted) && i.text.contains(presented)) return true;
                }
                return false;
            }, QStringLiteral("both fingerprints in the result"), 40000);
            check(!b.map().shown(QStringLiteral("settingsSyncTrust")).has_value(), QStringLiteral("a changed certificate offered to trust"));
            keepShot(h.b, QStringLiteral("self_signed_changed_settings_") + lang);
            b.click(QStringLiteral("settingsClose"));
            b.waitGone(QStringLiteral("settingsDialog"));
        });
        h.a.step("the vault center's round is refused, its log naming both", [&] {
            h.openSyncSection(a);
            a.click(syncNowButton(a, h.lang.locale));
            a.click(scrollWithin(a, h.a.desktop(), QStringLiteral("maintenanceContent"), QStringLiteral("maintenanceActivityLog")));
            h.a.desktop().xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("15"),
                               QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("5")});
            a.waitUntil([&](const ItemMap& m) {
                for (const Item& i : m.shownWithPrefix(QStringLiteral("maintenanceActivity_"))) {
                    if (i.text.contains(trusted) && i.text.contains(presented)) return true;
                }
                return false;
            }, QStringLiteral("the refusal with both fingerprints in the sync log"), 60000);
            keepShot(h.a, QStringLiteral("self_signed_changed_vault_center_") + lang);
            h.closeVaultCenter(a);
        });
    });
}

INSTANTIATE_TEST_SUITE_P(TwoHomes, SelfSignedJourney, ::testing::Values(Language{"en"}, Language{"zh"}),
                         [](const ::testing::TestParamInfo<Language>& i) { return std::string(i.param.locale); });

}  // namespace journeys::sync_account
