#include "utils/bilingual.h"
#include "widgets/canvas/canvas_menu_specs.h"
#include "widgets/canvas/canvas_side_toolbar.h"
#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/material_icons.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

#include <memory>

namespace canvas_side_toolbar_test {

CanvasNode box(const QString& id, double x, double y, double w, double h) {
    CanvasNode n;
    n.id = id;
    n.type = QStringLiteral("text");
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    n.text = id;
    return n;
}

QStringList values(const QVariantList& rows, const char* field = "value") {
    QStringList out;
    for (const QVariant& r : rows) out << r.toMap().value(QString::fromLatin1(field)).toString();
    return out;
}

// Three cards and an edge on a view of 800 × 600, with every report counted.
class CanvasSideToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.nodes = {box(QStringLiteral("a"), 100, 100, 140, 60), box(QStringLiteral("b"), 300, 220, 100, 40),
                      box(QStringLiteral("c"), 180, 400, 160, 80)};
        CanvasEdge e;
        e.id = QStringLiteral("e1");
        e.fromNode = QStringLiteral("a");
        e.toNode = QStringLiteral("b");
        e.style = QStringLiteral("straight");
        data.edges = {e};
        view.setSize(QSizeF(800, 600));
        InfiniteCanvasSettings w;
        w.data = &data;
        w.onChanged = [this](CanvasData&) { ++changes; };
        view.setWidget(w, clock);
        rail.setCanvas(&view);
    }
    void TearDown() override { setInterfaceChinese(false); }
    InfiniteCanvasWidgetState& state() { return *view.state(); }

    CanvasData data;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    InfiniteCanvasWidget view;
    CanvasSideToolbarController rail;
    int changes = 0;
};

TEST(CanvasMenuSpecs, TablesKeepTheirKeysOrderAndBothLanguages) {
    struct Case {
        QList<CanvasKeyedSpec> table;
        QStringList keys;
        QString firstEn, firstZh;
    };
    const QList<Case> cases{
        {kCanvasAlignSpecs(),
         {"left", "center-h", "right", "top", "center-v", "bottom"},
         "Align Left",
         "左对齐"},
        {kCanvasEdgeStyleSpecs(), {"bezier", "straight", "orthogonal", "bracket"}, "Bezier", "贝塞尔曲线"},
        {kCanvasDistributeSpecs(), {"horizontal", "vertical", "space-h", "space-v"}, "Distribute Horizontally", "水平分布"},
    };
    for (const Case& c : cases) {
        QStringList keys;
        for (const CanvasKeyedSpec& s : c.table) keys << s.key;
        EXPECT_EQ(keys, c.keys);
        setInterfaceChinese(false);
        EXPECT_EQ(c.table.first().label(), c.firstEn);
        setInterfaceChinese(true);
        EXPECT_EQ(c.table.first().label(), c.firstZh);
        EXPECT_FALSE(canvasSpecByKey(c.table, QStringLiteral("nonsense"))) << "an unknown key names no row";
    }
    setInterfaceChinese(false);
    EXPECT_EQ(kCanvasDistributeSpecs()[2].icon, kCanvasDistributeSpecs()[3].icon);
    QStringList kinds;
    for (const CanvasAddNodeSpec& s : kCanvasAddNodeSpecs()) kinds << canvasAddNodeKindKey(s.kind);
    EXPECT_EQ(kinds, QStringList({"text", "noteRef", "image", "file", "group", "webEmbed"}));
    EXPECT_EQ(canvasAddNodeKindFromKey(QStringLiteral("webEmbed")), CanvasAddNodeKind::webEmbed);
    EXPECT_FALSE(canvasAddNodeKindFromKey(QStringLiteral("Text")));
    ASSERT_EQ(canvasStylePresets().size(), 8);
    EXPECT_FALSE(canvasStylePresets()[0].color) << "the default preset clears the colour";
    EXPECT_EQ(canvasStylePresets()[5].shape, QStringLiteral("circle"));
}

TEST(CanvasMenuSpecs, EveryIconHasAGlyph) {
    // A name the font lacks draws nothing and warns at every menu.
    QStringList icons{QStringLiteral("add"), QStringLiteral("undo"), QStringLiteral("redo"), QStringLiteral("fit_screen"),
                      QStringLiteral("grid_4x4")};
    for (const CanvasAddNodeSpec& s : kCanvasAddNodeSpecs()) icons << s.icon;
    for (const auto* table : {&kCanvasAlignSpecs(), &kCanvasEdgeStyleSpecs(), &kCanvasDistributeSpecs()})
        for (const CanvasKeyedSpec& s : *table) icons << s.icon;
    for (const QString& icon : icons) EXPECT_NE(material_icons::codePoint(icon), 0u) << icon.toStdString();
}

TEST_F(CanvasSideToolbarTest, BeforeTheBoardExistsTheRailShowsNothingSelectedAndBezier) {
    CanvasSideToolbarController empty;
    EXPECT_EQ(empty.selectedCount(), 0);
    EXPECT_FALSE(empty.snapToGrid());
    EXPECT_EQ(empty.defaultEdgeStyle(), QStringLiteral("bezier"));
    EXPECT_FALSE(empty.fitEnabled());
    empty.addNode(QStringLiteral("text"));
    empty.fitToView();
    EXPECT_EQ(rail.nodeCount(), 3);
    EXPECT_EQ(rail.edgeCount(), 1);
    EXPECT_EQ(rail.countTip(), QStringLiteral("3 nodes · 1 edges"));
}

TEST_F(CanvasSideToolbarTest, AddTextCardPutsAnOpenCardAtTheViewsMiddleWithOneReport) {
    EXPECT_EQ(values(rail.addNodeEntries()), QStringList{QStringLiteral("text")}) << "never a group";
    setInterfaceChinese(true);
    EXPECT_EQ(values(rail.addNodeEntries(), "label"), QStringList{QStringLiteral("文本卡片")});
    EXPECT_EQ(rail.texts().value(QStringLiteral("addNode")).toString(), QStringLiteral("添加节点"));
    setInterfaceChinese(false);
    QSignalSpy followed(&rail, &CanvasSideToolbarController::changed);
    rail.addNode(QStringLiteral("text"));
    ASSERT_EQ(data.nodes.size(), 4);
    EXPECT_EQ(changes, 1);
    EXPECT_GE(followed.count(), 1) << "the rail follows the board";
    const CanvasNode& n = data.nodes.last();
    EXPECT_EQ(QRectF(n.x, n.y, n.width, n.height).center(), state().viewportCenterInCanvas());
    EXPECT_EQ(state().editingNodeId(), n.id);
    EXPECT_EQ(rail.selectedCount(), 1);
    for (const QString& other : {QStringLiteral("group"), QStringLiteral("noteRef"), QStringLiteral("bogus")})
        rail.addNode(other);
    EXPECT_EQ(data.nodes.size(), 4);
    EXPECT_EQ(changes, 1);
}

TEST_F(CanvasSideToolbarTest, NothingIsAddedAtTwoHundredNodes) {
    while (data.nodes.size() < InfiniteCanvasWidgetState::kNodeLimit)
        data.nodes.append(box(QStringLiteral("n%1").arg(data.nodes.size()), 0, 0, 40, 40));
    rail.addNode(QStringLiteral("text"));
    EXPECT_EQ(data.nodes.size(), InfiniteCanvasWidgetState::kNodeLimit);
    EXPECT_EQ(changes, 0);
}

TEST_F(CanvasSideToolbarTest, AlignNeedsTwoSelectedAndMovesThemWithOneReport) {
    state().selectNodes({QStringLiteral("a")});
    EXPECT_FALSE(rail.alignEnabled());
    rail.align(QStringLiteral("left"));
    EXPECT_EQ(changes, 0) << "one node has nothing to align with";
    state().selectNodes({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_TRUE(rail.alignEnabled());
    EXPECT_EQ(values(rail.alignEntries()).size(), 6);
    rail.align(QStringLiteral("sideways"));
    EXPECT_EQ(changes, 0) << "an unknown key runs nothing";
    rail.align(QStringLiteral("right"));
    EXPECT_EQ(changes, 1);
    for (const CanvasNode& n : data.nodes) EXPECT_DOUBLE_EQ(n.x + n.width, 400) << n.id.toStdString();
    rail.align(QStringLiteral("center-v"));
    EXPECT_EQ(changes, 2);
    for (const CanvasNode& n : data.nodes) EXPECT_DOUBLE_EQ(n.y + n.height / 2, (130 + 240 + 440) / 3.0);
}

TEST_F(CanvasSideToolbarTest, TheDefaultLineStyleMenuMarksTheCurrentAndSetsANewOne) {
    const auto checked = [&] {
        QStringList marked;
        for (const QVariant& r : rail.edgeStyleEntries())
            if (r.toMap().value(QStringLiteral("checked")).toBool()) marked << r.toMap().value(QStringLiteral("value")).toString();
        return marked;
    };
    EXPECT_EQ(checked(), QStringList{QStringLiteral("bezier")});
    rail.chooseDefaultEdgeStyle(QStringLiteral("zigzag"));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(data.viewport.defaultEdgeStyle);
    rail.chooseDefaultEdgeStyle(QStringLiteral("orthogonal"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(data.viewport.defaultEdgeStyle, QStringLiteral("orthogonal"));
    EXPECT_EQ(data.edges[0].style, QStringLiteral("straight")) << "an edge's own style stays";
    EXPECT_EQ(checked(), QStringList{QStringLiteral("orthogonal")});
    // Below a divider, the row that resets every edge asks first and never sets a default.
    const QVariantList rows = rail.edgeStyleEntries();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows[4].toMap().value(QStringLiteral("isDivider")).toBool());
    EXPECT_EQ(rows[5].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Apply default to all edges"));
    rail.chooseDefaultEdgeStyle(rows[5].toMap().value(QStringLiteral("value")).toString());
    EXPECT_EQ(data.viewport.defaultEdgeStyle, QStringLiteral("orthogonal"));
    EXPECT_EQ(data.edges[0].style, QStringLiteral("straight")) << "no question could be shown here: nothing reset";
    EXPECT_EQ(changes, 1);
}

TEST_F(CanvasSideToolbarTest, FitAndSnapRunTheirBoardOperations) {
    rail.fitToView();
    EXPECT_EQ(changes, 0) << "fitting moves the view, not the board";
    // Every card inside the view, around its middle, at most at full size.
    QRectF shown;
    for (const CanvasNode& n : data.nodes)
        shown |= QRectF(state().canvasToScreen(QPointF(n.x, n.y)), QSizeF(n.width, n.height) * state().zoom());
    EXPECT_TRUE(QRectF(0, 0, 800, 600).contains(shown));
    EXPECT_NEAR(shown.center().x(), 400, 0.5);
    EXPECT_NEAR(shown.center().y(), 300, 0.5);
    EXPECT_DOUBLE_EQ(state().zoom(), 1);
    EXPECT_FALSE(rail.snapToGrid());
    rail.toggleSnap();
    EXPECT_TRUE(rail.snapToGrid());
    EXPECT_EQ(changes, 1);
}

TEST_F(CanvasSideToolbarTest, ANameShowsOnlyAfterThePointerRestsOnOneButton) {
    auto timers = std::make_shared<ManualTimerSource>(clock);
    rail.setTimers(timers);
    // Across three buttons, 300 ms on each: no name shows.
    for (const QString& b : {QStringLiteral("add"), QStringLiteral("align"), QStringLiteral("fit")}) {
        rail.hoverTip(b, true);
        timers->advance(std::chrono::milliseconds(300));
        rail.hoverTip(b, false);
        EXPECT_EQ(rail.shownTip(), QString()) << b.toStdString();
    }
    rail.hoverTip(QStringLiteral("snap"), true);
    timers->advance(std::chrono::milliseconds(399));
    EXPECT_EQ(rail.shownTip(), QString());
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(rail.shownTip(), QStringLiteral("snap"));
    rail.hoverTip(QStringLiteral("snap"), false);
    EXPECT_EQ(rail.shownTip(), QString());
    timers->advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(rail.shownTip(), QString()) << "nothing left waiting";
}

TEST_F(CanvasSideToolbarTest, AMenuOpenKeepsTheBoardsPopupFlagUntilItCloses) {
    rail.menuOpened();
    EXPECT_TRUE(state().popupOpen());
    rail.menuClosed();
    EXPECT_FALSE(state().popupOpen());
}

}  // namespace canvas_side_toolbar_test

namespace canvas_side_toolbar_test {

TEST_F(CanvasSideToolbarTest, AddDecorationPlacesThePickersChoiceAndAClosedPickerAddsNothing) {
    std::optional<Decoration> answer;
    QString paperAsked;
    rail.setDecorationPicker([&](QQuickItem* context, QString paper) -> QCoro::Task<std::optional<Decoration>> {
        EXPECT_EQ(context, &view);
        paperAsked = paper;
        co_return answer;
    });
    rail.addDecoration();
    EXPECT_TRUE(data.decorations.isEmpty());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(paperAsked, QStringLiteral("#FFFFFF"));

    Decoration picked;
    picked.kind = DecorationKind::sticker;
    picked.resourceId = QStringLiteral("star");
    answer = picked;
    rail.addDecoration();
    ASSERT_EQ(data.decorations.size(), 1);
    EXPECT_TRUE(data.decorations.first().id.startsWith(u"cdeco-"));
    EXPECT_EQ(data.decorations.first().anchor.dx, 400 - 18) << "in the middle of the view";
    EXPECT_EQ(state().selectedDecorationIds().list(), QStringList{data.decorations.first().id});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(data.nodes.size(), 3);

    setInterfaceChinese(true);
    EXPECT_EQ(rail.texts().value(QStringLiteral("addDecoration")).toString(), QStringLiteral("添加装饰"));
    setInterfaceChinese(false);
    EXPECT_EQ(rail.texts().value(QStringLiteral("addDecoration")).toString(), QStringLiteral("Add decoration"));
}

}  // namespace canvas_side_toolbar_test
