// Dragging a block by its grip: drop zones, edge scrolling and the drop
// target, against a column of fixed blocks and a recording move context.
#include "core/doc_editor/document.h"
#include "core/doc_editor/nodes.h"
#include "core/editor/block_drag_controller.h"
#include "core/editor/editor_scroll_port.h"
#include "utils/timer_source.h"

#include <gtest/gtest.h>

namespace block_drag_controller_test {

using namespace std::chrono_literals;

// Blocks 40 px high from y 100 (global), the editor from y 100, 400 high.
class Column : public BlockDragLayoutProvider, public EditorScrollPort {
public:
    explicit Column(docedit::Document& doc) : doc_(doc) {}
    QObject* overlay() const override { return nullptr; }
    EditorScrollPort* scrollController() const override { return const_cast<Column*>(this); }
    double contentAreaWidth() const override { return 500; }
    double contentLeftOffset() const override { return 56; }
    QStringList getBodyNodeIds() const override {
        QStringList ids;
        for (const auto& n : doc_.nodes()) {
            if (!n->id().startsWith(QLatin1String("__qv_virtual"))) ids << n->id();
        }
        return ids;
    }
    std::optional<QRectF> getEditorGlobalRect() const override { return QRectF(0, 100, 600, 400); }
    std::optional<QRectF> getNodeGlobalRect(const QString& id) const override {
        const int i = int(getBodyNodeIds().indexOf(id));
        if (i < 0) return std::nullopt;
        return QRectF(0, 100 + 40 * i - scroll, 600, 40);
    }
    std::optional<std::pair<QString, QRectF>> hitTestNodeAtGlobalY(double y) const override {
        const QStringList ids = getBodyNodeIds();
        const int i = int(std::floor((y - 100 + scroll) / 40));
        if (i < 0 || i >= ids.size()) return std::nullopt;
        return std::make_pair(ids[i], *getNodeGlobalRect(ids[i]));
    }
    QString getNodeTypeName(const QString&) const override { return QStringLiteral("Paragraph"); }
    QString getNodePreviewText(const QString&) const override { return {}; }

    bool hasPosition() const override { return true; }
    double offset() const override { return scroll; }
    double maxExtent() const override { return 100; }
    void jumpTo(double o) override {
        scroll = o;
        ++jumps;
    }

    double scroll = 0;
    int jumps = 0;

private:
    docedit::Document& doc_;
};

class Moves : public BlockMoveContext {
public:
    explicit Moves(docedit::Document& doc) : doc_(doc) {}
    docedit::Document* document() const override { return &doc_; }
    int virtualHeaderOffset() const override { return 1; }
    std::optional<docedit::DocumentSelection> getCurrentSelection() const override { return selection; }
    void setSelection(const docedit::DocumentSelection& s) override { selection = s; }
    void pushHistorySnapshot(bool force, const QString& tag) override {
        ++snapshots;
        EXPECT_TRUE(force);
        EXPECT_EQ(tag, QStringLiteral("blockMove"));
        nodesAtSnapshot = doc_.nodeCount();
    }
    void markDirtyAndSerialize(const QString&) override {}
    void invalidateCaches() override {}
    void refreshUI() override {}
    void ensureNodeVisible(const QString&) override {}
    int snapshots = 0;
    int nodesAtSnapshot = -1;
    std::optional<docedit::DocumentSelection> selection;

private:
    docedit::Document& doc_;
};

class BlockDragControllerTest : public ::testing::Test {
protected:
    BlockDragControllerTest() {
        QList<docedit::NodePtr> nodes{para("__qv_virtual_header__")};
        for (const char* id : {"A", "B", "C", "D"}) nodes << para(id);
        nodes << para("__qv_virtual_footer__");
        doc = std::make_unique<docedit::Document>(nodes);
        column = std::make_unique<Column>(*doc);
        moves = std::make_unique<Moves>(*doc);
        controller = std::make_unique<BlockDragController>(*column, *moves, timers);
        QObject::connect(controller.get(), &BlockDragController::changed, [this] { ++notified; });
    }
    static docedit::NodePtr para(const QString& id) {
        return std::make_shared<docedit::ParagraphNode>(id, docedit::AttributedText(id));
    }
    QStringList order() const {
        QStringList out;
        for (const auto& n : doc->nodes()) out << n->id();
        return out;
    }
    // Global y at a fraction of body block i.
    static double at(int i, double fraction) { return 100 + 40 * i + 40 * fraction; }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<docedit::Document> doc;
    std::unique_ptr<Column> column;
    std::unique_ptr<Moves> moves;
    std::unique_ptr<BlockDragController> controller;
    int notified = 0;
};

TEST(BlockDragZones, DropZonesAndScrollSteps) {
    struct Zone {
        double y, top, height;
        DropZone zone;
    };
    for (const Zone& c : {Zone{117, 100, 40, DropZone::before}, Zone{118, 100, 40, DropZone::deadZone},
                          Zone{122, 100, 40, DropZone::deadZone}, Zone{123, 100, 40, DropZone::after},
                          Zone{50, 100, 40, DropZone::before}, Zone{500, 100, 40, DropZone::after},
                          Zone{100, 100, 0, DropZone::deadZone}}) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(calculateDropZone(c.y, c.top, c.height), c.zone);
    }
    struct Step {
        double y, height, delta;
    };
    for (const Step& c : {Step{0, 400, -10}, Step{24, 400, -2.5}, Step{48, 400, 0}, Step{-30, 400, -10},
                          Step{388, 400, 5.625}, Step{200, 400, 0}, Step{420, 400, 10},
                          Step{40, 80, -10.0 * (8.0 / 48) * (8.0 / 48)}}) {
        SCOPED_TRACE(c.y);
        EXPECT_NEAR(calculateAutoScrollDelta(c.y, c.height), c.delta, 1e-9);
    }
}

TEST_F(BlockDragControllerTest, TheTargetFollowsThePointerAndTheDropMovesOnce) {
    controller->startDrag(QStringLiteral("__qv_virtual_header__"), {}, 1);
    EXPECT_FALSE(controller->isDragging()) << "virtual nodes are never dragged";

    controller->startDrag(QStringLiteral("B"), QPointF(10, at(1, 0.5)), 1);
    ASSERT_TRUE(controller->isDragging());
    EXPECT_FALSE(controller->dropIndex()) << "no target before the first move";
    // The middle of the dragged block itself keeps no target.
    controller->onDragUpdate(QPointF(10, at(1, 0.5)));
    EXPECT_FALSE(controller->dropIndex());
    // The middle of another block, first: the place in front of it.
    controller->onDragUpdate(QPointF(10, at(2, 0.5)));
    EXPECT_EQ(controller->dropIndex(), 2);
    EXPECT_EQ(controller->indicatorY(), at(2, 0));
    // Its lower part: after it, the line at its bottom.
    controller->onDragUpdate(QPointF(10, at(3, 0.8)));
    EXPECT_EQ(controller->dropIndex(), 4);
    EXPECT_EQ(controller->indicatorY(), at(3, 1));
    // A dead zone now keeps the target.
    controller->onDragUpdate(QPointF(10, at(2, 0.5)));
    EXPECT_EQ(controller->dropIndex(), 4);

    controller->onDragUpdate(QPointF(10, at(3, 0.8)));
    controller->onDragEnd();
    EXPECT_EQ(order(), (QStringList{"__qv_virtual_header__", "A", "C", "D", "B", "__qv_virtual_footer__"}));
    EXPECT_EQ(moves->snapshots, 1);
    EXPECT_FALSE(controller->isDragging());
    EXPECT_FALSE(controller->dropIndex());
    EXPECT_FALSE(controller->indicatorY());

    // Onto the top of A: B goes first.
    controller->startDrag(QStringLiteral("B"), QPointF(10, at(3, 0.5)), 1);
    controller->onDragUpdate(QPointF(10, at(0, 0.1)));
    controller->onDragEnd();
    EXPECT_EQ(order(), (QStringList{"__qv_virtual_header__", "B", "A", "C", "D", "__qv_virtual_footer__"}));
}

TEST_F(BlockDragControllerTest, ReleasingOverItsOwnPlaceOrBeforeAnyMoveChangesNothing) {
    const QStringList before = order();
    for (double fraction : {0.1, 0.9}) {
        SCOPED_TRACE(fraction);
        controller->startDrag(QStringLiteral("B"), QPointF(10, at(1, 0.5)), 1);
        controller->onDragUpdate(QPointF(10, at(1, fraction)));
        ASSERT_TRUE(controller->dropIndex());
        controller->onDragEnd();
    }
    controller->startDrag(QStringLiteral("B"), QPointF(10, at(1, 0.5)), 1);
    controller->onDragEnd();
    controller->startDrag(QStringLiteral("C"), QPointF(10, at(2, 0.5)), 1);
    controller->onDragUpdate(QPointF(10, at(0, 0.1)));
    controller->cancelDrag();
    EXPECT_FALSE(controller->isDragging());
    EXPECT_EQ(order(), before);
    EXPECT_EQ(moves->snapshots, 0) << "no undo step for a drop that moves nothing";
}

TEST_F(BlockDragControllerTest, NearTheEdgesTheEditorScrollsAndTheTargetFollows) {
    controller->startDrag(QStringLiteral("A"), QPointF(10, at(0, 0.5)), 1);
    // 12 px above the editor's bottom (y 500): 5.625 px per 16 ms tick.
    controller->onDragUpdate(QPointF(10, 488));
    ASSERT_TRUE(controller->autoScrolling());
    timers->advance(16ms);
    EXPECT_DOUBLE_EQ(column->scroll, 5.625);
    timers->advance(16ms * 20);
    EXPECT_DOUBLE_EQ(column->scroll, 100) << "clamped at the end";
    const int jumps = column->jumps;
    const int seen = notified;
    timers->advance(16ms * 3);
    EXPECT_EQ(column->jumps, jumps) << "no jump once at the end";
    EXPECT_EQ(notified, seen) << "and no notification";

    // Back to the middle: the timer stops.
    controller->onDragUpdate(QPointF(10, 300));
    EXPECT_FALSE(controller->autoScrolling());

    // The top band scrolls up; the offset already at 0 does nothing.
    column->scroll = 0;
    column->jumps = 0;
    controller->onDragUpdate(QPointF(10, 100));
    timers->advance(16ms * 5);
    EXPECT_EQ(column->jumps, 0);
    controller->onDragEnd();
    EXPECT_FALSE(controller->autoScrolling()) << "a release stops the scrolling";
}

TEST_F(BlockDragControllerTest, HoverIsKeptOnlyBetweenDrags) {
    controller->onBlockHover(QStringLiteral("C"));
    EXPECT_EQ(controller->hoveredNodeId(), QStringLiteral("C"));
    const int seen = notified;
    controller->onBlockHover(QStringLiteral("C"));
    EXPECT_EQ(notified, seen) << "an unchanged hover notifies nobody";
    controller->startDrag(QStringLiteral("C"), QPointF(10, at(2, 0.5)), 1);
    controller->onBlockHover(QStringLiteral("A"));
    EXPECT_EQ(controller->hoveredNodeId(), QStringLiteral("C"));
    controller->dispose();
    EXPECT_FALSE(controller->isDragging());
}

TEST_F(BlockDragControllerTest, MoveEngineRunsAndEdges) {
    const QString H = QStringLiteral("__qv_virtual_header__");
    const QString F = QStringLiteral("__qv_virtual_footer__");
    struct Case {
        const char* name;
        QStringList ids;
        std::optional<int> direction;
        std::optional<int> target;
        QStringList body;  // between header and footer; "" is a new empty paragraph
    };
    const QList<Case> cases = {
        {"B up", {"B"}, -1, {}, {"B", "A", "C", "D"}},
        {"C,B down", {"C", "B"}, 1, {}, {"A", "D", "B", "C"}},
        {"A up at the top", {"A"}, -1, {}, {"A", "", "B", "C", "D"}},
        {"D down at the end", {"D"}, 1, {}, {"A", "B", "C", "", "D"}},
        {"D dropped below itself", {"D"}, {}, 5, {"A", "B", "C", "", "D"}},
        {"B far past the end", {"B"}, {}, 40, {"A", "C", "D", "B"}},
        {"B to the top", {"B"}, {}, 1, {"B", "A", "C", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc = std::make_unique<docedit::Document>(QList<docedit::NodePtr>{para(H), para("A"), para("B"), para("C"), para("D"), para(F)});
        moves = std::make_unique<Moves>(*doc);
        ASSERT_TRUE(BlockMoveEngine::moveBlocks(*moves, c.ids, c.direction, c.target));
        QStringList body;
        for (const auto& n : doc->nodes()) {
            if (n->id() == H || n->id() == F) continue;
            body << (QStringList{"A", "B", "C", "D"}.contains(n->id()) ? n->id() : QString());
        }
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(doc->nodeAt(0)->id(), H);
        EXPECT_EQ(doc->nodeAt(doc->nodeCount() - 1)->id(), F) << "the footer stays last";
        EXPECT_EQ(moves->snapshots, 1);
        EXPECT_EQ(moves->nodesAtSnapshot, 6) << "the undo step holds the note as it was, without the empty paragraph";
    }

    // Refused: no undo step, no change.
    struct Refused {
        const char* name;
        QStringList ids;
        std::optional<int> direction;
        std::optional<int> target;
    };
    for (const Refused& r : {Refused{"own index", {"B"}, {}, 2}, Refused{"just after", {"B"}, {}, 3},
                             Refused{"gap", {"A", "C"}, 1, {}}, Refused{"virtual", {H}, 1, {}},
                             Refused{"missing", {"X"}, 1, {}}, Refused{"above the body", {"C"}, {}, 0},
                             Refused{"no ids", {}, 1, {}}}) {
        SCOPED_TRACE(r.name);
        doc = std::make_unique<docedit::Document>(QList<docedit::NodePtr>{para(H), para("A"), para("B"), para("C"), para("D"), para(F)});
        moves = std::make_unique<Moves>(*doc);
        EXPECT_FALSE(BlockMoveEngine::moveBlocks(*moves, r.ids, r.direction, r.target));
        EXPECT_EQ(order(), (QStringList{H, "A", "B", "C", "D", F}));
        EXPECT_EQ(moves->snapshots, 0);
    }
}

TEST_F(BlockDragControllerTest, MoveEngineCaretKeepsItsOffsetOnlyInsideTheRun) {
    using docedit::DocumentPosition;
    using docedit::DocumentSelection;
    // In B at 1: kept. In B past its end: clamped. Elsewhere: start of the first moved block.
    moves->selection = DocumentSelection::collapsed(DocumentPosition::text("B", 1));
    ASSERT_TRUE(BlockMoveEngine::moveBlocks(*moves, {"B"}, -1));
    EXPECT_EQ(moves->selection->extent, DocumentPosition::text("B", 1));
    moves->selection = DocumentSelection::collapsed(DocumentPosition::text("B", 9));
    ASSERT_TRUE(BlockMoveEngine::moveBlocks(*moves, {"B"}, 1));
    EXPECT_EQ(moves->selection->extent, DocumentPosition::text("B", 1)) << "clamped to the text's length";
    moves->selection = DocumentSelection{DocumentPosition::text("B", 0), DocumentPosition::text("D", 1)};
    ASSERT_TRUE(BlockMoveEngine::moveBlocks(*moves, {"C", "B"}, 1));
    EXPECT_EQ(order(), (QStringList{"__qv_virtual_header__", "A", "D", "B", "C", "__qv_virtual_footer__"}));
    EXPECT_EQ(moves->selection->extent, DocumentPosition::text("B", 0)) << "the run's first block in the document";
    EXPECT_TRUE(moves->selection->isCollapsed());

    // A moved picture takes the caret at its beginning.
    doc->insertNodeAt(2, std::make_shared<docedit::ImageNode>(QStringLiteral("P"), QStringLiteral("a.png")));
    moves->selection = DocumentSelection::collapsed(DocumentPosition::text("A", 0));
    ASSERT_TRUE(BlockMoveEngine::moveBlocks(*moves, {"P"}, 1));
    EXPECT_EQ(moves->selection->extent, (DocumentPosition{"P", docedit::NodePosition::upstream()}));

    // The selected body blocks, virtual nodes left out, in document order.
    EXPECT_EQ(BlockMoveEngine::getSelectedBodyNodeIds(
                  *doc, DocumentSelection{DocumentPosition::text("D", 0), DocumentPosition::text("__qv_virtual_header__", 0)}),
              (QStringList{"A", "D"}));
    EXPECT_TRUE(BlockMoveEngine::getSelectedBodyNodeIds(
                    *doc, DocumentSelection{DocumentPosition::text("X", 0), DocumentPosition::text("A", 0)})
                    .isEmpty());
}

}  // namespace block_drag_controller_test
