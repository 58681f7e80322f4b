// A new user works a whiteboard in a note with the mouse and the keyboard:
// a board added with "/" and made live by a double click takes two cards,
// one dragged level with the other until the guide snaps it there, the other
// made larger by its corner, and an edge drawn from the first to the second,
// which a click selects and its panel makes orthogonal and thick.
// The wheel zooms in and out about the pointer, a drag on the empty board
// pans, a click in the minimap moves the view, a Shift drag selects both
// cards, Ctrl+C and Ctrl+V paste a copy, the pasted second card is deleted,
// the rail beside the board names its Add node button, adds a card in the
// view's middle from its Text Card, sets the default line style to
// Orthogonal and turns Snap to Grid on; the bar over the rail's card and the
// second (added by a Shift click) colours them, makes them diamonds and, behind
// More, aligns their left edges. Right clicks open the board's menus: the
// edge's Line Style makes it orthogonal, a selected card's Create Group
// wraps the two cards in a group, which a drag moves with both, and the
// empty board's Text Card makes a card where it was opened. Its Apply
// default to all edges asks first and then resets the orthogonal edge to
// the default, and the group's Edit names the group; the bar gives the
// menu's card an emoji badge. Escape clears
// the selection and then leaves the board. After a restart the board holds
// exactly those changes; then the empty board's Auto layout rearranges the
// cards in one step, its Note Reference makes a card for the library's
// other note from the note picker, whose Open Note opens that note, and the
// vault holds the laid-out board with the reference. In English and in Chinese.
#include "journeys/canvas_steps.h"
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <gtest/gtest.h>

namespace journeys::canvas_view {

using canvas::atRest;
using canvas::card;
using canvas::typeNewCard;
using canvas::waitForCard;

const QString kPassword = QStringLiteral("canvas-view-31");

struct Look {
    const char* locale;
    QString title;
    QString first;   // the card dragged level with the other
    QString second;  // the card resized, and its pasted copy deleted
    QString third;   // the card added from the rail
    QString addTip;  // the rail's Add node tooltip
    QString textCard;
    QString orthogonal;
    QString diamond;
    QString alignLeft;
    QString filter;  // typed after "/" to narrow the menu
    QString fourth;  // the card added from the board's own menu
    QString lineStyle;
    QString createGroup;
    QString straight;
    QString lineStyleDefault;  // the canvas menu's Default Line Style
    QString applyAll;
    QString edit;
    QString gear;  // the group's label
    QString other;  // the library's other note, which the reference card names
    QString autoLayout;
    QString autoDetect;
    QString noteRef;
    QString openNote;
};

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

// The board's own facts ("zoom=1.000 nodes=2 selected=1").
double viewNumber(const ItemMap& m, const QString& key) {
    const std::optional<Item> view = m.shown(QStringLiteral("canvasView"));
    if (!view) return -1;
    const QRegularExpressionMatch hit =
        QRegularExpression(key + QStringLiteral("=([0-9.]+)")).match(view->text);
    return hit.hasMatch() ? hit.captured(1).toDouble() : -1;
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

// A press at `from`, the pointer taken to `to` in small steps, the release,
// in the window of `in` (window coordinates).
void dragBy(Journey& j, const Item& in, QPoint from, QPoint to) {
    pointerTo(j, in, from);
    xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int k = 1; k <= 10; ++k) {
        pointerTo(j, in, from + (to - from) * k / 10);
        QThread::msleep(15);
    }
    xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
}

// A double click on empty board, the text typed, and Escape ending the
// typing: the card stays selected.
void addCard(AppRun& app, const Item& board, QPoint at, const QString& text) {
    typeNewCard(app, board, at - board.rect.topLeft(), text);
    app.key(QStringLiteral("Escape"));
    waitForCard(app, text, [](const Item& i) { return i.kind == QLatin1String("selected"); });
}

bool near(int a, int b, int by = 2) { return std::abs(a - b) <= by; }

// A row of the open context menu or its submenu, by its text.
Item menuRow(AppRun& app, const QString& label) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("canvasMenuLabel"), label)).has_value(); },
                  QStringLiteral("the board's menu row ") + label);
    return *hit;
}

// The last row chosen: the menu goes.
void chooseInMenu(AppRun& app, const QString& label) {
    app.click(menuRow(app, label));
    app.waitGone(QStringLiteral("canvasContextMenu"));
}

// The one group on the board (its label is empty, so it goes by its id).
std::optional<Item> groupOf(const ItemMap& m, const Look& look) {
    for (const Item& i : m.shownWithPrefix(QStringLiteral("canvasNode_n_")))
        if (i.text.isEmpty() && i.name != QStringLiteral("canvasNode_") + look.fourth) return i;
    return std::nullopt;
}

// A point on the group where no card lies over it, clear of its handles.
QPoint freePointOn(const ItemMap& m, const Item& group) {
    const QRect r = group.rect.adjusted(4, 4, -4, -4);
    for (int y = r.bottom(); y > r.top(); y -= 3)
        for (int x = r.left() + 16; x < r.right() - 16; x += 3) {
            bool covered = std::abs(x - group.rect.center().x()) < 16;
            for (const Item& c : m.shownWithPrefix(QStringLiteral("canvasNode_")))
                if (c.rect != group.rect && c.rect.adjusted(-2, -2, 2, 2).contains(QPoint(x, y))) covered = true;
            if (!covered) return QPoint(x, y);
        }
    check(false, QStringLiteral("no free point on ") + group.describe());
    return {};
}

// A point of the board well away from every card and edge.
QPoint emptyPointOf(const ItemMap& m, const Item& board) {
    QRect taken;
    for (const Item& i : m.shownWithPrefix(QStringLiteral("canvasNode_"))) taken = taken.united(i.rect);
    const QRect inner = board.rect.adjusted(70, 50, -90, -110);
    for (int fy = 1; fy < 10; ++fy)
        for (int fx = 1; fx < 10; ++fx) {
            const QPoint p(inner.left() + inner.width() * fx / 10, inner.top() + inner.height() * fy / 10);
            if (!taken.adjusted(-90, -50, 90, 50).contains(p)) return p;
        }
    check(false, QStringLiteral("no empty point on the board"));
    return {};
}

// A point of the card no other card covers, for a click that must reach it.
QPoint clearPointOf(const ItemMap& m, const Item& target) {
    const QList<Item> cards = m.shownWithPrefix(QStringLiteral("canvasNode_"));
    const QRect r = target.rect.adjusted(6, 6, -6, -6);
    for (int fy = 1; fy < 8; ++fy)
        for (int fx = 1; fx < 8; ++fx) {
            const QPoint p(r.left() + r.width() * fx / 8, r.top() + r.height() * fy / 8);
            bool covered = false;
            for (const Item& c : cards)
                if (c.rect != target.rect && c.rect.contains(p)) covered = true;
            if (!covered) return p;
        }
    check(false, QStringLiteral("no uncovered point on ") + target.describe());
    return {};
}

// A point of the board's upper part that no card covers, clear of the rail
// and the full-screen button: the board after a restart is fitted to its cards.
QPoint openSpotOf(const ItemMap& m, const Item& board) {
    const QList<Item> cards = m.shownWithPrefix(QStringLiteral("canvasNode_"));
    const QRect inner = board.rect.adjusted(80, 70, -80, 0);
    for (int y = inner.top(); y < inner.top() + 220; y += 10)
        for (int x = inner.right(); x > inner.left(); x -= 10) {
            bool covered = false;
            for (const Item& c : cards)
                if (c.rect.adjusted(-24, -24, 24, 24).contains(QPoint(x, y))) covered = true;
            if (!covered) return QPoint(x, y);
        }
    check(false, QStringLiteral("no open spot on the board"));
    return {};
}

void runJourney(const Look& look) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note in the library with a whiteboard added by \"/\"", [&] {
            createVault(*app, QStringLiteral("Boards"), kPassword);
            newNoteWithBodyAndTitle(*app, look.other, QStringLiteral("Rope"));
            newNoteWithBodyAndTitle(*app, look.title, QStringLiteral("Plan"));
            const Item plan = planLine(*app);
            app->clickAt(plan, QPoint(plan.rect.width() - 4, plan.rect.height() / 2));
            app->key(QStringLiteral("End"));
            app->key(QStringLiteral("Return"));
            waitForTheCaretInANewNotesBody(*app);
            canvas::insertBoardWithSlash(*app, look.filter);
            app->waitFor(QStringLiteral("canvasBlockEmpty"));
        });
        Item board;
        j.step("a double click makes the board live; two double clicks make two cards", [&] {
            const Item preview = atRest(*app, QStringLiteral("canvasBlockPreview"));
            app->multiClickAt(preview, QPoint(preview.rect.width() / 2, preview.rect.height() / 2), 2);
            atRest(*app, QStringLiteral("canvasBlockActive"));
            board = atRest(*app, QStringLiteral("canvasBlockBoard"));
            const QRect r = board.rect;
            addCard(*app, board, r.topLeft() + QPoint(r.width() / 4, r.height() * 3 / 10), look.first);
            addCard(*app, board, r.topLeft() + QPoint(r.width() * 3 / 5, r.height() / 2), look.second);
            app->waitUntil([](const ItemMap& m) { return viewNumber(m, QStringLiteral("nodes")) == 2; },
                           QStringLiteral("two cards on the board"));
            app->waitFor(QStringLiteral("canvasMinimap"));
            shot(j, QStringLiteral("two_cards"));
        });
        j.step("the first card dragged near the second's level snaps to it", [&] {
            const Item a = waitForCard(*app, look.first);
            const Item b = waitForCard(*app, look.second);
            const QPoint from = a.rect.center();
            const QPoint to = from + QPoint(30, b.rect.top() - a.rect.top() + 3);
            dragBy(j, board, from, to);
            waitForCard(*app, look.first, [&](const Item& moved) {
                return moved.rect.left() > a.rect.left() + 10 && near(moved.rect.top(), b.rect.top(), 1);
            });
            shot(j, QStringLiteral("guide_snapped"));
        });
        j.step("the second card grows by its corner", [&] {
            const Item b = waitForCard(*app, look.second);
            app->click(b);
            waitForCard(*app, look.second, [](const Item& i) { return i.kind == QLatin1String("selected"); });
            const QPoint corner = b.rect.bottomRight() + QPoint(1, 1);
            dragBy(j, board, corner, corner + QPoint(72, 48));
            waitForCard(*app, look.second, [&](const Item& i) {
                return i.rect.width() > b.rect.width() + 40 && i.rect.height() > b.rect.height() + 20;
            });
            shot(j, QStringLiteral("resized"));
        });
        j.step("an edge drawn from the first card's right side to the second", [&] {
            const Item a = waitForCard(*app, look.first);
            app->click(a);
            waitForCard(*app, look.first, [](const Item& i) { return i.kind == QLatin1String("selected"); });
            const Item b = waitForCard(*app, look.second);
            dragBy(j, board, QPoint(a.rect.right() + 1, a.rect.center().y()), b.rect.center());
            app->waitUntil([](const ItemMap& m) { return m.shownWithPrefix(QStringLiteral("canvasEdge_")).size() == 1; },
                           QStringLiteral("an edge between the cards"));
            shot(j, QStringLiteral("edge_drawn"));
        });
        j.step("a click on the edge shows its panel, where it becomes straight and thick", [&] {
            const QList<Item> edges = app->settledMap().shownWithPrefix(QStringLiteral("canvasEdge_"));
            check(edges.size() == 1, QStringLiteral("one edge"));
            app->click(edges.first());
            app->waitFor(QStringLiteral("canvasEdgePanel"));
            app->waitFor(QStringLiteral("canvasEdgeWidth_1"), [](const Item& i) { return i.checked.value_or(false); });
            shot(j, QStringLiteral("edge_panel"));
            app->click(app->waitFor(QStringLiteral("canvasEdgeStyle_straight")));
            app->waitFor(QStringLiteral("canvasEdgeStyle_straight"), [](const Item& i) { return i.checked.value_or(false); });
            app->click(app->waitFor(QStringLiteral("canvasEdgeWidth_2")));
            app->waitFor(QStringLiteral("canvasEdgeWidth_2"), [](const Item& i) { return i.checked.value_or(false); });
            shot(j, QStringLiteral("edge_panel_changed"));
        });
        j.step("a right click on the edge opens its menu, whose Line Style makes it orthogonal", [&] {
            // The straight edge leaves the first card's right side; halfway to its middle no card covers it.
            const ItemMap m = app->settledMap();
            const Item edge = m.shownWithPrefix(QStringLiteral("canvasEdge_")).first();
            const Item a = *card(m, look.first);
            const QPoint on = (QPoint(a.rect.right() + 1, a.rect.center().y()) + edge.rect.center()) / 2;
            app->rightClickAt(board, on - board.rect.topLeft());
            app->click(menuRow(*app, look.lineStyle));
            app->waitFor(QStringLiteral("canvasContextSubmenu"));
            menuRow(*app, look.straight);
            shot(j, QStringLiteral("edge_menu"));
            chooseInMenu(*app, look.orthogonal);
            app->waitFor(QStringLiteral("canvasEdgeStyle_orthogonal"), [](const Item& i) { return i.checked.value_or(false); });
            EXPECT_TRUE(app->settledMap().shown(QStringLiteral("canvasEdgeWidth_2"))->checked.value_or(false)) << "the width kept";
        });
        j.step("the empty board's Apply default to all edges asks first; OK makes the edge follow the default", [&] {
            const QPoint at = emptyPointOf(app->settledMap(), board);
            app->rightClickAt(board, at - board.rect.topLeft());
            app->click(menuRow(*app, look.lineStyleDefault));
            app->waitFor(QStringLiteral("canvasContextSubmenu"));
            chooseInMenu(*app, look.applyAll);
            app->waitFor(QStringLiteral("confirmText"), [](const Item& i) { return i.text.contains(QLatin1Char('1')); });
            shot(j, QStringLiteral("apply_default_question"));
            app->click(app->waitFor(QStringLiteral("choice_ok")));
            app->waitGone(QStringLiteral("confirmDialog"));
            // The edge is still selected: its panel shows the default, Bezier.
            app->waitFor(QStringLiteral("canvasEdgeStyle_bezier"), [](const Item& i) { return i.checked.value_or(false); });
        });
        j.step("the wheel zooms in about the pointer and out again", [&] {
            const double before = viewNumber(app->settledMap(), QStringLiteral("zoom"));
            const Item a = waitForCard(*app, look.first);
            pointerTo(j, board, a.rect.center());
            xdo(j, {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("4")});
            app->waitUntil([&](const ItemMap& m) { return viewNumber(m, QStringLiteral("zoom")) > before * 1.1; },
                           QStringLiteral("the board zoomed in"));
            // The point under the pointer stays under it.
            const Item zoomed = waitForCard(*app, look.first);
            EXPECT_TRUE(zoomed.rect.contains(a.rect.center())) << zoomed.describe().toStdString();
            EXPECT_GT(zoomed.rect.width(), a.rect.width());
            shot(j, QStringLiteral("zoomed_in"));
            xdo(j, {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("5")});
            // Each notch out is 0.92, each in 1.08: two of each come back to 98.7 %.
            app->waitUntil(
                [&](const ItemMap& m) { return std::abs(viewNumber(m, QStringLiteral("zoom")) - before * 1.08 * 1.08 * 0.92 * 0.92) < 0.003; },
                QStringLiteral("the board zoomed out again"));
        });
        j.step("a drag on the empty board pans it", [&] {
            const Item a = waitForCard(*app, look.first);
            const QPoint from = board.rect.topLeft() + QPoint(board.rect.width() / 2, 24);
            dragBy(j, board, from, from + QPoint(-60, 40));
            waitForCard(*app, look.first, [&](const Item& i) {
                return near(i.rect.left(), a.rect.left() - 60, 3) && near(i.rect.top(), a.rect.top() + 40, 3);
            });
            EXPECT_EQ(viewNumber(app->settledMap(), QStringLiteral("selected")), 0) << "a press on empty board clears";
        });
        j.step("a click in the minimap's middle brings the cards to the view's middle", [&] {
            const Item a = waitForCard(*app, look.first);
            const Item minimap = app->waitFor(QStringLiteral("canvasMinimap"));
            shot(j, QStringLiteral("minimap"));
            // The minimap's middle is the middle of the cards: the pan is undone.
            app->click(minimap);
            waitForCard(*app, look.first, [&](const Item& i) { return i.rect.topLeft() != a.rect.topLeft(); });
        });
        j.step("a Shift drag around both cards selects them; Ctrl+C and Ctrl+V paste a copy", [&] {
            const Item a = waitForCard(*app, look.first);
            const Item b = waitForCard(*app, look.second);
            const QRect both = a.rect.united(b.rect);
            check(board.rect.contains(both.adjusted(-30, -30, 30, 30)), QStringLiteral("both cards on the board: ") + a.describe() +
                                                                            QLatin1Char(' ') + b.describe());
            xdo(j, {QStringLiteral("keydown"), QStringLiteral("shift")});
            dragBy(j, board, both.topLeft() - QPoint(20, 20), both.bottomRight() + QPoint(20, 20));
            xdo(j, {QStringLiteral("keyup"), QStringLiteral("shift")});
            app->waitUntil([](const ItemMap& m) { return viewNumber(m, QStringLiteral("selected")) == 2; },
                           QStringLiteral("both cards selected"));
            shot(j, QStringLiteral("marquee"));
            app->key(QStringLiteral("ctrl+c"));
            app->key(QStringLiteral("ctrl+v"));
            app->waitUntil(
                [](const ItemMap& m) {
                    return viewNumber(m, QStringLiteral("nodes")) == 4 && viewNumber(m, QStringLiteral("selected")) == 2;
                },
                QStringLiteral("the pasted copy, selected"));
            shot(j, QStringLiteral("pasted"));
        });
        j.step("the pasted second card is clicked and deleted; Escape clears, and leaves", [&] {
            const Item copy = waitForCard(*app, look.second, {}, 1);
            app->click(copy);
            app->waitUntil([](const ItemMap& m) { return viewNumber(m, QStringLiteral("selected")) == 1; },
                           QStringLiteral("the copy alone selected"));
            app->key(QStringLiteral("Delete"));
            app->waitUntil(
                [&](const ItemMap& m) {
                    return viewNumber(m, QStringLiteral("nodes")) == 3 && !card(m, look.second, 1) && card(m, look.first, 1) &&
                           m.shownWithPrefix(QStringLiteral("canvasEdge_")).size() == 1;
                },
                QStringLiteral("three cards and the first edge left"));
        });
        j.step("the rail's Add node names itself, and its Text Card makes a card in the view's middle", [&] {
            const Item add = app->waitFor(QStringLiteral("canvasSideAddNode"));
            pointerTo(j, add, add.centre());
            app->waitFor(QStringLiteral("canvasSideTip"), [&](const Item& i) { return i.text == look.addTip; });
            shot(j, QStringLiteral("rail_tooltip"));
            app->click(add);
            app->waitFor(QStringLiteral("frostedMenuRow0"));
            shot(j, QStringLiteral("rail_add_menu"));
            chooseMenuRow(*app, look.textCard);
            app->waitUntil([](const ItemMap& m) {
                for (const Item& i : m.shownWithPrefix(QStringLiteral("canvasNode_")))
                    if (i.kind == QLatin1String("editing")) return viewNumber(m, QStringLiteral("nodes")) == 4;
                return false;
            }, QStringLiteral("a fourth card being typed into"));
            app->type(look.third);
            const Item made = waitForCard(*app, look.third);
            EXPECT_LT((made.rect.center() - board.rect.center()).manhattanLength(), 8) << made.describe().toStdString();
            app->key(QStringLiteral("Escape"));
            waitForCard(*app, look.third, [](const Item& i) { return i.kind == QLatin1String("selected"); });
        });
        j.step("the rail's Default Line Style sets Orthogonal, and Snap to Grid turns on", [&] {
            app->click(app->waitFor(QStringLiteral("canvasSideEdgeStyle")));
            app->waitFor(QStringLiteral("frostedMenuRow3"));
            shot(j, QStringLiteral("rail_line_style_menu"));
            chooseMenuRow(*app, look.orthogonal);
            app->click(app->waitFor(QStringLiteral("canvasSideSnap")));
            app->waitFor(QStringLiteral("canvasSideCount"), [](const Item& i) { return i.text == QLatin1String("4\n1"); });
            shot(j, QStringLiteral("rail_after"));
        });
        j.step("the bar over two selected cards: Color, Shape and, behind More, Align Left", [&] {
            // The rail's card is selected; a Shift click adds the second.
            const ItemMap m = app->settledMap();
            const Item second = *card(m, look.second);
            const QPoint at = clearPointOf(m, second);
            xdo(j, {QStringLiteral("keydown"), QStringLiteral("shift")});
            app->clickAt(second, at - second.rect.topLeft());
            xdo(j, {QStringLiteral("keyup"), QStringLiteral("shift")});
            app->waitUntil([](const ItemMap& mm) { return viewNumber(mm, QStringLiteral("selected")) == 2; },
                           QStringLiteral("two cards selected"));
            app->waitFor(QStringLiteral("canvasSelectionCount"), [](const Item& i) { return i.text == QLatin1String("2"); });
            shot(j, QStringLiteral("selection_toolbar"));
            app->click(app->waitFor(QStringLiteral("canvasSelColor")));
            app->waitFor(QStringLiteral("frostedMenuRow3"));
            shot(j, QStringLiteral("selection_color_menu"));
            chooseMenuRow(*app, QStringLiteral("#FFCDD2"));
            app->click(app->waitFor(QStringLiteral("canvasSelShape")));
            app->waitFor(QStringLiteral("frostedMenuRow5"));
            chooseMenuRow(*app, look.diamond);
            app->click(app->waitFor(QStringLiteral("canvasSelMore")));
            app->click(app->waitFor(QStringLiteral("canvasSelAlign")));
            app->waitFor(QStringLiteral("frostedMenuRow5"));
            shot(j, QStringLiteral("selection_expanded_align_menu"));
            chooseMenuRow(*app, look.alignLeft);
            app->waitUntil(
                [&](const ItemMap& mm) {
                    const auto a = card(mm, look.third), b = card(mm, look.second);
                    return a && b && a->rect.left() == b->rect.left();
                },
                QStringLiteral("both cards' left edges in line"));
            shot(j, QStringLiteral("selection_aligned"));
        });
        j.step("a right click on a selected card: Create Group wraps both, and a drag moves the group with them", [&] {
            const ItemMap m = app->settledMap();
            const Item third = *card(m, look.third);
            // Both are selected: the menu of either groups them.
            app->rightClickAt(third, QPoint(third.rect.width() / 2, third.rect.height() / 2));
            menuRow(*app, look.createGroup);
            shot(j, QStringLiteral("card_menu"));
            chooseInMenu(*app, look.createGroup);
            std::optional<Item> group;
            app->waitUntil([&](const ItemMap& mm) { return (group = groupOf(mm, look)) && group->kind == QLatin1String("selected"); },
                           QStringLiteral("the new group, selected"));
            const ItemMap before = app->settledMap();
            const Item a = *card(before, look.third), b = *card(before, look.second);
            group = groupOf(before, look);
            check(group->rect.contains(a.rect.united(b.rect)), QStringLiteral("the group holds both cards: ") + group->describe());
            shot(j, QStringLiteral("grouped"));
            const QPoint from = freePointOn(before, *group);
            dragBy(j, board, from, from + QPoint(-40, 30));
            app->waitUntil(
                [&](const ItemMap& mm) {
                    const auto ma = card(mm, look.third), mb = card(mm, look.second), g = groupOf(mm, look);
                    return ma && mb && g && near(ma->rect.left(), a.rect.left() - 40, 3) && near(mb->rect.top(), b.rect.top() + 30, 3) &&
                           near(g->rect.left(), group->rect.left() - 40, 3);
                },
                QStringLiteral("the group and both its cards moved"));
            shot(j, QStringLiteral("group_moved"));
        });
        j.step("the group's Edit names it in a field at the pointer", [&] {
            const ItemMap m = app->settledMap();
            const Item group = *groupOf(m, look);
            const QPoint at = freePointOn(m, group);
            app->rightClickAt(board, at - board.rect.topLeft());
            chooseInMenu(*app, look.edit);
            app->waitFor(QStringLiteral("canvasLabelField"), [](const Item& i) { return i.focus; });
            app->type(look.gear);
            app->waitFor(QStringLiteral("canvasLabelField"), [&](const Item& i) { return i.text == look.gear; });
            shot(j, QStringLiteral("group_label_editor"));
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("canvasLabelEditor"));
            waitForCard(*app, look.gear);
            shot(j, QStringLiteral("group_labelled"));
        });
        j.step("a right click on the empty board: its Text Card makes a card there", [&] {
            const QPoint at = emptyPointOf(app->settledMap(), board);
            app->rightClickAt(board, at - board.rect.topLeft());
            menuRow(*app, look.textCard);
            shot(j, QStringLiteral("canvas_menu"));
            chooseInMenu(*app, look.textCard);
            app->waitUntil([](const ItemMap& m) {
                for (const Item& i : m.shownWithPrefix(QStringLiteral("canvasNode_")))
                    if (i.kind == QLatin1String("editing")) return viewNumber(m, QStringLiteral("nodes")) == 6;
                return false;
            }, QStringLiteral("a card from the menu being typed into"));
            app->type(look.fourth);
            const Item made = waitForCard(*app, look.fourth);
            EXPECT_LT((made.rect.center() - at).manhattanLength(), 6) << made.describe().toStdString();
            app->key(QStringLiteral("Escape"));
            waitForCard(*app, look.fourth, [](const Item& i) { return i.kind == QLatin1String("selected"); });
        });
        j.step("the bar's Emoji Badge over the new card gives it a badge from the picker", [&] {
            app->click(app->waitFor(QStringLiteral("canvasSelEmoji")));
            const Item fire = app->waitFor(QStringLiteral("canvasEmojiCell3"));
            shot(j, QStringLiteral("emoji_picker"));
            app->click(fire);
            app->waitGone(QStringLiteral("canvasEmojiPicker"));
            app->waitFor(QStringLiteral("canvasSelEmoji"));
            shot(j, QStringLiteral("emoji_badge"));
        });
        j.step("Escape clears the selection, and again leaves the board", [&] {
            app->key(QStringLiteral("Escape"));
            app->waitUntil([](const ItemMap& m) { return viewNumber(m, QStringLiteral("selected")) == 0; },
                           QStringLiteral("nothing selected"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("canvasBlockActive"));
            atRest(*app, QStringLiteral("canvasBlockPreview"));
            shot(j, QStringLiteral("left"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Boards")), kPassword);
        ASSERT_EQ(vault.notes().size(), 2);
        std::optional<Json> stored;
        QString otherId;
        for (const Json& note : vault.notes()) {
            if (json::str(note, "title") == look.other) otherId = json::str(note, "id");
            for (const Json& b : note.value("blocks", Json::array()))
                if (json::str(b, "type") == u"canvas") stored = b["content"]["canvas_data"];
        }
        ASSERT_FALSE(otherId.isEmpty()) << "the other note stored";
        ASSERT_TRUE(stored.has_value()) << "a whiteboard stored";
        const Json& nodes = (*stored)["nodes"];
        ASSERT_EQ(nodes.size(), 6u) << json::dumpString(*stored).toStdString();
        // In the order made: the first, the second, the first's copy, the rail's card, the group, the menu's card.
        EXPECT_EQ(json::str(nodes[0], "text"), look.first);
        EXPECT_EQ(json::str(nodes[1], "text"), look.second);
        EXPECT_EQ(json::str(nodes[2], "text"), look.first);
        EXPECT_EQ(json::str(nodes[3], "text"), look.third);
        EXPECT_EQ(json::str(nodes[4], "type"), u"group");
        EXPECT_EQ(json::str(nodes[4], "label"), look.gear);
        EXPECT_EQ(json::str(nodes[5], "text"), look.fourth);
        EXPECT_EQ(json::str(nodes[5], "emoji_badge"), QString::fromUtf8("🔥"));
        ASSERT_EQ(nodes[4]["children"].size(), 2u);
        EXPECT_EQ(QString::fromStdString(nodes[4]["children"][0].get<std::string>()), json::str(nodes[3], "id"));
        EXPECT_EQ(QString::fromStdString(nodes[4]["children"][1].get<std::string>()), json::str(nodes[1], "id"));
        // Moved with its cards: still 20 beyond their left edges.
        EXPECT_NEAR(nodes[4]["x"].get<double>(), nodes[3]["x"].get<double>() - 20, 0.01);
        EXPECT_EQ(json::str((*stored)["viewport"], "default_edge_style"), u"orthogonal");
        // The bar styled the second card and the rail's, and put them in line.
        for (const int i : {1, 3}) {
            EXPECT_EQ(json::str(nodes[i], "color"), u"#FFCDD2") << i;
            EXPECT_EQ(json::str(nodes[i], "shape"), u"diamond") << i;
        }
        EXPECT_EQ(json::str(nodes[0], "shape"), u"") << "the first card kept its shape";
        EXPECT_NEAR(nodes[1]["x"].get<double>(), nodes[3]["x"].get<double>(), 0.01);
        EXPECT_TRUE((*stored)["viewport"].value("snap_to_grid", false));
        // The guide's snap (level with the second) is checked in its step: the group's drag moved the second since.
        EXPECT_NEAR(nodes[2]["x"].get<double>(), nodes[0]["x"].get<double>() + 30, 0.01) << "the copy beside the first";
        EXPECT_GT(nodes[1]["width"].get<double>(), nodes[0]["width"].get<double>() + 40) << "the second grew";
        const Json& edges = (*stored)["edges"];
        ASSERT_EQ(edges.size(), 1u) << json::dumpString(*stored).toStdString();
        EXPECT_EQ(json::str(edges[0], "from"), json::str(nodes[0], "id"));
        EXPECT_EQ(json::str(edges[0], "to"), json::str(nodes[1], "id"));
        // Made orthogonal from its menu, then reset to follow the default, which the rail made orthogonal.
        EXPECT_FALSE(edges[0].contains("style")) << json::dumpString(edges[0]).toStdString();
        EXPECT_EQ(edges[0].value("stroke_width", 0.0), 3.0);

        AppRun& again = j.start();
        j.step("after a restart the board shows the five cards, the group and the edge", [&] {
            unlockAtLaunch(again, kPassword);
            again.click(waitForTitleRow(again, look.title));
            const Item preview = atRest(again, QStringLiteral("canvasBlockPreview"));
            again.waitFor(QStringLiteral("canvasBlock"), [&](const Item& i) {
                return i.text.count(look.first) == 2 && i.text.count(look.second) == 1 && i.text.count(look.third) == 1 &&
                       i.text.count(look.fourth) == 1;
            });
            again.multiClickAt(preview, QPoint(preview.rect.width() / 2, preview.rect.height() / 2), 2);
            atRest(again, QStringLiteral("canvasBlockActive"));
            again.waitUntil(
                [&](const ItemMap& m) {
                    return viewNumber(m, QStringLiteral("nodes")) == 6 && m.shownWithPrefix(QStringLiteral("canvasEdge_")).size() == 1;
                },
                QStringLiteral("five cards, the group and an edge"));
            shot(j, QStringLiteral("restarted"));
        });
        Item liveBoard;
        j.step("the empty board's Auto layout lays every card out again in one step", [&] {
            // Nothing selected: the bar over a selection would lie over the board.
            again.key(QStringLiteral("Escape"));
            again.waitUntil([](const ItemMap& m) { return viewNumber(m, QStringLiteral("selected")) == 0; },
                            QStringLiteral("nothing selected"));
            liveBoard = atRest(again, QStringLiteral("canvasBlockBoard"));
            const ItemMap before = again.settledMap();
            const QRect tents = card(before, look.first)->rect;
            const QPoint at = openSpotOf(before, liveBoard);
            again.rightClickAt(liveBoard, at - liveBoard.rect.topLeft());
            again.click(menuRow(again, look.autoLayout));
            menuRow(again, look.autoDetect);
            shot(j, QStringLiteral("auto_layout_menu"));
            chooseInMenu(again, look.autoDetect);
            again.waitUntil([&](const ItemMap& m) {
                const std::optional<Item> now = card(m, look.first);
                return now && now->rect != tents && viewNumber(m, QStringLiteral("nodes")) == 6;
            }, QStringLiteral("the cards laid out"));
            waitForCard(again, look.first);
            shot(j, QStringLiteral("auto_laid_out"));
        });
        j.step("the empty board's Note Reference picks the other note; the card's Open Note opens it", [&] {
            liveBoard = atRest(again, QStringLiteral("canvasBlockBoard"));
            const QPoint at = openSpotOf(again.settledMap(), liveBoard);
            again.rightClickAt(liveBoard, at - liveBoard.rect.topLeft());
            chooseInMenu(again, look.noteRef);
            // The library's other note, and not the board's own.
            const Item row = again.waitFor(QStringLiteral("notePickerRow0"));
            EXPECT_FALSE(again.settledMap().shown(QStringLiteral("notePickerRow1")));
            shot(j, QStringLiteral("note_picker"));
            again.click(row);
            again.waitGone(QStringLiteral("notePickerDialog"));
            const Item ref = waitForCard(again, look.other);
            again.waitUntil([](const ItemMap& m) { return viewNumber(m, QStringLiteral("nodes")) == 7; },
                            QStringLiteral("the reference card on the board"));
            shot(j, QStringLiteral("note_reference"));
            again.rightClickAt(ref, clearPointOf(again.settledMap(), ref) - ref.rect.topLeft());
            menuRow(again, look.openNote);
            shot(j, QStringLiteral("note_reference_menu"));
            chooseInMenu(again, look.openNote);
            again.waitUntil([&](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                    if (b.text == QLatin1String("Rope")) return !m.shown(QStringLiteral("canvasBlock"));
                return false;
            }, QStringLiteral("the other note open"));
            shot(j, QStringLiteral("other_note_opened"));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(again), 0); });
        EXPECT_EQ(again.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump laid = readVault(j.folders().vault(QStringLiteral("Boards")), kPassword);
        std::optional<Json> board2;
        for (const Json& note : laid.notes())
            for (const Json& b : note.value("blocks", Json::array()))
                if (json::str(b, "type") == u"canvas") board2 = b["content"]["canvas_data"];
        ASSERT_TRUE(board2.has_value());
        const Json& after = (*board2)["nodes"];
        ASSERT_EQ(after.size(), 7u) << json::dumpString(*board2).toStdString();
        EXPECT_EQ(json::str(after[6], "type"), u"note_ref");
        EXPECT_EQ(json::str(after[6], "target_note_id"), otherId);
        EXPECT_EQ(json::str(after[6], "target_title"), look.other);
        bool moved = false;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(json::str(after[i], "id"), json::str(nodes[i], "id")) << "the same cards, " << i;
            if (after[i]["x"] != nodes[i]["x"] || after[i]["y"] != nodes[i]["y"]) moved = true;
        }
        EXPECT_TRUE(moved) << "the layout moved the cards";
        // The group still holds its two cards, which moved with it as one block.
        ASSERT_EQ(after[4]["children"].size(), 2u);
        EXPECT_EQ((*board2)["edges"].size(), 1u);
    });
}

TEST(CanvasViewJourney, InEnglish) {
    runJourney({"en", QStringLiteral("Camp board"), QStringLiteral("Tents"), QStringLiteral("Stove"), QStringLiteral("Water"),
                QStringLiteral("Add node"), QStringLiteral("Text Card"), QStringLiteral("Orthogonal"), QStringLiteral("Diamond"),
                QStringLiteral("Align Left"), QStringLiteral("whiteb"), QStringLiteral("Kettle"), QStringLiteral("Line Style"),
                QStringLiteral("Create Group"), QStringLiteral("Straight"), QStringLiteral("Default Line Style"),
                QStringLiteral("Apply default to all edges"), QStringLiteral("Edit"), QStringLiteral("Gear"),
                QStringLiteral("Packing list"), QStringLiteral("Auto layout"), QStringLiteral("Auto-detect (Recommended)"),
                QStringLiteral("Note Reference"), QStringLiteral("Open Note")});
}

TEST(CanvasViewJourney, InChinese) {
    runJourney({"zh", QStringLiteral("露营白板"), QStringLiteral("帐篷"), QStringLiteral("炉子"), QStringLiteral("水壶"),
                QStringLiteral("添加节点"), QStringLiteral("文本卡片"), QStringLiteral("正交折线"), QStringLiteral("菱形"),
                QStringLiteral("左对齐"), QStringLiteral("canvas"), QStringLiteral("水杯"), QStringLiteral("线型"),
                QStringLiteral("创建分组"), QStringLiteral("直线"), QStringLiteral("默认线型"),
                QStringLiteral("应用默认线型到所有连线"), QStringLiteral("编辑"), QStringLiteral("装备"),
                QStringLiteral("打包清单"), QStringLiteral("自动布局"), QStringLiteral("自动检测（推荐）"),
                QStringLiteral("笔记引用"), QStringLiteral("打开笔记")});
}

}  // namespace journeys::canvas_view
