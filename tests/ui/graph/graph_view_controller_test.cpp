#include "ui/graph/graph_view_controller.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <chrono>

namespace graph_view_controller_test {

using namespace std::chrono_literals;

QList<GraphNoteInput> chainNotes(int n) {
    QList<GraphNoteInput> out;
    for (int i = 0; i < n; ++i) out << GraphNoteInput{QStringLiteral("n%1").arg(i), QStringLiteral("Note %1").arg(i), {}, 0};
    return out;
}

GraphOutgoingLinks chainLinks() {
    return [](const QString& id) {
        const int i = id.mid(1).toInt();
        return QStringList{QStringLiteral("n%1").arg(i + 1)};
    };
}

class GraphViewControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    GraphViewController view{timers->clock(), timers};

    void show(int n, QSizeF size = QSizeF(800, 600)) {
        view.setSources(chainLinks(), nullptr);
        view.setInputs({chainNotes(n)}, true);
        view.setViewportSize(size);
    }
    // Until nothing moves, at most a minute of frames.
    void settle() {
        for (int i = 0; i < 4000 && timers->pendingCount() > 0; ++i) timers->advance(16ms);
    }
    QHash<QString, QPointF> positions() const {
        QHash<QString, QPointF> out;
        for (const GraphNode& n : view.graphData()->nodes()) out.insert(n.id, QPointF(n.x, n.y));
        return out;
    }
};

TEST_F(GraphViewControllerTest, TheSameSeedGivesTheSamePositionsTwice) {
    LayoutInput input;
    for (int i = 0; i < 6; ++i) {
        LayoutNode n{QStringLiteral("n%1").arg(i)};
        if (i < 4) n.group = i < 3 ? QStringLiteral("a") : QStringLiteral("b");
        input.nodes << n;
    }
    const QHash<QString, QPointF> once = GraphViewController::preLayout(input, QSizeF(800, 600));
    EXPECT_EQ(once, GraphViewController::preLayout(input, QSizeF(800, 600)));
    // Group "a" holds three of the four grouped nodes: its centre lies at 3/8
    // of a turn on a ring of 0.55 × 300 around the middle; members 20√3 off it.
    const QPointF centreA(400 + 165 * std::cos(0.75 * M_PI), 300 + 165 * std::sin(0.75 * M_PI));
    EXPECT_NEAR(once.value("n0").x(), centreA.x() + 20 * std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(once.value("n0").y(), centreA.y(), 1e-9);
    // The loose ones within 100 of the middle.
    for (const char* id : {"n4", "n5"}) {
        EXPECT_LE(std::abs(once.value(id).x() - 400), 100);
        EXPECT_LE(std::abs(once.value(id).y() - 300), 100);
    }

    show(30);
    settle();
    const auto first = positions();
    GraphViewController again(timers->clock(), timers);
    again.setSources(chainLinks(), nullptr);
    again.setInputs({chainNotes(30)}, true);
    again.setViewportSize(QSizeF(800, 600));
    for (int i = 0; i < 4000 && timers->pendingCount() > 0; ++i) timers->advance(16ms);
    for (const GraphNode& n : again.graphData()->nodes()) EXPECT_EQ(QPointF(n.x, n.y), first.value(n.id)) << n.id.toStdString();
}

TEST_F(GraphViewControllerTest, NothingIsPlacedBeforeASizeAndARunEndsWithinItsBudget) {
    view.setSources(chainLinks(), nullptr);
    view.setInputs({chainNotes(40)}, true);
    timers->advance(100ms);
    EXPECT_FALSE(view.simulation());
    view.setViewportSize(QSizeF(1000, 700));
    timers->advance(16ms);
    ASSERT_TRUE(view.simulation());
    EXPECT_TRUE(view.isAnimating());
    settle();
    EXPECT_FALSE(view.isAnimating());
    // Idle: no frame timer is left running.
    EXPECT_EQ(timers->pendingCount(), 0);
    EXPECT_LE(view.simulation()->tickCount(), 3 * (5000 / 16 + 2));
    // The end of the run fitted the view within its limits.
    EXPECT_GE(view.scale(), 0.15);
    EXPECT_LE(view.scale(), 3);
}

TEST_F(GraphViewControllerTest, TicksPerFrame) {
    EXPECT_EQ(GraphViewController::ticksPerFrame(400, false), 3);
    EXPECT_EQ(GraphViewController::ticksPerFrame(401, false), 2);
    EXPECT_EQ(GraphViewController::ticksPerFrame(401, true), 1);
    EXPECT_EQ(GraphViewController::ticksPerFrame(10, true), 1);
}

TEST_F(GraphViewControllerTest, DraggingANodePinsItAndThePinsSurviveANewGraph) {
    show(10);
    settle();
    const GraphNode* n3 = view.graphData()->getNode("n3");
    const QPointF screen = QPointF(n3->x, n3->y) * view.scale() + view.offset();
    view.gestureStart(screen);
    EXPECT_EQ(view.draggedNodeId(), QStringLiteral("n3"));
    view.gestureUpdate(screen + QPointF(40, 0));
    timers->advance(16ms);
    view.gestureUpdate(screen + QPointF(80, 20));
    view.gestureEnd();
    settle();
    EXPECT_TRUE(view.hasPinnedNodes());
    const QPointF dropped(view.graphData()->getNode("n3")->x, view.graphData()->getNode("n3")->y);
    EXPECT_NEAR(dropped.x(), n3->x, 1e-9);

    // A new note: laid out afresh, the pin kept where the user left it.
    QList<GraphNoteInput> more = chainNotes(11);
    view.setInputs({more}, true);
    settle();
    EXPECT_EQ(view.pinnedNodeIds(), QSet<QString>{"n3"});
    const GraphNode* after = view.graphData()->getNode("n3");
    EXPECT_NEAR(after->x, dropped.x(), 1e-6);
    EXPECT_NEAR(after->y, dropped.y(), 1e-6);

    view.resetPins();
    EXPECT_FALSE(view.hasPinnedNodes());
    settle();
}

TEST_F(GraphViewControllerTest, PanZoomAndTheirLimits) {
    show(5);
    settle();
    const double before = view.scale();
    // A purely horizontal scroll zooms in; the point under the pointer stays.
    const QPointF at(300, 200);
    const QPointF world = (at - view.offset()) / view.scale();
    view.wheel(at, 0);
    EXPECT_DOUBLE_EQ(view.scale(), before * 1.1);
    EXPECT_NEAR(((at - view.offset()) / view.scale()).x(), world.x(), 1e-9);
    for (int i = 0; i < 200; ++i) view.wheel(at, -1);
    EXPECT_EQ(view.scale(), 50);
    for (int i = 0; i < 400; ++i) view.wheel(at, 1);
    EXPECT_EQ(view.scale(), 0.05);

    // A pan on empty space moves the offset by the pointer's travel.
    const QPointF empty(-5000, -5000);
    ASSERT_FALSE(view.hitTest(empty));
    const QPointF o = view.offset();
    view.gestureStart(empty);
    view.gestureUpdate(empty + QPointF(30, -10));
    view.gestureEnd();
    EXPECT_EQ(view.offset(), o + QPointF(30, -10));
    EXPECT_FALSE(view.hasPinnedNodes());

    view.resetView();
    timers->advance(400ms);
    EXPECT_EQ(view.scale(), 1);
    EXPECT_EQ(view.offset(), QPointF(0, 0));
}

TEST_F(GraphViewControllerTest, TapsFocusDoubleTapsOpen) {
    show(5);
    settle();
    QStringList opened;
    view.onOpenNote = [&](const QString& id) { opened << id; };
    const auto screenOf = [&](const char* id) {
        const GraphNode* n = view.graphData()->getNode(QString::fromLatin1(id));
        return QPointF(n->x, n->y) * view.scale() + view.offset();
    };
    view.doubleTap(QPointF(-9000, -9000));
    EXPECT_TRUE(opened.isEmpty());
    view.doubleTap(screenOf("n2"));
    EXPECT_EQ(opened, QStringList{"n2"});

    // A tap waits for a second one before it focuses (and moves the view).
    view.tap(screenOf("n1"));
    EXPECT_FALSE(view.focusedNodeId());
    timers->advance(300ms);
    EXPECT_EQ(view.focusedNodeId(), QStringLiteral("n1"));
    timers->advance(400ms);
    EXPECT_EQ(view.hoverProgress(), 1);
    view.tap(screenOf("n1"));
    timers->advance(300ms);
    EXPECT_FALSE(view.focusedNodeId());
    // The first tap of a double tap never focuses.
    view.tap(screenOf("n3"));
    view.doubleTap(screenOf("n3"));
    timers->advance(400ms);
    EXPECT_FALSE(view.focusedNodeId());
    EXPECT_EQ(opened, (QStringList{"n2", "n3"}));
    timers->advance(400ms);
    EXPECT_EQ(view.hoverProgress(), 0);
}

TEST_F(GraphViewControllerTest, HoverFadesInAndStaysFullFromNodeToNode) {
    show(5);
    settle();
    const auto screenOf = [&](const char* id) {
        const GraphNode* n = view.graphData()->getNode(QString::fromLatin1(id));
        return QPointF(n->x, n->y) * view.scale() + view.offset();
    };
    view.hover(screenOf("n0"));
    EXPECT_EQ(view.hoveredNodeId(), QStringLiteral("n0"));
    timers->advance(96ms);
    EXPECT_GT(view.hoverProgress(), 0.3);
    EXPECT_LT(view.hoverProgress(), 0.7);
    timers->advance(200ms);
    EXPECT_EQ(view.hoverProgress(), 1);
    view.hover(screenOf("n4"));
    EXPECT_EQ(view.hoverProgress(), 1);
    EXPECT_EQ(view.paintInput().hoverNeighborIds, QSet<QString>{"n3"});
    view.hoverLeave();
    timers->advance(300ms);
    EXPECT_EQ(view.hoverProgress(), 0);
    EXPECT_TRUE(view.paintInput().hoverNeighborIds.isEmpty());
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST_F(GraphViewControllerTest, IndexEventsRebuildOnceAfterABurst) {
    show(3);
    settle();
    auto first = view.graphData();
    int links = 0;
    view.setSources([&links](const QString& id) {
        ++links;
        return id == QStringLiteral("n0") ? QStringList{"n2"} : QStringList{};
    }, nullptr);
    for (int i = 0; i < 10; ++i) {
        view.indexChanged(true);
        view.indexChanged(false);
        timers->advance(100ms);
    }
    EXPECT_EQ(links, 0);
    timers->advance(400ms);
    EXPECT_EQ(links, 3);
    EXPECT_NE(view.graphData(), first);
    EXPECT_EQ(view.graphData()->edges().size(), 1u);
    settle();
}

TEST_F(GraphViewControllerTest, BundlingWaitsForTheEndOfARun) {
    show(8);
    timers->advance(16ms);
    ASSERT_TRUE(view.isAnimating());
    GraphViewInputs in{chainNotes(8)};
    in.edgeBundling = true;
    view.setInputs(in, false);
    EXPECT_FALSE(view.bundles());
    settle();
    ASSERT_TRUE(view.bundles());
    EXPECT_EQ(view.bundles()->size(), 7);
    EXPECT_TRUE(view.paintInput().bundleRoutes);
    in.edgeBundling = false;
    view.setInputs(in, false);
    EXPECT_FALSE(view.bundles());
}

TEST(GraphInfoCardTest, StaysInsideTheWindow) {
    const QSizeF window(1000, 700);
    const struct {
        QPointF point;
        QPointF topLeft;
    } cases[] = {
        {{300, 300}, {312, 280}},   // right of the point, 20 above
        {{900, 300}, {618, 280}},   // 100 px from the right edge: to the left of it
        {{300, 10}, {312, 16}},     // near the top: held 16 inside
        {{300, 690}, {312, 564}},   // near the bottom: its 120 px kept above the last 16
    };
    for (const auto& c : cases) EXPECT_EQ(GraphInfoCard::place(c.point, window), c.topLeft) << c.point.x() << "," << c.point.y();
}

TEST_F(GraphViewControllerTest, ARightClickShowsTheNotesCardAndATapTakesItAway) {
    QList<GraphNoteInput> notes = chainNotes(3);
    notes[1].createdMs = QDateTime(QDate(2026, 3, 7), QTime(12, 0)).toMSecsSinceEpoch();
    notes[1].authorLine = QStringLiteral("Ada");
    notes[1].tags = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    view.setSources(chainLinks(), nullptr);
    view.setInputs({notes}, true);
    view.setViewportSize(QSizeF(800, 600));
    settle();
    const auto at = [&](const QString& id) {
        const GraphNode* n = view.graphData()->getNode(id);
        return QPointF(n->x, n->y) * view.scale() + view.offset();
    };
    int changes = 0;
    view.onChanged = [&] { ++changes; };

    view.secondaryTap(at("n1"), QPointF(200, 200), QSizeF(1000, 700));
    ASSERT_TRUE(view.infoCard());
    EXPECT_EQ(view.infoCard()->title, QStringLiteral("Note 1"));
    EXPECT_EQ(view.infoCard()->authorLine, QStringLiteral("Ada"));
    EXPECT_EQ(view.infoCard()->date, QStringLiteral("2026-03-07"));
    EXPECT_EQ(view.infoCard()->outCount, 1);
    EXPECT_EQ(view.infoCard()->inCount, 1);
    EXPECT_EQ(view.infoCard()->tags, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(view.infoCard()->topLeft, QPointF(212, 180));
    EXPECT_GT(changes, 0);

    // Another note: its own card, with no date and no tags.
    view.secondaryTap(at("n0"), QPointF(200, 200), QSizeF(1000, 700));
    ASSERT_TRUE(view.infoCard());
    EXPECT_EQ(view.infoCard()->noteId, QStringLiteral("n0"));
    EXPECT_TRUE(view.infoCard()->date.isEmpty());
    EXPECT_TRUE(view.infoCard()->tags.isEmpty());
    EXPECT_EQ(view.infoCard()->inCount, 0);

    // A right click on empty space only takes the card away; so does a tap.
    view.secondaryTap(QPointF(-5000, -5000), QPointF(10, 10), QSizeF(1000, 700));
    EXPECT_FALSE(view.infoCard());
    view.secondaryTap(at("n2"), QPointF(200, 200), QSizeF(1000, 700));
    ASSERT_TRUE(view.infoCard());
    view.tap(QPointF(-5000, -5000));
    EXPECT_FALSE(view.infoCard());
}

// A press held still for half a second shows the card as a right click
// does, and is then no tap; a press that moves or ends before is none.
TEST_F(GraphViewControllerTest, ALongPressShowsTheCardAndIsNoTap) {
    show(3);
    settle();
    const auto at = [&](const QString& id) {
        const GraphNode* n = view.graphData()->getNode(id);
        return QPointF(n->x, n->y) * view.scale() + view.offset();
    };
    view.pressStarted(at("n1"), QPointF(300, 300), QSizeF(1000, 700));
    timers->advance(499ms);
    EXPECT_FALSE(view.infoCard());
    timers->advance(1ms);
    ASSERT_TRUE(view.infoCard());
    EXPECT_EQ(view.infoCard()->noteId, QStringLiteral("n1"));
    EXPECT_EQ(view.infoCard()->topLeft, QPointF(312, 280));
    EXPECT_TRUE(view.pressEnded()) << "the release after it taps nothing";
    EXPECT_FALSE(view.pressEnded());

    // Let go early: a tap, no card; moved: a pan, no card.
    view.dismissInfoCard();
    view.pressStarted(at("n2"), QPointF(300, 300), QSizeF(1000, 700));
    timers->advance(300ms);
    EXPECT_FALSE(view.pressEnded());
    timers->advance(1000ms);
    EXPECT_FALSE(view.infoCard());
    view.pressStarted(at("n2"), QPointF(300, 300), QSizeF(1000, 700));
    view.pressMoved();
    timers->advance(1000ms);
    EXPECT_FALSE(view.infoCard());
    EXPECT_FALSE(view.pressEnded());

    // On empty space a long press only takes an open card away.
    view.secondaryTap(at("n0"), QPointF(200, 200), QSizeF(1000, 700));
    ASSERT_TRUE(view.infoCard());
    view.pressStarted(QPointF(-5000, -5000), QPointF(10, 10), QSizeF(1000, 700));
    timers->advance(500ms);
    EXPECT_FALSE(view.infoCard());
    EXPECT_TRUE(view.pressEnded());
}


// A press takes the topmost dot drawn under it; off every dot, the topmost
// one within a small margin. A dot drawn after a neighbour, whose margin
// reaches the neighbour's middle, does not take a press there.
TEST_F(GraphViewControllerTest, APressTakesTheDotUnderItThenTheTopmostWithinItsMargin) {
    show(3);
    settle();
    GraphNode* under = view.graphData()->getNode(QStringLiteral("n0"));
    GraphNode* over = view.graphData()->getNode(QStringLiteral("n2"));  // drawn after n0
    under->x = 100, under->y = 100, under->radius = 10;
    over->x = 114, over->y = 100, over->radius = 10;
    view.graphData()->getNode(QStringLiteral("n1"))->x = 1000;
    const auto hit = [&](QPointF world) { return view.hitTest(world * view.scale() + view.offset()).value_or(QString()); };
    EXPECT_EQ(hit({100, 100}), QStringLiteral("n0")) << "the middle of the dot beneath, in the margin of the one above";
    over->x = 123;
    EXPECT_EQ(hit({111.4, 100}), QStringLiteral("n2")) << "off both, in both margins: the one drawn on top";
    over->x = 115;  // now over n0's edge
    EXPECT_EQ(hit({106, 100}), QStringLiteral("n2")) << "under both: the one drawn on top";
    EXPECT_EQ(hit({88, 100}), QStringLiteral("n0")) << "within the margin of one only";
    EXPECT_EQ(hit({80, 100}), QString()) << "beyond every margin";
}

// How long a press was held is judged by the press's and the release's own
// times: a busy view that gets to a click late, its half second gone by when
// it sees the release, shows no card and takes it for a tap; one that sees a
// long press's release at once shows the card.
TEST_F(GraphViewControllerTest, ALongPressIsJudgedByTheEventsOwnTimes) {
    show(3);
    settle();
    const GraphNode* n1 = view.graphData()->getNode(QStringLiteral("n1"));
    const QPointF at = QPointF(n1->x, n1->y) * view.scale() + view.offset();
    struct Case {
        const char* what;
        qint64 pressMs, releaseMs;  // the events' own times (0: none)
        std::chrono::milliseconds handledApart;
        bool longPress;
    };
    const Case cases[] = {
        {"a click handled a second apart", 1000, 1012, 1000ms, false},
        {"a long press whose release is handled at once", 1000, 1700, 0ms, true},
        {"a long press handled as it came", 1000, 1600, 600ms, true},
        {"a click handled as it came", 1000, 1100, 100ms, false},
        {"no times: the clock of handling", 0, 0, 600ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.dismissInfoCard();
        view.pressStarted(at, QPointF(300, 300), QSizeF(1000, 700), c.pressMs);
        timers->advance(c.handledApart);
        EXPECT_EQ(view.pressEnded(c.releaseMs), c.longPress);
        EXPECT_EQ(view.infoCard().has_value(), c.longPress);
        if (c.longPress) EXPECT_EQ(view.infoCard()->noteId, QStringLiteral("n1"));
    }
    // A press that moved is a drag, however long it was held.
    view.dismissInfoCard();
    view.pressStarted(at, QPointF(300, 300), QSizeF(1000, 700), 1000);
    view.pressMoved();
    EXPECT_FALSE(view.pressEnded(3000));
    EXPECT_FALSE(view.infoCard());
}


// A large graph ticks off the frame: a frame hands its ticks to a pool
// thread and draws what the batch before left; what the user does to the
// simulation meanwhile reaches it between batches, and the picture never
// jumps back to where a batch left a dragged node. Frames are stepped only
// once the batch is done, as a fast machine would see them.
TEST_F(GraphViewControllerTest, ALargeGraphTicksOffTheFrameAndKeepsWhatTheUserDid) {
    const int n = GraphViewController::kInlineTickNodes + 200;
    const auto step = [&](GraphViewController& v) {
        v.waitForTicks();
        timers->advance(16ms);
    };
    show(n);
    timers->advance(16ms);
    ASSERT_TRUE(view.simulation());
    view.waitForTicks();
    EXPECT_FALSE(view.ticking());
    EXPECT_EQ(view.simulation()->tickCount(), 2) << "one frame's ticks, 2 above 400 nodes";
    // Nothing of the batch is drawn before the next frame takes it.
    const int changes = view.viewChangeCount();
    const QPointF before(view.graphData()->getNode("n5")->x, view.graphData()->getNode("n5")->y);
    step(view);
    EXPECT_GT(view.viewChangeCount(), changes);
    EXPECT_NE(QPointF(view.graphData()->getNode("n5")->x, view.graphData()->getNode("n5")->y), before);

    // A drag while a batch runs: shown at once, held by the simulation from
    // the next frame, and never moved back by the batch that was running.
    const GraphNode* n5 = view.graphData()->getNode("n5");
    const QPointF screen = QPointF(n5->x, n5->y) * view.scale() + view.offset();
    const std::optional<QString> hit = view.hitTest(screen);
    ASSERT_TRUE(hit);
    view.gestureStart(screen);
    view.gestureUpdate(screen + QPointF(300, 0));
    const GraphNode* held = view.graphData()->getNode(*hit);
    const QPointF droppedAt(held->x, held->y);
    EXPECT_EQ(view.pinnedNodeIds(), QSet<QString>{*hit});
    for (int i = 0; i < 3; ++i) step(view);
    view.gestureEnd();
    step(view);
    view.waitForTicks();
    EXPECT_EQ(QPointF(held->x, held->y), droppedAt);
    EXPECT_EQ(view.simulation()->pinnedNodeIds(), QList<QString>{*hit});
    EXPECT_EQ(view.simulation()->currentResult().positions.value(*hit), droppedAt);
    EXPECT_FALSE(view.simulation()->draggedNodeId);

    // The same seed gives the same positions twice, batch for batch.
    GraphViewController again(timers->clock(), timers);
    again.setSources(chainLinks(), nullptr);
    again.setInputs({chainNotes(n)}, true);
    again.setViewportSize(QSizeF(800, 600));
    GraphViewController once(timers->clock(), timers);
    once.setSources(chainLinks(), nullptr);
    once.setInputs({chainNotes(n)}, true);
    once.setViewportSize(QSizeF(800, 600));
    for (int i = 0; i < 4; ++i) {
        again.waitForTicks();
        once.waitForTicks();
        timers->advance(16ms);
    }
    again.waitForTicks();
    once.waitForTicks();
    for (const GraphNode& a : again.graphData()->nodes()) {
        const GraphNode* b = once.graphData()->getNode(a.id);
        ASSERT_TRUE(b);
        EXPECT_EQ(QPointF(a.x, a.y), QPointF(b->x, b->y)) << a.id.toStdString();
    }
    EXPECT_EQ(again.simulation()->tickCount(), once.simulation()->tickCount());
}

}  // namespace graph_view_controller_test
