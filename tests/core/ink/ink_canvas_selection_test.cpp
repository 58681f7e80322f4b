#include "core/ink/ink_canvas_selection.h"

#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_canvas_surface.h"
#include "core/ink/ink_stroke_clipboard.h"
#include "models/ink/ink_entity_codec.h"
#include "models/ink/ink_test_values.h"
#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>
#include <numbers>

namespace ink_canvas_selection_test {

using namespace ink_test;

InkLayer layer(int id, bool visible = true, bool locked = false) {
    InkLayer l;
    l.id = id;
    l.name = QStringLiteral("L%1").arg(id);
    l.visible = visible;
    l.locked = locked;
    return l;
}

// A horizontal line of pen strokes from x0 to x1 at y; its bounds grow by
// width + 2 on each side.
InkStroke line(qint64 id, double y, double x0 = 0, double x1 = 200, int layerId = 0, double width = 2) {
    QList<InkPoint> pts;
    for (int i = 0; i <= 10; ++i) pts << InkPoint(x0 + (x1 - x0) * i / 10, y);
    return stroke(id, pts, InkTool::pen, layerId, 0xFF000000, width);
}

struct Rig {
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    QList<InkCanvasAttrs> reports;
    QStringList messages;
    std::unique_ptr<InkCanvasSurface> surface;

    explicit Rig(QList<InkStroke> strokes, InkCanvasAttrs attrs = {}) {
        attrs.width = 1000;
        attrs.height = 800;
        InkCanvasSurface::Inputs in;
        in.noteId = QStringLiteral("n1");
        in.blockId = QStringLiteral("b1");
        in.attrs = attrs;
        in.onAttrsChanged = [this](const InkCanvasAttrs& a) { reports << a; };
        surface = std::make_unique<InkCanvasSurface>(in, &store);
        surface->onMessage = [this](const QString& m) { messages << m; };
        surface->applyLoadResult(InkLoadResultLoaded{strokes, {}});
        surface->enterEditMode();
        surface->setTool(InkTool::select);
    }
    InkCanvasSurface& s() { return *surface; }
    InkCanvasSelection& sel() { return surface->selection(); }
    void drag(QPointF from, QPointF to, bool shift = false) {
        sel().press(from);
        sel().move((from + to) / 2, shift);
        sel().move(to, shift);
        sel().release();
    }
    QList<qint64> selected() const {
        QList<qint64> ids(surface->selection().strokeIds().begin(), surface->selection().strokeIds().end());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QList<InkStroke> stored() {
        runSync(store.flushAll());
        return decodeStrokeBlob(vault.files.value(QStringLiteral("n1/") + *surface->attrs().strokeBlobId));
    }
    bool key(InkKey::Name name, bool command = false, bool shift = false) {
        InkKey k;
        k.name = name;
        k.command = command;
        k.shift = shift;
        return surface->handleKey(k);
    }
};

TEST(InkCanvasSelection, MarqueeAndLassoPickOnlyWhatCanBeEdited) {
    InkCanvasAttrs a;
    a.layers = {layer(0), layer(1, true, true), layer(2, false)};
    // Bounds (width 2 grows 4 each side): stroke 1 x -4..204, y 96..104.
    const QList<InkStroke> strokes = {line(1, 100), line(2, 200, 0, 200, 1), line(3, 300, 0, 200, 2), line(4, 400, 0, 200, 9)};
    struct Case {
        const char* what;
        InkSelectMode mode;
        QList<QPointF> path;
        QList<qint64> picked;
    };
    const QList<QPointF> around = {{-50, 50}, {300, 50}, {300, 450}, {-50, 450}, {-50, 60}};
    const Case cases[] = {
        {"a marquee over all: no locked, no hidden; an unlisted layer is layer 0", InkSelectMode::rect, {{-50, 50}, {300, 450}}, {1, 4}},
        {"a marquee meeting the bounds edge to edge", InkSelectMode::rect, {{204, 0}, {400, 500}}, {}},
        {"a marquee one pixel into them", InkSelectMode::rect, {{203, 0}, {400, 150}}, {1}},
        {"a press and release in place on empty canvas", InkSelectMode::rect, {{600, 600}, {600, 600}}, {}},
        {"a lasso around all", InkSelectMode::lasso, around, {1, 4}},
        {"a lasso of two points", InkSelectMode::lasso, {{-50, 50}, {300, 450}}, {}},
        {"a lasso around the centre of stroke 1 only", InkSelectMode::lasso, {{90, 90}, {110, 90}, {110, 110}, {90, 110}}, {1}},
    };
    for (const Case& c : cases) {
        Rig r(strokes, a);
        // A selection from before goes with the new one.
        r.drag({-50, 350}, {300, 450});
        ASSERT_EQ(r.selected(), (QList<qint64>{4})) << c.what;
        if (c.mode == InkSelectMode::lasso) r.sel().toggleMode();
        r.sel().press(c.path.first());
        for (qsizetype i = 1; i < c.path.size(); ++i) r.sel().move(c.path[i], false);
        r.sel().release();
        EXPECT_EQ(r.selected(), c.picked) << c.what;
        EXPECT_FALSE(r.sel().marqueeRect()) << c.what;
        EXPECT_TRUE(r.sel().lassoPoints().isEmpty()) << c.what;
    }
    // With layer 0 locked, a stroke of no listed layer is locked with it.
    a.layers = {layer(0, true, true), layer(1)};
    Rig locked(strokes, a);
    locked.drag({-50, 50}, {300, 450});
    EXPECT_EQ(locked.selected(), (QList<qint64>{2}));
}

TEST(InkCanvasSelection, APressPicksAHandleTheBoxOrANewSelection) {
    // Bounds: x -4..204, y 96..204 (top edge midpoint at (100, 96)).
    const InkStroke diagonal = stroke(1, {InkPoint(0, 100), InkPoint(200, 200)}, InkTool::pen, 0, 0xFF000000, 2);
    struct Case {
        const char* what;
        QPointF press;
        SelectionHandle handle;
        bool moving;
    };
    const Case cases[] = {
        {"12 above the top edge: near the knob and the edge handle, the knob wins", {100, 84}, SelectionHandle::rotate, false},
        {"the top-left corner", {-4, 96}, SelectionHandle::scaleTopLeft, false},
        {"the right edge's middle", {204, 150}, SelectionHandle::scaleRightEdge, false},
        {"5 outside the box, far from every handle", {50, 209}, SelectionHandle::none, true},
        {"20 left of the box", {-24, 150}, SelectionHandle::none, false},
    };
    for (const Case& c : cases) {
        Rig r({diagonal});
        r.drag({-50, 50}, {300, 250});
        r.sel().press(c.press);
        EXPECT_EQ(r.sel().activeHandle(), c.handle) << c.what;
        EXPECT_EQ(r.sel().moving(), c.moving) << c.what;
        EXPECT_EQ(r.sel().hasSelection(), c.handle != SelectionHandle::none || c.moving) << c.what;
        r.sel().cancel();
    }
}

TEST(InkCanvasSelection, ARotationWithShiftSnapsAndIsOneUndoStepWithIdsKept) {
    Rig r({line(1, 100), line(2, 140)});
    r.drag({-50, 50}, {300, 200});
    ASSERT_EQ(r.selected(), (QList<qint64>{1, 2}));
    const QRectF box = *r.sel().unionBounds();
    const QPointF pivot = box.center();
    const QPointF knob(pivot.x(), box.top() - 24);
    const double r0 = pivot.y() - knob.y();
    // 40° clockwise from the knob, held with Shift: 45°.
    const double angle = 40 * std::numbers::pi / 180;
    const QPointF to(pivot.x() + r0 * std::sin(angle), pivot.y() - r0 * std::cos(angle));
    r.sel().press(knob);
    r.sel().move(to, true);
    EXPECT_TRUE(r.sel().transformChanged());
    EXPECT_EQ(r.sel().transformedOutline().size(), 4);
    EXPECT_FALSE(r.sel().actionBarRect({1000, 800})) << "no bar while a handle is dragged";
    r.sel().release();
    ASSERT_EQ(r.s().undoStack().undoSteps().size(), 1);
    const InkStroke turned = r.s().strokes()[0];
    EXPECT_EQ(turned.id, 1);
    const QPointF first(turned.points.first().x(), turned.points.first().y());
    const double got = std::atan2(first.y() - pivot.y(), first.x() - pivot.x());
    const double was = std::atan2(100 - pivot.y(), 0 - pivot.x());
    EXPECT_NEAR(std::remainder(got - was, 2 * std::numbers::pi), std::numbers::pi / 4, 1e-9) << "45°, not 40°";
    EXPECT_EQ(r.selected(), (QList<qint64>{1, 2})) << "the selection stays on the turned strokes";
    EXPECT_NEAR(r.stored()[0].points.first().x(), turned.points.first().x(), 1e-3) << "saved";
    r.s().undo();
    EXPECT_EQ(r.s().strokes()[0].points.first().x(), 0);
    EXPECT_EQ(r.s().strokes()[0].id, 1);
    EXPECT_EQ(*r.sel().unionBounds(), box) << "the box follows the strokes back";
    // A drag that changes nothing adds no step.
    r.sel().press(knob);
    r.sel().release();
    EXPECT_EQ(r.s().undoStack().undoSteps().size(), 0);
}

TEST(InkCanvasSelection, ScalingMirrorsAcrossThePivotAndScalesWidthsWithinBounds) {
    struct Case {
        double width;
        double factor;  // of the bottom-right corner's distance from the pivot
        double expected;
    };
    const Case cases[] = {{2, 0.1, 0.25}, {40, 3, 64}, {3, 2, 6}, {4, -1, 4}};
    for (const Case& c : cases) {
        // A square stroke: its corner handles lie far apart.
        Rig r({stroke(1, {InkPoint(0, 0), InkPoint(200, 200)}, InkTool::pen, 0, 0xFF000000, c.width)});
        r.drag({-100, 0}, {400, 300});
        const QRectF box = *r.sel().unionBounds();
        const QPointF pivot = box.topLeft();
        r.sel().press(box.bottomRight());
        const QPointF to = pivot + (box.bottomRight() - pivot) * c.factor;
        r.sel().move(to, true);
        r.sel().release();
        const InkStroke& s = r.s().strokes()[0];
        EXPECT_DOUBLE_EQ(s.width, c.expected) << c.width << " × " << c.factor;
        if (c.factor < 0) EXPECT_LT(s.points.last().x(), pivot.x()) << "mirrored to the pivot's left";
    }
}

TEST(InkCanvasSelection, AMoveKeepsIdsAndOneUndoPutsItBack) {
    Rig r({line(1, 100), line(2, 300)});
    r.drag({-50, 50}, {300, 150});
    // Away from the handles of the thin box.
    r.sel().press({150, 100});
    r.sel().move({200, 140}, false);
    EXPECT_EQ(r.sel().box()->top(), 96 + 40) << "the box moves with the pointer";
    EXPECT_EQ(r.s().strokes()[0].points[0].y(), 100) << "the strokes move at the release";
    r.sel().release();
    EXPECT_EQ(r.s().strokes()[0].points[0].x(), 50);
    EXPECT_EQ(r.s().strokes()[0].points[0].y(), 140);
    EXPECT_EQ(r.s().strokes()[0].id, 1);
    EXPECT_EQ(r.s().strokes()[1].points[0].y(), 300);
    ASSERT_EQ(r.s().undoStack().undoSteps().size(), 1);
    ASSERT_FALSE(r.reports.isEmpty());
    EXPECT_EQ(r.reports.last().strokeCount, 2);
    r.s().undo();
    EXPECT_EQ(r.s().strokes()[0].points[0].y(), 100);
    EXPECT_EQ(r.selected(), (QList<qint64>{1}));
}

TEST(InkCanvasSelection, CopyCutPasteAndDeleteThroughTheInkClipboard) {
    InkStrokeClipboard::setMixed({}, {});
    InkCanvasAttrs a;
    a.layers = {layer(0), layer(3, true, true)};
    a.activeLayerId = 3;
    InkStroke textured = line(2, 140);
    textured.textured = true;
    Rig r({line(1, 100), textured, line(5, 500)}, a);
    EXPECT_EQ(r.sel().copy(), 0) << "nothing selected";
    EXPECT_EQ(r.sel().deleteSelected(), 0);
    EXPECT_TRUE(r.key(InkKey::Name::c, true)) << "held even with nothing to copy";
    EXPECT_TRUE(r.messages.isEmpty());
    r.drag({-50, 50}, {300, 200});
    EXPECT_TRUE(r.key(InkKey::Name::c, true));
    EXPECT_EQ(r.messages, QStringList{bilingual(QStringLiteral("Copied 2 strokes"), QStringLiteral("已复制 2 笔"))});
    EXPECT_EQ(InkStrokeClipboard::strokes().size(), 2);

    // Two pastes: two copies at the same place, 16 down and right, fresh
    // ids, on the active layer though it is locked, untextured, selected.
    EXPECT_TRUE(r.key(InkKey::Name::v, true));
    EXPECT_EQ(r.sel().paste(), 2);
    ASSERT_EQ(r.s().strokes().size(), 7);
    QSet<qint64> ids;
    for (const InkStroke& s : r.s().strokes()) ids.insert(s.id);
    EXPECT_EQ(ids.size(), 7) << "every id its own";
    for (int i : {3, 5}) {
        const InkStroke& p = r.s().strokes()[i];
        EXPECT_EQ(p.points[0].x(), 16);
        EXPECT_EQ(p.points[0].y(), 116);
        EXPECT_EQ(p.layerId, 3);
        EXPECT_FALSE(p.textured);
    }
    EXPECT_EQ(r.s().strokes()[6].points[0].y(), 156);
    EXPECT_EQ(r.selected(), (QList<qint64>{r.s().strokes()[5].id, r.s().strokes()[6].id})) << "the second paste's";
    EXPECT_EQ(r.messages.last(), bilingual(QStringLiteral("Pasted 2 strokes"), QStringLiteral("已粘贴 2 笔")));
    EXPECT_EQ(r.s().undoStack().undoSteps().size(), 2);

    // Cut: deleted, held, and one undo brings them back under their ids.
    r.s().undo();
    r.s().undo();
    r.drag({-50, 450}, {300, 550});
    ASSERT_EQ(r.selected(), (QList<qint64>{5}));
    EXPECT_TRUE(r.key(InkKey::Name::x, true));
    EXPECT_EQ(r.s().strokes().size(), 2);
    EXPECT_FALSE(r.sel().hasSelection());
    EXPECT_EQ(r.messages.last(), bilingual(QStringLiteral("Deleted 1 strokes"), QStringLiteral("已删除 1 笔")));
    EXPECT_EQ(r.stored().size(), 2);
    r.s().undo();
    ASSERT_EQ(r.s().strokes().size(), 3);
    EXPECT_EQ(r.s().strokes()[2].id, 5);
    EXPECT_EQ(r.sel().paste(), 1);
    EXPECT_GT(r.s().strokes().last().id, 7) << "a fresh id";
    EXPECT_EQ(r.s().strokes().last().points[0].y(), 516);
    // Delete takes the selection; the key is the select tool's.
    EXPECT_TRUE(r.key(InkKey::Name::del));
    EXPECT_EQ(r.s().strokes().size(), 3);
    r.s().setTool(InkTool::pen);
    EXPECT_FALSE(r.key(InkKey::Name::v, true)) << "with another tool the keys go on";
}

TEST(InkCanvasSelection, EscapeClearsTheSelectionBeforeItLeavesEditMode) {
    Rig r({line(1, 100)});
    r.sel().toggleMode();
    r.sel().press({-50, 50});
    r.sel().move({300, 50}, false);
    EXPECT_TRUE(r.key(InkKey::Name::escape));
    EXPECT_TRUE(r.sel().lassoPoints().isEmpty()) << "the lasso in progress goes";
    EXPECT_TRUE(r.s().editing());
    EXPECT_TRUE(r.key(InkKey::Name::escape));
    EXPECT_FALSE(r.s().editing());
}

// A closed square from (100, 100) to (300, 300), points 10 apart.
InkStroke square(qint64 id, int layerId = 0) {
    QList<InkPoint> pts;
    const QList<QPointF> corners = {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}};
    for (qsizetype c = 1; c < corners.size(); ++c)
        for (int k = 0; k < 20; ++k) {
            const QPointF p = corners[c - 1] + (corners[c] - corners[c - 1]) * k / 20;
            pts << InkPoint(p.x(), p.y());
        }
    pts << InkPoint(100, 100);
    return stroke(id, pts, InkTool::pen, layerId, 0xFF000000, 4);
}

TEST(InkCanvasFill, ATapInsideAClosedShapeFillsItOnTheActiveLayer) {
    const QString closed = bilingual(QStringLiteral("Tap inside a closed shape to fill"), QStringLiteral("请在封闭区域内点击以填充"));
    const QString onInk = bilingual(QStringLiteral("Tap an empty area, not a stroke"), QStringLiteral("请点击空白区域，避开笔迹"));
    const QString locked =
        bilingual(QStringLiteral("This layer is locked. Unlock it to draw or edit."), QStringLiteral("图层已锁定，请先解锁后再绘制或编辑。"));
    struct Case {
        const char* what;
        QList<InkStroke> strokes;
        QList<InkLayer> layers;
        int active;
        QPointF tap;
        QString message;
    };
    const Case cases[] = {
        {"an empty drawing", {}, {}, 0, {200, 200}, closed},
        {"one open stroke", {line(1, 200)}, {}, 0, {200, 150}, closed},
        {"on the square's ink", {square(1)}, {}, 0, {100, 200}, onInk},
        {"outside the square", {square(1)}, {}, 0, {500, 500}, closed},
        {"the square on a hidden layer", {square(1, 1)}, {layer(0), layer(1, false)}, 0, {200, 200}, closed},
        {"a locked active layer", {square(1)}, {layer(0, true, true)}, 0, {200, 200}, locked},
        {"inside the square", {square(1)}, {}, 0, {200, 200}, {}},
        {"a square on another shown layer", {square(1, 1)}, {layer(0), layer(1)}, 0, {200, 200}, {}},
    };
    for (const Case& c : cases) {
        InkCanvasAttrs a;
        a.layers = c.layers;
        a.activeLayerId = c.active;
        Rig r(c.strokes, a);
        r.s().setTool(InkTool::fill);
        EXPECT_EQ(r.s().fillAt(c.tap), c.message) << c.what;
        const InkEntityList& extras = r.s().extraEntities();
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(extras.isEmpty()) << c.what;
            EXPECT_FALSE(r.s().canUndo()) << c.what;
            continue;
        }
        ASSERT_EQ(extras.size(), 1) << c.what;
        const auto& fill = static_cast<const ShapeFillEntity&>(*extras[0]);
        EXPECT_EQ(fill.kind(), InkEntityKind::shapeFill);
        EXPECT_EQ(fill.layerId(), c.active) << c.what;
        EXPECT_EQ(fill.color(), 0x80FFCC00u) << "the fill tool's amber";
        EXPECT_GT(fill.id(), 1) << "an id of the drawing's counter";
        const QRectF box = InkCanvasSelection::polygonBounds([&] {
            QList<QPointF> pts;
            for (const InkVertex& v : fill.vertices()) pts << QPointF(v.x, v.y);
            return pts;
        }());
        EXPECT_TRUE(QRectF(90, 90, 220, 220).contains(box) && box.width() > 150) << c.what;
        ASSERT_FALSE(r.reports.isEmpty()) << "the blob goes to the block";
        runSync(r.store.flushAll());
        const InkEntityList stored = decodeEntityBlob(r.vault.files.value(QStringLiteral("n1/") + *r.s().attrs().strokeBlobId));
        EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const InkEntityPtr& e) { return e->kind() == InkEntityKind::shapeFill; }), 1)
            << "stored with the drawing";
        r.s().undo();
        EXPECT_TRUE(r.s().extraEntities().isEmpty()) << "one undo takes it";
    }
}

TEST(InkCanvasSelection, DashesAndTheActionBarsPlace) {
    const QList<QLineF> d = InkCanvasSelection::dashes({0, 0}, {25, 0});
    ASSERT_EQ(d.size(), 3);
    EXPECT_EQ(d[0], QLineF(0, 0, 6, 0));
    EXPECT_EQ(d[1], QLineF(10, 0, 16, 0));
    EXPECT_EQ(d[2], QLineF(20, 0, 25, 0));
    EXPECT_TRUE(InkCanvasSelection::dashes({3, 3}, {3, 3}).isEmpty());
    struct Case {
        InkStroke stroke;
        QRectF bar;
    };
    // Bounds of line(y, x0, x1): x0 - 4 .. x1 + 4, y - 4 .. y + 4.
    const Case cases[] = {
        {line(1, 400, 400, 600), QRectF(500 - 72, 396 - 76, 144, 36)},
        {line(1, 10, 400, 600), QRectF(428, 0, 144, 36)},
        {line(1, 400, 0, 20), QRectF(0, 320, 144, 36)},
        {line(1, 400, 960, 990), QRectF(1000 - 144, 320, 144, 36)},
    };
    for (const Case& c : cases) {
        Rig r({c.stroke});
        r.drag({-100, -100}, {1100, 900});
        EXPECT_EQ(r.sel().actionBarRect({1000, 800}), c.bar) << c.stroke.points[0].x() << "," << c.stroke.points[0].y();
    }
    EXPECT_FALSE(InkCanvasSelection::pointInPolygon({1, 1}, {{0, 0}, {5, 5}}));
    EXPECT_TRUE(InkCanvasSelection::pointInPolygon({1, 1}, {{0, 0}, {5, 0}, {0, 5}}));
}

TEST(InkCanvasSelection, AMovingSelectionIsDrawnAtThePointerWhileTheRestStays) {
    // Before, the strokes stayed where they were until the release.
    Rig r({line(1, 100, 20, 180, 0, 6), line(2, 300, 20, 180, 0, 6)});
    r.drag({0, 80}, {200, 120});
    ASSERT_EQ(r.selected(), (QList<qint64>{1}));
    r.sel().press({60, 100});
    r.sel().move({60, 160}, false);
    ASSERT_TRUE(r.sel().moving());
    EXPECT_EQ(r.sel().movingStrokes().size(), 1);
    EXPECT_EQ(r.sel().stillStrokes().size(), 1);
    EXPECT_EQ(r.sel().stillStrokes()[0].id, 2);
    // Drawn from one picture at the offset, at the painter's scale.
    for (double zoom : {1.0, 2.0}) {
        QImage img(int(400 * zoom), int(400 * zoom), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        InkMovingItemsPainter moving;
        for (int k = 0; k < 2; ++k) {
            QPainter p(&img);
            p.scale(zoom, zoom);
            moving.paint(&p, r.sel().movingStrokes(), r.sel().movingExtras(), r.sel().moveDelta());
        }
        auto dark = [&](double x, double y) { return qGray(img.pixel(int(x * zoom), int(y * zoom))) < 128; };
        EXPECT_TRUE(dark(100, 160)) << zoom;
        EXPECT_FALSE(dark(100, 100)) << zoom;
    }
    r.sel().release();
    EXPECT_FALSE(r.sel().moving());
    EXPECT_EQ(r.s().strokes()[0].points[5].y(), 160);
}

}  // namespace ink_canvas_selection_test
