// A new user right-clicks the tab bar's "+" and picks "New Whiteboard Note":
// the new note opens with an empty board in it. A double click makes the
// board live and a double click on it adds a card that takes the typed text.
// Titled and left, the board is saved as a picture through the block's menu,
// its whole path typed into the save dialog's name field, to a folder other
// than the one the dialog shows. Settings → Editor shows the whiteboard's own
// block, where the smart alignment guides are turned off. After a restart the
// card is there and the guides stay off. In English and in Chinese.
#include "journeys/canvas_steps.h"
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace journeys::whiteboard_note {

using canvas::atRest;

const QString kPassword = QStringLiteral("whiteboard-note-7");

struct Look {
    const char* locale;
    QString newWhiteboard;  // the new-note menu's row
    QString emptyTitle;
    QString card;
    QString title;
    QString exportRow;
    QString save;  // the save dialog's button
};

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

bool smartGuidesStored(const UserFolders& folders) {
    QFile f(folders.support + QStringLiteral("/app_settings.json"));
    if (!f.open(QIODevice::ReadOnly)) return true;
    const std::optional<Json> all = json::parseObject(f.readAll());
    if (!all) return true;
    return all->value("app", Json::object()).value("canvasSmartGuides", true);
}

void runJourney(const Look& look) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    const QString exports = j.folders().home + QStringLiteral("/Exports");
    QDir().mkpath(exports);
    const QString picture = exports + QStringLiteral("/board.png");
    j.run([&] {
        AppRun* app = &j.start();
        j.step("the \"+\" button's menu makes a whiteboard note", [&] {
            createVault(*app, QStringLiteral("Boards"), kPassword);
            const Item plus = app->waitFor(QStringLiteral("newTabButton"));
            app->rightClickAt(plus, QPoint(plus.rect.width() / 2, plus.rect.height() / 2));
            std::optional<Item> row;
            app->waitUntil([&](const ItemMap& m) { return (row = shownWithText(m, QStringLiteral("rowLabel"), look.newWhiteboard)).has_value(); },
                           QStringLiteral("the new-note menu"));
            shot(j, QStringLiteral("new_note_menu"));
            chooseMenuRow(*app, look.newWhiteboard);
            app->waitFor(QStringLiteral("canvasBlockEmptyTitle"), [&](const Item& i) { return i.text == look.emptyTitle; }, 60000);
            atRest(*app, QStringLiteral("canvasBlockPreview"));
            shot(j, QStringLiteral("new_whiteboard_note"));
        });
        j.step("a double click edits the board, a double click on it adds a card that takes the text", [&] {
            const Item preview = atRest(*app, QStringLiteral("canvasBlockPreview"));
            app->multiClickAt(preview, QPoint(preview.rect.width() / 2, preview.rect.height() / 2), 2);
            const Item live = atRest(*app, QStringLiteral("canvasBlockActive"));
            app->multiClickAt(live, QPoint(live.rect.width() / 3, live.rect.height() / 3), 2);
            app->type(look.card);
            app->waitFor(QStringLiteral("canvasBlock"), [&](const Item& i) { return i.text == look.card; });
            shot(j, QStringLiteral("card_typed"));
        });
        j.step("titled, the note is listed; the board is left", [&] {
            app->click(app->waitFor(QStringLiteral("titleField")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(look.title);
            // A click in the note's text takes the title.
            std::optional<Item> text;
            app->waitUntil(
                [&](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                        if (b.kind == QLatin1String("paragraph")) text = b;
                    return text.has_value();
                },
                QStringLiteral("a line of the note's text"));
            app->click(*text);
            waitForTitleRow(*app, look.title);
            app->waitGone(QStringLiteral("canvasBlockActive"));
            atRest(*app, QStringLiteral("canvasBlockPreview"));
        });
        j.step("Export as Image, a whole path typed into the name field, saves there", [&] {
            const Item preview = atRest(*app, QStringLiteral("canvasBlockPreview"));
            app->rightClickAt(preview, QPoint(preview.rect.width() / 2, preview.rect.height() / 2));
            app->click(app->waitFor(look.exportRow));
            app->waitFor(QStringLiteral("fileDialogListView"));
            const Item name = app->waitFor(QStringLiteral("fileNameTextField"), [](const Item& i) { return i.text == u"canvas.png"; }, 60000);
            app->click(name);
            app->waitFor(QStringLiteral("fileNameTextField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(picture);
            app->waitFor(QStringLiteral("fileNameTextField"), [&](const Item& i) { return i.text == picture; });
            shot(j, QStringLiteral("whole_path_typed"));
            std::optional<Item> save;
            app->waitUntil([&](const ItemMap& m) { return (save = shownWithText(m, QStringLiteral("label"), look.save)).has_value(); },
                           QStringLiteral("the save dialog's Save button"));
            app->click(*save);
            app->waitGone(QStringLiteral("fileDialogListView"));
            Deadline saved(30'000);
            while (!saved.passed() && QImage(picture).isNull()) QThread::msleep(50);
            check(!QImage(picture).isNull(), QStringLiteral("no picture at ") + picture + QStringLiteral("; the folder holds ") +
                                                 QDir(exports).entryList(QDir::Files).join(u' '));
        });
        j.step("Settings → Editor: the whiteboard's block turns the smart alignment guides off", [&] {
            app->click(QStringLiteral("explorerSearchField"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(app->waitFor(QStringLiteral("settingsNav_editor")));
            const Item guides = scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsCanvasSmartGuides"));
            shot(j, QStringLiteral("settings_whiteboard"));
            app->click(guides);
            Deadline stored(30'000);
            while (!stored.passed() && smartGuidesStored(j.folders())) QThread::msleep(50);
            check(!smartGuidesStored(j.folders()), QStringLiteral("the guides were not turned off in the settings file"));
            shot(j, QStringLiteral("settings_guides_off"));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Boards")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        int boards = 0;
        for (const Json& b : vault.notes().front().value("blocks", Json::array())) {
            if (json::str(b, "type") != u"canvas") continue;
            ++boards;
            EXPECT_TRUE(json::dumpString(b).contains(look.card)) << json::dumpString(b).toStdString();
        }
        EXPECT_EQ(boards, 1) << "one whiteboard stored";

        AppRun& again = j.start();
        j.step("after a restart the card is there and the guides stay off", [&] {
            unlockAtLaunch(again, kPassword);
            again.click(waitForTitleRow(again, look.title));
            atRest(again, QStringLiteral("canvasBlockPreview"));
            again.waitFor(QStringLiteral("canvasBlock"), [&](const Item& i) { return i.text == look.card; });
            shot(j, QStringLiteral("restarted"));
            EXPECT_FALSE(smartGuidesStored(j.folders()));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(again), 0); });
        EXPECT_EQ(again.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST(WhiteboardNoteJourney, InEnglish) {
    runJourney({"en", QStringLiteral("New Whiteboard Note"), QStringLiteral("Empty canvas"), QStringLiteral("Milestone"),
                QStringLiteral("Roadmap"), QStringLiteral("blockRow_exportPng"), QStringLiteral("Save")});
}

TEST(WhiteboardNoteJourney, InChinese) {
    runJourney({"zh", QStringLiteral("新建白板笔记"), QStringLiteral("空白白板"), QStringLiteral("里程碑"),
                QStringLiteral("路线图"), QStringLiteral("blockRow_exportPng"), QStringLiteral("保存")});
}

}  // namespace journeys::whiteboard_note
