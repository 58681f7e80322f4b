// The page's handwriting without a window: anchoring to blocks and where
// strokes show as blocks move, loading with a slow store across a note
// switch, saving and its reports, undo, erasers, clearing, the strip's
// place, and a native pencil view taking the page where a system gives one.
#include "widgets/page_ink/page_ink_layer_state.h"

#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "widgets/page_ink/page_ink_native_controller.h"
#include "widgets/page_ink/page_ink_undo_controller.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <cmath>

namespace page_ink_layer_state_test {

using namespace std::chrono_literals;

void pump() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

InkStroke strokeAt(qint64 id, double x, double y, int n = 6, InkTool tool = InkTool::pen) {
    InkStroke s;
    s.id = id;
    s.tool = tool;
    s.width = 2.5;
    for (int i = 0; i < n; ++i) s.points << InkPoint(x + i * 4, y + (i % 2));
    return s;
}

// Blocks laid out top to bottom; a block's top can move or the block go.
struct Blocks {
    struct Block {
        QString id;
        double top;
        double height;
    };
    QList<Block> list;
    int asked = 0;

    std::optional<double> top(const QString& id) {
        ++asked;
        for (const Block& b : list)
            if (b.id == id) return b.top;
        return std::nullopt;
    }
    std::optional<QString> at(double y) const {
        std::optional<QString> lastAbove;
        for (const Block& b : list) {
            if (b.top <= y && b.top + b.height >= y) return b.id;
            if (y < b.top) break;
            lastAbove = b.id;
        }
        if (lastAbove) return lastAbove;
        return list.isEmpty() ? std::nullopt : std::optional(list.first().id);
    }
    void insertAbove(int index, double height) {
        for (int i = index; i < list.size(); ++i) list[i].top += height;
    }
};

struct Reported {
    QStringList blobIds;
    QList<PageInkAnchors> anchors;
    int undoStates = 0;
    QList<double> bottoms;
};

class PageInkLayerStateTest : public ::testing::Test {
protected:
    ink_memory_vault::Vault vault;
    std::unique_ptr<InkStrokeStore> store = std::make_unique<InkStrokeStore>(vault.vault(), vault.timers->clock(), vault.timers);
    Blocks blocks{{{QStringLiteral("a"), 0, 40}, {QStringLiteral("b"), 40, 40}, {QStringLiteral("c"), 80, 40}}};
    Reported reported;
    std::unique_ptr<PageInkLayerState> layer;

    void SetUp() override { layer = make(); }
    void TearDown() override {
        if (vault.readGate) vault.readGate->finish();
        pump();
        layer.reset();
        pump();
    }

    std::unique_ptr<PageInkLayerState> make() {
        PageInkLayerState::Geometry g;
        g.blockTop = [this](const QString& id) { return blocks.top(id); };
        g.blockAt = [this](double y) { return blocks.at(y); };
        PageInkLayerState::Reports r;
        r.onBlobIdAssigned = [this](const QString& id) { reported.blobIds << id; };
        r.onAnchorsChanged = [this](const PageInkAnchors& a) { reported.anchors << a; };
        r.onUndoStateChanged = [this] { ++reported.undoStates; };
        r.onInkBottomChanged = [this](double b) { reported.bottoms << b; };
        return std::make_unique<PageInkLayerState>(std::move(g), std::move(r), store.get());
    }

    void ready(const QString& note = QStringLiteral("n1"), std::optional<QString> blob = std::nullopt,
               PageInkAnchors anchors = {}) {
        layer->start(note, blob, anchors);
        pump();
        ASSERT_EQ(layer->phase(), PageInkLayerState::LoadPhase::ready);
    }

    void writeBlob(const QString& note, const QString& blob, const QList<InkStroke>& strokes) {
        vault.files.insert(note + u'/' + blob, encodeStrokeBlob(strokes));
    }

    void holdReads() {
        vault.readGate = std::make_shared<QPromise<void>>();
        vault.readGate->start();
    }
    void releaseReads() {
        auto gate = std::move(vault.readGate);
        gate->finish();
        pump();
    }

    double shownTop(qint64 id) {
        for (const InkStroke& s : layer->resolveDisplayStrokes())
            if (s.id == id) return *pageInkStrokeRefY(s);
        return std::nan("");
    }
};

TEST_F(PageInkLayerStateTest, AStrokeAnchorsToTheBlockUnderItsTopAndFollowsItsMoves) {
    struct Case {
        const char* what;
        double y;
        const char* block;
        double dy;
    };
    const Case cases[] = {
        {"over the second block", 50, "b", 10},
        {"above the first block", -30, "a", -30},
        {"below the last block", 300, "c", 220},
        {"on the border, the first block spanning it", 40, "a", 40},
    };
    ready();
    qint64 id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer->commitStroke(strokeAt(layer->allocId(), 10, c.y));
        const PageInkAnchor* a = layer->anchors().find(id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->block, QString::fromLatin1(c.block));
        EXPECT_DOUBLE_EQ(a->dy, c.dy);
        ++id;
    }
    EXPECT_DOUBLE_EQ(shownTop(1), 50);
    // A line of 24 typed into the first block moves b and c, not a.
    blocks.list[0].height += 24;
    blocks.insertAbove(1, 24);
    EXPECT_DOUBLE_EQ(shownTop(1), 74) << "written over b";
    EXPECT_DOUBLE_EQ(shownTop(2), -30) << "anchored to a, which did not move";
    EXPECT_DOUBLE_EQ(shownTop(3), 324) << "below the last block";
    EXPECT_DOUBLE_EQ(*pageInkStrokeRefY(layer->strokes().at(0)), 50) << "stored points are not rewritten";
}

TEST_F(PageInkLayerStateTest, StrokesWithoutABlockOrAnchorShowWhereStoredAndMissingBlocksDoNotRebuildEveryTime) {
    const QString blob = QStringLiteral("res_ink_old");
    writeBlob(QStringLiteral("n1"), blob, {strokeAt(4, 0, 55), strokeAt(9, 0, 90)});
    PageInkAnchors anchors;
    anchors.insert(4, PageInkAnchor{QStringLiteral("gone"), 5});
    ready(QStringLiteral("n1"), blob, anchors);
    EXPECT_EQ(layer->nextStrokeId(), 10) << "one past the largest loaded id";
    EXPECT_DOUBLE_EQ(shownTop(4), 55) << "its block was deleted";
    EXPECT_DOUBLE_EQ(shownTop(9), 90) << "no anchor";

    // Both NaN tops compare equal: the same list comes back, the editor is
    // asked once per anchored block.
    const QList<InkStroke>* first = &layer->resolveDisplayStrokes();
    const QList<InkStroke> copy = *first;
    blocks.asked = 0;
    const QList<InkStroke>& again = layer->resolveDisplayStrokes();
    EXPECT_EQ(blocks.asked, 1);
    EXPECT_TRUE(again.constData() == copy.constData()) << "the cached list, not a new one";

    layer->persist();
    ASSERT_FALSE(reported.anchors.isEmpty());
    EXPECT_TRUE(reported.anchors.last().contains(4)) << "the anchor stays while its stroke exists";

    EXPECT_TRUE(pageInkBlockTopsEqual({{QStringLiteral("x"), std::nan("")}}, {{QStringLiteral("x"), std::nan("")}}));
    EXPECT_FALSE(pageInkBlockTopsEqual({{QStringLiteral("x"), std::nan("")}}, {{QStringLiteral("x"), 1.0}}));
    EXPECT_FALSE(pageInkBlockTopsEqual({{QStringLiteral("x"), 1.0}}, {{QStringLiteral("y"), 1.0}}));
    EXPECT_FALSE(pageInkBlockTopsEqual({{QStringLiteral("x"), 1.0}}, {}));
}

TEST_F(PageInkLayerStateTest, ANewPageGetsABlobIdOnceAndEverySaveReportsAllFour) {
    ready();
    layer->commitStroke(strokeAt(layer->allocId(), 10, 50));
    layer->commitStroke(strokeAt(layer->allocId(), 10, 90));
    ASSERT_EQ(reported.blobIds.size(), 1);
    EXPECT_EQ(reported.blobIds.first(), QStringLiteral("res_ink_1"));
    EXPECT_EQ(layer->blobId(), QStringLiteral("res_ink_1"));
    EXPECT_EQ(reported.anchors.size(), 2);
    EXPECT_EQ(reported.undoStates, 2);
    ASSERT_EQ(reported.bottoms.size(), 2);
    EXPECT_GT(reported.bottoms.last(), 90);
    vault.timers->advance(1s);
    pump();
    EXPECT_EQ(vault.strokesOf(QStringLiteral("n1"), QStringLiteral("res_ink_1")).size(), 2);
    // A stroke without points is neither stored nor anchored.
    InkStroke empty;
    empty.id = layer->allocId();
    layer->commitStroke(empty);
    EXPECT_EQ(layer->strokes().size(), 2);
}

TEST_F(PageInkLayerStateTest, ANoteWithAnUnreadBlobIsNotOverwrittenWithNothing) {
    writeBlob(QStringLiteral("n1"), QStringLiteral("res_ink_kept"), {strokeAt(1, 0, 10)});
    vault.brokenNotes.insert(QStringLiteral("n1"));
    layer->start(QStringLiteral("n1"), QStringLiteral("res_ink_kept"), {});
    pump();
    EXPECT_EQ(layer->phase(), PageInkLayerState::LoadPhase::error);
    layer->commitStroke(strokeAt(layer->allocId(), 0, 10));
    vault.timers->advance(1s);
    pump();
    EXPECT_TRUE(layer->strokes().isEmpty()) << "no input without the page's strokes";
    EXPECT_EQ(vault.strokesOf(QStringLiteral("n1"), QStringLiteral("res_ink_kept")).size(), 1);
    EXPECT_TRUE(reported.blobIds.isEmpty());
    EXPECT_TRUE(reported.anchors.isEmpty());
}

// The load of the note left behind finishes after the switch: its strokes
// and blob id must not land in the note shown now.
TEST_F(PageInkLayerStateTest, ASlowLoadOfTheOldNoteIsDroppedAfterASwitch) {
    writeBlob(QStringLiteral("old"), QStringLiteral("res_ink_old"), {strokeAt(1, 0, 10), strokeAt(2, 0, 50)});
    holdReads();
    layer->start(QStringLiteral("old"), QStringLiteral("res_ink_old"), {});
    pump();
    EXPECT_EQ(layer->phase(), PageInkLayerState::LoadPhase::loading);
    layer->switchNote(QStringLiteral("new"), std::nullopt, {});
    pump();
    EXPECT_EQ(layer->phase(), PageInkLayerState::LoadPhase::ready) << "nothing to load for the new note";
    releaseReads();
    EXPECT_TRUE(layer->strokes().isEmpty()) << "the old note's strokes stayed out";
    EXPECT_EQ(layer->blobId(), std::nullopt);

    layer->commitStroke(strokeAt(layer->allocId(), 10, 60));
    vault.timers->advance(1s);
    pump();
    ASSERT_EQ(reported.blobIds.size(), 1);
    EXPECT_NE(reported.blobIds.first(), QStringLiteral("res_ink_old"));
    const QList<InkStroke> written = vault.strokesOf(QStringLiteral("new"), reported.blobIds.first());
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.first().id, 1);
    EXPECT_EQ(vault.strokesOf(QStringLiteral("old"), QStringLiteral("res_ink_old")).size(), 2) << "old note untouched";
}

TEST_F(PageInkLayerStateTest, SwitchingNotesWritesTheOldNotesStrokesAtOnce) {
    ready(QStringLiteral("first"));
    layer->commitStroke(strokeAt(layer->allocId(), 10, 50));
    const QString blob = *layer->blobId();
    EXPECT_TRUE(store->isPending(QStringLiteral("first"), blob));
    layer->switchNote(QStringLiteral("second"), std::nullopt, {});
    pump();
    EXPECT_FALSE(store->isPending(QStringLiteral("first"), blob)) << "no debounce waited for";
    EXPECT_EQ(vault.strokesOf(QStringLiteral("first"), blob).size(), 1);
    EXPECT_TRUE(layer->strokes().isEmpty());
    EXPECT_FALSE(layer->canUndoInk()) << "the history stays with its note";
    EXPECT_EQ(layer->nextStrokeId(), 1);
}

TEST_F(PageInkLayerStateTest, ALockedNoteAndALateBlobId) {
    vault.lockedNotes.insert(QStringLiteral("locked"));
    layer->start(QStringLiteral("locked"), QStringLiteral("res_ink_x"), {});
    pump();
    EXPECT_EQ(layer->phase(), PageInkLayerState::LoadPhase::locked);
    layer->commitStroke(strokeAt(1, 0, 0));
    EXPECT_TRUE(layer->strokes().isEmpty()) << "nothing drawn in a locked note";

    // A layer that began empty loads the blob id its note learns later; one
    // that has strokes ignores another id.
    auto late = make();
    std::swap(layer, late);
    writeBlob(QStringLiteral("n2"), QStringLiteral("res_ink_late"), {strokeAt(3, 0, 10)});
    ready(QStringLiteral("n2"));
    layer->blobIdArrived(QStringLiteral("res_ink_late"), {});
    pump();
    EXPECT_EQ(layer->strokes().size(), 1);
    EXPECT_EQ(layer->blobId(), QStringLiteral("res_ink_late"));
    layer->blobIdArrived(QStringLiteral("res_ink_other"), {});
    pump();
    EXPECT_EQ(layer->blobId(), QStringLiteral("res_ink_late"));
    std::swap(layer, late);
}

// The note was replaced from outside and names another blob, which cannot be
// read yet (a sync round brings it after the note): the layer's own strokes
// wait, and go into that blob under fresh ids once it reads; no step back
// brings the older drawing over it.
TEST_F(PageInkLayerStateTest, StrokesOfABlobTheNoteLeftWaitForTheIncomingBlobAndJoinIt) {
    writeBlob(QStringLiteral("n1"), QStringLiteral("res_ink_mine"), {strokeAt(1, 0, 5)});
    ready(QStringLiteral("n1"), QStringLiteral("res_ink_mine"));
    layer->commitStroke(strokeAt(layer->allocId(), 0, 45));
    ASSERT_EQ(layer->strokes().size(), 2);
    ASSERT_TRUE(layer->canUndoInk());

    PageInkAnchors theirs;
    theirs.insert(1, PageInkAnchor{QStringLiteral("c"), 2.0});
    vault.brokenNotes.insert(QStringLiteral("n1"));
    layer->storedNoteReplaced(QStringLiteral("res_ink_theirs"), theirs);
    pump();
    EXPECT_EQ(layer->phase(), PageInkLayerState::LoadPhase::error);
    EXPECT_TRUE(layer->strokes().isEmpty());
    EXPECT_FALSE(layer->canUndoInk());

    vault.brokenNotes.clear();
    writeBlob(QStringLiteral("n1"), QStringLiteral("res_ink_theirs"), {strokeAt(1, 0, 85)});
    layer->storedNoteReplaced(QStringLiteral("res_ink_theirs"), theirs);
    pump();
    ASSERT_EQ(layer->phase(), PageInkLayerState::LoadPhase::ready);
    EXPECT_EQ(layer->blobId(), QStringLiteral("res_ink_theirs"));
    runSync(store->flushAll());
    const QList<InkStroke> kept = vault.strokesOf(QStringLiteral("n1"), QStringLiteral("res_ink_theirs"));
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[0].id, 1);
    EXPECT_EQ(kept[0].points.first().y(), 85) << "the incoming stroke keeps its id";
    EXPECT_EQ(kept[1].id, 2);
    EXPECT_EQ(kept[2].id, 3);
    EXPECT_EQ(kept[2].points.first().y(), 45);
    ASSERT_FALSE(reported.anchors.isEmpty());
    const PageInkAnchors anchors = reported.anchors.last();
    EXPECT_EQ(anchors.value(1).block, QStringLiteral("c")) << "the incoming anchor";
    EXPECT_EQ(anchors.value(3).block, QStringLiteral("b")) << "the carried stroke's anchor under its new id";
    EXPECT_FALSE(layer->canUndoInk());
    EXPECT_EQ(vault.strokesOf(QStringLiteral("n1"), QStringLiteral("res_ink_mine")).size(), 2)
        << "the left blob was written before the switch";
}

TEST_F(PageInkLayerStateTest, UndoKeepsThirtyStepsAndANewChangeEmptiesRedo) {
    ready();
    for (int i = 0; i < 31; ++i) layer->commitStroke(strokeAt(layer->allocId(), 10, 10 + i));
    EXPECT_EQ(layer->undoStack().size(), 30);
    for (int i = 0; i < 40; ++i) layer->undoInk();
    EXPECT_EQ(layer->strokes().size(), 1) << "the first change can no longer be undone";
    const int reports = reported.undoStates;
    layer->undoInk();
    EXPECT_EQ(reported.undoStates, reports) << "an empty stack persists nothing";
    layer->redoInk();
    EXPECT_EQ(layer->strokes().size(), 2);
    EXPECT_TRUE(layer->canRedoInk());
    layer->commitStroke(strokeAt(layer->allocId(), 10, 200));
    EXPECT_FALSE(layer->canRedoInk());

    // The pane's controller drives the same history, and a layer that goes
    // leaves no steps behind.
    PageInkUndoController controller;
    layer->attachUndo(&controller);
    EXPECT_TRUE(controller.canUndo());
    controller.undo();
    EXPECT_EQ(layer->strokes().size(), 2);
    layer.reset();
    EXPECT_FALSE(controller.canUndo());
    EXPECT_FALSE(controller.canRedo());
    controller.undo();
    layer = make();
}

TEST_F(PageInkLayerStateTest, ThePartialEraserCutsWhereTheStrokeShowsAndUndoBringsItBackWhole) {
    ready();
    InkStroke s;
    s.id = layer->allocId();
    s.width = 2;
    for (int i = 0; i <= 40; ++i) s.points << InkPoint(10 + i * 5, 50);
    layer->commitStroke(s);
    const PageInkAnchor before = *layer->anchors().find(1);
    // The block moves down 30; the eraser goes down through the stroke's
    // middle where it shows now.
    blocks.insertAbove(1, 30);
    layer->resolveDisplayStrokes();
    layer->selectTool(InkTool::eraserPixel);
    InkStroke eraser;
    eraser.tool = InkTool::eraserPixel;
    for (int k = 0; k <= 12; ++k) eraser.points << InkPoint(110, 60 + k * 5);
    layer->commitStroke(eraser);
    ASSERT_EQ(layer->strokes().size(), 2) << "two pieces";
    for (const InkStroke& piece : layer->strokes()) {
        EXPECT_NE(piece.id, 1);
        const PageInkAnchor* a = layer->anchors().find(piece.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->block, QStringLiteral("b"));
        EXPECT_DOUBLE_EQ(a->dy, before.dy);
        EXPECT_DOUBLE_EQ(shownTop(piece.id), 80) << "the pieces stay with their block";
    }
    EXPECT_FALSE(layer->anchors().contains(1));

    layer->undoInk();
    ASSERT_EQ(layer->strokes().size(), 1);
    EXPECT_EQ(layer->strokes().first().id, 1);
    EXPECT_EQ(*layer->anchors().find(1), before);

    // An eraser over nothing changes nothing, not even the history.
    const int steps = int(layer->undoStack().size());
    InkStroke miss;
    miss.tool = InkTool::eraserVector;
    layer->selectTool(InkTool::eraserVector);
    miss.points << InkPoint(500, 500) << InkPoint(510, 510);
    layer->commitStroke(miss);
    EXPECT_EQ(layer->undoStack().size(), steps);
    // The stroke eraser takes it whole, anchor and all.
    InkStroke hit = eraser;
    hit.tool = InkTool::eraserVector;
    layer->commitStroke(hit);
    EXPECT_TRUE(layer->strokes().isEmpty());
    EXPECT_TRUE(layer->anchors().isEmpty());
}

TEST_F(PageInkLayerStateTest, ClearingUndoesAndAnEmptyPageOnlyClosesTheQuestion) {
    ready();
    layer->setConfirmingClear(true);
    layer->clearAll();
    EXPECT_FALSE(layer->confirmingClear());
    EXPECT_FALSE(layer->canUndoInk()) << "nothing pushed for an empty page";
    EXPECT_TRUE(reported.anchors.isEmpty()) << "nothing persisted";

    layer->commitStroke(strokeAt(layer->allocId(), 10, 50));
    layer->selectTool(InkTool::pencil);
    layer->commitStroke(strokeAt(layer->allocId(), 10, 90, 6, InkTool::pencil));
    layer->selectTool(InkTool::pen);
    EXPECT_TRUE(layer->strokes().at(1).textured) << "the pencil keeps the grain";
    EXPECT_FALSE(layer->strokes().at(0).textured);
    layer->setConfirmingClear(true);
    layer->clearAll();
    EXPECT_TRUE(layer->strokes().isEmpty());
    EXPECT_TRUE(reported.anchors.last().isEmpty());
    layer->undoInk();
    EXPECT_EQ(layer->strokes().size(), 2);
    EXPECT_EQ(layer->anchors().size(), 2);
}

TEST_F(PageInkLayerStateTest, ToolsKeepTheirOwnColoursAndWidths) {
    const quint32 ink = 0xDE000000;
    EXPECT_EQ(layer->activeColor(ink), ink);
    EXPECT_EQ(layer->activeWidth(), 2.5);
    layer->setColorOverride(0xFFFF0000);
    layer->setWidthOverride(5);
    layer->selectTool(InkTool::highlighter);
    EXPECT_EQ(layer->activeColor(ink), 0xFFFFEB3Bu);
    EXPECT_EQ(layer->activeWidth(), 14);
    layer->selectTool(InkTool::marker);
    EXPECT_EQ(layer->activeColor(ink), 0xFF3478F6u);
    EXPECT_EQ(layer->activeWidth(), 6);
    layer->selectTool(InkTool::eraserPixel);
    EXPECT_EQ(layer->collectWidth(), 24);
    layer->selectTool(InkTool::pen);
    EXPECT_EQ(layer->activeColor(ink), 0xFFFF0000u);
    EXPECT_EQ(layer->activeWidth(), 5);
    layer->selectTool(InkTool::pencil);
    EXPECT_EQ(layer->activeColor(ink), ink) << "the pen's colour is its own";
    EXPECT_EQ(layer->activeWidth(), 2);
}

TEST_F(PageInkLayerStateTest, TheStripStaysInsideTheLayerAndTheStoredDisplacementIsTheClampedOne) {
    layer->initToolbar(QPointF(0, 0), false);
    layer->initToolbar(QPointF(99, 99), true);
    EXPECT_EQ(layer->toolbarOffset(), QPointF(0, 0)) << "only the first use takes the settings";
    EXPECT_EQ(layer->toolStripRightTop(layer->toolbarOffset(), 800, 600, 0), QPointF(8, 8));
    layer->setToolStripSize(QSizeF(400, 40));
    struct Case {
        const char* what;
        QPointF delta;
        QPointF offset;
    };
    const Case cases[] = {
        {"far right: at the edge", {500, 0}, {8, 0}},
        {"far left: the strip's width from the left edge", {-2000, 0}, {-392, 0}},
        {"far down: the strip's height from the bottom", {0, 2000}, {-392, 532}},
        {"far up: never above the top inset", {0, -2000}, {-392, -8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer->dragToolbar(c.delta, 800, 600, 20);
        EXPECT_EQ(layer->toolbarOffset(), c.offset);
    }
    layer->resetToolbar();
    EXPECT_EQ(layer->toolbarOffset(), QPointF());
    layer->toggleOrientation();
    EXPECT_TRUE(layer->toolbarVertical());
    EXPECT_FALSE(layer->toolStripSize().has_value()) << "measured again";
}

TEST(PageInkStrokeHelpers, ContentCoordinatesFollowTheScrollAndTheMargins) {
    InkStroke s = strokeAt(1, 10, 20, 2);
    s.points[0] = InkPoint(10, 20, 0.5, 0.1, 0.2, 7);
    const InkStroke same = pageInkStrokeToContent(s, QPointF(), 0);
    EXPECT_TRUE(same.points.constData() == s.points.constData()) << "nothing moves it: the same stroke";
    const InkStroke moved = pageInkStrokeToContent(s, QPointF(30, 40), 100);
    EXPECT_EQ(moved.points[0], InkPoint(-20, 80, 0.5, 0.1, 0.2, 7));
    EXPECT_EQ(moved.id, s.id);
    EXPECT_EQ(pageInkTranslateStrokeY(s, 5).points[1].y(), s.points[1].y() + 5);
}

// A native pencil view, where the system gives one, takes the page: it gets
// the tool and the strokes where they show, and its drawing comes back as
// the page's strokes, matched ones keeping their tool, colour and grain.
TEST_F(PageInkLayerStateTest, ANativeViewGetsTheShownStrokesAndItsDrawingBecomesThePage) {
    PageInkNativeController native;
    layer->attachNative(&native);
    ready();
    layer->selectTool(InkTool::pencil);
    layer->commitStroke(strokeAt(layer->allocId(), 10, 50, 6, InkTool::pencil));
    const InkStroke pencil = layer->strokes().first();
    ASSERT_TRUE(pencil.textured);
    layer->selectTool(InkTool::highlighter);
    layer->setColorOverride(0xFF00FF00);
    EXPECT_FALSE(layer->nativePkActive()) << "without a view the layer draws";
    blocks.insertAbove(1, 20);

    auto view = std::make_shared<InMemoryPageInkNativeChannel>();
    native.attachChannel(view);
    ASSERT_TRUE(layer->nativePkActive());
    ASSERT_EQ(view->methodsSent(), (QStringList{QStringLiteral("setPKTool"), QStringLiteral("loadDrawing")}));
    const QVariantMap tool = view->sent[0].second;
    EXPECT_EQ(tool.value(QStringLiteral("tool")).toString(), QStringLiteral("highlighter"));
    EXPECT_EQ(tool.value(QStringLiteral("color")).toLongLong(), 0xFF00FF00);
    EXPECT_EQ(tool.value(QStringLiteral("width")).toDouble(), 14);
    const QList<InkStroke> loaded = decodeStrokeBlob(view->sent[1].second.value(QStringLiteral("blob")).toByteArray());
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_DOUBLE_EQ(*pageInkStrokeRefY(loaded[0]), 70) << "sent where it shows, its block 20 lower";
    EXPECT_DOUBLE_EQ(*pageInkStrokeRefY(layer->strokes()[0]), 70) << "and stored there";
    EXPECT_DOUBLE_EQ(shownTop(1), 70) << "its anchor still holds";
    layer->selectTool(InkTool::eraserPixel);
    EXPECT_EQ(view->sent.last().second.value(QStringLiteral("width")).toDouble(), 24) << "a tool change reaches the view";

    // The view syncs the same stroke as a plain pen stroke, and a new one
    // it reports as a marker while the highlighter is chosen.
    layer->selectTool(InkTool::highlighter);
    InkStroke same = loaded[0];
    same.id = 77;
    same.tool = InkTool::pen;
    same.color = 0xFF000000;
    same.textured = false;
    const InkStroke fresh = strokeAt(78, 30, 105, 6, InkTool::marker);
    const qsizetype saves = reported.anchors.size();
    view->call(QStringLiteral("onDrawingSync"), QVariantMap{{QStringLiteral("blob"), encodeStrokeBlob({same, fresh})}});
    ASSERT_EQ(layer->strokes().size(), 2);
    const InkStroke& kept = layer->strokes()[0];
    EXPECT_EQ(kept.tool, InkTool::pencil);
    EXPECT_EQ(kept.color, pencil.color);
    EXPECT_TRUE(kept.textured);
    EXPECT_NE(kept.id, pencil.id) << "every stroke renumbered";
    EXPECT_EQ(layer->strokes()[1].tool, InkTool::highlighter);
    EXPECT_EQ(layer->anchors().find(kept.id)->block, QStringLiteral("b"));
    EXPECT_EQ(layer->anchors().find(layer->strokes()[1].id)->block, QStringLiteral("c")) << "anchored anew";
    EXPECT_EQ(reported.anchors.size(), saves + 1) << "saved";

    // Only an exact true counts; an unreadable drawing changes nothing.
    view->call(QStringLiteral("onDrawingChanged"), QVariantMap{{QStringLiteral("canUndo"), true}, {QStringLiteral("canRedo"), 1}});
    EXPECT_TRUE(layer->canUndoInk());
    EXPECT_FALSE(layer->canRedoInk());
    view->call(QStringLiteral("onDrawingSync"), QVariantMap{{QStringLiteral("blob"), QByteArray("not ink")}});
    view->call(QStringLiteral("onDrawingSync"), QVariantList{});
    EXPECT_EQ(layer->strokes().size(), 2);
    layer->undoInk();
    EXPECT_EQ(view->sent.last().first, QStringLiteral("undo")) << "the view keeps the history";

    // Turned off in the settings, the layer draws again.
    layer->setNativePencilKit(false);
    EXPECT_FALSE(layer->nativePkActive());
    // Gone, the layer no longer hears the view.
    layer.reset();
    view->call(QStringLiteral("onDrawingSync"), QVariantMap{{QStringLiteral("blob"), encodeStrokeBlob({same})}});
}

TEST(PageInkStrokeHelpers, TheGeometryKeyOfANativeStroke) {
    InkStroke s;
    EXPECT_EQ(pageInkGeomKey(s), QStringLiteral("empty"));
    s.points << InkPoint(10, 20.54);
    for (int i = 0; i < 10; ++i) s.points << InkPoint(20, 30);
    s.points << InkPoint(30.26, 40);
    EXPECT_EQ(pageInkGeomKey(s), QStringLiteral("12:10.0:20.5:30.3:40.0"));
}

}  // namespace page_ink_layer_state_test
