// A selection made by touch in a window on the offscreen platform: handles
// at both ends, dragging one with the magnifier over the finger, and no
// handles once the mouse is used again.
#include "editor_window_fixture.h"

#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

#include <QtGui/QPointingDevice>
#include <QtTest/QTest>

namespace touch_selection_view_test {

using namespace editor_state_fixture;
using namespace editor_window_fixture;

class TouchSelectionViewTest : public EditorWindowTest {
protected:
    void SetUp() override {
        RichDocEditorParams p;
        p.initialMarkdown = QStringLiteral("Alpha words here\n\nBravo line");
        openEditor({900, 600}, std::move(p), false);
        frames();
    }
    // Touch handles and the magnifier follow on the window's own frames.
    void frames() {
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 5 && editor->state()->frames().hasPendingFrameCallbacks(); ++i)
                editor->state()->frames().runPostFrameCallbacks();
            timers->advance(0ms);
            window.update();
            QTest::qWait(20);
        }
    }
    QString id(int i) const { return editor->state()->document()->nodeAt(i)->id(); }
    // Window point over character `offset` of node `i`.
    QPoint over(int i, int offset) const {
        auto* surface = editor->surface();
        const auto r = surface->rectForPosition(DocumentPosition::text(id(i), offset));
        if (!r) return {};
        return surface->mapToScene(surface->documentToItem(QPointF(r->left() + 1, r->center().y()))).toPoint();
    }
    template <typename F>
    bool waitUntil(F done) {
        for (int i = 0; i < 50 && !done(); ++i) frames();
        return done();
    }

    // Qt Test hands the device to its caller.
    std::unique_ptr<QPointingDevice> finger{QTest::createTouchDevice()};
};

TEST_F(TouchSelectionViewTest, HandlesFollowATouchSelectionAndDragItsEnds) {
    // A tap by touch, then a selection of "words".
    QTest::touchEvent(&window, finger.get()).press(0, over(0, 2));
    QTest::touchEvent(&window, finger.get()).release(0, over(0, 2));
    frames();
    ASSERT_TRUE(editor->touchMode());
    editor->state()->setSelection(DocumentSelection{DocumentPosition::text(id(0), 6), DocumentPosition::text(id(0), 11)});
    ASSERT_TRUE(waitUntil([this] { return editor->touchHandle(0) && editor->touchHandle(1); }));
    // Each handle hangs below its end of the selection.
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        TouchSelectionHandleItem* handle = editor->touchHandle(which);
        const QPointF stem = handle->mapToScene(QPointF(handle->width() / 2, 0));
        const QPoint end = over(0, which == 0 ? 6 : 11);
        EXPECT_NEAR(stem.x(), end.x() - 1, 1.5);
        EXPECT_GT(stem.y(), end.y());
    }

    // The extent's handle dragged down to "Bravo": the magnifier shows while it moves.
    TouchSelectionHandleItem* extent = editor->touchHandle(1);
    const QPoint knob = extent->mapToScene(QPointF(extent->width() / 2, extent->height() - 8)).toPoint();
    QTest::touchEvent(&window, finger.get()).press(0, knob);
    frames();
    const QPoint drop = knob + (over(1, 3) - over(0, 11));
    QTest::touchEvent(&window, finger.get()).move(0, drop);
    frames();
    ASSERT_TRUE(editor->magnifier()) << "the magnifier shows while a handle moves";
    EXPECT_TRUE(waitUntil([this] { return editor->magnifier() && editor->magnifier()->progress() == 1.0; }));
    const QPointF circle = editor->magnifier()->mapToScene(
        QPointF(editor->magnifier()->width() / 2, editor->magnifier()->height() / 2));
    EXPECT_LT(circle.y(), drop.y() - 50) << "the circle sits above the finger";
    QTest::touchEvent(&window, finger.get()).release(0, drop);
    frames();
    const auto selection = editor->state()->getCurrentSelection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->base, DocumentPosition::text(id(0), 6));
    EXPECT_EQ(selection->extent.nodeId, id(1)) << "the extent moved into the second paragraph";
    EXPECT_TRUE(waitUntil([this] { return !editor->magnifier(); })) << "the magnifier fades out after the drag";

    // The mouse again: the handles go.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, over(1, 2));
    frames();
    EXPECT_FALSE(editor->touchMode());
    EXPECT_FALSE(editor->touchHandle(0));
    EXPECT_FALSE(editor->touchHandle(1));
}

}  // namespace touch_selection_view_test
