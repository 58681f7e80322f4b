#include "widgets/ink_canvas/ink_canvas_decorations.h"

#include "../quick_fixture.h"
#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "widgets/decorations/decoration_layer_interaction.h"
#include "widgets/ink_canvas/canvas_ink_renderer.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>

namespace ink_canvas_decorations_test {

Decoration sticker(const QString& id, QPointF at, int z = 0, double scale = 1) {
    Decoration d;
    d.id = id;
    d.kind = DecorationKind::sticker;
    d.resourceId = QStringLiteral("star");
    d.anchor.rel = AnchorRelation::free;
    d.anchor.dx = at.x();
    d.anchor.dy = at.y();
    d.transform = DecorationTransform::make(scale, 0, z);
    return d;
}

// A surface with its reports split into the first step of a change and the
// later, live steps of a gesture.
struct Rig {
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    QList<InkCanvasAttrs> reports;
    QList<InkCanvasAttrs> live;
    std::unique_ptr<InkCanvasSurface> surface;
    std::unique_ptr<InkCanvasDecorationHost> host;

    explicit Rig(QList<Decoration> decorations = {}, QSizeF size = {2000, 1500}) {
        InkCanvasSurface::Inputs in;
        in.noteId = QStringLiteral("n1");
        in.blockId = QStringLiteral("b1");
        in.attrs.width = size.width();
        in.attrs.height = size.height();
        in.attrs.decorations = decorations;
        in.onAttrsChanged = [this](const InkCanvasAttrs& a) { reports << a; };
        in.onAttrsChangedLive = [this](const InkCanvasAttrs& a) { live << a; };
        surface = std::make_unique<InkCanvasSurface>(in, &store);
        surface->applyLoadResult(InkLoadResultLoaded{{}, {}});
        host = std::make_unique<InkCanvasDecorationHost>(*surface, nullptr);
    }
    const QList<Decoration>& list() const { return surface->attrs().decorations; }
};

TEST(InkCanvasDecorations, ANewStickerIsCentredOnTheCanvasWithAnIdOfItsOwn) {
    Rig r;
    const QString id = r.host->add(sticker(QString(), {0, 0}), 1234567);
    EXPECT_EQ(id, QStringLiteral("ideco-1234567"));
    ASSERT_EQ(r.list().size(), 1);
    EXPECT_EQ(QPointF(r.list()[0].anchor.dx, r.list()[0].anchor.dy), QPointF(982, 732));
    EXPECT_EQ(r.list()[0].anchor.rel, AnchorRelation::free);
    ASSERT_EQ(r.reports.size(), 1);
    EXPECT_EQ(r.reports[0].decorations, r.list());
    // A picked id stays.
    r.host->add(sticker(QStringLiteral("mine"), {0, 0}, 0, 2), 1);
    EXPECT_EQ(r.list()[1].id, QStringLiteral("mine"));
    EXPECT_EQ(QPointF(r.list()[1].anchor.dx, r.list()[1].anchor.dy), QPointF(964, 714));
}

TEST(InkCanvasDecorations, ADragReportsEveryStepButOnlyItsFirstMakesAnUndoEntry) {
    Rig r({sticker(QStringLiteral("a"), {100, 100})});
    r.surface->viewport().setMatrix({2, 10, 20});
    const Decoration shown = r.host->toView(r.list()[0]);
    r.host->onDragStart(shown);
    for (int k = 0; k < 4; ++k) r.host->onDragUpdate(shown, QPointF(10, 4));
    r.host->onDragEnd(shown);
    EXPECT_EQ(r.reports.size(), 1) << "the first step";
    EXPECT_EQ(r.live.size(), 3) << "the others, live";
    // View pixels at zoom 2 are half as many canvas units; no clamping.
    EXPECT_EQ(QPointF(r.list()[0].anchor.dx, r.list()[0].anchor.dy), QPointF(120, 108));
    EXPECT_EQ(r.live.last().decorations, r.list());
    // A handle gesture likewise; the next drag starts a new entry.
    r.host->onTransformUpdate(shown, DecorationTransform::make(1.5, 0.3));
    r.host->onTransformUpdate(shown, DecorationTransform::make(2, 0.4));
    r.host->onTransformEnd(shown);
    EXPECT_EQ(r.reports.size(), 2);
    EXPECT_EQ(r.live.size(), 4);
    EXPECT_EQ(r.list()[0].transform.scale, 2);
    EXPECT_EQ(r.list()[0].transform.rotation, 0.4);
    r.host->onDragStart(shown);
    r.host->onDragUpdate(shown, QPointF(2, 2));
    r.host->onDragEnd(shown);
    EXPECT_EQ(r.reports.size(), 3);
}

TEST(InkCanvasDecorations, TheLayerSeesTheCanvasBoxThroughTheViewMatrix) {
    Rig r({sticker(QStringLiteral("a"), {100, 50}, 0, 2)});
    r.surface->viewport().setMatrix({1.5, 30, -10});
    const DecorationLayerInputs in = r.host->decorationLayerInputs();
    ASSERT_EQ(in.decorations.size(), 1);
    EXPECT_EQ(in.scale, 1.5);
    // Placed by the page's rule, the box is the canvas box under the matrix.
    const QList<PlacedDecoration> placed = placeDecorations(in, nullptr);
    ASSERT_EQ(placed.size(), 1);
    const QRectF want(QPointF(100 * 1.5 + 30, 50 * 1.5 - 10), QSizeF(36 * 2 * 1.5, 36 * 2 * 1.5));
    EXPECT_NEAR(placed[0].box.left(), want.left(), 1e-9);
    EXPECT_NEAR(placed[0].box.top(), want.top(), 1e-9);
    EXPECT_NEAR(placed[0].box.width(), want.width(), 1e-9);
    EXPECT_EQ(r.host->fromView(in.decorations[0]), r.list()[0]);
}

TEST(InkCanvasDecorations, OrderColoursAndDeletion) {
    Rig r({sticker(QStringLiteral("a"), {0, 0}, 2), sticker(QStringLiteral("b"), {0, 0}, 1)});
    // Drawn 1 then 2 whatever the list order.
    const QList<PlacedDecoration> placed = placeDecorations(r.host->decorationLayerInputs(), nullptr);
    ASSERT_EQ(placed.size(), 2);
    EXPECT_EQ(placed[0].decoration.id, QStringLiteral("b"));
    r.host->onLayerOrderChange(r.list()[1], DecorationZOrderOp::toFront);
    EXPECT_GT(r.list()[1].transform.zIndex, r.list()[0].transform.zIndex);
    // The last colour extra cleared leaves no extras at all.
    r.host->onExtrasUpdate(r.list()[0], Json{{"tint_color", "#FF0000"}}, std::nullopt);
    ASSERT_TRUE(r.list()[0].extras);
    r.host->onExtrasUpdate(r.list()[0], Json::object(), std::nullopt);
    EXPECT_FALSE(r.list()[0].extras);
    const qsizetype before = r.reports.size();
    r.host->onDelete(sticker(QStringLiteral("gone"), {0, 0}));
    EXPECT_EQ(r.reports.size(), before) << "an id not there reports nothing";
    r.host->onDelete(r.list()[0]);
    ASSERT_EQ(r.list().size(), 1);
    EXPECT_EQ(r.list()[0].id, QStringLiteral("b"));
}

// The block in a window: a sticker dragged with the mouse over the drawing.
class InkDecorationView : public QuickFixture {};

TEST_F(InkDecorationView, AStickerDraggedWithTheMouseIsOneUndoEntry) {
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    ASSERT_TRUE(load(R"(
import QtQuick
import QtQuick.Window
Window {
    width: 720; height: 600
    Item { objectName: "host"; anchors.fill: parent }
}
)"));
    QList<InkCanvasAttrs> reports, live;
    CanvasInkRenderer::Inputs in;
    in.noteId = QStringLiteral("n1");
    in.blockId = QStringLiteral("b1");
    in.attrs.width = 600;
    in.attrs.height = 420;
    in.attrs.paperStyle = QStringLiteral("blank");
    Decoration note = sticker(QStringLiteral("s1"), {200, 150});
    note.kind = DecorationKind::stickyNote;
    note.resourceId = QStringLiteral("sticky-note-yellow");
    note.extras = Json{{"bg_color", "#FFEB3B"}, {"text_color", "#212121"}, {"text", ""}};
    in.attrs.decorations = {note};
    in.pagePaperColorHex = QStringLiteral("#FFFFFF");
    in.onAttrsChanged = [&](const InkCanvasAttrs& a) { reports << a; };
    in.onAttrsChangedLive = [&](const InkCanvasAttrs& a) { live << a; };
    auto* canvas = new CanvasInkRenderer(in, &store, find(QStringLiteral("host")));
    canvas->setPosition(QPointF(10, 10));
    canvas->setSize(QSizeF(600, 420));
    settle();
    ASSERT_TRUE(canvas->decorationLayer());
    const InkViewMatrix m = canvas->surface().viewport().matrix();
    const QPoint centre = canvas->mapToScene(m.map(QPointF(200 + 60, 150 + 60))).toPoint();
    // Drawn where it stands: its yellow under its centre, paper beside it.
    const QImage frame = window()->grabWindow();
    EXPECT_LT(qBlue(frame.pixel(centre)), 150);
    EXPECT_GT(qBlue(frame.pixel(canvas->mapToScene(m.map(QPointF(200 - 20, 150 + 60))).toPoint())), 240);
    QTest::mousePress(window(), Qt::LeftButton, {}, centre);
    for (int k = 1; k <= 10; ++k) QTest::mouseMove(window(), centre + QPoint(5 * k, 3 * k), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, centre + QPoint(50, 30), 10);
    settle();
    ASSERT_EQ(canvas->surface().attrs().decorations.size(), 1);
    const Decoration& moved = canvas->surface().attrs().decorations[0];
    EXPECT_NEAR(moved.anchor.dx, 200 + 50 / m.scale, 1.5);
    EXPECT_NEAR(moved.anchor.dy, 150 + 30 / m.scale, 1.5);
    EXPECT_EQ(reports.size(), 1) << "one entry for the drag";
    EXPECT_GE(live.size(), 3) << "every later step reported live";
    EXPECT_EQ(canvas->surface().strokes().size(), 0) << "the drag drew nothing";
    // Escape lets the selection go, Delete then has nothing to delete.
    EXPECT_TRUE(canvas->decorationLayer()->hasSelection());
    canvas->forceActiveFocus();
    QTest::keyClick(window(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(canvas->decorationLayer()->hasSelection());
    delete canvas;
}

}  // namespace ink_canvas_decorations_test
