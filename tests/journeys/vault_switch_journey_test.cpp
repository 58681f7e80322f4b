// Words typed into a note and, at once, a second vault made from the vault
// switcher: the words are written into the first vault before the second one
// opens, and nothing of them reaches the second.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::vault_switch {

const QString kFirst = QStringLiteral("Notebook");
const QString kFirstPassword = QStringLiteral("notebook-pass-7");
const QString kSecond = QStringLiteral("Second");
const QString kSecondPassword = QStringLiteral("second-pass-8");

TEST(VaultSwitchJourney, WordsTypedJustBeforeANewVaultStayInTheirOwnVault) {
    Journey j;
    j.run([&] {
        AppRun& app = j.start();
        j.step("a note typed in the first vault", [&] {
            createVault(app, kFirst, kFirstPassword);
            newNoteWithTheCaretInItsBody(app);
            app.type(QStringLiteral("written before the switch"));
        });
        j.step("at once a new vault from the switcher", [&] {
            app.click(QStringLiteral("activitySwitchVault"));
            app.click(QStringLiteral("newVaultButton"));
            fillCreateDialog(app, kSecond, kSecondPassword);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump first = readVault(j.folders().vault(kFirst), kFirstPassword);
        ASSERT_EQ(first.notes().size(), 1);
        EXPECT_TRUE(VaultDump::blockLines(first.notes().front()).contains(QStringLiteral("paragraph: written before the switch")))
            << VaultDump::blockLines(first.notes().front()).join(QStringLiteral("; ")).toStdString();
        const VaultDump second = readVault(j.folders().vault(kSecond), kSecondPassword);
        EXPECT_TRUE(second.notes().isEmpty()) << "the second vault holds " << second.notes().size() << " notes";
    });
}

}  // namespace journeys::vault_switch
