#include "utils/bilingual.h"
#include "widgets/canvas/canvas_edge_panel.h"
#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/material_icons.h"

#include <gtest/gtest.h>

#include <memory>

namespace canvas_edge_panel_test {

CanvasNode spot(const QString& id, double x, double y) {
    CanvasNode n;
    n.id = id;
    n.x = x;
    n.y = y;
    n.width = 100;
    n.height = 50;
    return n;
}

// Two cards joined by an edge with a route, on a view of 800 × 600.
class CanvasEdgePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.nodes = {spot(QStringLiteral("a"), 0, 0), spot(QStringLiteral("b"), 300, 200)};
        CanvasEdge e;
        e.id = QStringLiteral("e");
        e.fromNode = QStringLiteral("a");
        e.toNode = QStringLiteral("b");
        e.fromSide = QStringLiteral("right");
        e.waypoints = QList<QPointF>{{150, 25}, {150, 225}};
        data.edges = {e};
        view.setSize(QSizeF(800, 600));
        InfiniteCanvasSettings w;
        w.data = &data;
        w.onChanged = [this](CanvasData&) { ++changes; };
        view.setWidget(w, clock);
        panel.setCanvas(&view);
    }
    void TearDown() override { setInterfaceChinese(false); }
    InfiniteCanvasWidgetState& state() { return *view.state(); }
    CanvasEdge& edge() { return data.edges[0]; }
    void selectEdgeOnly() {
        state().clearSelection();
        // A press on the edge's route selects it alone.
        state().onScaleStart(state().canvasToScreen(QPointF(150, 120)));
        state().onScaleEnd();
    }

    CanvasData data;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    InfiniteCanvasWidget view;
    CanvasEdgePanelController panel;
    int changes = 0;
};

TEST_F(CanvasEdgePanelTest, ShowsOnlyForOneEdgeAloneOnAnEditableBoard) {
    EXPECT_FALSE(panel.shown());
    selectEdgeOnly();
    ASSERT_EQ(state().selectedEdgeIds().list(), QStringList{QStringLiteral("e")});
    EXPECT_TRUE(panel.shown());
    state().selectNodes({QStringLiteral("a")});
    EXPECT_FALSE(panel.shown()) << "a node selected";
    selectEdgeOnly();
    InfiniteCanvasSettings ro = state().widget();
    ro.readOnly = true;
    view.setWidget(ro, clock);
    EXPECT_FALSE(panel.shown());
}

TEST_F(CanvasEdgePanelTest, CurrentValuesFallBackAsTheirRowsShowThem) {
    selectEdgeOnly();
    EXPECT_EQ(panel.width(), 1.5);
    EXPECT_EQ(panel.arrowMode(), QStringLiteral("forward"));
    EXPECT_EQ(panel.lineStyle(), QStringLiteral("bezier"));
    data.viewport.defaultEdgeStyle = QStringLiteral("orthogonal");
    EXPECT_EQ(panel.lineStyle(), QStringLiteral("orthogonal"));
    edge().strokeWidth = 2;
    EXPECT_EQ(panel.width(), 2) << "no segment of 1, 1.5 or 3 is marked";
}

TEST_F(CanvasEdgePanelTest, EachControlChangesTheEdgeWithOneReport) {
    selectEdgeOnly();
    struct Case {
        std::function<void()> act;
        std::function<bool(const CanvasEdge&)> holds;
        const char* what;
    };
    const QList<Case> cases{
        {[&] { panel.chooseWidth(3.0); }, [](const CanvasEdge& e) { return e.strokeWidth == 3.0; }, "thick"},
        {[&] { panel.chooseArrow(QStringLiteral("both")); }, [](const CanvasEdge& e) { return e.arrowMode == QStringLiteral("both"); }, "both"},
        {[&] { panel.chooseStyle(QStringLiteral("orthogonal")); }, [](const CanvasEdge& e) { return e.style == QStringLiteral("orthogonal"); }, "style"},
        {[&] { panel.toggleDashed(); }, [](const CanvasEdge& e) { return e.dashed == true; }, "dashed"},
        {[&] { panel.toggleDashed(); }, [](const CanvasEdge& e) { return !e.dashed.has_value(); }, "dashed off: no value"},
        {[&] { panel.chooseColor(QStringLiteral("#90CAF9")); }, [](const CanvasEdge& e) { return e.color == QStringLiteral("#90CAF9"); }, "colour"},
        {[&] { panel.chooseColor(QStringLiteral("__clear__")); }, [](const CanvasEdge& e) { return !e.color; }, "no colour"},
    };
    for (const Case& c : cases) {
        const int before = changes;
        c.act();
        EXPECT_EQ(changes, before + 1) << c.what;
        EXPECT_TRUE(c.holds(edge())) << c.what;
    }
    const int before = changes;
    panel.chooseWidth(2.0);
    panel.chooseArrow(QStringLiteral("sideways"));
    panel.chooseStyle(QStringLiteral("zigzag"));
    panel.chooseColor(QStringLiteral("#000001"));
    EXPECT_EQ(changes, before) << "values the panel does not offer";
}

TEST_F(CanvasEdgePanelTest, ReverseSwapsEndsSidesAndTheRoute) {
    selectEdgeOnly();
    edge().arrowMode = QStringLiteral("backward");
    panel.reverse();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edge().fromNode, QStringLiteral("b"));
    EXPECT_EQ(edge().toNode, QStringLiteral("a"));
    EXPECT_FALSE(edge().fromSide) << "the unset side moves to the other end";
    EXPECT_EQ(edge().toSide, QStringLiteral("right"));
    EXPECT_EQ(*edge().waypoints, (QList<QPointF>{{150, 225}, {150, 25}}));
    EXPECT_EQ(edge().arrowMode, QStringLiteral("backward"));
}

TEST_F(CanvasEdgePanelTest, TextsInBothLanguagesAndIconsWithGlyphs) {
    setInterfaceChinese(true);
    CanvasEdgePanelController zh;
    EXPECT_EQ(zh.texts().value(QStringLiteral("title")).toString(), QStringLiteral("连线属性"));
    EXPECT_EQ(zh.widths().at(2).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("粗"));
    EXPECT_EQ(zh.arrows().at(3).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("无箭头"));
    setInterfaceChinese(false);
    QStringList icons{QStringLiteral("palette"), QStringLiteral("swap_horiz"), QStringLiteral("check_box"),
                      QStringLiteral("check_box_outline_blank")};
    for (const QVariantList& rows : {panel.arrows(), panel.styles()})
        for (const QVariant& r : rows) icons << r.toMap().value(QStringLiteral("icon")).toString();
    for (const QString& icon : icons) EXPECT_NE(material_icons::codePoint(icon), 0u) << icon.toStdString();
}

}  // namespace canvas_edge_panel_test
