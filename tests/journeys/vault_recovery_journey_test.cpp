// Two vaults, "My Journal" and "Work", each with a note. With Work open, the
// user picks My Journal in the vault switcher, takes the recovery key way
// out of its unlock dialog and sets a new password. Only My Journal changes:
// it opens with the new password, without asking for it again, and keeps its
// note, while every file of Work (but the mark of the app that has it open)
// is byte for byte what it was. In English and in Chinese.
#include "journeys/journey.h"
#include "support/qt_printers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

#include <optional>

namespace journeys::vault_recovery {

const QString kJournal = QStringLiteral("My Journal");
const QString kJournalPassword = QStringLiteral("journal-old-pass-1");
const QString kJournalNewPassword = QStringLiteral("journal-new-pass-2");
const QString kWork = QStringLiteral("Work");
const QString kWorkPassword = QStringLiteral("work-pass-3");

// The files of a folder once the application has stopped writing to it: the
// derived index follows a note's save by three seconds.
QMap<QString, QByteArray> settledHashes(const QString& folder) {
    QMap<QString, QByteArray> last = fileHashes(folder);
    // Quiet for 3.5 s of the time the application could run.
    std::optional<Deadline> quiet(std::in_place, 3500);
    for (Deadline settled(20000); !settled.passed();) {
        QThread::msleep(250);
        QMap<QString, QByteArray> now = fileHashes(folder);
        if (now != last) {
            last = std::move(now);
            quiet.emplace(3500);
        } else if (quiet->passed()) {
            break;
        }
    }
    return last;
}

// A note with the words, its tab closed so that it is written.
void writeNote(AppRun& app, const QString& words) {
    newNoteWithTheCaretInItsBody(app);
    app.type(words);
    app.click(QStringLiteral("tabClose0"));
    app.waitFor(QStringLiteral("editorEmptyState"));
}

QStringList noteTexts(const VaultDump& vault) {
    QStringList out;
    for (const Json& n : vault.notes()) out += VaultDump::blockLines(n);
    return out;
}

class VaultRecoveryJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(VaultRecoveryJourney, RecoveringTheVaultThatIsNotOpenChangesThatVaultAlone) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", locale.toStdString()}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/recovery_%1_%2.png").arg(QLatin1String(what), locale));
    };
    QString journalKey;
    QMap<QString, QByteArray> workBefore;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create My Journal with a note", [&] {
            journalKey = createVault(*app, kJournal, kJournalPassword);
            writeNote(*app, QStringLiteral("journal words"));
        });
        j.step("create Work from the switcher, with a note, and quit", [&] {
            app->click(QStringLiteral("activitySwitchVault"));
            app->click(QStringLiteral("newVaultButton"));
            fillCreateDialog(*app, kWork, kWorkPassword);
            writeNote(*app, QStringLiteral("work words"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        app = &j.start();
        j.step("the next day Work opens", [&] {
            unlockAtLaunch(*app, kWorkPassword);
            workBefore = settledHashes(j.folders().vault(kWork));
            check(!workBefore.isEmpty(), QStringLiteral("Work has no files"));
        });
        j.step("pick My Journal in the switcher and ask for its recovery", [&] {
            app->click(QStringLiteral("activitySwitchVault"));
            app->waitFor(QStringLiteral("currentVaultLabel"), [](const Item& i) { return i.text == kWork; });
            app->click(app->waitFor(QStringLiteral("rowLabel"), [](const Item& i) { return i.text == kJournal; }));
            app->waitFor(QStringLiteral("subtitle"), [](const Item& i) { return i.text.contains(kJournal); });
            app->click(QStringLiteral("recoveryKeyButton"));
        });
        j.step("My Journal's recovery key and a new password", [&] {
            app->click(QStringLiteral("recoveryKeyField"));
            app->type(journalKey);
            app->click(app->waitFor(QStringLiteral("verifyButton"), [](const Item& i) { return i.enabled; }));
            app->click(app->waitFor(QStringLiteral("passwordFieldInput")));
            app->type(kJournalNewPassword);
            app->click(QStringLiteral("confirmFieldInput"));
            app->type(kJournalNewPassword);
            app->click(QStringLiteral("confirmButton"));
        });
        j.step("the new recovery key acknowledged", [&] {
            const Item key = app->waitFor(QStringLiteral("recoveryKeyText"), [](const Item& i) { return !i.text.isEmpty(); }, 60000);
            check(key.text != journalKey, QStringLiteral("the old recovery key was shown again"));
            app->click(QStringLiteral("confirmRow"));
            app->click(app->waitFor(QStringLiteral("okButton"), [](const Item& i) { return i.enabled; }));
            app->waitGone(QStringLiteral("recoveryKeySetupDialog"));
        });
        j.step("My Journal opens with the new password, not asked for again", [&] {
            // Its note comes back in the tab it had, on the screen that
            // follows the switch: the one fading out under the splash may
            // show it a moment too, disabled.
            const ItemMap m = app->waitUntil(
                [](const ItemMap& map) {
                    if (map.shown(QStringLiteral("masterPasswordDialog"))) return true;
                    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.text == QLatin1String("journal words") && b.enabled) return true;
                    }
                    return false;
                },
                QStringLiteral("My Journal's note"), 60000);
            check(!m.shown(QStringLiteral("masterPasswordDialog")).has_value(),
                  QStringLiteral("the new password was asked for again"));
            waitForOneScreen(*app);
            shot("reopened");
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        // The open mark tells which app has Work open (this one until the
        // switch), not what Work holds.
        QMap<QString, QByteArray> workAfter = fileHashes(j.folders().vault(kWork));
        for (QMap<QString, QByteArray>* files : {&workBefore, &workAfter}) files->remove(QStringLiteral(".tessik_open.json"));
        EXPECT_EQ(changedFiles(workBefore, workAfter), QStringList()) << "in Work";
        const VaultDump work = readVault(j.folders().vault(kWork), kWorkPassword);
        EXPECT_EQ(noteTexts(work), QStringList{QStringLiteral("paragraph: work words")});

        const VaultDump journal = readVault(j.folders().vault(kJournal), kJournalNewPassword);
        EXPECT_TRUE(journal.json.value("hasRecoveryKey", false));
        EXPECT_EQ(noteTexts(journal), QStringList{QStringLiteral("paragraph: journal words")});
        EXPECT_THROW(readVault(j.folders().vault(kJournal), kJournalPassword), JourneyFailure)
            << "My Journal still opens with its old password";
    });
}

INSTANTIATE_TEST_SUITE_P(Locales, VaultRecoveryJourney, ::testing::Values("en", "zh"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace journeys::vault_recovery
