// Decorating a note as a new user would: opened from the library, a stamp,
// a sticker and a sticky note placed from Ctrl+Shift+D and Insert →
// "Decorations"; the sticker dragged onto another line and a second move
// undone with Ctrl+Z, the stamp turned with Shift and restyled in its panel,
// words typed into the sticky note, another note opened and this one again;
// after a restart everything is where it was left, in the stored note too.
#include "journeys/journey.h"
#include "support/json_text.h"
#include "support/qt_printers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace journeys::decoration_editing {

const QString kPassword = QStringLiteral("washi-and-stamps-5");
constexpr double kPi = 3.14159265358979323846;

// The decorations the picker added, in the order they were added.
QList<Item> added(const ItemMap& m) {
    QList<Item> out;
    for (const Item& i : m.shownWithPrefix(QStringLiteral("decoration_deco-"))) {
        if (!i.rect.isEmpty()) out << i;
    }
    std::sort(out.begin(), out.end(), [](const Item& a, const Item& b) {
        return a.name.section(QLatin1Char('-'), -1).toInt() < b.name.section(QLatin1Char('-'), -1).toInt();
    });
    return out;
}

// The three placed, one of them selected: a move of it has ended.
bool dropped(const ItemMap& m) { return added(m).size() == 3 && m.shown(QStringLiteral("decorationToolbar")).has_value(); }

std::optional<Item> byName(const ItemMap& m, const QString& name) {
    std::optional<Item> i = m.shown(name);
    if (!i || i->rect.isEmpty()) return std::nullopt;
    return i;
}

QPoint onScreen(const Item& i, QPoint p) { return i.windowGeometry.topLeft() + p; }

void pointer(Journey& j, const QStringList& args) { j.desktop().xdo(args); }

void moveTo(Journey& j, QPoint p) {
    pointer(j, {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}

// Down at `from`, across in steps, up at `to`: as a hand drags.
void dragOnScreen(Journey& j, QPoint from, QPoint to, int steps) {
    moveTo(j, from);
    pointer(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int i = 1; i <= steps; ++i) moveTo(j, from + (to - from) * i / steps);
    pointer(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Puts the caret at the end of a visible line of the note.
void caretInText(AppRun& app) {
    const ItemMap m = app.settledMap();
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.startsWith(QLatin1String("Line 24 of the sticker note"))) {
            app.clickAt(b, QPoint(b.rect.width() - 4, b.rect.height() / 2));
            return;
        }
    }
    FAIL() << "line 24 is not shown";
}

std::optional<Item> decorationsRow(const ItemMap& m) {
    for (const Item& label : m.all(QStringLiteral("rowLabel"))) {
        if (label.visible && (label.text == u"Decorations" || label.text == u"装饰")) return label;
    }
    return std::nullopt;
}

// A click at the start of a line of text, left of every decoration.
void clickOnText(AppRun& app) {
    const ItemMap m = app.settledMap();
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.startsWith(QLatin1String("Line 24 of the sticker note"))) {
            app.clickAt(b, QPoint(6, b.rect.height() / 2));
            return;
        }
    }
    FAIL() << "line 24 is not shown";
}

// In the sticker panel: the entry's pack chip, then its tile.
void pickInPanel(AppRun& app, const QString& choice) {
    app.waitFor(QStringLiteral("stickerPanel"));
    const QString pack = choice.startsWith(QLatin1String("sticky-note-")) ? QStringLiteral("builtin.stickyNotes")
                         : choice.startsWith(QLatin1String("stamp-"))      ? QStringLiteral("builtin.stamps")
                                                                           : QStringLiteral("builtin.stickers");
    app.click(QStringLiteral("stickerTab_") + pack);
    app.click(app.waitFor(QStringLiteral("stickerTile_") + choice));
    app.waitGone(QStringLiteral("stickerPanel"));
}

void pickFromInsertMenu(AppRun& app, const QString& choice) {
    app.click(QStringLiteral("toolbarMenu_insert"));
    const ItemMap menu = app.waitUntil([](const ItemMap& m) { return decorationsRow(m).has_value() && !m.moving(); },
                                       QStringLiteral("Insert offers Decorations"));
    app.click(*decorationsRow(menu));
    pickInPanel(app, choice);
}

TEST(DecorationEditingJourney, PlacedMovedTurnedRestyledAndTypedDecorationsSurviveASwitchAndARestart) {
    Journey j;
    // The untagged note gets the tag assistant's bubble some seconds after it
    // opens, at the page's lower right over the sticky note: a double click
    // landing as it comes up goes to the bubble.
    writeAppSettings(j.folders(), Json{{"tagAssistantEnabled", false}});
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Decorated"));
        j.step("a vault with the note of decorations", [&] {
            createVault(*app, QStringLiteral("Decorated"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("decoration_vault_fixture_helper"), folder, kPassword);
        });
        app = &j.start();
        j.step("the note opened from the library and scrolled to its lower lines", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, QStringLiteral("Stickers")));
            app->waitUntil([](const ItemMap& m) { return byName(m, QStringLiteral("decoration_heart")).has_value(); },
                           QStringLiteral("the note's decorations"), 60000);
            const Item page = app->waitFor(QStringLiteral("paneEditorHost"));
            moveTo(j, onScreen(page, page.rect.center()));
            pointer(j, {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("5"), QStringLiteral("5")});
            app->waitUntil(
                [](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.text.startsWith(QLatin1String("Line 24 of the sticker note"))) return !m.moving();
                    }
                    return false;
                },
                QStringLiteral("line 24 in view"), 30000);
        });
        j.step("Ctrl+Shift+D in the text opens the picker: a stamp", [&] {
            caretInText(*app);
            app->key(QStringLiteral("ctrl+shift+d"));
            app->waitFor(QStringLiteral("stickerPanel"));
            keepScreen(j, QStringLiteral("decoration-picker-en"), 300);
            pickInPanel(*app, QStringLiteral("stamp-done"));
            app->waitUntil([](const ItemMap& m) { return added(m).size() == 1; }, QStringLiteral("the stamp on the page"));
        });
        j.step("Insert → Decorations: a sticker and a sticky note", [&] {
            pickFromInsertMenu(*app, QStringLiteral("sticker-star"));
            app->waitUntil([](const ItemMap& m) { return added(m).size() == 2; }, QStringLiteral("the sticker on the page"));
            pickFromInsertMenu(*app, QStringLiteral("sticky-note-yellow"));
            app->waitUntil([](const ItemMap& m) { return added(m).size() == 3; }, QStringLiteral("the sticky note on the page"));
        });
        QRect firstDrop;
        j.step("the sticker dragged down onto another line, a second move undone with Ctrl+Z", [&] {
            const Item sticker = added(app->settledMap()).at(1);
            const QPoint from = onScreen(sticker, sticker.rect.center());
            dragOnScreen(j, from, from + QPoint(-60, -110), 12);
            // A busy application draws the sticker on its way up too: the drop is
            // over once the sticker is selected again, as the toolbar shows only
            // then, never while it moves.
            const ItemMap moved = app->waitUntil(
                [&](const ItemMap& m) { return dropped(m) && added(m).at(1).rect.top() < sticker.rect.top() - 90 && !m.moving(); },
                QStringLiteral("the sticker dropped 110 higher"));
            firstDrop = added(moved).at(1).rect;
            // Selected, a small sticker is all handles: Escape lets it go first.
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("decorationToolbar"));
            const QPoint again = onScreen(sticker, firstDrop.center());
            dragOnScreen(j, again, again + QPoint(0, -50), 8);
            app->waitUntil([&](const ItemMap& m) { return dropped(m) && added(m).at(1).rect.top() < firstDrop.top() - 35; },
                           QStringLiteral("the second move dropped"));
            app->key(QStringLiteral("ctrl+z"));
            app->waitUntil([&](const ItemMap& m) { return added(m).size() == 3 && std::abs(added(m).at(1).rect.top() - firstDrop.top()) <= 1; },
                           QStringLiteral("the second move undone, the first kept"));
        });
        j.step("the stamp turned with Shift on its round handle and restyled in its panel", [&] {
            const Item stamp = added(app->settledMap()).at(0);
            app->click(stamp);
            app->waitFor(QStringLiteral("decorationToolbar"));
            // The handle sits 24 above the box's top centre.
            const QPoint centre = onScreen(stamp, stamp.rect.center());
            const QPoint handle = onScreen(stamp, QPoint(stamp.rect.center().x(), stamp.rect.top() - 24));
            const double r = centre.y() - handle.y();
            const double a = -kPi / 2 + 0.6;
            const QPoint to(centre.x() + int(std::lround(r * std::cos(a))), centre.y() + int(std::lround(r * std::sin(a))));
            pointer(j, {QStringLiteral("keydown"), QStringLiteral("shift")});
            dragOnScreen(j, handle, to, 8);
            pointer(j, {QStringLiteral("keyup"), QStringLiteral("shift")});
            app->waitFor(QStringLiteral("decorationToolbar"));
            keepScreen(j, QStringLiteral("decoration-stamp-turned-en"), 300);
            app->click(QStringLiteral("decorationEdit"));
            app->waitFor(QStringLiteral("decorationStampPanel"));
            app->click(QStringLiteral("decorationStampShape_hexagon"));
            app->click(QStringLiteral("decorationStampInk_intaglio"));
            keepScreen(j, QStringLiteral("decoration-stamp-panel-en"), 300);
            // A click on the text lets the stamp go, and its panel with it.
            clickOnText(*app);
            app->waitGone(QStringLiteral("decorationStampPanel"));
            app->waitGone(QStringLiteral("decorationToolbar"));
        });
        j.step("words typed into the sticky note after a double click", [&] {
            const Item sticky = added(app->settledMap()).at(2);
            app->multiClickAt(sticky, QPoint(sticky.rect.width() * 3 / 4, sticky.rect.height() * 3 / 4), 2);
            app->waitFor(QStringLiteral("decorationStickyText"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("buy milk"));
            app->waitFor(QStringLiteral("decorationStickyText"), [](const Item& i) { return i.text == u"buy milk"; });
            keepScreen(j, QStringLiteral("decoration-sticky-en"), 300);
        });
        j.step("another note opened while typing, then this one again: the words stay", [&] {
            newNoteWithTheCaretInItsBody(*app);
            app->waitGone(QStringLiteral("decorationStickyEditor"));
            waitForVault(folder, kPassword, [](const VaultDump& v) {
                for (const Json& n : v.notes()) {
                    for (const Json& d : n["meta"].value("decorations", Json::array())) {
                        if (d.contains("extras") && json::str(d["extras"], "text") == u"buy milk") return true;
                    }
                }
                return false;
            }, QStringLiteral("the sticky note's words stored"), 60000);
            app->click(waitForTitleRow(*app, QStringLiteral("Stickers")));
            // Where it was left: the three placed ones in view.
            app->waitUntil([](const ItemMap& m) { return added(m).size() == 3 && !m.moving(); },
                           QStringLiteral("the note again"), 60000);
            keepScreen(j, QStringLiteral("decoration-back-en"), 300);
        });
        j.step("in Chinese the toolbar and the stamp panel speak Chinese", [&] {
            switchToChinese(*app);
            const ItemMap m = app->waitUntil([](const ItemMap& m) { return added(m).size() == 3 && !m.moving(); },
                                             QStringLiteral("the three decorations in view"), 30000);
            app->click(added(m).at(0));
            app->click(QStringLiteral("decorationEdit"));
            app->waitFor(QStringLiteral("decorationStampPanel"));
            keepScreen(j, QStringLiteral("decoration-stamp-panel-zh"), 300);
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("decorationStampPanel"));
            caretInText(*app);
            app->key(QStringLiteral("ctrl+shift+d"));
            app->waitFor(QStringLiteral("stickerPanel"));
            keepScreen(j, QStringLiteral("decoration-picker-zh"), 300);
            app->click(QStringLiteral("stickerPanelClose"));
            app->waitGone(QStringLiteral("stickerPanel"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        app = &j.start();
        j.step("after a restart the note shows the ten decorations", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, QStringLiteral("Stickers")));
            app->waitUntil([](const ItemMap& m) { return byName(m, QStringLiteral("decoration_heart")).has_value(); },
                           QStringLiteral("the note after the restart"), 60000);
            const Item page = app->waitFor(QStringLiteral("paneEditorHost"));
            moveTo(j, onScreen(page, page.rect.center()));
            pointer(j, {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("5"), QStringLiteral("5")});
            app->waitUntil([](const ItemMap& m) { return added(m).size() == 3 && !m.moving(); },
                           QStringLiteral("the three placed decorations"), 30000);
            keepScreen(j, QStringLiteral("decoration-restarted-zh"), 300);
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(folder, kPassword);
        Json stickers;
        for (const Json& n : vault.notes()) {
            if (n["meta"].contains("decorations")) stickers = n;
        }
        const Json& list = stickers["meta"]["decorations"];
        ASSERT_EQ(list.size(), 10u);
        Json stamp, sticker, sticky;
        for (const Json& d : list) {
            const QString resource = json::str(d, "resource_id");
            if (!json::str(d, "id").startsWith(QLatin1String("deco-"))) continue;
            if (resource == u"stamp-done") stamp = d;
            if (resource == u"sticker-star") sticker = d;
            if (resource == u"sticky-note-yellow") sticky = d;
        }
        ASSERT_TRUE(stamp.is_object() && sticker.is_object() && sticky.is_object()) << jsonText(list);
        const double turn = stamp["transform"]["rotation"].get<double>();
        EXPECT_GT(std::abs(turn), 0.1);
        EXPECT_NEAR(std::remainder(turn, kPi / 12), 0, 1e-9) << "Shift snapped it to 15 degrees";
        EXPECT_EQ(json::str(stamp["extras"], "stamp_shape"), QStringLiteral("hexagon"));
        EXPECT_EQ(json::str(stamp["extras"], "stamp_ink"), QStringLiteral("intaglio"));
        EXPECT_EQ(sticker["anchor"]["rel"], "after");
        EXPECT_NE(sticker["anchor"]["block_id"], stamp["anchor"]["block_id"]) << "dropped on another line";
        EXPECT_EQ(json::str(sticky["extras"], "text"), QStringLiteral("buy milk"));
        EXPECT_EQ(sticky["kind"], "sticky_note");
    });
}

}  // namespace journeys::decoration_editing
