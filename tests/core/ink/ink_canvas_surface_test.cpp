#include "core/ink/ink_canvas_surface.h"

#include "models/ink/ink_entity_codec.h"
#include "models/ink/ink_test_values.h"
#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "utils/errors.h"
#include "utils/timer_source.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QSet>

using namespace std::chrono_literals;

namespace ink_canvas_surface_test {

using namespace ink_test;

using Vault = ink_memory_vault::Vault;

struct Rig {
    Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    QList<InkCanvasAttrs> reports;
    std::unique_ptr<InkCanvasSurface> surface;

    explicit Rig(InkCanvasAttrs attrs = {}, bool load = true) {
        InkCanvasSurface::Inputs in;
        in.noteId = QStringLiteral("n1");
        in.blockId = QStringLiteral("b1");
        in.attrs = attrs;
        in.onAttrsChanged = [this](const InkCanvasAttrs& a) { reports << a; };
        surface = std::make_unique<InkCanvasSurface>(in, &store);
        if (load) runSync(surface->loadInitial());
    }
    InkCanvasSurface& s() { return *surface; }

    // Draws through the collector as the view does: down, moves 10 ms apart, up.
    void draw(const QList<QPointF>& points, int pointer = 1) {
        auto config = s().collectorConfig();
        ASSERT_TRUE(config) << "nothing may be drawn";
        config->smoothing = false;
        InkStrokeCollector c(*config, &s().collectorController());
        qint64 t = 0;
        for (int i = 0; i < points.size(); ++i) {
            InkPointerEvent e;
            e.pointerId = pointer;
            e.kind = InkPointerKind::mouse;
            e.timeUs = t;
            e.position = points[i];
            if (i == 0) c.pointerDown(e);
            else if (i + 1 == points.size()) c.pointerUp(e);
            else c.pointerMove(e);
            t += 10'000;
        }
    }
    QList<InkStroke> stored() {
        runSync(store.flushAll());
        const InkCanvasAttrs& a = s().attrs();
        if (!a.strokeBlobId) return {};
        return decodeStrokeBlob(vault.files.value(QStringLiteral("n1/") + *a.strokeBlobId));
    }
};

QList<QPointF> across(double y, double x0 = 0, double x1 = 200, int n = 21) {
    QList<QPointF> out;
    for (int i = 0; i < n; ++i) out << QPointF(x0 + (x1 - x0) * i / (n - 1), y);
    return out;
}

InkLayer layer(int id, bool visible = true, bool locked = false, double opacity = 1) {
    InkLayer l;
    l.id = id;
    l.name = QStringLiteral("L%1").arg(id);
    l.visible = visible;
    l.locked = locked;
    l.opacity = opacity;
    return l;
}

TEST(InkCanvasSurface, LoadsAndDerivesTheNextIds) {
    {
        InkCanvasAttrs a;
        a.layers = {layer(0), layer(1), layer(4)};
        Rig r(a);
        EXPECT_EQ(r.s().loadPhase(), InkLoadPhase::ready);
        EXPECT_EQ(r.s().nextStrokeId(), 1);
        EXPECT_EQ(r.s().allocateLayerId(), 5);
    }
    {
        Rig empty;
        EXPECT_EQ(empty.s().allocateLayerId(), 1) << "no layers listed";
        EXPECT_EQ(empty.s().effectiveActiveLayerId(), 0);
    }
    {
        InkCanvasAttrs a;
        a.strokeBlobId = QStringLiteral("res_ink_x");
        Rig r(a, false);
        r.vault.files.insert(QStringLiteral("n1/res_ink_x"),
                             encodeEntityBlob({StrokeEntity::fromStroke(stroke(41, {InkPoint(1, 1)}, InkTool::pen, 7)),
                                               textBox(57, QStringLiteral("t"))}));
        EXPECT_EQ(r.s().loadPhase(), InkLoadPhase::loading);
        runSync(r.s().loadInitial());
        EXPECT_EQ(r.s().loadPhase(), InkLoadPhase::ready);
        EXPECT_EQ(r.s().strokes().size(), 1);
        EXPECT_EQ(r.s().extraEntities().size(), 1);
        EXPECT_EQ(r.s().allocateStrokeId(), 58);
        EXPECT_EQ(r.s().allocateLayerId(), 8) << "the strokes' layers count";
    }
    {
        InkCanvasAttrs a;
        a.strokeBlobId = QStringLiteral("res_ink_x");
        Rig r(a, false);
        r.vault.lockedNotes.insert(QStringLiteral("n1"));
        runSync(r.s().loadInitial());
        EXPECT_EQ(r.s().loadPhase(), InkLoadPhase::locked);
        r.s().enterEditMode();
        EXPECT_FALSE(r.s().collectorConfig()) << "a locked drawing is inert";
    }
    {
        InkCanvasAttrs a;
        a.strokeBlobId = QStringLiteral("res_ink_x");
        Rig r(a, false);
        r.vault.brokenNotes.insert(QStringLiteral("n1"));
        runSync(r.s().loadInitial());
        EXPECT_EQ(r.s().loadPhase(), InkLoadPhase::error);
        EXPECT_TRUE(r.s().loadError().contains(QStringLiteral("disk gone"))) << r.s().loadError().toStdString();
    }
}

TEST(InkCanvasSurface, ALoadArrivingAfterTheSurfaceIsGoneIsDropped) {
    InkCanvasAttrs a;
    a.strokeBlobId = QStringLiteral("res_ink_x");
    Rig r(a, false);
    r.vault.files.insert(QStringLiteral("n1/res_ink_x"), encodeStrokeBlob({line(1)}));
    r.vault.readGate = std::make_shared<QPromise<void>>();
    r.vault.readGate->start();
    int changes = 0;
    r.s().onChanged = [&changes] { ++changes; };
    QCoro::Task<void> pending = r.s().loadInitial();
    EXPECT_EQ(r.s().loadPhase(), InkLoadPhase::loading) << "the read waits";
    r.surface.reset();
    r.vault.readGate->finish();
    runSync(std::move(pending));
    EXPECT_EQ(changes, 0) << "the result reached no surface";
}

TEST(InkCanvasSurface, LayerIdsStayBelowTheBlobsSixteenBits) {
    InkCanvasAttrs a;
    a.layers = {layer(0), layer(65535)};
    Rig r(a);
    EXPECT_EQ(r.s().nextLayerId(), 65536);
    EXPECT_EQ(r.s().allocateLayerId(), 1) << "the lowest free id";
    a.layers = {layer(0), layer(1), layer(2), layer(65535)};
    Rig full(a);
    EXPECT_EQ(full.s().allocateLayerId(), 3);
}

TEST(InkCanvasSurface, ACommittedStrokeGoesToTheStoreTheHistoryAndTheAttributes) {
    Rig r;
    r.s().enterEditMode();
    r.s().setTool(InkTool::pencil);
    r.draw(across(10));
    ASSERT_EQ(r.s().strokes().size(), 1);
    const InkStroke first = r.s().strokes().first();
    EXPECT_TRUE(first.textured) << "pencil strokes are stored textured";
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.color, 0xFF2C2C2Cu);
    EXPECT_EQ(first.width, 2.0);
    ASSERT_EQ(r.reports.size(), 1);
    EXPECT_EQ(r.reports[0].strokeBlobId, QStringLiteral("res_ink_1"));
    EXPECT_EQ(r.reports[0].strokeCount, 1);
    EXPECT_EQ(r.s().undoStack().undoSteps().size(), 1);
    EXPECT_FALSE(r.s().liveStroke());

    r.s().setTool(InkTool::pen);
    r.draw(across(60));
    ASSERT_EQ(r.reports.size(), 2);
    EXPECT_EQ(r.reports[1].strokeBlobId, QStringLiteral("res_ink_1")) << "one blob for the drawing";
    EXPECT_EQ(r.reports[1].strokeCount, 2);
    const QList<InkStroke> stored = r.stored();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].id, 2);
    EXPECT_EQ(stored[1].color, 0xFF111111u);
    EXPECT_EQ(stored[1].points.size(), 21);

    // The editor hands the stored value back: nothing more is reported.
    r.s().setAttrs(r.reports.last());
    r.s().undo();
    EXPECT_EQ(r.reports.last().strokeCount, 1);
    r.s().redo();
    EXPECT_EQ(r.reports.last().strokeCount, 2);
    EXPECT_EQ(r.reports.size(), 4);
}

TEST(InkCanvasSurface, ShapeAndGridSnapping) {
    QList<QPointF> line;
    for (int i = 0; i <= 12; ++i) line << QPointF(13 + 87.0 * i / 12, 37 + 13.0 * i / 12);
    struct Case {
        const char* name;
        bool shapeSnap;
        bool grid;
        const char* paper;
        InkTool tool;
        QPointF first, last;
        int points;
    };
    const Case cases[] = {
        {"no recognition: as drawn, grid or not", false, true, "grid", InkTool::pen, {13, 37}, {100, 50}, 13},
        {"a recognised line on dotted grid snaps", true, true, "dotgrid", InkTool::pen, {24, 48}, {96, 48}, -1},
        {"a recognised line off the grid", true, true, "blank", InkTool::pen, {13, 37}, {100, 50}, -1},
        {"a highlighter may be recognised", true, true, "grid", InkTool::highlighter, {24, 48}, {96, 48}, -1},
    };
    for (const Case& c : cases) {
        InkCanvasAttrs a;
        a.shapeSnapEnabled = c.shapeSnap;
        a.snapToGrid = c.grid;
        a.paperStyle = QString::fromLatin1(c.paper);
        Rig r(a);
        r.s().enterEditMode();
        r.s().setTool(c.tool);
        r.draw(line);
        ASSERT_EQ(r.s().strokes().size(), 1) << c.name;
        const InkStroke& s = r.s().strokes().first();
        EXPECT_EQ(QPointF(s.points.first().x(), s.points.first().y()), c.first) << c.name;
        EXPECT_EQ(QPointF(s.points.last().x(), s.points.last().y()), c.last) << c.name;
        if (c.points > 0) EXPECT_EQ(s.points.size(), c.points) << c.name;
    }
}

TEST(InkCanvasSurface, AnAutoPageGrowsAtCommitOnlyPastItsHeight) {
    struct Case {
        double reach;  // y of the stroke; its bounds reach 3.5 lower (width 2.5 + 2 ... half not counted)
        std::optional<double> height;
    };
    for (double bottom : {650.0, 400.0}) {
        InkCanvasAttrs a;
        a.pageMode = QStringLiteral("auto");
        a.height = 600;
        Rig r(a);
        r.s().enterEditMode();
        // The pen's bounds grow by its width + 2 = 4.5.
        r.draw(across(bottom - 4.5));
        ASSERT_EQ(r.reports.size(), 1);
        EXPECT_EQ(r.reports[0].height, bottom > 600 ? 730 : 600) << bottom;
    }
}

TEST(InkCanvasSurface, EffectiveHeightOfAnAutoPage) {
    InkCanvasAttrs a;
    a.pageMode = QStringLiteral("auto");
    a.height = 100;
    Rig r(a);
    EXPECT_EQ(r.s().effectiveLogicalHeight(), 200);
    r.s().enterEditMode();
    EXPECT_EQ(r.s().effectiveLogicalHeight(), 900);
    r.s().onStrokeUpdate(stroke(1, {InkPoint(0, 19500 - 4.5)}, InkTool::pen, 0, 0xFF000000, 2.5));
    EXPECT_EQ(r.s().effectiveLogicalHeight(), 20000);
    r.s().onStrokeCancelled();
    // Leaving by a tap outside trims to the content (none: 200).
    a.height = 1080;
    Rig t(a);
    t.s().enterEditMode();
    t.s().leaveEditMode(true);
    ASSERT_EQ(t.reports.size(), 1);
    EXPECT_EQ(t.reports[0].height, 200);
    InkCanvasAttrs fixed;
    fixed.height = 90;
    EXPECT_EQ(Rig(fixed).s().effectiveLogicalHeight(), 90) << "a fixed page is not clamped";
}

TEST(InkCanvasSurface, FullScreenGivesAnAutoPageMoreRoomAndLeavingTrimsIt) {
    InkCanvasAttrs a;
    a.pageMode = QStringLiteral("auto");
    a.height = 200;
    Rig r(a);
    // A stroke whose bounds end at y = 500 (width 2.5: 4.5 below its points).
    r.s().enterEditMode();
    r.draw(across(500 - 4.5));
    ASSERT_EQ(r.reports.size(), 1);
    EXPECT_EQ(r.reports.last().height, 580) << "the commit grows the page to its content";
    EXPECT_EQ(r.s().effectiveLogicalHeight(), 1400) << "inline: 900 below the content";
    r.s().setFullscreen(true);
    EXPECT_TRUE(r.s().fullscreen());
    EXPECT_EQ(r.s().effectiveLogicalHeight(), 4500) << "full screen: 4000 below it";
    r.draw(across(1000 - 4.5));
    ASSERT_EQ(r.reports.size(), 2);
    EXPECT_EQ(r.reports.last().height, 1080);
    r.s().setFullscreen(false);
    EXPECT_TRUE(r.s().editing()) << "the block stays in edit mode";
    EXPECT_EQ(r.s().effectiveLogicalHeight(), 1900);
    EXPECT_EQ(r.reports.size(), 2) << "already trimmed to 1080: nothing to report";

    // A page left taller than its content is trimmed on the way back;
    // within one pixel it is not.
    for (const auto& [stored, reported] : {std::pair{1600.0, std::optional<double>(1080)}, std::pair{1080.5, std::optional<double>()}}) {
        InkCanvasAttrs b = a;
        b.height = stored;
        Rig t(b);
        t.s().enterEditMode();
        t.s().onStrokeUpdate(stroke(1, {InkPoint(0, 1000 - 4.5)}, InkTool::pen, 0, 0xFF000000, 2.5));
        t.s().onStrokeComplete(stroke(1, {InkPoint(0, 1000 - 4.5)}, InkTool::pen, 0, 0xFF000000, 2.5));
        t.reports.clear();
        t.s().setFullscreen(true);
        t.s().setFullscreen(false);
        if (reported) {
            ASSERT_EQ(t.reports.size(), 1) << stored;
            EXPECT_EQ(t.reports[0].height, *reported);
        } else {
            EXPECT_TRUE(t.reports.isEmpty()) << stored;
        }
    }
    // A drawing not yet loaded, or one read only, has no full screen.
    Rig loading(a, false);
    loading.s().setFullscreen(true);
    EXPECT_FALSE(loading.s().fullscreen());
}

TEST(InkCanvasSurface, TheResizeHandleDragsTheInlineHeightWithinItsBounds) {
    InkCanvasAttrs a;
    a.height = 1500;
    Rig r(a);
    EXPECT_EQ(r.s().effectiveInlineEmbedHeight(), 400) << "no stored inline height";
    struct Step {
        double y;
        std::optional<double> reported;
    };
    // Pointer y from a press at 100: up 1000 stops at 200, down 2000 at
    // 1600 (and further down stays there), back to the start reports 400
    // again.
    const QList<Step> steps = {{100 - 1000, 200}, {100 - 1200, {}}, {100 + 2000, 1600}, {100 + 1250, {}}, {100 + 1050, 1450},
                               {100, 400}, {100.0, {}}};
    r.s().beginInlineResize(100);
    EXPECT_TRUE(r.s().inlineResizing());
    for (const Step& step : steps) {
        const qsizetype before = r.reports.size();
        r.s().moveInlineResize(step.y);
        if (step.reported) {
            ASSERT_EQ(r.reports.size(), before + 1) << step.y;
            EXPECT_EQ(r.reports.last().embedHeight, step.reported) << step.y;
        } else {
            EXPECT_EQ(r.reports.size(), before) << step.y;
        }
    }
    r.s().endInlineResize();
    EXPECT_FALSE(r.s().inlineResizing());
    r.s().moveInlineResize(900);
    EXPECT_EQ(r.reports.size(), 4) << "a move after the release changes nothing";
    // The next drag starts from the height the block now holds.
    r.s().beginInlineResize(0);
    r.s().moveInlineResize(50);
    EXPECT_EQ(r.reports.last().embedHeight, 450);
    r.s().endInlineResize();

    // An auto page and a read-only block have no handle to drag.
    InkCanvasAttrs autoPage;
    autoPage.pageMode = QStringLiteral("auto");
    Rig t(autoPage);
    t.s().beginInlineResize(0);
    t.s().moveInlineResize(300);
    EXPECT_FALSE(t.s().inlineResizing());
    EXPECT_TRUE(t.reports.isEmpty());
}

TEST(InkCanvasSurface, ThePixelEraserCutsAStrokeAndOneUndoMendsIt) {
    Rig r;
    r.s().enterEditMode();
    r.draw(across(100));
    r.draw(across(300));
    const QList<InkStroke> before = r.s().strokes();
    r.s().setTool(InkTool::eraserPixel);
    r.draw({QPointF(100, 50), QPointF(100, 100), QPointF(100, 150)});
    ASSERT_EQ(r.s().strokes().size(), 3);
    EXPECT_GE(r.s().strokes()[0].id, 4) << "pieces take new ids, in the cut stroke's place";
    EXPECT_GE(r.s().strokes()[1].id, 4);
    EXPECT_EQ(r.s().strokes()[2].id, 2);
    ASSERT_EQ(r.s().undoStack().undoSteps().size(), 3);
    const InkEntityDiff& step = r.s().undoStack().undoSteps().last();
    EXPECT_EQ(step.removed.size(), 1);
    EXPECT_EQ(step.added.size(), 2);
    EXPECT_EQ(r.reports.last().strokeCount, 3);
    EXPECT_EQ(r.stored().size(), 3);

    r.s().undo();
    EXPECT_EQ(r.s().strokes(), before);
    EXPECT_EQ(r.stored(), before);

    // Near but not through the ink: nothing changes, no step.
    r.draw({QPointF(100, 140), QPointF(120, 140), QPointF(140, 140)});
    EXPECT_EQ(r.s().strokes(), before);
    EXPECT_EQ(r.s().undoStack().undoSteps().size(), 2);
}

TEST(InkCanvasSurface, TheVectorEraserLeavesHiddenLockedAndTheirUnlistedStrokesAlone) {
    InkCanvasAttrs a;
    a.layers = {layer(0, false), layer(1, true, true), layer(2)};
    a.activeLayerId = 2;
    Rig r(a);
    r.s().applyLoadResult(InkLoadResultLoaded{{stroke(1, {InkPoint(0, 10), InkPoint(200, 10)}, InkTool::pen, 0),
                                               stroke(2, {InkPoint(0, 20), InkPoint(200, 20)}, InkTool::pen, 1),
                                               stroke(3, {InkPoint(0, 30), InkPoint(200, 30)}, InkTool::pen, 2),
                                               stroke(4, {InkPoint(0, 25), InkPoint(200, 25)}, InkTool::pen, 9)},
                                              {}});
    r.s().enterEditMode();
    r.s().setTool(InkTool::eraserVector);
    r.draw({QPointF(100, 0), QPointF(100, 20), QPointF(100, 40)});
    QList<qint64> ids;
    for (const InkStroke& s : r.s().strokes()) ids << s.id;
    // Stroke 4 names no layer: it counts as layer 0, which is hidden.
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 4}));
    EXPECT_EQ(r.s().visibleStrokes().size(), 1) << "only layer 1's stroke shows";
    EXPECT_TRUE(r.s().isLayerLocked(1));
    EXPECT_FALSE(r.s().isLayerVisible(9));

    // On a locked active layer nothing can be drawn.
    InkCanvasAttrs locked;
    locked.layers = {layer(0, true, true)};
    Rig l(locked);
    l.s().enterEditMode();
    EXPECT_FALSE(l.s().collectorConfig());
}

TEST(InkCanvasSurface, UndoHistoryAcrossNewStrokes) {
    Rig r;
    r.s().enterEditMode();
    for (int i = 0; i < 3; ++i) r.draw(across(50.0 * (i + 1)));
    r.s().undo();
    r.s().undo();
    r.draw(across(400));
    EXPECT_FALSE(r.s().canRedo());
    EXPECT_EQ(r.s().undoStack().undoSteps().size(), 2);
    QList<qint64> ids;
    for (const InkStroke& s : r.s().strokes()) ids << s.id;
    EXPECT_EQ(ids, (QList<qint64>{1, 4})) << "ids are never handed out twice";
}

TEST(InkCanvasSurface, UndoingALayerDeletionBringsBackTheLayerWithItsContent) {
    InkCanvasAttrs a;
    a.layers = {layer(0), layer(2)};
    a.activeLayerId = 2;
    Rig r(a);
    r.s().applyLoadResult(InkLoadResultLoaded{{stroke(1, {InkPoint(0, 0), InkPoint(5, 5)}, InkTool::pen, 0),
                                               stroke(2, {InkPoint(0, 9), InkPoint(5, 9)}, InkTool::pen, 2)},
                                              {fill(3, {{0, 0}, {9, 0}, {9, 9}}, 0x4000FF00, 2)}});
    InkLayersChange del;
    del.layers = {layer(0)};
    del.activeLayerId = 0;
    del.deletedLayerId = 2;
    r.s().applyLayersChange(del);
    EXPECT_EQ(r.s().strokes().size(), 1);
    EXPECT_TRUE(r.s().extraEntities().isEmpty());
    EXPECT_EQ(r.reports.last().layers, (QList<InkLayer>{layer(0)}));

    r.s().undo();
    EXPECT_EQ(r.s().strokes().size(), 2);
    EXPECT_EQ(r.s().strokes()[1].layerId, 2);
    EXPECT_EQ(r.s().extraEntities().size(), 1);
    EXPECT_EQ(r.s().effectiveLayers(), (QList<InkLayer>{layer(0), layer(2)})) << "the layer is listed again";
    EXPECT_EQ(r.reports.last().layers, (QList<InkLayer>{layer(0), layer(2)}));
    EXPECT_EQ(r.s().visibleStrokes().size(), 2);

    r.s().redo();
    EXPECT_EQ(r.s().effectiveLayers(), (QList<InkLayer>{layer(0)}));
    EXPECT_EQ(r.s().strokes().size(), 1);
}

TEST(InkCanvasSurface, MergingMovesStrokesAndFillsButNotTextBoxesAndCannotBeUndone) {
    InkCanvasAttrs a;
    a.layers = {layer(1), layer(2)};
    Rig r(a);
    r.s().applyLoadResult(InkLoadResultLoaded{{stroke(1, {InkPoint(0, 0), InkPoint(1, 1)}, InkTool::pen, 2)},
                                              {fill(2, {{0, 0}, {9, 0}, {9, 9}}, 0x4000FF00, 2),
                                               textBox(3, QStringLiteral("t"), std::nullopt, 400, 0, InkRect{0, 0, 1, 1}, 10,
                                                       0, false, 0xFF000000, 2)}});
    InkLayersChange merge;
    merge.layers = {layer(1)};
    merge.activeLayerId = 1;
    merge.mergedFromLayerId = 2;
    merge.mergedToLayerId = 1;
    r.s().applyLayersChange(merge);
    EXPECT_EQ(r.s().strokes()[0].layerId, 1);
    EXPECT_EQ(r.s().extraEntities()[0]->layerId(), 1);
    EXPECT_EQ(r.s().extraEntities()[1]->layerId(), 2);
    EXPECT_FALSE(r.s().canUndo());
    EXPECT_EQ(r.reports.last().activeLayerId, 1);
}

TEST(InkCanvasSurface, OnlyLayerChangesThatAlterTheDrawingClearTheTiles) {
    struct Case {
        const char* name;
        QList<InkLayer> after;
        bool clears;
    };
    InkLayer renamed = layer(1);
    renamed.name = QStringLiteral("Sky");
    const Case cases[] = {
        {"rename", {layer(0), renamed}, false},
        {"lock", {layer(0), layer(1, true, true)}, false},
        {"hide", {layer(0), layer(1, false)}, true},
        {"reorder", {layer(1), layer(0)}, true},
        {"opacity", {layer(0), layer(1, true, false, 0.5)}, true},
    };
    for (const Case& c : cases) {
        InkCanvasAttrs a;
        a.layers = {layer(0), layer(1)};
        Rig r(a);
        r.s().tileCache().put(0, 0, InkTileCache::Tile{});
        InkLayersChange ch;
        ch.layers = c.after;
        r.s().applyLayersChange(ch);
        EXPECT_EQ(r.s().tileCache().isNotEmpty(), !c.clears) << c.name;
    }
    InkCanvasAttrs half;
    half.layers = {layer(0), layer(1, true, false, 0.5), layer(2, false)};
    Rig r(half);
    EXPECT_EQ(r.s().paintLayerOrder(), (QList<int>{0, 1}));
    EXPECT_EQ(r.s().paintLayerOpacity().value(1), 0.5);
}

TEST(InkCanvasSurface, TwoFingerTapUndoesAndThreeRedoWhileEditing) {
    Rig r;
    r.s().enterEditMode();
    r.draw(across(10));
    auto tap = [&](int fingers) {
        for (int i = 0; i < fingers; ++i) {
            InkPointerEvent e;
            e.pointerId = 10 + i;
            e.kind = InkPointerKind::touch;
            e.timeUs = 1000 * i;
            e.position = QPointF(50 * i, 0);
            r.s().gestures().onPointerDown(e);
        }
        for (int i = 0; i < fingers; ++i) {
            InkPointerEvent e;
            e.pointerId = 10 + i;
            e.kind = InkPointerKind::touch;
            e.timeUs = 100'000;
            r.s().gestures().onPointerUp(e);
        }
    };
    tap(2);
    EXPECT_TRUE(r.s().strokes().isEmpty());
    tap(3);
    EXPECT_EQ(r.s().strokes().size(), 1);
    r.s().leaveEditMode(false);
    tap(2);
    EXPECT_EQ(r.s().strokes().size(), 1) << "not while previewing";
}

TEST(InkCanvasSurface, Keys) {
    using N = InkKey::Name;
    Rig r;
    EXPECT_FALSE(r.s().handleKey({N::space})) << "outside edit mode the editor gets it";
    r.s().enterEditMode();
    r.draw(across(10));
    EXPECT_TRUE(r.s().handleKey({N::z, InkKey::Type::down, true}));
    EXPECT_TRUE(r.s().strokes().isEmpty());
    EXPECT_TRUE(r.s().handleKey({N::z, InkKey::Type::down, true, true}));
    EXPECT_EQ(r.s().strokes().size(), 1);
    r.s().undo();
    EXPECT_TRUE(r.s().handleKey({N::y, InkKey::Type::down, true}));
    EXPECT_EQ(r.s().strokes().size(), 1);
    EXPECT_FALSE(r.s().handleKey({N::c, InkKey::Type::down, true})) << "copy with the pen goes on";
    EXPECT_TRUE(r.s().handleKey({N::space}));
    EXPECT_TRUE(r.s().spaceHeld());
    EXPECT_FALSE(r.s().collectorConfig()) << "Space pans instead of drawing";
    EXPECT_TRUE(r.s().handleKey({N::space, InkKey::Type::up}));
    const qsizetype reported = r.reports.size();
    r.s().viewportLaidOut(QSizeF(800, 600));
    const double before = r.s().viewport().matrix().scale;
    EXPECT_TRUE(r.s().handleKey({N::plus, InkKey::Type::down, true, true}));
    EXPECT_NEAR(r.s().viewport().matrix().scale, before * 1.1, 1e-9);
    EXPECT_TRUE(r.s().handleKey({N::escape}));
    EXPECT_FALSE(r.s().editing());
    EXPECT_EQ(r.reports.size(), reported) << "Escape trims nothing";
}

TEST(InkCanvasSurface, AChangeOnDiskIsTakenOverOrKeptBesideUnsavedStrokes) {
    InkCanvasAttrs a;
    a.strokeBlobId = QStringLiteral("res_ink_mine");
    Rig r(a, false);
    r.vault.files.insert(QStringLiteral("n1/res_ink_mine"), encodeStrokeBlob({}));
    runSync(r.s().loadInitial());
    r.s().enterEditMode();
    const QList<InkStroke> theirs = {stroke(7, {InkPoint(1, 1), InkPoint(2, 2)})};
    // Nothing of ours waits: theirs is shown, and counted.
    EXPECT_FALSE(r.s().storedDrawingChanged(InkLoadResultLoaded{theirs, {}}));
    EXPECT_EQ(r.s().strokes(), theirs);
    EXPECT_EQ(r.reports.last().strokeCount, 1);
    EXPECT_GE(r.s().nextStrokeId(), 8);

    r.draw(across(50));
    const QList<InkStroke> ours = r.s().strokes();
    const QList<InkStroke> other = {stroke(20, {InkPoint(3, 3), InkPoint(4, 4)})};
    const auto copy = r.s().storedDrawingChanged(InkLoadResultLoaded{other, {}});
    ASSERT_TRUE(copy);
    EXPECT_EQ(r.s().strokes(), ours) << "unsaved strokes stay";
    runSync(r.store.flushAll());
    EXPECT_EQ(decodeStrokeBlob(r.vault.files.value(QStringLiteral("n1/") + *copy)), other);
    EXPECT_EQ(decodeStrokeBlob(r.vault.files.value(QStringLiteral("n1/res_ink_mine"))), ours);
}

// ---- Viewport ---------------------------------------------------------------------------

TEST(InkCanvasViewport, FitsZoomsAndPans) {
    struct Case {
        QSizeF view;
        InkViewMatrix fit, width;
    };
    const Case cases[] = {
        {{508, 400}, {0.5, 4, 4}, {0.5, 4, 4}},
        {{2008, 1200}, {1, 504, 4}, {2, 4, 4}},
    };
    for (const Case& c : cases) {
        InkCanvasViewport v;
        v.setCanvasSize({1000, 500});
        v.setViewSize(c.view);
        EXPECT_EQ(v.fitAndCenterMatrix(), c.fit) << c.view.width();
        EXPECT_EQ(v.fitWidthMatrix(), c.width) << c.view.width();
    }
    InkCanvasViewport v;
    v.setCanvasSize({1000, 500});
    EXPECT_EQ(v.fitAndCenterMatrix(), InkViewMatrix{}) << "no view size: identity";
    v.setViewSize(QSizeF(508, 400));
    v.setMatrix(v.fitAndCenterMatrix());
    EXPECT_FALSE(v.hasViewportTransform());
    v.panByDelta({1, 0});
    EXPECT_TRUE(v.hasViewportTransform());

    // A wheel step up about the pointer keeps the canvas point under it.
    v.setMatrix({});
    EXPECT_FALSE(v.wheel({100, 80}, -120, false)) << "not while previewing";
    EXPECT_FALSE(v.wheel({100, 80}, 0, true));
    const QPointF under = *v.matrix().unmap({100, 80});
    v.wheel({100, 80}, -120, true);
    EXPECT_NEAR(v.matrix().scale, 1.1, 1e-12);
    const QPointF after = v.matrix().map(under);
    EXPECT_NEAR(after.x(), 100, 1e-9);
    EXPECT_NEAR(after.y(), 80, 1e-9);
    v.wheel({0, 0}, 120, true);
    EXPECT_NEAR(v.matrix().scale, 1.0, 1e-12);

    v.setMatrix({8, 3, 3});
    v.zoomByFactor({10, 10}, 1.1);
    EXPECT_EQ(v.matrix(), (InkViewMatrix{8, 3, 3})) << "no zoom past 8";
    v.setMatrix({0.25, 0, 0});
    v.zoomByFactor({10, 10}, 1 / 1.1);
    EXPECT_EQ(v.matrix().scale, 0.25);
    v.zoomByFactor({10, 10}, std::nan(""));
    v.zoomByFactor({10, 10}, -2);
    EXPECT_EQ(v.matrix().scale, 0.25);
}

TEST(InkCanvasViewport, TouchPinchStopsAtTheLimitsAndACancelGoesBack) {
    InkCanvasViewport v;
    v.setMatrix({7, 10, 10});
    v.touchStart({100, 100}, 100);
    v.touchUpdate({110, 100}, 200);  // would pass 8: pans only
    EXPECT_EQ(v.matrix(), (InkViewMatrix{7, 20, 10}));
    v.touchUpdate({110, 100}, 210);
    EXPECT_NEAR(v.matrix().scale, 7.35, 1e-9);
    v.touchCancelled();
    EXPECT_EQ(v.matrix(), (InkViewMatrix{7, 10, 10}));
    EXPECT_EQ(v.shownScale(), 7);
}

TEST(InkCanvasViewport, Minimap) {
    struct Case {
        QSizeF canvas, map;
    };
    const Case cases[] = {{{1200, 1600}, {105, 140}}, {{1000, 250}, {140, 72}}, {{800, 1600}, {72, 140}}};
    for (const Case& c : cases) EXPECT_EQ(InkCanvasViewport::minimapSize(c.canvas), c.map) << c.canvas.width();
    // A tap at the map's centre keeps the zoom and centres the canvas.
    InkCanvasViewport v;
    const QSizeF canvas(1200, 1600);
    v.setMatrix({0.5, 0, 0});
    const QSizeF map = InkCanvasViewport::minimapSize(canvas);
    v.centerOnCanvasPoint(InkCanvasViewport::minimapCanvasPoint({map.width() / 2, map.height() / 2}, map, canvas), canvas);
    EXPECT_EQ(v.matrix(), (InkViewMatrix{0.5, 600 - 0.5 * 600, 800 - 0.5 * 800}));
    EXPECT_EQ(InkCanvasViewport::minimapCanvasPoint({-5, 500}, map, canvas), QPointF(0, 1600)) << "held to the edges";
    const auto box = InkCanvasViewport::minimapViewRect(InkViewMatrix{2, 0, 0}, map, canvas);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, QRectF(0, 0, map.width() / 2, map.height() / 2));
}

TEST(InkCanvasSurface, TheFirstLayoutFitsOnceOrAsksForAnInlineHeight) {
    InkCanvasAttrs a;
    a.width = 1200;
    a.height = 1600;
    Rig r(a);
    r.s().viewportLaidOut({600, 300});
    ASSERT_EQ(r.reports.size(), 1);
    EXPECT_EQ(r.reports[0].embedHeight, 800);
    EXPECT_TRUE(r.s().viewport().isIdentity());

    InkCanvasAttrs small;
    small.width = 300;
    small.height = 200;
    Rig s(small);
    s.s().viewportLaidOut({600, 400});
    EXPECT_TRUE(s.s().viewport().isIdentity()) << "a canvas that fits is not fitted";

    a.embedHeight = 800;
    Rig e(a);
    e.s().enterEditMode();
    e.s().viewportLaidOut({600, 800});
    // The width binds: 592 / 1200 against 792 / 1600.
    EXPECT_EQ(e.s().viewport().matrix(), (InkViewMatrix{592.0 / 1200, 4, 4}));
    e.s().viewport().panByDelta({50, 0});
    e.s().viewportLaidOut({601, 800});
    EXPECT_EQ(e.s().viewport().matrix().tx, 54) << "a moved view is left alone";
}

}  // namespace ink_canvas_surface_test

namespace ink_canvas_surface_test {

TEST(InkCanvasSurface, ANativeDrawingMergesByStrokeId) {
    InkCanvasAttrs a;
    a.layers = {layer(0), layer(1, false)};
    Rig r(a);
    const auto at = [](double y) { return QList<InkPoint>{InkPoint(0, y), InkPoint(9, y)}; };
    r.s().applyLoadResult(InkLoadResultLoaded{{stroke(1, at(1)), stroke(2, at(2)), stroke(3, at(3)),
                                               stroke(4, at(4), InkTool::pen, 1)},
                                              {}});
    EXPECT_FALSE(r.s().nativePencilActive()) << "this system attaches none";
    EXPECT_FALSE(NativePencilChannel::attach());
    auto channel = std::make_shared<InMemoryNativePencilChannel>();
    r.s().attachNativePencil(channel);
    r.s().setTool(InkTool::highlighter);
    // Stroke 2 was erased in the native view; two strokes are new there.
    channel->drawing = encodeStrokeBlob({stroke(1, at(1)), stroke(3, at(3)), stroke(0, at(5), InkTool::marker),
                                         stroke(77, at(6))});
    runSync(r.s().syncNativeDrawing());
    QList<qint64> ids;
    for (const InkStroke& s : r.s().strokes()) ids << s.id;
    EXPECT_EQ(ids, (QList<qint64>{1, 3, 4, 5, 77})) << "the hidden layer's stroke stays, the erased one is gone";
    EXPECT_EQ(r.s().strokes()[3].tool, InkTool::highlighter);
    EXPECT_EQ(r.reports.last().strokeCount, 5);

    r.s().undo();
    r.s().redo();
    ASSERT_EQ(channel->sent.size(), 2);
    EXPECT_EQ(channel->sent[0].first, QStringLiteral("undo"));
    EXPECT_EQ(channel->sent[1].first, QStringLiteral("redo"));
    EXPECT_EQ(r.s().strokes().size(), 5) << "the native view keeps the history";

    channel->failSave = true;
    runSync(r.s().syncNativeDrawing());
    EXPECT_EQ(r.s().strokes().size(), 5);
}

}  // namespace ink_canvas_surface_test
