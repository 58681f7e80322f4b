// A vault made on the first day and, at the next start, left locked at the
// launch form: the welcome screen offers it among the recent vaults, and
// opening it from there says so once, briefly.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>


namespace journeys::recent_vault {

const QString kVault = QStringLiteral("Garden");
const QString kPassword = QStringLiteral("garden-gate-31");

TEST(RecentVaultJourney, ARecentVaultOpensWithOneBriefSnackThatNamesIt) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and quit", [&] {
            createVault(*app, kVault, kPassword);
            EXPECT_EQ(quit(*app), 0);
        });
        app = &j.start();
        j.step("leave the launch form for the welcome screen", [&] {
            app->waitFor(QStringLiteral("passwordField"), [](const Item& i) { return i.focus; });
            app->click(QStringLiteral("cancelButton"));
            app->waitFor(QStringLiteral("recentVault0"));
        });
        j.step("open it from the recent vaults", [&] {
            app->click(QStringLiteral("recentVault0"));
            app->waitFor(QStringLiteral("passwordField"), [](const Item& i) { return i.focus; });
            app->type(kPassword);
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("snackBar"), [](const Item& i) { return i.text == QStringLiteral("Opened vault: Garden"); });
            app->waitFor(QStringLiteral("newNoteButton"));
        });
        j.step("the snack goes by itself", [&] {
            // With no input meanwhile; the wait's deadline grows with the load.
            app->waitGone(QStringLiteral("snackBar"), 4000);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::recent_vault
