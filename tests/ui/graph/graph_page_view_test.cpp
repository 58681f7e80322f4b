// The graph page on screen: the toolbar of a wide window, the one menu of a
// narrow one and its display settings sheet, which stays open as a row is
// chosen.
#include "ui/graph/graph_page.h"
#include "ui/graph/graph_view_item.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/frosted_bottom_sheet.h"
#include "widgets/frosted_menu.h"

#include <QtTest/QSignalSpy>

namespace graph_page_view_test {

class GraphPageViewTest : public DialogViewTest {
protected:
    GraphPageSources sources() {
        GraphPageSources s;
        for (int i = 0; i < 8; ++i) s.notes << GraphNoteInput{QStringLiteral("n%1").arg(i), QStringLiteral("Note %1").arg(i), {}, 0};
        s.links = [](const QString& id) { return id == QLatin1String("n0") ? QStringList{"n1", "n2"} : QStringList{}; };
        s.currentNoteId = QStringLiteral("n0");
        return s;
    }
    // The named item drawn inside `root`, searched through its child items.
    static QQuickItem* inside(QQuickItem* root, const QString& name) {
        if (!root) return nullptr;
        for (QQuickItem* c : root->childItems()) {
            if (c->objectName() == name) return c;
            if (QQuickItem* f = inside(c, name)) return f;
        }
        return nullptr;
    }
    QStringList menuLabels() const {
        QStringList out;
        if (FrostedMenuController* m = FrostedMenuController::openMenu())
            for (const FrostedMenuEntry* e : m->entries()) out << (e->isDivider ? QStringLiteral("-") : e->label);
        return out;
    }
};

TEST_F(GraphPageViewTest, ANarrowWindowHasOneMenuAndASheetOfTheDisplaySettings) {
    setInterfaceChinese(false);
    openWindow(600, 700);
    auto task = GraphPage::showAsDialog(page(), sources());
    shown();
    auto* state = top<GraphPage>();
    ASSERT_TRUE(state);
    EXPECT_TRUE(shownItem(find(QStringLiteral("graphOverflowButton"))));
    for (const char* wideOnly : {"graphWhiteboardButton", "graphSearchButton", "graphDisplaySettingsButton", "graphMinimap", "graphStats"})
        EXPECT_FALSE(shownItem(find(QString::fromLatin1(wideOnly)))) << wideOnly;
    EXPECT_TRUE(shownItem(find(QStringLiteral("graphCloseButton"))));

    click(find(QStringLiteral("graphOverflowButton")));
    settle(100);
    EXPECT_EQ(menuLabels(), (QStringList{"Search nodes (Ctrl+F)", "Reset View", "Locate Current Note",
                                         "Generate Knowledge Graph Whiteboard", "Rebuild Link Index", "-", "Overview",
                                         "Current", "-", "Display Settings"}));
    FrostedMenuController::openMenu()->select(QStringLiteral("open_display_settings"));
    settle(300);
    ASSERT_TRUE(FrostedBottomSheetController::topSheet()) << "the settings open as a sheet from the bottom";
    QQuickItem* sheet = find(QStringLiteral("graphDisplaySheet"));
    ASSERT_TRUE(shownItem(sheet));
    QQuickItem* pill = inside(sheet, QStringLiteral("graphSetting_shape_pill"));
    ASSERT_TRUE(shownItem(pill));
    click(pill);
    EXPECT_EQ(state->nodeShape(), QStringLiteral("shape_pill"));
    EXPECT_TRUE(FrostedBottomSheetController::topSheet()) << "the sheet stays open and shows the new state";
    EXPECT_TRUE(inside(find(QStringLiteral("graphDisplaySheet")), QStringLiteral("graphSetting_shape_pill"))->property("selected").toBool());
    keep(grab(), QStringLiteral("graph_page_narrow_sheet"));
    FrostedBottomSheetController::topSheet()->dismiss();
    settle(300);

    // The menu's rows do what the toolbar's buttons do.
    click(find(QStringLiteral("graphOverflowButton")));
    settle(100);
    FrostedMenuController::openMenu()->select(QStringLiteral("view_local"));
    settle(50);
    EXPECT_EQ(state->viewMode(), QStringLiteral("local"));
    EXPECT_FALSE(FrostedMenuController::openMenu());
    click(find(QStringLiteral("graphCloseButton")));
    runSync(std::move(task));
}

TEST_F(GraphPageViewTest, AWideWindowHasTheToolbarAndTheMinimap) {
    setInterfaceChinese(true);
    openWindow(601, 700);
    auto task = GraphPage::showAsDialog(page(), sources());
    shown();
    EXPECT_FALSE(shownItem(find(QStringLiteral("graphOverflowButton"))));
    for (const char* wide : {"graphWhiteboardButton", "graphSearchButton", "graphLocateCurrent", "graphDisplaySettingsButton"})
        EXPECT_TRUE(shownItem(find(QString::fromLatin1(wide)))) << wide;
    QElapsedTimer t;
    t.start();
    while (!shownItem(find(QStringLiteral("graphMinimap"))) && t.elapsed() < 30000) settle(50);
    QQuickItem* map = find(QStringLiteral("graphMinimap"));
    ASSERT_TRUE(shownItem(map)) << "the minimap once the graph has its nodes";
    EXPECT_DOUBLE_EQ(map->width(), 100) << "15 % of a 601 px view, held at its least width";
    keep(grab(), QStringLiteral("graph_page_wide_zh"));
    click(find(QStringLiteral("graphCloseButton")));
    runSync(std::move(task));
    setInterfaceChinese(false);
}

// The page builds its graph before a view shows it: a view given such a
// page reports its nodes at once, or the page's "No graph data" covered a
// large graph until its first layout step.
TEST_F(GraphPageViewTest, AViewOfABuiltGraphReportsItsNodesAtOnce) {
    openWindow(800, 700);
    auto task = GraphPage::showAsDialog(page(), sources());
    shown();
    auto* state = top<GraphPage>();
    ASSERT_TRUE(state);
    GraphViewItem view;
    QSignalSpy announced(&view, &GraphViewItem::viewChanged);
    view.setPage(state);
    EXPECT_GE(announced.count(), 1);
    EXPECT_EQ(view.nodeCount(), 8);
    view.setPage(nullptr);
    click(find(QStringLiteral("graphCloseButton")));
    runSync(std::move(task));
}

// A busy view gets to a press and its release apart from when they were
// made: whether the press was held long enough to show the note's card goes
// by the events' own times, not by the time between handling them.
TEST_F(GraphPageViewTest, APressShowsTheCardWhenHeldByItsOwnTimes) {
    openWindow(1000, 700);
    auto task = GraphPage::showAsDialog(page(), sources());
    shown();
    auto* graph = qobject_cast<GraphViewItem*>(find(QStringLiteral("graphView")));
    ASSERT_TRUE(graph);
    const auto still = [graph] {
        const QVariantList parts = graph->itemMapParts();
        return !parts.isEmpty() && parts.front().toMap().value(QStringLiteral("text")) == QLatin1String("still");
    };
    const auto waitStill = [&] {
        QElapsedTimer t;
        t.start();
        while (!still() && t.elapsed() < 15000) settle(50);
        ASSERT_TRUE(still());
    };
    const auto send = [graph](QEvent::Type type, QPointF at, ulong ms) {
        QMouseEvent e(type, at, graph->mapToScene(at), graph->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        e.setTimestamp(ms);
        QCoreApplication::sendEvent(graph, &e);
    };
    const auto cardNote = [graph] { return graph->infoCard().value(QStringLiteral("noteId")).toString(); };

    // A click of 12 ms whose release is handled most of a second later: a
    // tap, with no card.
    waitStill();
    QPointF at = graph->nodePoint(QStringLiteral("n1"));
    send(QEvent::MouseButtonPress, at, 10000);
    settle(800);
    send(QEvent::MouseButtonRelease, at, 10012);
    EXPECT_TRUE(cardNote().isEmpty());

    // Held for 700 ms, its release handled at once: the card.
    settle(400);
    waitStill();
    at = graph->nodePoint(QStringLiteral("n1"));
    send(QEvent::MouseButtonPress, at, 20000);
    send(QEvent::MouseButtonRelease, at, 20700);
    EXPECT_EQ(cardNote(), QStringLiteral("n1"));

    click(find(QStringLiteral("graphCloseButton")));
    runSync(std::move(task));
}

}  // namespace graph_page_view_test
