// A new user decorates a whiteboard in a note: a board added with "/" and
// made live by a double click takes a star from the rail's Add decoration
// (its name shown beside it), which a drag moves, its corner handle makes
// larger, its round handle turns and its toolbar colours; a sticky note from
// the same picker takes words after a double click, kept when a click on the
// empty board ends the typing; a Shift click selects both, and a drag of
// the star is taken back by one undo. After a restart the note's board shows both,
// and the vault holds them as they were left. In English and in Chinese.
#include "journeys/canvas_steps.h"
#include "journeys/journey.h"
#include "utils/json.h"

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <cmath>

namespace journeys::canvas_decorations {

using canvas::atRest;

const QString kPassword = QStringLiteral("board-stickers-8");
constexpr double kPi = 3.14159265358979323846;

struct Look {
    const char* locale;
    QString title;
    QString filter;  // typed after "/" to narrow the menu
    QString addTip;
    QString words;
};

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

// The board's decorations as its layer shows them, in the order added.
QList<Item> decorations(const ItemMap& m) {
    QList<Item> out;
    for (const Item& i : m.shownWithPrefix(QStringLiteral("decoration_cdeco-")))
        if (!i.rect.isEmpty()) out << i;
    std::sort(out.begin(), out.end(), [](const Item& a, const Item& b) {
        return a.name.section(QLatin1Char('-'), -1).toLongLong() < b.name.section(QLatin1Char('-'), -1).toLongLong();
    });
    return out;
}

// Decorations that stand where they stood a map before.
QList<Item> decorationsAtRest(AppRun& app, qsizetype count, const std::function<bool(const QList<Item>&)>& ready = {},
                              const QString& what = QStringLiteral("the decorations")) {
    QList<Item> hit, before;
    app.waitUntil(
        [&](const ItemMap& m) {
            before = std::exchange(hit, decorations(m));
            if (hit.size() != count || before.size() != count || m.moving()) return false;
            for (qsizetype k = 0; k < count; ++k)
                if (hit[k].rect != before[k].rect) return false;
            return !ready || ready(hit);
        },
        what);
    return hit;
}

// A press at `from`, the pointer taken to `to` in small steps, the release
// (window coordinates of `in`).
void dragBy(Journey& j, const Item& in, QPoint from, QPoint to, int steps = 10) {
    pointerTo(j, in, from);
    xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int k = 1; k <= steps; ++k) {
        pointerTo(j, in, from + (to - from) * k / steps);
        QThread::msleep(15);
    }
    xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
}

// The rail's Add decoration, then the entry's pack and tile in the picker.
void addDecoration(AppRun& app, const QString& choice) {
    app.click(QStringLiteral("canvasSideAddDecoration"));
    app.waitFor(QStringLiteral("stickerPanel"));
    app.click(QStringLiteral("stickerTab_") + (choice.startsWith(QLatin1String("sticky-note-")) ? QStringLiteral("builtin.stickyNotes")
                                                                                                : QStringLiteral("builtin.stickers")));
    app.click(app.waitFor(QStringLiteral("stickerTile_") + choice));
    app.waitGone(QStringLiteral("stickerPanel"));
}

std::optional<Json> storedBoard(const VaultDump& vault) {
    for (const Json& note : vault.notes())
        for (const Json& b : note.value("blocks", Json::array()))
            if (json::str(b, "type") == u"canvas") return b["content"]["canvas_data"];
    return std::nullopt;
}

void runJourney(const Look& look) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note in the library with a whiteboard added by \"/\", made live by a double click", [&] {
            createVault(*app, QStringLiteral("Boards"), kPassword);
            newNoteWithBodyAndTitle(*app, look.title, QStringLiteral("Plan"));
            std::optional<Item> plan;
            app->waitUntil(
                [&](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                        if (b.text == QLatin1String("Plan")) plan = b;
                    return plan.has_value();
                },
                QStringLiteral("the note's line"));
            app->clickAt(*plan, QPoint(plan->rect.width() - 4, plan->rect.height() / 2));
            app->key(QStringLiteral("End"));
            app->key(QStringLiteral("Return"));
            waitForTheCaretInANewNotesBody(*app);
            canvas::insertBoardWithSlash(*app, look.filter);
            canvas::makeBoardLive(*app);
        });
        j.step("the rail names Add decoration; its picker's star lands in the board's middle, selected", [&] {
            const Item button = app->waitFor(QStringLiteral("canvasSideAddDecoration"));
            pointerTo(j, button, button.rect.center());
            app->waitFor(QStringLiteral("canvasSideTip"), [&](const Item& i) { return i.text == look.addTip; });
            shot(j, QStringLiteral("add_decoration_tip"));
            addDecoration(*app, QStringLiteral("sticker-star"));
            const Item board = atRest(*app, QStringLiteral("canvasBlockBoard"));
            const Item star = decorationsAtRest(*app, 1).first();
            EXPECT_LE(std::abs(star.rect.center().x() - board.rect.center().x()), 2) << star.describe().toStdString();
            EXPECT_LE(std::abs(star.rect.center().y() - board.rect.center().y()), 2) << star.describe().toStdString();
            app->waitFor(QStringLiteral("decorationToolbar"));
            shot(j, QStringLiteral("star_added"));
        });
        j.step("a drag moves the star; its corner handle makes it larger; its round handle turns it", [&] {
            // Selected, a star this small is all handles: Escape lets it go first.
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("decorationToolbar"));
            const Item board = atRest(*app, QStringLiteral("canvasBlockBoard"));
            const Item star = decorationsAtRest(*app, 1).first();
            dragBy(j, board, star.rect.center(), star.rect.center() + QPoint(-140, -40));
            const Item moved = decorationsAtRest(
                *app, 1, [&](const QList<Item>& d) { return d.first().rect.left() < star.rect.left() - 120; },
                QStringLiteral("the star moved left")).first();
            app->waitFor(QStringLiteral("decorationToolbar"));
            const QPoint corner = moved.rect.bottomRight() + QPoint(1, 1);
            dragBy(j, board, corner, corner + QPoint(moved.rect.width(), moved.rect.height()));
            const Item grown = decorationsAtRest(
                *app, 1, [&](const QList<Item>& d) { return d.first().rect.width() > moved.rect.width() * 3 / 2; },
                QStringLiteral("the star larger")).first();
            EXPECT_LE(std::abs(grown.rect.left() - moved.rect.left()), 1) << "a handle scales it about its other corner";
            // The round handle sits 24 above the box's top centre; a quarter turn about the centre.
            const QPoint centre = grown.rect.center();
            const QPoint handle(centre.x(), grown.rect.top() - 24);
            const double r = centre.y() - handle.y();
            const QPoint to(centre.x() + int(std::lround(r * std::cos(-kPi / 2 + 0.8))), centre.y() + int(std::lround(r * std::sin(-kPi / 2 + 0.8))));
            dragBy(j, board, handle, to);
            app->waitFor(QStringLiteral("decorationToolbar"));
            shot(j, QStringLiteral("star_turned"));
        });
        QString tint;
        j.step("the toolbar's Color gives the star a colour", [&] {
            app->click(QStringLiteral("decorationColor"));
            app->waitFor(QStringLiteral("decorationColorPanel"));
            // The first of the bright row, after no colour and the greys.
            std::optional<Item> swatch;
            app->waitUntil(
                [&](const ItemMap& m) {
                    const QList<Item> all = m.shownWithPrefix(QStringLiteral("decorationSwatch_"));
                    if (all.size() < 6) return false;
                    swatch = all[5];
                    return true;
                },
                QStringLiteral("the colour swatches"));
            shot(j, QStringLiteral("color_panel"));
            app->click(*swatch);
            // A pick closes the panel.
            app->waitGone(QStringLiteral("decorationColorPanel"));
            tint = QLatin1Char('#') + swatch->name.section(QLatin1Char('_'), -1);
        });
        j.step("a sticky note from the picker takes words after a double click; a click on the board keeps them", [&] {
            const Item board = atRest(*app, QStringLiteral("canvasBlockBoard"));
            app->key(QStringLiteral("Escape"));
            addDecoration(*app, QStringLiteral("sticky-note-yellow"));
            const Item sticky = decorationsAtRest(*app, 2).last();
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("decorationToolbar"));
            app->multiClickAt(sticky, QPoint(sticky.rect.width() * 3 / 4, sticky.rect.height() * 3 / 4), 2);
            app->waitFor(QStringLiteral("decorationStickyText"), [](const Item& i) { return i.focus; });
            app->type(look.words);
            app->waitFor(QStringLiteral("decorationStickyText"), [&](const Item& i) { return i.text == look.words; });
            shot(j, QStringLiteral("sticky_typing"));
            // Well below and right of the note, clear of the star on the left.
            const QPoint empty(std::min(board.rect.right() - 40, sticky.rect.right() + 60), std::min(board.rect.bottom() - 30, sticky.rect.bottom() + 40));
            app->clickAt(board, empty - board.rect.topLeft());
            app->waitGone(QStringLiteral("decorationStickyText"));
            decorationsAtRest(*app, 2);
            shot(j, QStringLiteral("sticky_kept"));
        });
        j.step("a click on the star and a Shift click on the note select both: handles on each, no toolbar", [&] {
            const QList<Item> both = decorationsAtRest(*app, 2);
            app->click(both.first());
            app->waitFor(QStringLiteral("decorationToolbar"));
            xdo(j, {QStringLiteral("keydown"), QStringLiteral("shift")});
            app->click(both.last());
            xdo(j, {QStringLiteral("keyup"), QStringLiteral("shift")});
            app->waitGone(QStringLiteral("decorationToolbar"));
            shot(j, QStringLiteral("two_selected"));
            app->key(QStringLiteral("Escape"));
        });
        j.step("a drag of the star is one step of the note's undo, by Ctrl+Z on the board", [&] {
            const Item board = atRest(*app, QStringLiteral("canvasBlockBoard"));
            const Item star = decorationsAtRest(*app, 2).first();
            dragBy(j, board, star.rect.center(), star.rect.center() + QPoint(0, 90));
            decorationsAtRest(*app, 2, [&](const QList<Item>& d) { return d.first().rect.top() > star.rect.top() + 80; },
                              QStringLiteral("the star lower"));
            app->key(QStringLiteral("Escape"));
            app->key(QStringLiteral("ctrl+z"));
            decorationsAtRest(*app, 2, [&](const QList<Item>& d) { return d.first().rect == star.rect; },
                              QStringLiteral("the star back where it was"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Boards")), kPassword);
        const std::optional<Json> stored = storedBoard(vault);
        ASSERT_TRUE(stored.has_value()) << "a whiteboard stored";
        const Json& decos = (*stored)["decorations"];
        ASSERT_EQ(decos.size(), 2u) << json::dumpString(*stored).toStdString();
        EXPECT_EQ(json::str(decos[0], "resource_id"), u"sticker-star");
        EXPECT_EQ(json::str(decos[0]["anchor"], "rel"), u"free");
        EXPECT_GT(decos[0]["transform"].value("scale", 0.0), 1.5);
        EXPECT_GT(std::abs(decos[0]["transform"].value("rotation", 0.0)), 0.3) << "turned";
        EXPECT_EQ(json::str(decos[0]["extras"], "tint_color").toUpper(), tint.toUpper()) << json::dumpString(decos[0]).toStdString();
        EXPECT_EQ(json::str(decos[1], "kind"), u"sticky_note");
        EXPECT_EQ(json::str(decos[1]["extras"], "text"), look.words);
        EXPECT_TRUE((*stored)["nodes"].empty()) << "decorations are no cards";

        AppRun& again = j.start();
        j.step("after a restart the note's board shows the star and the sticky note", [&] {
            unlockAtLaunch(again, kPassword);
            again.click(waitForTitleRow(again, look.title));
            const Item preview = atRest(again, QStringLiteral("canvasBlockPreview"));
            // The block fitted itself to what the board holds: both wholly in view, and it says no "empty board".
            const QList<Item> shown = decorationsAtRest(again, 2);
            for (const Item& d : shown) EXPECT_TRUE(preview.rect.contains(d.rect)) << d.describe().toStdString();
            EXPECT_FALSE(again.settledMap().shown(QStringLiteral("canvasBlockEmpty")).has_value());
            shot(j, QStringLiteral("restarted"));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(again), 0); });
        EXPECT_EQ(again.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST(CanvasDecorationsJourney, InEnglish) {
    runJourney({"en", QStringLiteral("Sticker board"), QStringLiteral("whiteb"), QStringLiteral("Add decoration"),
                QStringLiteral("Bring rope")});
}

TEST(CanvasDecorationsJourney, InChinese) {
    runJourney({"zh", QStringLiteral("贴纸白板"), QStringLiteral("canvas"), QStringLiteral("添加装饰"), QStringLiteral("带绳子")});
}

}  // namespace journeys::canvas_decorations
