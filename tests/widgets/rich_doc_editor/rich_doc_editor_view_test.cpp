// The editor item's layers in a window on the offscreen platform: the body
// paddings and input role, the loading card while a large note loads, and
// the toast.
#include "editor_state_fixture.h"

#include "widgets/rich_doc_editor/breathing_caret_overlay.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_layers.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace rich_doc_editor_view_test {

using namespace editor_state_fixture;

namespace {

class RichDocEditorViewTest : public ::testing::Test {
protected:
    void open(int width, const QString& markdown) {
        window.resize(width, 500);
        item = new RichDocEditor(window.contentItem());
        item->setSize(QSizeF(width, 500));
        item->setTimerSource(timers, timers->clock());
        RichDocEditorParams p;
        p.noteId = QStringLiteral("note-7");
        p.initialMarkdown = markdown;
        item->setParams(std::move(p));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QQuickWindow window;
    RichDocEditor* item = nullptr;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
};

}  // namespace

TEST_F(RichDocEditorViewTest, BodyPaddingsAndInputRole) {
    open(1000, QStringLiteral("Hello"));
    EXPECT_EQ(item->surface()->inputRole(), QStringLiteral("tessik_editor_note-7"));
    EXPECT_EQ(item->surface()->position(), QPointF(60, 20));
    EXPECT_EQ(item->surface()->width(), 1000 - 60 - 48 - 16);
    EXPECT_EQ(item->surface()->height(), 500 - 20 - 48);
}

TEST_F(RichDocEditorViewTest, LoadingCardShowsWhileALargeNoteLoads) {
    open(800, QString(6000, QLatin1Char('x')));
    ASSERT_TRUE(item->state()->isLoading_);
    EXPECT_TRUE(item->loadingOverlay()->isVisible());
    EXPECT_TRUE(item->loadingOverlay()->title().contains(QStringLiteral("5.9 KB"))) << item->loadingOverlay()->title().toStdString();
    for (int i = 0; i < 5 && item->state()->isLoading_; ++i) timers->advance(60ms);
    ASSERT_FALSE(item->state()->isLoading_);
    EXPECT_FALSE(item->loadingOverlay()->isVisible());
}

TEST_F(RichDocEditorViewTest, ToastShowsOverTheEditorAndGoesAfter1500ms) {
    open(800, QStringLiteral("Hello"));
    item->state()->showEditorToast(QStringLiteral("Copied to clipboard"), QStringLiteral("copy"));
    EXPECT_TRUE(item->toastItem()->isVisible());
    EXPECT_EQ(item->toastItem()->message(), QStringLiteral("Copied to clipboard"));
    EXPECT_EQ(item->toastItem()->y(), 200);
    EXPECT_EQ(item->toastItem()->acceptedMouseButtons(), Qt::NoButton) << "clicks pass through";
    timers->advance(1500ms);
    EXPECT_FALSE(item->toastItem()->isVisible());
}

TEST_F(RichDocEditorViewTest, ScrollBarThumbFollowsTheScrollAndDragsIt) {
    QStringList lines;
    for (int i = 0; i < 150; ++i) lines << QStringLiteral("Line %1 of a long note").arg(i);
    open(800, lines.join(QStringLiteral("\n\n")));
    for (int i = 0; i < 5 && item->state()->isLoading_; ++i) timers->advance(60ms);
    item->surface()->updateLayout();
    item->surface()->setContentY(0);
    const QRectF atTop = item->scrollBar()->thumbRect();
    ASSERT_FALSE(atTop.isEmpty());
    EXPECT_EQ(atTop.width(), 6);
    EXPECT_EQ(atTop.top(), 6);
    item->scrollBar()->onScroll(400);
    EXPECT_EQ(item->surface()->contentY(), 400);
    EXPECT_GT(item->scrollBar()->thumbRect().top(), atTop.top());
}

TEST(BreathingCaret, OpacityEasesDownAndBackEvery900ms) {
    EXPECT_DOUBLE_EQ(BreathingCaretOverlay::opacityAt(0), 1.0);
    EXPECT_NEAR(BreathingCaretOverlay::opacityAt(900), 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(BreathingCaretOverlay::opacityAt(1800), 1.0);
    EXPECT_NEAR(BreathingCaretOverlay::opacityAt(450), 0.6, 1e-9) << "halfway down at half time";
    EXPECT_GT(BreathingCaretOverlay::opacityAt(100), BreathingCaretOverlay::opacityAt(200));
    EXPECT_LT(BreathingCaretOverlay::opacityAt(1000), BreathingCaretOverlay::opacityAt(1100));
}

}  // namespace rich_doc_editor_view_test
