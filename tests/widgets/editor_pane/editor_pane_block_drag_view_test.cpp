// Moving blocks in the pane as a user does, on the offscreen platform: the
// grip beside short and tall blocks, a drag by the grip, a drop below the
// last block and the Alt arrows, each taken back whole by one Control+Z.
#include "editor_pane_view_fixture.h"

#include "core/blocks/virtual_nodes.h"
#include "core/editor/block_drag_controller.h"
#include "widgets/block_drag/block_drag_gutter_strip.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

namespace editor_pane_block_drag_view_test {

using namespace editor_pane_test;

class PaneBlockDragTest : public EditorPaneViewTest {
protected:
    void open(const QStringList& texts) {
        EditorPaneState& pane = create(newNote(QStringLiteral("Moves"), texts));
        loadAndShow(pane, {1000, 800});
        current = &pane;
        editor = pane.editorItem();
        ASSERT_TRUE(editor);
        strip = editor->gutterStrip();
        ASSERT_TRUE(strip);
    }
    RichDocEditorState& state() { return *editor->state(); }
    QStringList body() {
        QStringList out;
        for (const auto& n : state().document()->nodes()) {
            if (const auto* t = docedit::asText(n); t && !blocks::isVirtualNodeId(n->id())) out << t->text().text();
        }
        return out;
    }
    QString idOf(const QString& prefix) {
        for (const auto& n : state().document()->nodes()) {
            if (const auto* t = docedit::asText(n); t && t->text().text().startsWith(prefix)) return n->id();
        }
        ADD_FAILURE() << "no block " << prefix.toStdString();
        return {};
    }
    QRectF boxOf(const QString& prefix) {
        const auto box = state().blockDrag().dragLayoutProvider().getNodeGlobalRect(idOf(prefix));
        EXPECT_TRUE(box) << prefix.toStdString();
        return box.value_or(QRectF());
    }
    // A window point in the strip at a fraction of a block's height.
    QPoint beside(const QString& prefix, double fraction) {
        const QRectF box = boxOf(prefix);
        const QPointF global(strip->mapToGlobal(QPointF(strip->width() / 2, 0)).x(), box.top() + box.height() * fraction);
        return window->mapFromGlobal(global).toPoint();
    }
    void step() {
        settle();
        frame(*current);
    }
    void undo() {
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        step();
    }
    void clickInto(const QString& prefix) {
        nextFrame();  // where the last frame drew the block
        const QRectF box = boxOf(prefix);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, window->mapFromGlobal(box.center()).toPoint());
        step();
    }

    EditorPaneState* current = nullptr;
    RichDocEditor* editor = nullptr;
    BlockDragGutterStrip* strip = nullptr;
};

TEST_F(PaneBlockDragTest, TheGripStandsBesideShortBlocksAndFollowsThePointerOnTallOnes) {
    const QString tall = QStringLiteral("Tall ") + QString(QStringLiteral("words that wrap over many lines ")).repeated(40);
    open({QStringLiteral("Short"), QStringLiteral("Two ") + QString(QStringLiteral("lines of text ")).repeated(8), tall});
    auto gripTopFor = [&](const QString& prefix, double fraction) {
        QTest::mouseMove(window.get(), beside(prefix, fraction));
        step();
        EXPECT_EQ(state().blockDrag().blockDragController().hoveredNodeId(), idOf(prefix));
        EXPECT_EQ(strip->handleOpacity(), 1);
        return strip->handle()->mapToGlobal(QPointF(0, 0)).y() - boxOf(prefix).top();
    };
    for (const QString& prefix : {QStringLiteral("Short"), QStringLiteral("Two")}) {
        SCOPED_TRACE(prefix.toStdString());
        const double h = boxOf(prefix).height();
        ASSERT_LE(h, 80);
        EXPECT_NEAR(gripTopFor(prefix, 0.5), (std::min(h, 40.0) - 24) / 2, 1) << "centred on the first line";
        EXPECT_NEAR(gripTopFor(prefix, 0.9), (std::min(h, 40.0) - 24) / 2, 1) << "wherever the pointer is";
    }
    const QRectF t = boxOf(QStringLiteral("Tall"));
    ASSERT_GT(t.height(), 200);
    const double near = gripTopFor(QStringLiteral("Tall"), 0.2);
    EXPECT_NEAR(near, t.height() * 0.2 - 12, 1.5) << "beside the pointer";
    const double far = gripTopFor(QStringLiteral("Tall"), 0.99);
    EXPECT_NEAR(far, t.height() - 12 - 24, 1.5) << "12 px above the block's bottom at most";
}

TEST_F(PaneBlockDragTest, ADragByTheGripMovesTheBlockAndOneUndoPutsItBack) {
    QStringList texts;
    for (int i = 1; i <= 10; ++i) texts << QStringLiteral("Paragraph %1").arg(i);
    open(texts);
    const QStringList before = body();
    ASSERT_EQ(before, texts);

    QTest::mouseMove(window.get(), beside(QStringLiteral("Paragraph 2"), 0.5));
    step();
    const QPoint grip = strip->handle()->mapToScene(QPointF(12, 12)).toPoint();
    QTest::mouseMove(window.get(), grip);
    step();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, grip);
    step();
    ASSERT_TRUE(state().blockDrag().blockDragController().isDragging());
    // The drag goes on over the text, outside the strip.
    const QRectF fifth = boxOf(QStringLiteral("Paragraph 5"));
    const QPoint overText = window->mapFromGlobal(QPointF(fifth.center().x(), fifth.top() + fifth.height() * 0.9)).toPoint();
    QTest::mouseMove(window.get(), overText);
    step();
    EXPECT_EQ(state().blockDrag().blockDragController().dropIndex(), 5);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, overText);
    step();
    QStringList moved = before;
    moved.move(1, 4);
    EXPECT_EQ(body(), moved);

    undo();
    EXPECT_EQ(body(), before);
}

TEST_F(PaneBlockDragTest, ADropBelowTheLastBlockAddsAnEmptyParagraphThatTheSameUndoTakesAway) {
    open({QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")});
    const QStringList before = body();
    QTest::mouseMove(window.get(), beside(QStringLiteral("Charlie"), 0.5));
    step();
    const QPoint grip = strip->handle()->mapToScene(QPointF(12, 12)).toPoint();
    QTest::mouseMove(window.get(), grip);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, grip);
    step();
    const QPoint below = beside(QStringLiteral("Charlie"), 0.95);
    QTest::mouseMove(window.get(), below);
    step();
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, below);
    step();
    EXPECT_EQ(body(), (QStringList{"Alpha", "Bravo", "", "Charlie"}));

    undo();
    EXPECT_EQ(body(), before) << "no stray empty paragraph";
}

TEST_F(PaneBlockDragTest, AltArrowsMoveTheCaretsBlockAndOneUndoPutsItBack) {
    open({QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")});
    const QStringList before = body();
    clickInto(QStringLiteral("Alpha"));
    QTest::keyClick(window.get(), Qt::Key_Up, Qt::AltModifier);
    step();
    EXPECT_EQ(body(), before) << "the first block stays first";
    ASSERT_TRUE(state().toasts().toast());
    EXPECT_EQ(state().toasts().toast()->message, QStringLiteral("Already at the top"));

    clickInto(QStringLiteral("Bravo"));
    const auto caret = state().composer()->selection()->extent;
    QTest::keyClick(window.get(), Qt::Key_Up, Qt::AltModifier);
    step();
    EXPECT_EQ(body(), (QStringList{"Bravo", "Alpha", "Charlie"}));
    EXPECT_EQ(state().composer()->selection()->extent, caret) << "the caret moves with its block";
    undo();
    EXPECT_EQ(body(), before);

    clickInto(QStringLiteral("Alpha"));
    QTest::keyClick(window.get(), Qt::Key_Down, Qt::AltModifier);
    step();
    EXPECT_EQ(body(), (QStringList{"Bravo", "Alpha", "Charlie"}));
    undo();
    EXPECT_EQ(body(), before);
}

}  // namespace editor_pane_block_drag_view_test
