// The gutter strip in a window on the offscreen platform: the grip beside
// the block under the mouse, the outline while the mouse is on the grip, a
// drag by the grip with its ghost and drop line, and no strip in fixed page
// mode.
#include "editor_window_fixture.h"

#include "core/editor/block_drag_controller.h"
#include "widgets/block_drag/block_drag_gutter_strip.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtTest/QTest>

namespace block_drag_gutter_view_test {

using namespace editor_state_fixture;
using namespace editor_window_fixture;

class GutterViewTest : public EditorWindowTest {
protected:
    void open(bool fixedPage = false) {
        RichDocEditorParams p;
        p.fixedPageMode = fixedPage;
        p.initialMarkdown = QStringLiteral("Alpha line\n\nBravo line\n\nCharlie line\n\nDelta line");
        openEditor({1000, 700}, std::move(p), false);
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& n : editor->state()->document()->nodes()) {
            if (const auto* t = asText(n)) out << t->text().text();
        }
        return out;
    }
    // Window point in the strip beside the block starting with `prefix`, at a
    // fraction of its height.
    QPoint beside(const QString& prefix, double fraction) {
        for (const auto& n : editor->state()->document()->nodes()) {
            const auto* t = asText(n);
            if (!t || !t->text().text().startsWith(prefix)) continue;
            const auto box = editor->state()->blockDrag().dragLayoutProvider().getNodeGlobalRect(n->id());
            if (!box) break;
            const QPointF global(editor->mapToGlobal(QPointF(20, 0)).x(), box->top() + box->height() * fraction);
            return window.mapFromGlobal(global).toPoint();
        }
        ADD_FAILURE() << "no block " << prefix.toStdString();
        return {};
    }
};

TEST(GutterHandle, PlacementBesideShortAndTallBlocks) {
    struct Case {
        double top, bottom;
        std::optional<double> hover;
        double handleTop;
    };
    for (const Case& c : {Case{100, 130, 150, 103}, Case{100, 160, std::nullopt, 108}, Case{100, 180, 170, 108},
                          Case{100, 300, 150, 138}, Case{100, 300, 105, 112}, Case{100, 300, 295, 264},
                          Case{-20, 0, std::nullopt, 0}, Case{100, 300, std::nullopt, 108}}) {
        SCOPED_TRACE(c.bottom - c.top);
        EXPECT_DOUBLE_EQ(BlockDragGutterStrip::handleTop(c.top, c.bottom, c.hover), c.handleTop);
    }
}

TEST_F(GutterViewTest, TheGripDragsABlockBelowAnother) {
    open();
    BlockDragGutterStrip* strip = editor->gutterStrip();
    ASSERT_TRUE(strip) << "a flowing page has its own strip";
    EXPECT_DOUBLE_EQ(strip->width(), editor->bodyGeometry().left);

    // The mouse beside Bravo: the grip shows beside it, 8 px from the strip's right edge.
    QTest::mouseMove(&window, beside("Charlie", 0.5));
    QTest::mouseMove(&window, beside("Bravo", 0.5));
    frames();
    ASSERT_EQ(editor->state()->blockDrag().blockDragController().hoveredNodeId(), editor->state()->document()->nodeAt(1)->id());
    EXPECT_EQ(strip->handleOpacity(), 1);
    EXPECT_TRUE(strip->handle()->isVisible());
    EXPECT_DOUBLE_EQ(strip->handle()->x() + 24 + 8, strip->width());
    const double handleCentre = strip->handle()->mapToScene(QPointF(0, 12)).y();
    const QRectF bravo = *editor->state()->blockDrag().dragLayoutProvider().getNodeGlobalRect(editor->state()->document()->nodeAt(1)->id());
    EXPECT_NEAR(handleCentre, window.mapFromGlobal(QPointF(0, bravo.top())).y() + std::min(bravo.height(), 40.0) / 2, 1.0);

    // On the grip: the block is outlined.
    const QPoint grip = strip->handle()->mapToScene(QPointF(12, 12)).toPoint();
    QTest::mouseMove(&window, grip);
    frames();
    EXPECT_TRUE(strip->handleHovered());
    ASSERT_TRUE(overlayPart("blockDragOutline"));

    // Press, drag to the lower part of Delta, release.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, grip);
    frames();
    ASSERT_TRUE(editor->state()->blockDrag().blockDragController().isDragging());
    EXPECT_TRUE(overlayPart("blockDragGhost")) << "the ghost follows the pointer";
    EXPECT_FALSE(overlayPart("blockDragOutline")) << "no outline while dragging";
    const QPoint target = beside("Delta", 0.9);
    QTest::mouseMove(&window, target);
    frames();
    QQuickItem* line = overlayPart("blockDragIndicator");
    ASSERT_TRUE(line) << "the drop line shows below Delta";
    // It starts where the text column starts and spans it.
    const QPointF column = editor->surface()->mapToScene(QPointF(0, 0));
    EXPECT_NEAR(line->mapToScene(QPointF(0, 0)).x(), column.x(), 0.5);
    EXPECT_NEAR(line->width(), editor->surface()->width(), 0.5);
    QQuickItem* ghost = overlayPart("blockDragGhost");
    EXPECT_EQ(ghost->position(), QPointF(target) + QPointF(12, 12));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, target);
    frames();
    EXPECT_FALSE(editor->state()->blockDrag().blockDragController().isDragging());
    EXPECT_FALSE(overlayPart("blockDragGhost"));
    EXPECT_FALSE(overlayPart("blockDragIndicator"));
    EXPECT_EQ(texts(), (QStringList{"Alpha line", "Charlie line", "Delta line", "Bravo line"}));

    // A secondary press starts nothing.
    QTest::mouseMove(&window, beside("Alpha", 0.5));
    frames();
    QTest::mousePress(&window, Qt::RightButton, Qt::NoModifier, strip->handle()->mapToScene(QPointF(12, 12)).toPoint());
    EXPECT_FALSE(editor->state()->blockDrag().blockDragController().isDragging());
    QTest::mouseRelease(&window, Qt::RightButton, Qt::NoModifier, strip->handle()->mapToScene(QPointF(12, 12)).toPoint());
}

// The ghost's width limit is 60 % of the text column, never below 100 or
// above 600; every hide removes its part once.
TEST(BlockDragOverlay, TheGhostsWidthLimitAndHidingWhatIsHidden) {
    QQuickItem overlay;
    BlockDragOverlayManager manager(&overlay);
    const struct {
        double contentWidth;
        double limit;
    } cases[] = {{100, 100}, {500, 300}, {2000, 600}};
    for (const auto& c : cases) {
        manager.showGhost(BlockDragColors{}, QPointF(10, 10), QString(300, QLatin1Char('x')), QStringLiteral("Paragraph"),
                          c.contentWidth * 0.6);
        EXPECT_DOUBLE_EQ(manager.ghostMaxWidth(), c.limit) << c.contentWidth;
        ASSERT_TRUE(manager.ghost());
        EXPECT_LE(manager.ghost()->width(), c.limit + 4) << "the card, shadow room aside";
    }
    manager.showIndicator(BlockDragColors{}, 100, 20, 400);
    manager.showBlockOutline(QRectF(20, 80, 400, 30), BlockDragColors{});
    EXPECT_EQ(manager.indicator()->size(), QSizeF(400, 8));
    EXPECT_DOUBLE_EQ(manager.indicator()->y(), 96) << "centred on the line's y";
    manager.hideIndicator();
    manager.hideIndicator();
    manager.removeAll();
    EXPECT_FALSE(manager.ghost());
    EXPECT_FALSE(manager.indicator());
    EXPECT_FALSE(manager.outline());
}

TEST_F(GutterViewTest, AFixedPageHasNoStripOfItsOwn) {
    open(true);
    EXPECT_FALSE(editor->gutterStrip());
}

}  // namespace block_drag_gutter_view_test
