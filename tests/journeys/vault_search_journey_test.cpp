// A note written in one vault, then a second vault made from the switcher:
// the search of the second vault finds its own note by its words, those of
// its table's cells too, and never the first vault's.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::vault_search {

const QString kFirstPassword = QStringLiteral("first-roses-3");
const QString kSecondPassword = QStringLiteral("second-lilies-4");

int shownTiles(const ItemMap& m) { return int(m.shownWithPrefix(QStringLiteral("titleTile")).size()); }

void search(AppRun& app, const QString& words) {
    app.click(QStringLiteral("explorerSearchField"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(words);
    app.waitFor(QStringLiteral("explorerSearchField"), [&words](const Item& i) { return i.text == words; });
}

TEST(VaultSearchJourney, AfterAVaultSwitchTheSearchFindsOnlyTheOpenVaultsNotes) {
    Journey j;
    j.run([&] {
        AppRun& app = j.start();
        j.step("a note about roses in the first vault", [&] {
            createVault(app, QStringLiteral("First"), kFirstPassword);
            newNoteWithTheCaretInItsBody(app);
            app.type(QStringLiteral("roses bloom in june"));
            search(app, QStringLiteral("roses"));
            app.waitUntil([](const ItemMap& m) { return shownTiles(m) == 1; }, QStringLiteral("the roses note found"), 30000);
        });
        j.step("a second vault with a note about lilies", [&] {
            app.click(QStringLiteral("activitySwitchVault"));
            app.click(QStringLiteral("newVaultButton"));
            fillCreateDialog(app, QStringLiteral("Second"), kSecondPassword);
            newNoteWithTheCaretInItsBody(app);
            app.type(QStringLiteral("lilies after rain"));
            app.key(QStringLiteral("Return"));
        });
        j.step("a table whose one cell names tulips", [&] {
            app.type(QStringLiteral("/"));
            app.click(QStringLiteral("slashRow_table"));
            app.click(QStringLiteral("insertButton"));
            app.click(app.waitFor(QStringLiteral("tableCell_1_1")));
            app.waitFor(QStringLiteral("tableCell_1_1"), [](const Item& i) { return i.focus; });
            app.type(QStringLiteral("tulips"));
            app.waitFor(QStringLiteral("tableCell_1_1"), [](const Item& i) { return i.text == QLatin1String("tulips"); });
        });
        j.step("its search finds the lilies and not the roses", [&] {
            search(app, QStringLiteral("lilies"));
            app.waitUntil([](const ItemMap& m) { return shownTiles(m) == 1; }, QStringLiteral("the lilies note found"), 30000);
            search(app, QStringLiteral("roses"));
            app.waitUntil([](const ItemMap& m) { return shownTiles(m) == 0; }, QStringLiteral("no roses in the second vault"));
        });
        j.step("a word written only in a table cell is found", [&] {
            search(app, QStringLiteral("tulips"));
            app.waitUntil([](const ItemMap& m) { return shownTiles(m) == 1; }, QStringLiteral("the note found by its cell"),
                          30000);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::vault_search
