// A vault of a few hundred notes opens at launch and brings back the tab
// kept from last time, a long note that takes a while to show. What the user
// does first wins: a note made right after the unlock keeps the words typed
// into it, a click in the library's search keeps the keyboard there, and a
// start left alone puts the caret in the kept note. The list's first row
// lies below the day's welcome, or the focus area in its place.
#include "journeys/journey.h"
#include "support/qt_printers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <functional>

namespace journeys::start_reopen {

const QString kPassword = QStringLiteral("lantern-moss-52");
const QString kKept = QStringLiteral("The note left open");
const QString kFirstWords = QStringLiteral("written before the library was listed");
const QString kMoreWords = QStringLiteral(" and after it");

std::optional<Item> focusedBlock(const ItemMap& m) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.focus) return b;
    }
    return std::nullopt;
}

bool keptTabShows(const ItemMap& m) {
    for (int i = 0;; ++i) {
        const std::optional<Item> t = m.shown(QStringLiteral("tabTitle%1").arg(i));
        if (!t) return false;
        if (t->text == kKept) return true;
    }
}

// The day's welcome, or the focus area in its place, lies over the list's
// top: the list's first row is in sight below it whichever of the two was
// laid out first.
std::function<bool(const ItemMap&)> firstRowBelow(const QStringList& areas) {
    return [areas](const ItemMap& m) {
        std::optional<Item> over;
        for (const QString& area : areas) {
            if ((over = m.shown(area))) break;
        }
        const std::optional<Item> row = m.shown(QStringLiteral("titleTile0"));
        return over && row && row->rect.y() >= over->rect.y() + over->rect.height();
    };
}

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

// 300 notes, the last and newest one long and kept open in a tab.
QString makeVault(Journey& j) {
    const QString folder = j.folders().vault(QStringLiteral("Many"));
    fillVaultWith(QStringLiteral("sample_vault_helper"), j.folders().support, kPassword,
                  {folder, QStringLiteral("300"), QStringLiteral("8000")});
    return folder;
}

// The vault's maker turns the day's welcome off; this start greets the day.
void turnTheWelcomeOn(Journey& j) {
    QFile f(j.folders().support + QStringLiteral("/app_settings.json"));
    check(f.open(QIODevice::ReadOnly), QStringLiteral("the settings file could not be read"));
    std::optional<Json> settings = json::parse(f.readAll());
    f.close();
    check(settings && settings->contains("app"), QStringLiteral("the settings file holds no app section"));
    (*settings)["app"]["enableWelcomePanel"] = true;
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(json::dump(*settings)) > 0,
          QStringLiteral("the settings file could not be written"));
}

TEST(StartReopenJourney, ANoteMadeRightAfterTheUnlockKeepsTheWordsTypedIntoIt) {
    Journey j;
    const QString folder = makeVault(j);
    turnTheWelcomeOn(j);
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a new note right after the unlock, typed into while the kept tab loads", [&] {
            unlockAtLaunch(*app, kPassword);
            newNoteWithTheCaretInItsBody(*app);
            app->type(kFirstWords);
            // The kept tab is back: the new note is still in front, with the keyboard.
            app->waitUntil(keptTabShows, QStringLiteral("the kept tab"), 60000);
            app->type(kMoreWords);
            const ItemMap m = app->waitUntil(
                [](const ItemMap& map) {
                    const std::optional<Item> b = focusedBlock(map);
                    return b && b->text.contains(kMoreWords);
                },
                QStringLiteral("the caret after the last words"));
            check(focusedBlock(m)->text.contains(kFirstWords + kMoreWords),
                  QStringLiteral("the focused block holds: ") + focusedBlock(m)->text);
            check(m.shown(QStringLiteral("titleField")) && m.shown(QStringLiteral("titleField"))->text != kKept,
                  QStringLiteral("the new note is the one shown"));
            app->waitUntil(firstRowBelow({QStringLiteral("welcomePanel")}), QStringLiteral("the list's first row below the welcome panel"));
            shot(j, QStringLiteral("01-new-note-in-front"));
        });
        j.step("the words are saved in the new note and none in the kept one", [&] {
            const VaultDump d = waitForVault(folder, kPassword, [](const VaultDump& v) {
                for (const Json& n : v.notes()) {
                    if (VaultDump::blockLines(n).contains(QStringLiteral("paragraph: ") + kFirstWords + kMoreWords)) return true;
                }
                return false;
            }, QStringLiteral("the words saved in one note"));
            for (const Json& n : d.notes()) {
                if (json::str(n, "title") != kKept) continue;
                const QString lines = VaultDump::blockLines(n).join(QStringLiteral(" / "));
                check(!lines.contains(kMoreWords) && !lines.contains(kFirstWords.left(8)),
                      QStringLiteral("the kept note took some: ") + lines.left(300));
            }
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

TEST(StartReopenJourney, AClickInTheSearchRightAfterTheUnlockKeepsTheKeyboard) {
    Journey j;
    makeVault(j);
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a click in the search right after the unlock, typed into while the kept tab loads", [&] {
            unlockAtLaunch(*app, kPassword);
            const QString search = QStringLiteral("explorerSearchField");
            app->click(search);
            app->waitFor(search, [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Note 1"));
            app->waitUntil([](const ItemMap& m) { return !m.shownWithPrefix(QStringLiteral("editorBlock")).isEmpty(); },
                           QStringLiteral("the kept note"), 60000);
            app->type(QStringLiteral("2"));
            app->waitFor(search, [](const Item& i) { return i.focus && i.text == QLatin1String("Note 12"); });
            shot(j, QStringLiteral("02-search-keeps-the-keyboard"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const QList<Item> titles = m.shownWithPrefix(QStringLiteral("tileTitle"));
                    if (titles.isEmpty()) return false;
                    for (const Item& t : titles)
                        if (!t.text.contains(QLatin1String("Note 12"))) return false;
                    return true;
                },
                QStringLiteral("the list showing only what the search finds"), 5000);
            shot(j, QStringLiteral("02b-the-list-filtered"));
            EXPECT_EQ(quit(*app), 0);
        });

        app = &j.start();
        j.step("left alone, the start puts the caret in the kept note", [&] {
            unlockAtLaunch(*app, kPassword);
            // A long note first shows its loading line, which already holds the
            // caret: the title comes with the document.
            app->waitUntil([](const ItemMap& m) { return focusedBlock(m).has_value() && m.shown(QStringLiteral("titleField")); },
                           QStringLiteral("the caret in the kept note"), 60000);
            const ItemMap m = app->map();
            check(m.shown(QStringLiteral("titleField"))->text == kKept, QStringLiteral("the kept note is the one shown"));
            app->waitUntil(firstRowBelow({QStringLiteral("welcomePanel"), QStringLiteral("welcomeFocusArea")}),
                           QStringLiteral("the list's first row below the welcome panel or the focus area"));
            shot(j, QStringLiteral("03-caret-in-the-kept-note"));
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

}  // namespace journeys::start_reopen
