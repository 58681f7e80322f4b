// A new user's notes through the library's menus: two notes pinned from a
// row's menu show in the pinned card folded to one row; a row's "More..."
// duplicates its note and the copy opens; two rows taken with Ctrl are
// pinned together from the selection's menu; the card grid shows each
// note's thumbnail, the pinned ones marked. A row's "Move to Trash" question covers the whole
// window: a click on another row answers it as Cancel and leaves the note
// the question was about the one that goes. Once in English on the light
// theme, once in Chinese on the dark one.
#include "journeys/journey.h"
#include "support/qt_printers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace journeys::note_menus {

const QString kPassword = QStringLiteral("lantern-moss-73");
const QStringList kTitles{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma"),
                          QStringLiteral("Delta")};

QString bodyOf(const QString& title) { return QStringLiteral("First words of ") + title.toLower(); }

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString pin, more, duplicate, pinAll, expandOne, foldUp, selectedTwo, trash;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", "Pin", "More...", "Duplicate Note", "Pin All", "Expand More (1)", "Fold Up",
         "Selected: 2 items", "Move to Trash"},
        {"chinese_dark", "zh", "dark", QStringLiteral("置顶"), QStringLiteral("更多..."), QStringLiteral("复制笔记"),
         QStringLiteral("全部置顶"), QStringLiteral("展开更多 (1)"), QStringLiteral("收起"), QStringLiteral("已选择 2 项"),
         QStringLiteral("移到回收站")},
    };
    return all;
}

// The language and theme, as the settings center would have stored them.
void writeSettings(const UserFolders& folders, const Look& look) {
    writeAppSettings(folders, Json{{"themeMode", look.theme}, {"locale", look.locale}});
}

void rightClick(AppRun& app, const Item& row) { app.rightClickAt(row, row.centre() - row.rect.topLeft()); }

class NoteMenusJourney : public ::testing::TestWithParam<Look> {};

TEST_P(NoteMenusJourney, PinDuplicateSelectAndTheCardGrid) {
    const Look& look = GetParam();
    Journey j;
    writeSettings(j.folders(), look);
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and fold the day's welcome", [&] {
            createVault(*app, QStringLiteral("Menus"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
        });
        for (const QString& title : kTitles) {
            j.step("a note " + title, [&] { newNoteWithBodyAndTitle(*app, title, bodyOf(title)); });
        }
        for (const QString& title : {kTitles[0], kTitles[1]}) {
            j.step("pin " + title + " from its row's menu", [&] {
                rightClick(*app, waitForTitleRow(*app, title));
                chooseMenuRow(*app, look.pin);
                // The row's marks show the pin.
                app->waitUntil([&](const ItemMap& m) {
                    const std::optional<Item> row = shownWithText(m, QStringLiteral("tileTitle"), title);
                    if (!row) return false;
                    for (const Item& pin : m.all(QStringLiteral("pinMark"))) {
                        if (pin.visible && qAbs(pin.centre().y() - row->centre().y()) < 12) return true;
                    }
                    return false;
                }, title + QStringLiteral(" marked pinned"));
            });
        }
        j.step("the pinned card shows one row and offers the other", [&] {
            app->click(QStringLiteral("modeTab_dateTree"));
            app->waitFor(QStringLiteral("pinnedCardFooterText"), [&](const Item& i) { return i.text == look.expandOne; });
            const ItemMap m = app->map();
            const int shownPinned = int(m.shown(QStringLiteral("noteTile_Alpha")).has_value()) +
                                    int(m.shown(QStringLiteral("noteTile_Beta")).has_value());
            check(shownPinned == 1, QStringLiteral("the folded card shows %1 pinned rows").arg(shownPinned));
        });
        j.step("its footer unfolds it", [&] {
            app->click(QStringLiteral("pinnedCardFooter"));
            app->waitFor(QStringLiteral("pinnedCardFooterText"), [&](const Item& i) { return i.text == look.foldUp; });
            app->waitFor(QStringLiteral("noteTile_Alpha"));
            app->waitFor(QStringLiteral("noteTile_Beta"));
        });
        j.step("a row's menu and its More...", [&] {
            app->click(QStringLiteral("modeTab_titles"));
            rightClick(*app, waitForTitleRow(*app, kTitles[2]));
            chooseMenuRow(*app, look.more);
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), look.duplicate).has_value(); },
                           QStringLiteral("the submenu"));
        });
        j.step("Duplicate Note opens the copy", [&] {
            chooseMenuRow(*app, look.duplicate);
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text.startsWith(QLatin1String("Gamma")) && i.text != QLatin1String("Gamma"); });
            waitForTitleRow(*app, app->map().shown(QStringLiteral("titleField"))->text);
        });
        j.step("Ctrl+click two rows, right click, Pin All", [&] {
            j.desktop().xdo({QStringLiteral("keydown"), QStringLiteral("ctrl")});
            app->click(waitForTitleRow(*app, kTitles[2]));
            // The toolbar comes in over the list and moves the rows down.
            app->waitFor(QStringLiteral("selectedCount"));
            app->waitFor(QStringLiteral("multiSelectToolbar"));
            app->click(waitForTitleRow(*app, kTitles[3]));
            j.desktop().xdo({QStringLiteral("keyup"), QStringLiteral("ctrl")});
            app->waitFor(QStringLiteral("selectedCount"), [&](const Item& i) { return i.text == look.selectedTwo; });
            rightClick(*app, waitForTitleRow(*app, kTitles[3]));
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), look.pinAll).has_value(); },
                           QStringLiteral("the selection's menu"));
        });
        j.step("Pin All pins both", [&] {
            chooseMenuRow(*app, look.pinAll);
            app->waitGone(QStringLiteral("multiSelectToolbar"));
            app->click(QStringLiteral("modeTab_dateTree"));
            app->waitFor(QStringLiteral("pinnedCount"), [](const Item& i) { return i.text == QLatin1String("4"); });
        });
        j.step("the Cards tab shows each note's thumbnail with its pin", [&] {
            app->click(QStringLiteral("modeTab_cardGrid"));
            app->waitFor(QStringLiteral("noteCardGrid"));
            const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Menus")), kPassword);
            // The sidebar holds one column; the newest pinned notes lead it.
            for (const QString& title : {kTitles[3], kTitles[2]}) {
                const QString id = noteIdOf(vault, title);
                app->waitUntil([&](const ItemMap& m) {
                    const std::optional<Item> card = m.shown(QStringLiteral("card_") + id);
                    bool pinned = false;
                    for (const Item& p : m.shownWithPrefix(QStringLiteral("cardStripPin"))) pinned |= card && card->rect.contains(p.rect.center());
                    return pinned && cardPictureInk(j, m, id).value_or(0) > 100;
                }, QStringLiteral("the card of ") + title + QStringLiteral(" with its thumbnail and pin"));
            }
            keepScreen(j, QStringLiteral("card-grid-") + look.locale, 300);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST_P(NoteMenusJourney, AClickBesideTheTrashQuestionCancelsItInsteadOfTrashingAnotherNote) {
    const Look& look = GetParam();
    Journey j;
    writeSettings(j.folders(), look);
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and fold the day's welcome", [&] {
            createVault(*app, QStringLiteral("Trash"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
        });
        for (const QString& title : {kTitles[0], kTitles[1]}) {
            j.step("a note " + title, [&] { newNoteWithBodyAndTitle(*app, title, bodyOf(title)); });
        }
        const auto askToTrash = [&](const QString& title) {
            rightClick(*app, waitForTitleRow(*app, title));
            chooseMenuRow(*app, look.trash);
            app->waitFor(QStringLiteral("tabDialogTitle"), [&](const Item& i) { return i.visible && i.text == look.trash; });
        };
        j.step("Alpha's Move to Trash, then a click on Beta's row", [&] {
            askToTrash(kTitles[0]);
            app->click(waitForTitleRow(*app, kTitles[1]));
            // The click lands on the question's barrier: Cancel.
            app->waitGone(QStringLiteral("tabDialogTitle"));
            app->waitFor(QStringLiteral("titleField"), [&](const Item& i) { return i.text == kTitles[0]; });
            waitForTitleRow(*app, kTitles[0]);
            waitForTitleRow(*app, kTitles[1]);
        });
        j.step("Alpha's Move to Trash answered OK trashes Alpha alone", [&] {
            askToTrash(kTitles[0]);
            app->click(QStringLiteral("tabDialog_ok"));
            app->waitUntil([&](const ItemMap& m) { return !shownWithText(m, QStringLiteral("tileTitle"), kTitles[0]); },
                           QStringLiteral("Alpha gone from the list"));
            waitForTitleRow(*app, kTitles[1]);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, NoteMenusJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::note_menus
