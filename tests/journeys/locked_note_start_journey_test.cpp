// A note locked with its own password, open when the app quit: at the next
// start its "Unlock Note" prompt comes once the vault's window shows, never
// over the loading screen before it, and unlocks the note. English and
// Chinese.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

namespace journeys::locked_note_start {

const QString kPassword = QStringLiteral("vault-of-copper-63");
const QString kNotePassword = QStringLiteral("note-of-tin-27");

struct Look {
    const char* name;
    const char* locale;
    QString lockNote, unlockTitle;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("Lock Note..."), QStringLiteral("Unlock Note")},
        {"chinese", "zh", QStringLiteral("锁定笔记..."), QStringLiteral("解锁笔记")},
    };
    return all;
}

class LockedNoteStartJourney : public ::testing::TestWithParam<Look> {};

TEST_P(LockedNoteStartJourney, TheNotesPromptWaitsForTheVaultsWindow) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/locked_start_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note locked with its own password, left open", [&] {
            createVault(*app, QStringLiteral("Locked"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithBodyAndTitle(*app, QStringLiteral("Secret"), QStringLiteral("The combination is 12-34-56."));
            const Item row = waitForTitleRow(*app, QStringLiteral("Secret"));
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            chooseMenuRow(*app, look.lockNote);
            app->waitFor(QStringLiteral("passwordField"), [](const Item& i) { return i.focus; });
            app->type(kNotePassword);
            app->click(QStringLiteral("confirmField"));
            app->type(kNotePassword);
            app->click(QStringLiteral("confirmButton"));
            app->waitGone(QStringLiteral("masterPasswordDialog"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        app = &j.start();
        j.step("after the vault's password, the note's prompt over the vault's window", [&] {
            app->waitFor(QStringLiteral("passwordField"), [](const Item& i) { return i.focus; });
            app->type(kPassword);
            app->key(QStringLiteral("Return"));
            // The first map that shows the note's prompt shows the library under it.
            const ItemMap m = app->waitUntil(
                [&](const ItemMap& map) { return shownWithText(map, QStringLiteral("dialogTitle"), look.unlockTitle).has_value(); },
                QStringLiteral("the note's prompt"), 60000);
            shot("prompt");
            check(m.shown(QStringLiteral("newNoteButton")).has_value() && !m.shown(QStringLiteral("vaultSplash")).has_value(),
                  QStringLiteral("the prompt came before the vault's window:\n") + m.summary());
        });
        j.step("the note's password unlocks it", [&] {
            app->waitFor(QStringLiteral("passwordField"), [](const Item& i) { return i.focus; });
            app->type(kNotePassword);
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("masterPasswordDialog"));
            app->waitUntil([](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.text.contains(QLatin1String("12-34-56"))) return true;
                }
                return false;
            }, QStringLiteral("the unlocked note's text"));
            shot("unlocked");
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, LockedNoteStartJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::locked_note_start
