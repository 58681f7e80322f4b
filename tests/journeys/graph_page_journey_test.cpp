// A vault of 300 linked, tagged notes, as a new user meets the graph page:
// the activity bar's Graph (and "Knowledge Graph" from Ctrl+Shift+P) opens it;
// each colour mode is switched; Ctrl+F finds the Harvest notes and Enter
// steps through them; a dragged node stays pinned; a right click and a long
// press show a note's card; a double click opens its note; the minimap moves
// the view. The tag map shows the tree and the free layout, where a tag's
// menu pins it, a double-clicked tag shows its notes in the library, a tag's
// menu opens its style editor, and the "Knowledge Graph" whiteboard is made
// and listed. In English and Chinese.
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace journeys::graph_page {

const QString kPassword = QStringLiteral("linked-notes-300");

QString partKind(const ItemMap& m, const QString& name) {
    const std::optional<Item> i = m.shown(name);
    return i ? i->kind : QString();
}

bool hasTab(const ItemMap& m, const QString& title) {
    for (const Item& t : m.shownWithPrefix(QStringLiteral("tabTitle")))
        if (t.text == title) return true;
    return false;
}

bool layoutStill(const ItemMap& m) {
    const std::optional<Item> l = m.shown(QStringLiteral("graphLayout"));
    return l && l->text == QLatin1String("still");
}

// Whether `r` lies clear of the view's overlays: the statistics card and the
// minimap, which takes a press for itself and moves the view.
bool clearOfOverlays(const ItemMap& m, const QRect& r) {
    for (const char* name : {"graphStats", "graphMinimap"}) {
        const std::optional<Item> o = m.shown(QString::fromLatin1(name));
        if (o && o->rect.adjusted(-20, -20, 20, 20).intersects(r)) return false;
    }
    return true;
}

// A topic note inside the view, clear of the overlays where it is and where
// a drag by `by` leaves it, whose circle with a small margin touches no other
// node's: a press there takes that one, before the drag and after it.
QString freeNode(const ItemMap& m, QPoint by) {
    const std::optional<Item> view = m.shown(QStringLiteral("graphView"));
    if (!view) return {};
    const QRect inner = view->rect.adjusted(60, 60, -60, -60);
    const QList<Item> nodes = m.shownWithPrefix(QStringLiteral("graphNode_"));
    for (const Item& n : nodes) {
        if (!n.name.startsWith(QLatin1String("graphNode_Topic")) || n.rect.width() < 8) continue;
        const QRect dropped = n.rect.translated(by);
        if (!inner.contains(n.rect) || !inner.contains(dropped)) continue;
        if (!clearOfOverlays(m, n.rect) || !clearOfOverlays(m, dropped)) continue;
        const QRect grown = n.rect.adjusted(-2, -2, 2, 2);
        bool alone = true;
        for (const Item& o : nodes) alone = alone && (o.name == n.name || !grown.intersects(o.rect));
        if (alone) return n.name;
    }
    return {};
}

// A point of the view, as an offset into it, that no node, overlay or card is
// near: a click there is one on empty space, which a click on a node (it
// focuses the node and flies the view to it) is not.
std::optional<QPoint> emptySpot(const ItemMap& m) {
    const std::optional<Item> view = m.shown(QStringLiteral("graphView"));
    if (!view) return std::nullopt;
    const QList<Item> nodes = m.shownWithPrefix(QStringLiteral("graphNode_"));
    const std::optional<Item> card = m.shown(QStringLiteral("graphInfoCard"));
    for (int y = 30; y < view->rect.height() - 30; y += 20) {
        for (int x = 30; x < view->rect.width() - 30; x += 20) {
            const QPoint at = view->rect.topLeft() + QPoint(x, y);
            const QRect near(at - QPoint(20, 20), QSize(41, 41));
            bool empty = clearOfOverlays(m, near) && !(card && card->rect.intersects(near));
            for (const Item& n : nodes) empty = empty && !n.rect.intersects(near);
            if (empty) return QPoint(x, y);
        }
    }
    return std::nullopt;
}

// The Harvest note the search steps on, or empty.
QString activeHarvest(const ItemMap& m) {
    for (const char* t : {"Harvest plan", "Harvest log", "Harvest budget"}) {
        const QString name = QStringLiteral("graphNode_") + QString::fromLatin1(t);
        if (partKind(m, name) == QLatin1String("active")) return name;
    }
    return {};
}

// Press, move in steps, release: a drag as a hand makes it.
void drag(Desktop& desktop, const Item& from, QPoint by) {
    const QString w = QString::number(from.window);
    const QPoint a = from.centre();
    const auto xdo = [&desktop](const QStringList& args) {
        const ToolResult r = desktop.xdo(args);
        check(r.code == 0, QStringLiteral("xdotool failed: ") + QString::fromUtf8(r.err));
    };
    xdo({"mousemove", "--window", w, QString::number(a.x()), QString::number(a.y()), "mousedown", "1"});
    for (int i = 1; i <= 10; ++i) {
        const QPoint p = a + by * i / 10;
        xdo({"mousemove", "--window", w, QString::number(p.x()), QString::number(p.y())});
        QThread::msleep(30);
    }
    xdo({"mouseup", "1"});
}

void doubleClick(Desktop& desktop, const Item& item) {
    const QPoint a = item.centre();
    const ToolResult r = desktop.xdo({"mousemove", "--window", QString::number(item.window), QString::number(a.x()),
                                      QString::number(a.y()), "click", "--repeat", "2", "--delay", "80", "1"});
    check(r.code == 0, QStringLiteral("xdotool failed: ") + QString::fromUtf8(r.err));
}

void rightClick(Desktop& desktop, const Item& item) {
    const QPoint a = item.centre();
    const ToolResult r = desktop.xdo({"mousemove", "--window", QString::number(item.window), QString::number(a.x()),
                                      QString::number(a.y()), "click", "3"});
    check(r.code == 0, QStringLiteral("xdotool failed: ") + QString::fromUtf8(r.err));
}

// Clicks the open menu's row that reads `text`.
void chooseRow(AppRun& app, Desktop& desktop, const QString& text) {
    std::optional<Item> entry;
    app.waitUntil([&](const ItemMap& m) {
        for (const Item& label : m.all(QStringLiteral("rowLabel")))
            if (label.visible && label.text == text) entry = label;
        return entry.has_value();
    }, QStringLiteral("the menu's row ") + text);
    const QPoint at = entry->centre();
    const ToolResult r = desktop.xdo({"mousemove", "--window", QString::number(entry->window), QString::number(at.x()),
                                      QString::number(at.y()), "click", "1"});
    check(r.code == 0, QStringLiteral("xdotool failed: ") + QString::fromUtf8(r.err));
}

// The page is up and its nodes hold still (the layout has settled).
void openedAndSettled(AppRun& app) {
    app.waitFor(QStringLiteral("graphPage"));
    app.waitFor(QStringLiteral("graphNode_Harvest plan"));
    app.waitFor(QStringLiteral("graphNode_Topic 5 note 10"));
}

TEST(GraphPageJourney, NotesAndTagsAsAGraphWithItsSearchPinsTagMapAndWhiteboard) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Graph"));
        j.step("create the vault and fill it with 300 linked notes", [&] {
            createVault(*app, QStringLiteral("Graph"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("graph_vault_fixture_helper"), folder, kPassword);
        });
        for (const bool chinese : {false, true}) {
            const QString lang = chinese ? QStringLiteral("zh") : QStringLiteral("en");
            const auto shot = [&](const char* name) {
                j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(name) + QLatin1Char('-') + lang + QStringLiteral(".png")));
            };
            QMap<QString, QString> env;
            if (chinese) env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
            app = &j.start(env);
            j.step(QStringLiteral("the activity bar's Graph opens the note graph (%1)").arg(lang), [&] {
                unlockAtLaunch(*app, kPassword);
                app->click(QStringLiteral("activity_graph"));
                openedAndSettled(*app);
                // The English pass made one whiteboard note.
                const QString count = chinese ? QStringLiteral("301") : QStringLiteral("300");
                app->waitFor(QStringLiteral("graphCountBadge"), [&](const Item& i) { return i.text == count; });
                shot("graph");
            });
            j.step(QStringLiteral("each colour mode (%1)").arg(lang), [&] {
                app->click(QStringLiteral("graphDisplaySettingsButton"));
                for (const char* mode : {"color_by_tag", "color_by_degree", "color_by_age", "color_uniform"}) {
                    const QString name = QStringLiteral("graphSetting_") + QString::fromLatin1(mode);
                    app->click(name);
                    app->waitFor(name, [](const Item&) { return true; });
                    if (QLatin1String(mode) == QLatin1String("color_by_degree")) shot("colour-by-links");
                }
                app->click(QStringLiteral("graphSetting_color_by_tag"));
                app->click(QStringLiteral("graphDisplaySettingsButton"));
                app->waitGone(QStringLiteral("graphDisplaySettings"));
                shot("colour-by-tag");
            });
            j.step(QStringLiteral("Ctrl+F finds the Harvest notes, Enter steps, Escape closes (%1)").arg(lang), [&] {
                app->key(QStringLiteral("ctrl+f"));
                app->waitFor(QStringLiteral("graphSearchField"), [](const Item& i) { return i.focus; });
                app->type(QStringLiteral("harvest"));
                app->waitFor(QStringLiteral("graphSearchBadge"), [](const Item& i) { return i.text == QLatin1String("1/3"); });
                // The matches follow the library's order; one of the three is active at a time.
                QString first;
                app->waitUntil([&](const ItemMap& m) {
                    first = activeHarvest(m);
                    return !first.isEmpty();
                }, QStringLiteral("a Harvest note the active match"));
                app->key(QStringLiteral("Return"));
                app->waitFor(QStringLiteral("graphSearchBadge"), [](const Item& i) { return i.text == QLatin1String("2/3"); });
                app->waitUntil([&](const ItemMap& m) {
                    const QString now = activeHarvest(m);
                    return !now.isEmpty() && now != first;
                }, QStringLiteral("the next Harvest note active"));
                shot("search");
                app->key(QStringLiteral("Escape"));
                app->waitGone(QStringLiteral("graphSearchBar"));
                app->waitFor(QStringLiteral("graphPage"));
            });
            QString picked;
            j.step(QStringLiteral("a dragged node stays pinned (%1)").arg(lang), [&] {
                // A topic note in the middle of the view that no other node
                // overlaps, once the layout holds still.
                const ItemMap m = app->waitUntil([](const ItemMap& map) { return layoutStill(map); },
                                                 QStringLiteral("the layout at rest"));
                const QPoint by(40, 30);
                picked = freeNode(m, by);
                check(!picked.isEmpty(), QStringLiteral("no lone topic note in the middle of the view"));
                drag(j.desktop(), app->waitFor(picked), by);
                app->waitUntil([&](const ItemMap& map) { return partKind(map, picked) == QLatin1String("pinned"); },
                               QStringLiteral("the dragged node pinned"));
                app->waitFor(QStringLiteral("graphResetPins"));
                shot("pinned");
            });
            j.step(QStringLiteral("a right click shows the note's card, a click on empty space takes it away (%1)").arg(lang), [&] {
                app->waitUntil([](const ItemMap& map) { return layoutStill(map); }, QStringLiteral("the layout at rest"));
                const Item node = app->waitFor(picked);
                app->rightClickAt(node, QPoint(node.rect.width() / 2, node.rect.height() / 2));
                const QString title = picked.mid(QStringLiteral("graphNode_").size());
                const auto cardOf = [&](const QString& what) {
                    app->waitUntil([&](const ItemMap& m) {
                        const std::optional<Item> t = m.shown(QStringLiteral("graphInfoCardTitle"));
                        return t && t->text == title;
                    }, QStringLiteral("the card of ") + title + QStringLiteral(" ") + what);
                };
                cardOf(QStringLiteral("after the right click"));
                // Topic notes link to their neighbours both ways.
                app->waitFor(QStringLiteral("graphInfoCardCounts"), [](const Item& i) { return i.text.contains(QStringLiteral("↙")); });
                shot("info-card");
                const auto clickEmptySpace = [&] {
                    std::optional<QPoint> spot;
                    app->waitUntil([&](const ItemMap& map) { return layoutStill(map) && (spot = emptySpot(map)); },
                                   QStringLiteral("empty space in the view at rest"));
                    app->clickAt(app->waitFor(QStringLiteral("graphView")), *spot);
                    app->waitGone(QStringLiteral("graphInfoCard"));
                };
                clickEmptySpace();
                // A press held still shows the same card while the button is
                // down, and the release leaves it. Released after a set time
                // instead, a busy application that got to the press late took
                // the release for a tap, which takes the card away.
                const Item held = app->waitFor(picked);
                pointerTo(j, held, held.centre());
                xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
                cardOf(QStringLiteral("while the press is held"));
                xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
                cardOf(QStringLiteral("after the release"));
                clickEmptySpace();
            });
            j.step(QStringLiteral("a double click opens the note (%1)").arg(lang), [&] {
                // Where the pinned node is once the others have settled around it.
                app->waitUntil([](const ItemMap& map) { return layoutStill(map); }, QStringLiteral("the layout at rest"));
                doubleClick(j.desktop(), app->waitFor(picked));
                app->waitGone(QStringLiteral("graphPage"));
                const QString title = picked.mid(QStringLiteral("graphNode_").size());
                app->waitUntil([&](const ItemMap& m) { return hasTab(m, title); }, QStringLiteral("the note open in a tab"));
            });
            j.step(QStringLiteral("\"Knowledge Graph\" from the palette opens it again (%1)").arg(lang), [&] {
                app->key(QStringLiteral("ctrl+shift+p"));
                app->waitFor(QStringLiteral("commandPaletteSearch"), [](const Item& i) { return i.focus; });
                app->type(chinese ? QStringLiteral("知识图谱") : QStringLiteral("knowledge graph"));
                app->waitFor(QStringLiteral("commandPaletteRow_navigate.graphView"));
                app->key(QStringLiteral("Return"));
                openedAndSettled(*app);
            });
            j.step(QStringLiteral("a click on the minimap's left edge moves the view there (%1)").arg(lang), [&] {
                app->waitUntil([](const ItemMap& map) { return layoutStill(map); }, QStringLiteral("the layout at rest"));
                const Item map = app->waitFor(QStringLiteral("graphMinimap"));
                // The leftmost node drawn: the view flies left, so it moves right, toward the middle.
                Item leftmost;
                leftmost.rect = QRect(1 << 20, 0, 0, 0);
                for (const Item& n : app->map().shownWithPrefix(QStringLiteral("graphNode_")))
                    if (n.rect.x() < leftmost.rect.x()) leftmost = n;
                check(!leftmost.name.isEmpty(), QStringLiteral("no node drawn"));
                const int before = leftmost.centre().x();
                app->clickAt(map, QPoint(6, map.rect.height() / 2));
                app->waitUntil([&](const ItemMap& m) {
                    const std::optional<Item> n = m.shown(leftmost.name);
                    return n && n->centre().x() > before + 150;
                }, QStringLiteral("the view moved to the minimap's left edge"));
                shot("minimap");
            });
            j.step(QStringLiteral("the tag map in its tree and free layouts (%1)").arg(lang), [&] {
                app->click(QStringLiteral("graphModeTags"));
                app->waitFor(QStringLiteral("tagMapNode_vegetables"));
                app->waitFor(QStringLiteral("tagMapStats"));
                shot("tag-tree");
                app->click(QStringLiteral("tagLayoutFree"));
                app->waitFor(QStringLiteral("tagLayoutFree"));
                app->waitFor(QStringLiteral("tagMapNode_garden"));
                shot("tag-free");
                // In the free layout a tag's menu pins it first; the first pin says how to undo it.
                rightClick(j.desktop(), app->waitFor(QStringLiteral("tagMapNode_reading")));
                chooseRow(*app, j.desktop(), chinese ? QStringLiteral("固定位置") : QStringLiteral("Pin position"));
                const QString hint = chinese ? QStringLiteral("已固定（右键取消）") : QStringLiteral("Pinned (right-click to unpin)");
                app->waitFor(QStringLiteral("graphSnackText"), [&](const Item& i) { return i.text == hint; });
                shot("tag-pinned");
                rightClick(j.desktop(), app->waitFor(QStringLiteral("tagMapNode_reading")));
                chooseRow(*app, j.desktop(), chinese ? QStringLiteral("取消固定") : QStringLiteral("Unpin"));
                app->waitGone(QStringLiteral("graphSnackText"));
                app->click(QStringLiteral("tagLayoutTree"));
                app->waitFor(QStringLiteral("tagMapNode_vegetables"));
            });
            j.step(QStringLiteral("a double-clicked tag shows its notes in the library (%1)").arg(lang), [&] {
                doubleClick(j.desktop(), app->waitFor(QStringLiteral("tagMapNode_vegetables")));
                app->waitGone(QStringLiteral("graphPage"));
                // The tag tree opens on the way to the tag: its parent expanded with its notes.
                app->waitFor(QStringLiteral("tagCount_garden"));
                app->waitUntil([](const ItemMap& m) { return !m.shownWithPrefix(QStringLiteral("tagTreeNote_")).isEmpty(); },
                               QStringLiteral("the tag's notes listed"));
                shot("tag-filter");
            });
            j.step(QStringLiteral("Edit Style from a tag's menu (%1)").arg(lang), [&] {
                app->click(QStringLiteral("activity_graph"));
                openedAndSettled(*app);
                app->click(QStringLiteral("graphModeTags"));
                rightClick(j.desktop(), app->waitFor(QStringLiteral("tagMapNode_flowers")));
                const QString edit = chinese ? QStringLiteral("修改样式") : QStringLiteral("Edit Style");
                std::optional<Item> entry;
                app->waitUntil([&](const ItemMap& m) {
                    for (const Item& label : m.all(QStringLiteral("rowLabel")))
                        if (label.visible && label.text == edit) entry = label;
                    return entry.has_value();
                }, QStringLiteral("the tag menu's Edit Style"));
                const QPoint at = entry->centre();
                const ToolResult r = j.desktop().xdo({"mousemove", "--window", QString::number(entry->window), QString::number(at.x()),
                                                      QString::number(at.y()), "click", "1"});
                check(r.code == 0, QStringLiteral("xdotool failed: ") + QString::fromUtf8(r.err));
                app->waitGone(QStringLiteral("graphPage"));
                app->waitFor(QStringLiteral("tagStyleEditor"));
                shot("style-editor");
                app->key(QStringLiteral("Escape"));
                app->waitGone(QStringLiteral("tagStyleEditor"));
            });
            j.step(QStringLiteral("the Knowledge Graph whiteboard is made and listed (%1)").arg(lang), [&] {
                app->click(QStringLiteral("activity_graph"));
                openedAndSettled(*app);
                app->click(QStringLiteral("graphWhiteboardButton"));
                app->waitGone(QStringLiteral("graphPage"));
                const QString title = chinese ? QStringLiteral("知识图谱") : QStringLiteral("Knowledge Graph");
                app->waitUntil([&](const ItemMap& m) { return hasTab(m, title); }, QStringLiteral("the whiteboard open in a tab"));
                shot("whiteboard");
                app->click(QStringLiteral("activity_library"));
                app->waitUntil([&](const ItemMap& m) {
                    for (const Item& i : m.all(QStringLiteral("tileTitle")))
                        if (i.visible && i.text == title) return true;
                    return false;
                }, QStringLiteral("the new whiteboard in the library"));
            });
            EXPECT_EQ(quit(*app), 0);
        }
    });
}

}  // namespace journeys::graph_page
