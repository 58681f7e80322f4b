// A new user opens a note from the library and adds a whiteboard with "/":
// the block shows the empty board's guide. A double click makes the board
// live, a double click on its empty space adds a card that takes the typed
// text, and a click back in the note's text leaves the board, which now shows
// the card. The live board's full-screen button shows it over the whole
// window, where a second card is added, and its leave button brings the
// board back into the note with both. The block's menu saves the board as a
// picture and as a JSON Canvas file through the save dialog, and imports
// that file again: its two cards are added beside the first two. After a
// restart the cards are still there. In English and in Chinese.
#include "journeys/canvas_steps.h"
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <gtest/gtest.h>

namespace journeys::canvas_block {

using canvas::atRest;

const QString kPassword = QStringLiteral("canvas-block-12");

struct Look {
    const char* locale;
    QString title;
    QString emptyTitle;
    QString card;
    QString fullscreenCard;
    QString filter;
    QString save;  // the save dialog's button  // typed after "/" to narrow the menu
};

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

// The note's line of text above the board.
Item planLine(AppRun& app) {
    std::optional<Item> plan;
    app.waitUntil(
        [&](const ItemMap& m) {
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                if (b.text == QLatin1String("Plan")) plan = b;
            return plan.has_value();
        },
        QStringLiteral("the note's line"));
    return *plan;
}

// The block's menu, opened by a right click on its preview, and one of its rows.
void blockMenuRow(AppRun& app, const QString& row) {
    const Item preview = atRest(app, QStringLiteral("canvasBlockPreview"));
    app.rightClickAt(preview, QPoint(preview.rect.width() / 2, preview.rect.height() / 2));
    app.click(app.waitFor(row));
    app.waitFor(QStringLiteral("fileDialogListView"));
}

int count(const QString& text, const QString& part) { return int(text.count(part)); }

void runJourney(const Look& look) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note in the library, opened from its row", [&] {
            createVault(*app, QStringLiteral("Boards"), kPassword);
            newNoteWithBodyAndTitle(*app, look.title, QStringLiteral("Plan"));
            app->click(QStringLiteral("tab0"));
            app->key(QStringLiteral("ctrl+w"));
            app->waitGone(QStringLiteral("tab0"));
            app->click(waitForTitleRow(*app, look.title));
            const auto caretInPlan = [](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                    if (b.focus && b.text == QLatin1String("Plan")) return true;
                return false;
            };
            // A slow start can still be laying the note out when the first
            // click comes: the line read anew and clicked again.
            for (int attempt = 0; attempt < 3 && !caretInPlan(app->map()); ++attempt) {
                const Item plan = planLine(*app);
                app->clickAt(plan, QPoint(plan.rect.width() - 4, plan.rect.height() / 2));
                Deadline focused(attempt < 2 ? 5'000 : 30'000);
                while (!focused.passed() && !caretInPlan(app->map())) QThread::msleep(50);
            }
            app->waitUntil(caretInPlan, QStringLiteral("the caret in the note's line"));
            app->key(QStringLiteral("End"));
            app->key(QStringLiteral("Return"));
            waitForTheCaretInANewNotesBody(*app);
        });
        j.step("\"/\" then Whiteboard: the empty board and its guide", [&] {
            canvas::insertBoardWithSlash(*app, look.filter);
            app->waitFor(QStringLiteral("canvasBlockEmpty"));
            app->waitFor(QStringLiteral("canvasBlockEmptyTitle"), [&](const Item& i) { return i.text == look.emptyTitle; });
            atRest(*app, QStringLiteral("canvasBlockPreview"));
            shot(j, QStringLiteral("empty_board"));
        });
        j.step("a double click edits the board, a double click on it adds a card that takes the text", [&] {
            const Item preview = atRest(*app, QStringLiteral("canvasBlockPreview"));
            app->multiClickAt(preview, QPoint(preview.rect.width() / 2, preview.rect.height() / 2), 2);
            const Item live = atRest(*app, QStringLiteral("canvasBlockActive"));
            canvas::typeNewCard(*app, live, QPoint(live.rect.width() / 3, live.rect.height() / 3), look.card);
            app->waitFor(QStringLiteral("canvasBlock"), [&](const Item& i) { return i.text == look.card; });
            shot(j, QStringLiteral("card_typed"));
        });
        j.step("full screen: the board over the whole window takes a second card, and back", [&] {
            app->click(app->waitFor(QStringLiteral("canvasBlockFullscreen")));
            const Item big = atRest(*app, QStringLiteral("canvasFullscreenBoard"));
            // Left only once the card shows what was typed, as the user sees it.
            canvas::typeNewCard(*app, big, QPoint(big.rect.width() * 2 / 3, big.rect.height() * 2 / 3), look.fullscreenCard);
            shot(j, QStringLiteral("fullscreen"));
            app->click(app->waitFor(QStringLiteral("canvasFullscreenLeave")));
            app->waitGone(QStringLiteral("canvasFullscreenBoard"));
            app->waitFor(QStringLiteral("canvasBlock"), [&](const Item& i) {
                return i.text.contains(look.card) && i.text.contains(look.fullscreenCard);
            });
            atRest(*app, QStringLiteral("canvasBlockActive"));
            shot(j, QStringLiteral("back_from_fullscreen"));
        });
        j.step("a click in the note's text leaves the board, which shows the card", [&] {
            const Item plan = planLine(*app);
            app->clickAt(plan, QPoint(plan.rect.width() - 4, plan.rect.height() / 2));
            app->waitGone(QStringLiteral("canvasBlockActive"));
            atRest(*app, QStringLiteral("canvasBlockPreview"));
            app->waitFor(QStringLiteral("canvasBlock"), [&](const Item& i) {
                return i.text.contains(look.card) && i.text.contains(look.fullscreenCard);
            });
            shot(j, QStringLiteral("board_preview"));
        });
        // The save dialog opens in Documents with the name the block proposes;
        // Save keeps both.
        const auto saveProposed = [&](const QString& name) {
            app->waitFor(QStringLiteral("fileNameTextField"), [&](const Item& i) { return i.text == name; }, 60000);
            std::optional<Item> save;
            app->waitUntil([&](const ItemMap& m) { return (save = shownWithText(m, QStringLiteral("label"), look.save)).has_value(); },
                           QStringLiteral("the save dialog's Save button"));
            app->click(*save);
            app->waitGone(QStringLiteral("fileDialogListView"));
        };
        const QString documents = j.folders().home + QStringLiteral("/Documents");
        const QString picture = documents + QStringLiteral("/canvas.png");
        const QString file = documents + QStringLiteral("/canvas.canvas");
        j.step("the block's menu saves the board as a picture and as JSON Canvas", [&] {
            blockMenuRow(*app, QStringLiteral("blockRow_exportPng"));
            shot(j, QStringLiteral("save_picture"));
            saveProposed(QStringLiteral("canvas.png"));
            Deadline saved(30'000);
            while (!saved.passed() && QImage(picture).isNull()) QThread::msleep(50);
            check(!QImage(picture).isNull(), QStringLiteral("no picture at ") + picture + QStringLiteral("; the folder holds ") +
                                                 QDir(documents).entryList(QDir::Files).join(u' '));
            blockMenuRow(*app, QStringLiteral("blockRow_exportJson"));
            saveProposed(QStringLiteral("canvas.canvas"));
            Deadline written(30'000);
            while (!written.passed() && QFileInfo(file).size() == 0) QThread::msleep(50);
            check(QFileInfo(file).size() > 0, QStringLiteral("no JSON Canvas file at ") + file);
        });
        j.step("Import JSON Canvas of that file adds its two cards beside the first two", [&] {
            blockMenuRow(*app, QStringLiteral("blockRow_importJson"));
            app->key(QStringLiteral("ctrl+l"));
            app->key(QStringLiteral("ctrl+a"));
            app->type(file);
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("fileDialogListView"));
            app->waitFor(QStringLiteral("canvasBlock"), [&](const Item& i) {
                return count(i.text, look.card) == 2 && count(i.text, look.fullscreenCard) == 2;
            });
            atRest(*app, QStringLiteral("canvasBlockPreview"));
            shot(j, QStringLiteral("imported"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Boards")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        int boards = 0;
        for (const Json& b : vault.notes().front().value("blocks", Json::array())) {
            if (json::str(b, "type") != u"canvas") continue;
            ++boards;
            // Four cards, each id once; the import's two edges, if any, join its own cards.
            const Json& board = b["content"]["canvas_data"];
            QSet<QString> ids;
            for (const Json& n : board.value("nodes", Json::array())) ids.insert(json::str(n, "id"));
            EXPECT_EQ(ids.size(), 4) << json::dumpString(board).toStdString();
            EXPECT_EQ(board.value("nodes", Json::array()).size(), 4u);
            EXPECT_TRUE(json::dumpString(b).contains(look.card)) << json::dumpString(b).toStdString();
            EXPECT_TRUE(json::dumpString(b).contains(look.fullscreenCard)) << json::dumpString(b).toStdString();
        }
        EXPECT_EQ(boards, 1) << "one whiteboard stored";

        AppRun& again = j.start();
        j.step("after a restart the card is there", [&] {
            unlockAtLaunch(again, kPassword);
            again.click(waitForTitleRow(again, look.title));
            atRest(again, QStringLiteral("canvasBlockPreview"));
            again.waitFor(QStringLiteral("canvasBlock"), [&](const Item& i) {
                return count(i.text, look.card) == 2 && count(i.text, look.fullscreenCard) == 2;
            });
            shot(j, QStringLiteral("restarted"));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(again), 0); });
        EXPECT_EQ(again.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST(CanvasBlockJourney, InEnglish) {
    runJourney({"en", QStringLiteral("Roadmap"), QStringLiteral("Empty canvas"), QStringLiteral("Milestone"),
                QStringLiteral("Review"), QStringLiteral("whiteb"), QStringLiteral("Save")});
}

TEST(CanvasBlockJourney, InChinese) {
    runJourney({"zh", QStringLiteral("路线图"), QStringLiteral("空白白板"), QStringLiteral("里程碑"),
                QStringLiteral("复盘"), QStringLiteral("canvas"), QStringLiteral("保存")});
}

}  // namespace journeys::canvas_block
