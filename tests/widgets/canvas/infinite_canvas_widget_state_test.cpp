#include "core/app_settings/settings_service.h"
#include "platform/haptics.h"
#include "platform/url_launcher.h"
#include "widgets/canvas/canvas_node_renderers.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

namespace infinite_canvas_state_test {

CanvasNode node(const QString& id, double x, double y, double w, double h, const QString& type = QStringLiteral("text")) {
    CanvasNode n;
    n.id = id;
    n.type = type;
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    return n;
}

CanvasEdge edge(const QString& id, const QString& from, const QString& to) {
    CanvasEdge e;
    e.id = id;
    e.fromNode = from;
    e.toNode = to;
    return e;
}

// A board, a view of 800 × 600 at zoom 1 with the origin at the top left,
// and counters of what the view reports.
class CanvasStateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerBuiltInCanvasRenderers();
        SettingsService::smartGuidesEnabled = true;
        Haptics::setInstance(std::make_unique<MemoryHaptics>());
    }
    void TearDown() override {
        Haptics::setInstance(std::make_unique<DesktopHaptics>());
        SettingsService::smartGuidesEnabled = true;
    }

    InfiniteCanvasWidgetState& make(InfiniteCanvasSettings w = {}) {
        w.data = &data;
        w.onChanged = [this](CanvasData& d) {
            ++changes;
            EXPECT_EQ(&d, &data) << "the view hands back the host's own document";
        };
        w.onViewportChanged = [this](const CanvasViewport& vp) {
            ++viewports;
            lastViewport = vp;
        };
        state = std::make_unique<InfiniteCanvasWidgetState>(std::move(w), clock);
        state->setViewSize(QSizeF(800, 600));
        return *state;
    }

    // One press, drag and release of the primary button, in view points.
    void drag(const QList<QPointF>& path, Qt::KeyboardModifiers mods = {}) {
        state->setModifiers(mods);
        state->onPointerDown(path.first(), Qt::LeftButton);
        state->onScaleStart(path.first());
        for (qsizetype i = 1; i < path.size(); ++i) state->onScaleUpdate(path[i]);
        state->onScaleEnd();
        clock->advanceMs(1000);  // no double tap with the next press
    }
    void tap(const QPointF& at, Qt::KeyboardModifiers mods = {}) { drag({at}, mods); }
    bool key(int k, Qt::KeyboardModifiers mods = {}, CanvasKeyPhase phase = CanvasKeyPhase::down) {
        state->setModifiers(mods);
        return state->onKeyEvent(phase, k);
    }
    const CanvasNode& at(const QString& id) { return *data.nodeById(id); }

    CanvasData data;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<InfiniteCanvasWidgetState> state;
    int changes = 0;
    int viewports = 0;
    CanvasViewport lastViewport;
};

// --- viewport ------------------------------------------------------------------

TEST_F(CanvasStateFixture, StartZoomIsClampedAndTransformsRoundTrip) {
    InfiniteCanvasSettings w;
    w.initialViewport = CanvasViewport{10, 20, 8};
    EXPECT_EQ(make(w).zoom(), 5);
    w.initialViewport = CanvasViewport{10, 20, 0.01};
    auto& s = make(w);
    EXPECT_EQ(s.zoom(), 0.1);
    EXPECT_EQ(s.panOffset(), QPointF(10, 20));
    const QPointF p(123.25, -77.5);
    EXPECT_NEAR(s.screenToCanvas(s.canvasToScreen(p)).x(), p.x(), 1e-9);
    EXPECT_NEAR(s.screenToCanvas(s.canvasToScreen(p)).y(), p.y(), 1e-9);
    EXPECT_EQ(viewports, 0) << "starting the view reports nothing";
    InfiniteCanvasWidgetState never(InfiniteCanvasSettings{&data});
    EXPECT_EQ(never.viewSize(), QSizeF(800, 600));
}

TEST_F(CanvasStateFixture, FitToViewTable) {
    const struct {
        const char* name;
        QList<CanvasNode> nodes;
        InfiniteCanvasWidgetState::FitOptions options;
        double zoom;
        std::optional<QPointF> pan;
    } cases[] = {
        {"one node, defaults", {node("a", 0, 0, 200, 100)}, {}, 1, QPointF(300, 250)},
        {"huge board floors at 0.1", {node("a", 0, 0, 10000, 10000)}, {}, 0.1, std::nullopt},
        {"tiny view", {node("a", 0, 0, 200, 100)}, {.viewSize = QSizeF(100, 100)}, 0.1, std::nullopt},
        {"maxZoom 8 is 5", {node("a", 0, 0, 20, 10)}, {.maxZoom = 8}, 5, std::nullopt},
        {"maxZoom 0 is 0.1", {node("a", 0, 0, 20, 10)}, {.maxZoom = 0}, 0.1, std::nullopt},
        {"readable floor",
         {node("a", 0, 0, 10, 44), node("b", 0, 0, 10, 44), node("c", 2000, 2000, 10, 300)},
         {.minReadableNodePx = 30, .viewSize = QSizeF(500, 500)},
         30.0 / 44,
         std::nullopt},
    };
    for (const auto& c : cases) {
        data.nodes = c.nodes;
        viewports = 0;
        auto& s = make();
        s.fitToView(c.options);
        EXPECT_NEAR(s.zoom(), c.zoom, 1e-9) << c.name;
        if (c.pan) EXPECT_EQ(s.panOffset(), *c.pan) << c.name;
        EXPECT_EQ(viewports, 1) << c.name;
        EXPECT_EQ(lastViewport.zoom, s.zoom()) << c.name;
    }
    data.nodes = {node("a", 0, 0, 10, 20), node("b", 0, 0, 10, 10)};
    EXPECT_EQ(make().medianNodeHeight(), 20) << "the upper middle of an even count";
    data.nodes.clear();
    viewports = 0;
    make().fitToView();
    EXPECT_EQ(viewports, 0) << "an empty board fits nothing and reports nothing";
    data.nodes = {node("a", 0, 0, 0, 0)};
    make().fitToView({.minReadableNodePx = 30});
    EXPECT_EQ(viewports, 0);
}

TEST(CanvasReadableFloorZoom, FloorsTheFitByTheMedianNode) {
    const struct {
        double fit, median, max, readable, expected;
    } cases[] = {
        {0.2, 44, 1, 30, 30.0 / 44}, {0.9, 44, 1, 30, 0.9}, {0.2, 0, 1, 30, 0.2},
        {0.05, 1, 1, 30, 1},         {0.2, 3000, 1, 30, 0.2},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(canvasReadableFloorZoom(c.fit, c.median, c.max, c.readable), c.expected, 1e-9)
            << c.fit << " " << c.median;
}

TEST_F(CanvasStateFixture, WheelZoomsAboutThePointerWithinBoundsEveryStepReported) {
    data.nodes = {node("a", 0, 0, 100, 100)};
    auto& s = make();
    const QPointF pointer(400, 300);
    const QPointF under = s.screenToCanvas(pointer);
    s.onPointerSignal(pointer, -120);
    EXPECT_NEAR(s.zoom(), 1.08, 1e-12);
    EXPECT_NEAR(s.canvasToScreen(under).x(), pointer.x(), 1e-9) << "the point under the pointer stays";
    EXPECT_NEAR(s.canvasToScreen(under).y(), pointer.y(), 1e-9);
    s.onPointerSignal(pointer, 120);
    EXPECT_NEAR(s.zoom(), 1.08 * 0.92, 1e-12);
    EXPECT_EQ(viewports, 2);
    EXPECT_EQ(changes, 0) << "pan and zoom are no document change";
    for (int i = 0; i < 100; ++i) s.onPointerSignal(pointer, -1);
    EXPECT_EQ(s.zoom(), 5);
    InfiniteCanvasSettings w;
    w.initialViewport = CanvasViewport{0, 0, 0.105};
    auto& low = make(w);
    low.onPointerSignal(pointer, 1);
    EXPECT_EQ(low.zoom(), 0.1) << "0.105 × 0.92 is held at 0.1";

    w.readOnly = true;
    w.previewMode = true;
    w.initialViewport.reset();
    auto& preview = make(w);
    viewports = 0;
    preview.onPointerSignal(pointer, -1);
    EXPECT_EQ(preview.zoom(), 1);
    EXPECT_EQ(viewports, 0) << "a preview ignores the wheel";
}

TEST_F(CanvasStateFixture, WheelOverAnExpandedNoteReferenceDoesNotZoom) {
    data.nodes = {node("r", 100, 100, 200, 100, QStringLiteral("note_ref"))};
    auto& s = make();
    tap(QPointF(150, 150));
    ASSERT_TRUE(s.expandedNoteRefIds().contains(QStringLiteral("r")));
    const double bottom = at(QStringLiteral("r")).y + at(QStringLiteral("r")).height;
    s.onPointerSignal(QPointF(150, bottom + 3), -1);
    EXPECT_EQ(s.zoom(), 1) << "3 units outside still counts as over it";
    s.onPointerSignal(QPointF(150, bottom + 5), -1);
    EXPECT_NEAR(s.zoom(), 1.08, 1e-12);
}

TEST_F(CanvasStateFixture, PinchZoomsAboutItsFocalPointAndStaysInBounds) {
    auto& s = make();
    const QPointF f(200, 200);
    const QPointF under = s.screenToCanvas(f);
    s.onScaleStart(f);
    s.onScaleUpdate(f, 2);
    EXPECT_EQ(s.zoom(), 2);
    EXPECT_NEAR(s.canvasToScreen(under).x(), f.x(), 1e-9);
    s.onScaleUpdate(f, 40);
    EXPECT_EQ(s.zoom(), 5) << "scale is against the zoom at the start, held at 5";
    s.onScaleUpdate(f, 0.001);
    EXPECT_EQ(s.zoom(), 0.1);
    s.onScaleEnd();
    EXPECT_EQ(viewports, 3) << "every update reports, undebounced";
    EXPECT_EQ(changes, 0);
}

// --- hit tests -------------------------------------------------------------------

TEST_F(CanvasStateFixture, NodeHitTestsFollowZOrder) {
    const struct {
        const char* name;
        int zFirst;
        int zSecond;
        const char* expected;
    } cases[] = {
        {"higher zIndex wins though earlier", 1, 0, "a"},
        {"equal zIndex: the later node", 0, 0, "b"},
        {"later and higher", 0, 3, "b"},
    };
    for (const auto& c : cases) {
        data.nodes = {node("a", 0, 0, 100, 100), node("b", 50, 50, 100, 100)};
        data.nodes[0].zIndex = c.zFirst;
        data.nodes[1].zIndex = c.zSecond;
        const CanvasNode* hit = make().hitTestNode(QPointF(75, 75));
        ASSERT_TRUE(hit) << c.name;
        EXPECT_EQ(hit->id, QLatin1String(c.expected)) << c.name;
    }
    data.nodes = {node("g", 0, 0, 400, 300, QStringLiteral("group")), node("m", 20, 40, 100, 50)};
    auto& s = make();
    EXPECT_EQ(s.hitTestNode(QPointF(300, 200))->id, QStringLiteral("g")) << "inside a group but outside its members";
    EXPECT_EQ(s.hitTestNode(QPointF(50, 60))->id, QStringLiteral("m"));
    data.nodes = {node("c", 0, 0, 100, 100)};
    data.nodes[0].shape = QStringLiteral("circle");
    EXPECT_EQ(make().hitTestNode(QPointF(3, 3)), nullptr) << "the outline counts, not the box";
}

TEST_F(CanvasStateFixture, EdgeHitToleranceIsFourteenViewPixelsAtEveryZoom) {
    // A straight edge from (100, 20) to (300, 20) between two nodes.
    data.nodes = {node("a", 0, 0, 100, 40), node("b", 300, 0, 100, 40)};
    CanvasEdge e = edge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b"));
    e.style = QStringLiteral("straight");
    data.edges = {e, edge(QStringLiteral("ghost"), QStringLiteral("a"), QStringLiteral("missing"))};
    const struct {
        double zoom;
        double viewPixels;
        bool hit;
    } cases[] = {{0.5, 10, true}, {4, 10, true}, {1, 13.5, true}, {1, 15, false}, {0.5, 20, false}, {4, 20, false}};
    for (const auto& c : cases) {
        InfiniteCanvasSettings w;
        w.initialViewport = CanvasViewport{0, 0, c.zoom};
        auto& s = make(w);
        const CanvasEdge* hit = s.hitTestEdge(QPointF(200, 20 + c.viewPixels / c.zoom));
        EXPECT_EQ(hit != nullptr, c.hit) << "zoom " << c.zoom << ", " << c.viewPixels << " px";
        if (hit) EXPECT_EQ(hit->id, QStringLiteral("e"));
    }
}

TEST_F(CanvasStateFixture, HandlesAndConnectionPointsOnlyOfSelectedOrHoveredNodes) {
    data.nodes = {node("a", 100, 100, 100, 50), node("b", 400, 100, 100, 50)};
    auto& s = make();
    EXPECT_FALSE(s.hitTestResizeHandle(QPointF(100, 100))) << "no handles while nothing is selected";
    EXPECT_FALSE(s.hitTestConnectionPoint(QPointF(150, 100)));
    tap(QPointF(150, 125));
    ASSERT_EQ(s.selectedNodeIds().list(), QStringList{QStringLiteral("a")});
    const auto corner = s.hitTestResizeHandle(QPointF(200 + 5, 150 + 5));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->second, ResizeCorner::bottomRight);
    EXPECT_FALSE(s.hitTestResizeHandle(QPointF(200 + 6, 150 + 6))) << "8 canvas units, not more";
    const auto point = s.hitTestConnectionPoint(QPointF(150, 100 - 11));
    ASSERT_TRUE(point);
    EXPECT_EQ(point->second, ConnectionSide::top);
    EXPECT_FALSE(s.hitTestConnectionPoint(QPointF(450, 100))) << "b is neither hovered nor selected";
    s.onPointerHover(QPointF(450, 125));
    EXPECT_EQ(s.hoveredNodeId(), QStringLiteral("b"));
    ASSERT_TRUE(s.hitTestConnectionPoint(QPointF(450, 100)));
    EXPECT_EQ(s.hitTestConnectionPoint(QPointF(450, 100))->first->id, QStringLiteral("b"));

    // Handles scale with the zoom: 8 canvas units are 16 pixels at zoom 2.
    InfiniteCanvasSettings w;
    w.initialViewport = CanvasViewport{0, 0, 2};
    auto& zoomed = make(w);
    tap(QPointF(300, 250));
    ASSERT_EQ(zoomed.selectedNodeIds().size(), 1);
    EXPECT_TRUE(zoomed.hitTestResizeHandle(zoomed.screenToCanvas(QPointF(400 + 16, 300))));
    EXPECT_FALSE(zoomed.hitTestResizeHandle(zoomed.screenToCanvas(QPointF(400 + 17, 300))));
}

TEST_F(CanvasStateFixture, HoverRebuildsOnlyWhenWhatIsUnderThePointerChanges) {
    data.nodes = {node("a", 100, 100, 100, 50)};
    auto& s = make();
    const quint64 before = s.rebuildTick();
    s.onPointerHover(QPointF(120, 120));
    EXPECT_EQ(s.rebuildTick(), before + 1);
    s.onPointerHover(QPointF(150, 130));
    EXPECT_EQ(s.rebuildTick(), before + 1) << "moving within the same node changes nothing";
    s.onPointerHover(QPointF(600, 500));
    EXPECT_FALSE(s.hoveredNodeId());
}

// --- gestures --------------------------------------------------------------------

TEST_F(CanvasStateFixture, GridSnapMovesTheDraggedNodeAndTheOthersAlike) {
    data.viewport.snapToGrid = true;
    data.nodes = {node("a", 0, 0, 100, 50), node("b", 0, 300, 100, 50)};
    for (const bool alt : {false, true}) {
        data.nodes[0].x = 0;
        data.nodes[0].y = 0;
        data.nodes[1].x = 0;
        data.nodes[1].y = 300;
        changes = 0;
        SettingsService::smartGuidesEnabled = false;  // the grid alone
        auto& s = make();
        s.selectAll();
        // 37 across and 48 down: lands at 48 (37 / 24 rounds to 2) and stays at 48.
        drag({QPointF(50, 25), QPointF(70, 40), QPointF(87, 73)}, alt ? Qt::AltModifier : Qt::NoModifier);
        EXPECT_EQ(at(QStringLiteral("a")).x, alt ? 37 : 48) << (alt ? "Alt turns snapping off" : "snapped");
        EXPECT_EQ(at(QStringLiteral("a")).y, 48);
        EXPECT_EQ(at(QStringLiteral("b")).x, at(QStringLiteral("a")).x) << "the other moved node keeps its distance";
        EXPECT_EQ(at(QStringLiteral("b")).y, 348);
        EXPECT_EQ(changes, 1) << "one report for the drag";
    }
}

TEST_F(CanvasStateFixture, DragSnapsToASmartGuideOnRelease) {
    auto haptics = std::make_unique<MemoryHaptics>();
    MemoryHaptics* clicks = haptics.get();
    Haptics::setInstance(std::move(haptics));
    data.nodes = {node("a", 300, 0, 100, 50), node("b", 0, 200, 100, 50)};
    auto& s = make();
    // b's left edge ends 5 units short of a's: the guide shows while dragging
    // and the release pulls b onto it.
    s.onPointerDown(QPointF(50, 225), Qt::LeftButton);
    s.onScaleStart(QPointF(50, 225));
    s.onScaleUpdate(QPointF(200, 225));
    s.onScaleUpdate(QPointF(345, 225));
    ASSERT_TRUE(s.smartGuideHit());
    EXPECT_EQ(at(QStringLiteral("b")).x, 295) << "the node follows the pointer freely";
    EXPECT_EQ(clicks->clicks(), 1);
    s.onScaleEnd();
    EXPECT_EQ(at(QStringLiteral("b")).x, 300);
    EXPECT_EQ(at(QStringLiteral("b")).y, 200);
    EXPECT_FALSE(s.smartGuideHit()) << "the guides are cleared at the end";
    EXPECT_EQ(changes, 1);
    clock->advanceMs(1000);
    drag({QPointF(350, 225), QPointF(340, 225), QPointF(320, 225)});
    EXPECT_EQ(at(QStringLiteral("b")).x, 270) << "20 from every line: no guide";
    SettingsService::smartGuidesEnabled = false;
    drag({QPointF(320, 225), QPointF(345, 225)});
    EXPECT_EQ(at(QStringLiteral("b")).x, 295) << "switched off in the settings";
    EXPECT_EQ(changes, 3);
}

TEST_F(CanvasStateFixture, PressOnASelectedNodeDragsTheSelectionAndATapSelectsItAlone) {
    data.nodes = {node("a", 0, 0, 50, 50), node("b", 100, 0, 50, 50), node("c", 200, 0, 50, 50)};
    auto& s = make();
    s.selectAll();
    drag({QPointF(125, 25), QPointF(125, 125)});
    EXPECT_EQ(at(QStringLiteral("a")).y, 100);
    EXPECT_EQ(at(QStringLiteral("c")).y, 100) << "all three moved";
    EXPECT_EQ(s.selectedNodeIds().size(), 3);
    tap(QPointF(125, 125));
    EXPECT_EQ(s.selectedNodeIds().list(), QStringList{QStringLiteral("b")}) << "released without movement: it alone";
    EXPECT_EQ(changes, 1) << "a tap reports nothing";
    tap(QPointF(225, 125), Qt::ShiftModifier);
    EXPECT_EQ(s.selectedNodeIds().list(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    tap(QPointF(600, 500));
    EXPECT_TRUE(s.selectedNodeIds().isEmpty()) << "a press on empty canvas clears";
}

TEST_F(CanvasStateFixture, GroupsMoveWithTheirMembersButPinnedNodesStay) {
    data.nodes = {node("g", 0, 0, 400, 300, QStringLiteral("group")), node("m", 20, 40, 100, 50), node("p", 200, 40, 100, 50)};
    data.nodes[0].children = QStringList{QStringLiteral("m"), QStringLiteral("p")};
    data.nodes[2].pinned = true;
    make();
    drag({QPointF(380, 280), QPointF(390, 300)});
    EXPECT_EQ(at(QStringLiteral("g")).x, 10);
    EXPECT_EQ(at(QStringLiteral("m")).x, 30);
    EXPECT_EQ(at(QStringLiteral("m")).y, 60);
    EXPECT_EQ(at(QStringLiteral("p")).x, 200) << "a pinned member stays";
}

TEST_F(CanvasStateFixture, SpaceDuringANodeDragPansInstead) {
    data.nodes = {node("a", 0, 0, 100, 100)};
    auto& s = make();
    s.onPointerDown(QPointF(50, 50), Qt::LeftButton);
    s.onScaleStart(QPointF(50, 50));
    s.onScaleUpdate(QPointF(60, 50));
    EXPECT_EQ(at(QStringLiteral("a")).x, 10);
    EXPECT_FALSE(key(Qt::Key_Space)) << "the space bar is never consumed";
    EXPECT_TRUE(s.spaceHeld());
    s.onScaleUpdate(QPointF(100, 50));
    EXPECT_EQ(at(QStringLiteral("a")).x, 10) << "the node stops";
    EXPECT_EQ(s.panOffset(), QPointF(40, 0)) << "and the view pans";
    key(Qt::Key_Space, {}, CanvasKeyPhase::up);
    s.onScaleEnd();
    EXPECT_FALSE(s.spaceHeld());
}

TEST_F(CanvasStateFixture, ResizeStopsAtEachTypesMinimumAndAtTwoThousand) {
    data.nodes = {node("w", 100, 100, 300, 180, QStringLiteral("web_embed")), node("t", 600, 100, 100, 60)};
    auto& s = make();
    tap(QPointF(200, 150));
    // The bottom-right handle dragged left of the node's own left edge.
    drag({QPointF(400, 280), QPointF(300, 280), QPointF(50, 280)});
    EXPECT_EQ(at(QStringLiteral("w")).width, 180);
    EXPECT_EQ(at(QStringLiteral("w")).x, 100);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s.lastNodeSize(), QSizeF(180, 180));
    drag({QPointF(280, 280), QPointF(5000, 280)});
    EXPECT_EQ(at(QStringLiteral("w")).width, 2000);
    // Shift: the top-left corner towards the upper left keeps the node square
    // and its bottom-right corner where it was.
    tap(QPointF(650, 130));
    drag({QPointF(600, 100), QPointF(560, 80)}, Qt::ShiftModifier);
    EXPECT_EQ(at(QStringLiteral("t")).width, at(QStringLiteral("t")).height);
    EXPECT_EQ(at(QStringLiteral("t")).width, 140);
    EXPECT_EQ(at(QStringLiteral("t")).x + at(QStringLiteral("t")).width, 700);
    EXPECT_EQ(at(QStringLiteral("t")).y + at(QStringLiteral("t")).height, 160);
    EXPECT_EQ(changes, 3) << "one report per resize";
}

TEST_F(CanvasStateFixture, ResizeEndSnapsEachSideToTheGrid) {
    data.viewport.snapToGrid = true;
    data.nodes = {node("a", 0, 0, 100, 50)};
    auto& s = make();
    tap(QPointF(50, 25));
    drag({QPointF(100, 50), QPointF(130, 61)});
    EXPECT_EQ(at(QStringLiteral("a")).width, 120) << "130 snaps to 120";
    EXPECT_EQ(at(QStringLiteral("a")).height, 72) << "61 snaps to 72";
    EXPECT_EQ(s.lastNodeSize(), QSizeF(120, 72));
}

TEST_F(CanvasStateFixture, MarqueeSelectsWhatItTouchesAboveFiveUnits) {
    data.nodes = {node("a", 100, 100, 50, 50), node("b", 300, 100, 50, 50), node("c", 100, 400, 50, 50)};
    auto& s = make();
    drag({QPointF(90, 90), QPointF(94, 94)}, Qt::ShiftModifier);
    EXPECT_TRUE(s.selectedNodeIds().isEmpty()) << "4 × 4 selects nothing";
    drag({QPointF(96, 120), QPointF(102, 121)}, Qt::ShiftModifier);
    EXPECT_EQ(s.selectedNodeIds().list(), QStringList{QStringLiteral("a")}) << "6 × 1 selects what it touches";
    drag({QPointF(200, 90), QPointF(310, 200)}, Qt::ShiftModifier);
    EXPECT_EQ(s.selectedNodeIds().list(), (QStringList{QStringLiteral("a"), QStringLiteral("b")})) << "adds to the selection";
    EXPECT_FALSE(s.marqueeRect());
    EXPECT_EQ(changes, 0);
}

TEST_F(CanvasStateFixture, EdgeDragConnectsCreatesOrMakesNothing) {
    data.nodes = {node("a", 0, 0, 100, 50), node("b", 300, 0, 100, 50), node("g", 600, 0, 400, 300, QStringLiteral("group")),
                  node("m", 650, 50, 100, 50)};
    data.viewport.defaultEdgeStyle = QStringLiteral("orthogonal");
    auto& s = make();
    tap(QPointF(50, 25));
    const QPointF right(100, 25);  // a's right connection point
    drag({right, QPointF(200, 25), QPointF(305, 25)});
    ASSERT_EQ(data.edges.size(), 1);
    EXPECT_EQ(data.edges[0].fromNode, QStringLiteral("a"));
    EXPECT_EQ(data.edges[0].toNode, QStringLiteral("b"));
    EXPECT_EQ(data.edges[0].fromSide, QStringLiteral("right"));
    EXPECT_EQ(data.edges[0].toSide, QStringLiteral("left"));
    EXPECT_EQ(data.edges[0].style, QStringLiteral("orthogonal"));
    EXPECT_TRUE(data.edges[0].id.startsWith(u"e_"));
    EXPECT_EQ(changes, 1);

    tap(QPointF(50, 25));
    drag({right, QPointF(110, 25), QPointF(120, 25)});
    EXPECT_EQ(data.edges.size(), 1) << "20 units from its start: nothing";
    EXPECT_EQ(changes, 1);

    tap(QPointF(50, 25));
    drag({right, QPointF(120, 25), QPointF(100, 65)});
    // Dropped 40 below a's right point, beyond the 16 margin of every node.
    ASSERT_EQ(data.nodes.size(), 5);
    const CanvasNode& made = data.nodes.last();
    EXPECT_EQ(made.type, QStringLiteral("text"));
    EXPECT_EQ(QPointF(made.x, made.y), QPointF(112, 65 - 22)) << "12 beyond the drop point by the source side";
    EXPECT_EQ(QSizeF(made.width, made.height), QSizeF(140, 44));
    EXPECT_EQ(data.edges.last().toNode, made.id);
    EXPECT_EQ(s.editingNodeId(), made.id);
    EXPECT_EQ(s.selectedNodeIds().list(), QStringList{made.id});
    EXPECT_EQ(changes, 2);

    // Inside the group only: the group; inside a member too: the member.
    tap(QPointF(350, 25));
    drag({QPointF(400, 25), QPointF(500, 25), QPointF(900, 250)});
    EXPECT_EQ(data.edges.last().toNode, QStringLiteral("g"));
    tap(QPointF(350, 25));
    drag({QPointF(400, 25), QPointF(500, 25), QPointF(700, 75)});
    EXPECT_EQ(data.edges.last().toNode, QStringLiteral("m"));
}

TEST_F(CanvasStateFixture, EdgeDroppedOnEmptyCanvasAtTheLimitMakesNothing) {
    for (int i = 0; i < 200; ++i) data.nodes.append(node(QStringLiteral("n%1").arg(i), i * 200, 0, 100, 50));
    auto& s = make();
    tap(QPointF(50, 25));
    drag({QPointF(100, 25), QPointF(100, 200)});
    EXPECT_EQ(s.nodeCount(), 200);
    EXPECT_TRUE(data.edges.isEmpty());
    drag({QPointF(100, 25), QPointF(210, 25)});
    EXPECT_EQ(data.edges.size(), 1) << "an edge to an existing node is still made";
}

TEST_F(CanvasStateFixture, TappingANoteReferenceExpandsAndRestoresIt) {
    data.nodes = {node("r", 0, 0, 200, 100, QStringLiteral("note_ref"))};
    auto& s = make();
    tap(QPointF(100, 50));
    EXPECT_EQ(at(QStringLiteral("r")).height, 250);
    EXPECT_EQ(at(QStringLiteral("r")).expandedHeight, 100.0);
    tap(QPointF(100, 50));
    EXPECT_EQ(at(QStringLiteral("r")).height, 100);
    EXPECT_FALSE(at(QStringLiteral("r")).expandedHeight);
    EXPECT_FALSE(s.expandedNoteRefIds().contains(QStringLiteral("r")));
    EXPECT_EQ(changes, 2);
}

TEST_F(CanvasStateFixture, DoubleTapsByTimeAndDistance) {
    data.nodes = {node("t", 100, 100, 140, 44)};
    auto& s = make();
    const struct {
        qint64 ms;
        double dx;
        bool edits;
    } cases[] = {{300, 15, true}, {360, 0, false}, {100, 25, false}};
    for (const auto& c : cases) {
        s.clearSelection();
        s.onPointerDown(QPointF(150, 120), Qt::LeftButton);
        clock->advanceMs(c.ms);
        s.onPointerDown(QPointF(150 + c.dx, 120), Qt::LeftButton);
        EXPECT_EQ(s.editingNodeId() == QStringLiteral("t"), c.edits) << c.ms << " ms, " << c.dx << " px";
        clock->advanceMs(1000);
    }
    // Three quick presses make one double tap; the third starts a new count.
    s.clearSelection();
    s.onPointerDown(QPointF(150, 120), Qt::LeftButton);
    clock->advanceMs(100);
    s.onPointerDown(QPointF(150, 120), Qt::LeftButton);
    ASSERT_EQ(s.editingNodeId(), QStringLiteral("t"));
    s.clearSelection();
    clock->advanceMs(100);
    s.onPointerDown(QPointF(150, 120), Qt::LeftButton);
    EXPECT_FALSE(s.editingNodeId());
    clock->advanceMs(100);
    s.onPointerDown(QPointF(150, 120), Qt::LeftButton);
    EXPECT_EQ(s.editingNodeId(), QStringLiteral("t"));

    // On empty canvas a double tap makes a text node there, in editing.
    s.onPointerDown(QPointF(500, 400), Qt::LeftButton);
    clock->advanceMs(50);
    s.onPointerDown(QPointF(500, 400), Qt::LeftButton);
    ASSERT_EQ(s.nodeCount(), 2);
    EXPECT_EQ(data.nodes[1].bounds().center(), QPointF(500, 400));
    EXPECT_EQ(s.editingNodeId(), data.nodes[1].id);
    EXPECT_EQ(changes, 1);
}

TEST_F(CanvasStateFixture, ReadOnlyBoardsPanButNeverReportAChange) {
    data.nodes = {node("a", 0, 0, 100, 100), node("b", 300, 0, 100, 100)};
    data.edges = {edge(QStringLiteral("e"), QStringLiteral("a"), QStringLiteral("b"))};
    for (const bool preview : {false, true}) {
        InfiniteCanvasSettings w;
        w.readOnly = true;
        w.previewMode = preview;
        int edits = 0;
        w.onRequestEdit = [&] { ++edits; };
        auto& s = make(w);
        const CanvasData before = data;
        drag({QPointF(50, 50), QPointF(80, 90)});
        EXPECT_EQ(data, before) << "a drag over a node pans";
        EXPECT_EQ(s.panOffset(), QPointF(30, 40));
        EXPECT_TRUE(s.selectedNodeIds().isEmpty());
        s.selectAll();
        EXPECT_FALSE(key(Qt::Key_Delete));
        EXPECT_FALSE(key(Qt::Key_V, Qt::ControlModifier));
        s.deleteSelected();
        s.toggleSnapToGrid();
        s.onNodeTextChanged(QStringLiteral("a"), QStringLiteral("x"));
        s.onPointerDown(QPointF(50, 50), Qt::LeftButton);
        s.onPointerDown(QPointF(50, 50), Qt::LeftButton);
        EXPECT_EQ(data, before);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(edits, preview ? 1 : 0) << "a preview asks for edit mode on a double tap";
    }
}

// --- keyboard, selection and clipboard ------------------------------------------

TEST_F(CanvasStateFixture, CopyPasteTwiceMakesShiftedConnectedPairs) {
    data.nodes = {node("a", 0, 0, 100, 50), node("b", 200, 0, 100, 50), node("c", 0, 300, 100, 50)};
    data.edges = {edge(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("b")), edge(QStringLiteral("ac"), QStringLiteral("a"), QStringLiteral("c"))};
    auto& s = make();
    EXPECT_FALSE(s.hasClipboard());
    EXPECT_FALSE(key(Qt::Key_C, Qt::ControlModifier)) << "nothing selected: ignored";
    EXPECT_FALSE(s.hasClipboard());
    tap(QPointF(50, 25));
    tap(QPointF(250, 25), Qt::ShiftModifier);
    EXPECT_TRUE(key(Qt::Key_C, Qt::ControlModifier));
    ASSERT_TRUE(s.hasClipboard());
    EXPECT_EQ(s.clipboardEdges()->size(), 1) << "only edges with both ends selected";
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier));
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier));
    ASSERT_EQ(data.nodes.size(), 7);
    ASSERT_EQ(data.edges.size(), 4);
    for (int pair = 0; pair < 2; ++pair) {
        const CanvasNode& na = data.nodes[3 + 2 * pair];
        const CanvasNode& nb = data.nodes[4 + 2 * pair];
        EXPECT_EQ(QPointF(na.x, na.y), QPointF(30, 30) * (pair + 1));
        EXPECT_EQ(QPointF(nb.x, nb.y), QPointF(200, 0) + QPointF(30, 30) * (pair + 1));
        EXPECT_EQ(data.edges[2 + pair].fromNode, na.id);
        EXPECT_EQ(data.edges[2 + pair].toNode, nb.id);
    }
    EXPECT_EQ(s.selectedNodeIds().list(), (QStringList{data.nodes[5].id, data.nodes[6].id}));
    QSet<QString> ids;
    for (const CanvasNode& n : data.nodes) ids.insert(n.id);
    for (const CanvasEdge& e : data.edges) ids.insert(e.id);
    EXPECT_EQ(ids.size(), 11) << "every id is new";
    EXPECT_EQ(changes, 2);
}

TEST_F(CanvasStateFixture, PasteAddsOnlyWhatFitsUnderTheLimit) {
    for (int i = 0; i < 5; ++i) data.nodes.append(node(QStringLiteral("c%1").arg(i), i * 200, 0, 100, 50));
    data.edges = {edge(QStringLiteral("01"), QStringLiteral("c0"), QStringLiteral("c1")), edge(QStringLiteral("34"), QStringLiteral("c3"), QStringLiteral("c4")),
                  edge(QStringLiteral("23"), QStringLiteral("c2"), QStringLiteral("c3"))};
    auto& s = make();
    s.selectAll();
    s.copySelected();
    for (int i = 5; i < 197; ++i) data.nodes.append(node(QStringLiteral("f%1").arg(i), 0, 1000 + i * 60, 100, 50));
    s.pasteFromClipboard();
    EXPECT_EQ(s.nodeCount(), 200);
    EXPECT_EQ(data.nodes[197].x, 30) << "the first three in clipboard order";
    EXPECT_EQ(data.nodes[199].x, 430);
    ASSERT_EQ(data.edges.size(), 4) << "only the edge among the three";
    EXPECT_EQ(data.edges[3].fromNode, data.nodes[197].id);
    EXPECT_EQ(changes, 1);
    s.pasteFromClipboard();
    EXPECT_EQ(s.nodeCount(), 200);
    EXPECT_EQ(changes, 1) << "at the limit a paste does nothing";
}

TEST_F(CanvasStateFixture, PastedGroupsRenameCopiedMembersAndKeepTheOthers) {
    data.nodes = {node("g", 0, 0, 400, 300, QStringLiteral("group")), node("m", 10, 10, 50, 50), node("x", 100, 10, 50, 50)};
    data.nodes[0].children = QStringList{QStringLiteral("m"), QStringLiteral("x")};
    auto& s = make();
    tap(QPointF(390, 290));
    tap(QPointF(30, 30), Qt::ShiftModifier);
    key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(data.nodes.size(), 5);
    const CanvasNode& g2 = data.nodes[3];
    ASSERT_TRUE(g2.children);
    EXPECT_EQ(g2.children->at(0), data.nodes[4].id) << "the copied member is the new one";
    EXPECT_EQ(g2.children->at(1), QStringLiteral("x")) << "a member not copied stays named";
}

TEST_F(CanvasStateFixture, DeleteKeysEscapeAndUndoRows) {
    data.nodes = {node("g", 0, 0, 400, 300, QStringLiteral("group")), node("m", 10, 10, 50, 50), node("n", 500, 10, 50, 50)};
    data.nodes[0].children = QStringList{QStringLiteral("m")};
    data.edges = {edge(QStringLiteral("mn"), QStringLiteral("m"), QStringLiteral("n")), edge(QStringLiteral("gn"), QStringLiteral("g"), QStringLiteral("n"))};
    int exits = 0;
    InfiniteCanvasSettings w;
    w.onExit = [&] { ++exits; };
    auto& s = make(w);
    EXPECT_FALSE(key(Qt::Key_Z, Qt::ControlModifier)) << "no undo callback: left to the enclosing handler";

    // Delete while a text node is edited deletes nothing.
    s.onPointerDown(QPointF(525, 35), Qt::LeftButton);
    s.onPointerDown(QPointF(525, 35), Qt::LeftButton);
    ASSERT_EQ(s.editingNodeId(), QStringLiteral("n"));
    EXPECT_FALSE(key(Qt::Key_Delete));
    EXPECT_FALSE(key(Qt::Key_Backspace));
    EXPECT_EQ(data.nodes.size(), 3);
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(s.editingNodeId());
    EXPECT_EQ(s.selectedNodeIds().size(), 1) << "the first Escape ends the editing only";
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(s.hasSelection());
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_EQ(exits, 1) << "nothing selected or edited: the view is left";

    // Deleting a group leaves its members; its edges go with it.
    clock->advanceMs(1000);
    tap(QPointF(390, 290));
    EXPECT_TRUE(key(Qt::Key_Delete));
    EXPECT_FALSE(data.nodeById(QStringLiteral("g")));
    EXPECT_TRUE(data.nodeById(QStringLiteral("m")));
    ASSERT_EQ(data.edges.size(), 1);
    EXPECT_EQ(data.edges[0].id, QStringLiteral("mn"));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(key(Qt::Key_Delete)) << "nothing selected: ignored";
}

TEST_F(CanvasStateFixture, DeletingAMemberTakesItOutOfItsGroupAndCutDeletesEdgesToo) {
    data.nodes = {node("g", 0, 0, 400, 300, QStringLiteral("group")), node("m", 10, 10, 50, 50), node("n", 500, 10, 50, 50)};
    data.nodes[0].children = QStringList{QStringLiteral("m")};
    data.edges = {edge(QStringLiteral("mn"), QStringLiteral("m"), QStringLiteral("n")), edge(QStringLiteral("gn"), QStringLiteral("g"), QStringLiteral("n"))};
    auto& s = make();
    tap(QPointF(30, 30));
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(at(QStringLiteral("g")).children, QStringList());
    EXPECT_EQ(s.clipboardNodes()->size(), 1);
    ASSERT_EQ(data.edges.size(), 1);
    EXPECT_EQ(data.edges[0].id, QStringLiteral("gn"));
    EXPECT_EQ(changes, 1);
}

TEST_F(CanvasStateFixture, SpaceIsTrackedOnEveryBoardAndRepeatsKeepItHeld) {
    InfiniteCanvasSettings w;
    w.readOnly = true;
    auto& s = make(w);
    key(Qt::Key_Space);
    EXPECT_TRUE(s.spaceHeld());
    key(Qt::Key_Space, {}, CanvasKeyPhase::repeat);
    EXPECT_TRUE(s.spaceHeld());
    key(Qt::Key_Space, {}, CanvasKeyPhase::up);
    EXPECT_FALSE(s.spaceHeld());
}

TEST_F(CanvasStateFixture, ToggleSnapAndAlign) {
    data.nodes = {node("a", 0, 0, 100, 50), node("b", 40, 200, 60, 50)};
    auto& s = make();
    s.toggleSnapToGrid();
    s.toggleSnapToGrid();
    EXPECT_FALSE(data.viewport.snapToGrid);
    EXPECT_EQ(changes, 2) << "each toggle reports";
    s.selectAll();
    s.alignSelected(QString());
    EXPECT_EQ(changes, 2) << "an unknown key does nothing";
    s.alignSelected(QStringLiteral("right"));
    EXPECT_EQ(at(QStringLiteral("b")).x, 40);
    s.alignSelected(QStringLiteral("left"));
    EXPECT_EQ(at(QStringLiteral("b")).x, 0);
    s.alignSelected(QStringLiteral("center-h"));
    EXPECT_EQ(at(QStringLiteral("a")).x + 50, at(QStringLiteral("b")).x + 30);
    EXPECT_EQ(changes, 5);
}

TEST_F(CanvasStateFixture, DecorationsAreDeletedAndReportedInEditAndPreviewOnly) {
    for (const auto& [readOnly, preview, reported] : {std::tuple{false, false, true}, std::tuple{true, true, true},
                                                      std::tuple{true, false, false}}) {
        Decoration sticker;
        sticker.id = QStringLiteral("cdeco-1");
        data.decorations = {sticker, sticker};
        changes = 0;
        InfiniteCanvasSettings w;
        w.readOnly = readOnly;
        w.previewMode = preview;
        make(w).deleteDecoration(QStringLiteral("cdeco-1"));
        EXPECT_EQ(data.decorations.isEmpty(), reported) << readOnly << preview << ": every copy of the id goes";
        EXPECT_EQ(changes, reported ? 1 : 0) << readOnly << preview;
    }
}

TEST_F(CanvasStateFixture, ANewDocumentObjectIsEditedFromTheNextChange) {
    data.nodes = {node("a", 0, 0, 100, 50)};
    auto& s = make();
    CanvasData other;
    other.nodes = {node("z", 0, 0, 100, 50)};
    CanvasData* seen = nullptr;
    InfiniteCanvasSettings w = s.widget();
    w.data = &other;
    w.onChanged = [&](CanvasData& d) { seen = &d; };
    s.setWidget(w);
    s.selectAll();
    s.deleteSelected();
    EXPECT_EQ(seen, &other);
    EXPECT_TRUE(other.nodes.isEmpty());
    EXPECT_EQ(data.nodes.size(), 1);
}

TEST(CanvasWebEmbedOpen, OnlyHttpAndHttpsReachTheDesktop) {
    auto launcher = std::make_unique<MemoryUrlLauncher>();
    MemoryUrlLauncher* memory = launcher.get();
    UrlLauncher::setInstance(std::move(launcher));
    const struct {
        std::optional<QString> url;
        bool opens;
    } cases[] = {
        {QStringLiteral("https://example.org/a?b=1"), true},
        {QStringLiteral("HTTP://example.org"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("tessik://open?note=1"), false},
        {QStringLiteral("smb://host/share"), false},
        {QStringLiteral("example.org"), false},
        {QStringLiteral("http://"), false},
        {QStringLiteral(""), false},
        {std::nullopt, false},
    };
    int opened = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(InfiniteCanvasWidgetState::openWebEmbedUrl(c.url), c.opens) << c.url.value_or(QStringLiteral("<none>")).toStdString();
        if (c.opens) ++opened;
        EXPECT_EQ(memory->opened().size(), opened);
    }
    memory->setFailing(true);
    EXPECT_FALSE(InfiniteCanvasWidgetState::openWebEmbedUrl(QStringLiteral("https://example.org"))) << "a failing handler ends quietly";
    UrlLauncher::setInstance(nullptr);
}

}  // namespace infinite_canvas_state_test
