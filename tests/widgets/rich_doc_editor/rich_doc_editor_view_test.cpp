// The editor item's layers in a window on the offscreen platform: the body
// paddings and input role, the loading card while a large note loads, the
// toast and the caret.
#include "editor_state_fixture.h"

#include "core/doc_codec/draft_envelope.h"
#include "platform/motion_preference.h"
#include "widgets/rich_doc_editor/breathing_caret_overlay.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_layers.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace rich_doc_editor_view_test {

using namespace editor_state_fixture;

namespace {

class RichDocEditorViewTest : public ::testing::Test {
protected:
    void open(int width, const QString& markdown, const std::optional<QString>& draft = std::nullopt) {
        window.resize(width, 500);
        item = new RichDocEditor(window.contentItem());
        item->setSize(QSizeF(width, 500));
        item->setTimerSource(timers, timers->clock());
        RichDocEditorParams p;
        p.noteId = QStringLiteral("note-7");
        p.initialMarkdown = markdown;
        p.initialDraftJson = draft;
        item->setParams(std::move(p));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The block at the top of the surface, laid out as a frame would.
    QString topNodeId() {
        docedit::DocumentEditorItem* surface = item->surface();
        surface->updateLayout();
        const auto at = surface->positionAt(surface->itemToDocument(QPointF(20, 8)));
        return at ? at->nodeId : QString();
    }
    // The bar is drawn with the breath as of the last step of the ambient
    // grid, `intoBreathMs` being where the breath stands now.
    double breathAtLastStep(qint64 intoBreathMs) const {
        return BreathingCaretDocumentOverlay::opacityAt(intoBreathMs - timers->clock()->nowMs() % ambient_steps::kStepMs);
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
    ASSERT_TRUE(item->state()->loading().isLoading_);
    EXPECT_TRUE(item->loadingOverlay()->isVisible());
    EXPECT_TRUE(item->loadingOverlay()->title().contains(QStringLiteral("5.9 KB"))) << item->loadingOverlay()->title().toStdString();
    for (int i = 0; i < 5 && item->state()->loading().isLoading_; ++i) timers->advance(60ms);
    ASSERT_FALSE(item->state()->loading().isLoading_);
    EXPECT_FALSE(item->loadingOverlay()->isVisible());
}

TEST_F(RichDocEditorViewTest, ALargeStoredNoteShowsItsTopUncoveredWhileTheRestGoesIn) {
    open(800, QString(), QString::fromUtf8(doc_codec::writeDraftJson(paragraphs(1000), 1)));
    ASSERT_TRUE(item->state()->loading().isLoading_);
    EXPECT_FALSE(item->loadingOverlay()->isVisible());
    EXPECT_EQ(topNodeId(), "p0");
    for (int i = 0; i < 5 && item->state()->loading().isLoading_; ++i) timers->advance(60ms);
    ASSERT_FALSE(item->state()->loading().isLoading_);
    EXPECT_EQ(item->state()->document()->nodeCount(), 1000);
    EXPECT_FALSE(item->loadingOverlay()->isVisible());
    EXPECT_EQ(topNodeId(), "p0");
}

TEST_F(RichDocEditorViewTest, ToastShowsOverTheEditorAndGoesAfter1500ms) {
    open(800, QStringLiteral("Hello"));
    item->state()->toasts().showEditorToast(QStringLiteral("Copied to clipboard"), QStringLiteral("copy"));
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
    for (int i = 0; i < 5 && item->state()->loading().isLoading_; ++i) timers->advance(60ms);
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

TEST(BreathingCaret, OpacityEasesToNothingAndBackEvery900ms) {
    const struct {
        qint64 ms;
        double opacity;
    } cases[] = {{0, 1.0}, {450, 0.5}, {900, 0.0}, {1350, 0.5}, {1800, 1.0}, {2250, 0.5}};
    for (const auto& c : cases) {
        EXPECT_NEAR(BreathingCaretDocumentOverlay::opacityAt(c.ms), c.opacity, 1e-6) << c.ms;
    }
    // Eased: slow at the ends, fastest through the middle.
    EXPECT_LT(1.0 - BreathingCaretDocumentOverlay::opacityAt(90), 0.05);
    EXPECT_GT(BreathingCaretDocumentOverlay::opacityAt(400) - BreathingCaretDocumentOverlay::opacityAt(490), 0.15);
    EXPECT_LT(BreathingCaretDocumentOverlay::opacityAt(1000), BreathingCaretDocumentOverlay::opacityAt(1100));
}

TEST_F(RichDocEditorViewTest, TheCaretBreathesOnTheDrivenClockAndRestartsOnEveryChange) {
    open(800, QStringLiteral("Hello world"));
    item->surface()->forceActiveFocus();
    BreathingCaretDocumentOverlay* caret = item->caretOverlay();
    docedit::DocumentComposer& composer = item->surface()->editor()->composer();
    ASSERT_TRUE(composer.selection());
    ASSERT_TRUE(caret->breathing());
    EXPECT_EQ(caret->opacity(), 1.0) << "full after a change";
    EXPECT_TRUE(caret->box()->isVisible());
    EXPECT_EQ(caret->box()->width(), 2);

    timers->advance(450ms);
    EXPECT_NEAR(caret->opacity(), 0.5, 1e-6);
    EXPECT_NEAR(caret->box()->drawnColor().alphaF(), breathAtLastStep(450), 0.01);

    // A move during the fade shows it at full opacity at once.
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(caret->opacity(), 1.0);
    EXPECT_EQ(caret->box()->drawnColor().alphaF(), 1.0f);

    // An expanded selection puts the bar at its extent.
    const auto sel = *composer.selection();
    const QString nodeId = sel.extent.nodeId;
    composer.setSelection(
        docedit::DocumentSelection{docedit::DocumentPosition::text(nodeId, 0), docedit::DocumentPosition::text(nodeId, 5)});
    const auto extentEdge = item->surface()->rectForPosition(composer.selection()->extent);
    ASSERT_TRUE(extentEdge);
    EXPECT_EQ(caret->box()->x(), item->surface()->documentToItem(extentEdge->topLeft()).x() - 1);
    EXPECT_EQ(caret->box()->height(), extentEdge->height());

    // No selection: hidden, nothing ticks.
    composer.clearSelection();
    EXPECT_EQ(caret->opacity(), 0.0);
    EXPECT_FALSE(caret->box()->isVisible());
    timers->advance(16ms);
    EXPECT_FALSE(caret->breathing());
}

TEST_F(RichDocEditorViewTest, TheCaretKeepsInsideTheLayerAndDrawsItsColourTimesTheBreath) {
    open(800, QStringLiteral("Hello"));
    item->surface()->forceActiveFocus();
    BreathingCaretDocumentOverlay* caret = item->caretOverlay();
    caret->setColor(QColor(10, 20, 30, 128));
    timers->advance(450ms);
    ASSERT_NEAR(caret->opacity(), 0.5, 1e-6);
    EXPECT_NEAR(caret->box()->drawnColor().alphaF(), 128.0 / 255 * breathAtLastStep(450), 0.01);

    // The layer narrower than the caret's place: the bar ends at its edge.
    QTest::keyClick(&window, Qt::Key_End);
    caret->setWidth(20);
    const auto r = caret->caretRect();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->left(), 18);
    EXPECT_EQ(r->width(), 2);
}

TEST_F(RichDocEditorViewTest, WithReducedMotionTheCaretIsSolidAndDrawsNoFrames) {
    motion_preference::setOverride(true);
    open(800, QStringLiteral("Hello"));
    motion_preference::setOverride(std::nullopt);
    item->surface()->forceActiveFocus();
    BreathingCaretDocumentOverlay* caret = item->caretOverlay();
    EXPECT_FALSE(caret->breathing());
    timers->advance(450ms);
    EXPECT_EQ(caret->opacity(), 1.0);
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_FALSE(caret->breathing()) << "no tick is armed for a solid caret";
    EXPECT_EQ(caret->opacity(), 1.0);
}

TEST_F(RichDocEditorViewTest, ABreathRepaintsTheCaretOnlyThenTheCaretRestsAndNothingIsDrawn) {
    open(800, QStringLiteral("Hello world"));
    item->surface()->forceActiveFocus();
    BreathingCaretDocumentOverlay* caret = item->caretOverlay();
    ASSERT_TRUE(caret->breathing());
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    auto drawsWithin = [&frames](int ms) {
        frames = 0;
        QTest::qWait(ms);
        return frames;
    };
    // Short fades of the controls around the text (the block grip) end by
    // themselves; the window rests once they have. The quiet span outlasts
    // the platform's own delay before a requested frame (a loaded machine's
    // is long), or a frame still to come looks like rest.
    const int quietMs = std::max(150, 2 * qEnvironmentVariableIntValue("QT_QPA_UPDATE_IDLE_TIME"));
    auto settle = [&drawsWithin, quietMs] {
        for (int round = 0; round < 20 && drawsWithin(quietMs) > 0; ++round) {
        }
    };
    settle();

    // A breath frame: the bar's node changes, the painted document does not.
    const int surfacePaints = item->surface()->paintCount();
    const int boxUpdates = caret->box()->nodeUpdates();
    timers->advance(300ms);
    EXPECT_TRUE(QTest::qWaitFor([&frames] { return frames > 0; }, 2000)) << "a breath is drawn";
    QTest::qWait(50);
    EXPECT_GT(caret->box()->nodeUpdates(), boxUpdates);
    EXPECT_EQ(item->surface()->paintCount(), surfacePaints);

    // A pointer move keeps it breathing (from where the breath stands) up to
    // the last full breath within nine seconds: 5 s into the breath, that
    // one ends 12.6 s in (seven breaths of 1.8 s).
    timers->advance(4700ms);
    QTest::mouseMove(&window, QPoint(400, 200));
    timers->advance(7500ms);
    EXPECT_TRUE(caret->breathing());
    EXPECT_GT(caret->opacity(), 0.9) << "close to full just before it rests";
    timers->advance(200ms);
    EXPECT_FALSE(caret->breathing());
    EXPECT_EQ(caret->opacity(), 1.0) << "solid once it rests";
    settle();
    timers->advance(5000ms);
    EXPECT_EQ(drawsWithin(std::max(300, quietMs)), 0) << "a resting caret draws nothing";

    // A key moves the caret: it breathes again from full opacity.
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_TRUE(caret->breathing());
    EXPECT_EQ(caret->opacity(), 1.0);
    timers->advance(450ms);
    EXPECT_NEAR(caret->opacity(), 0.5, 1e-6);

    // Without the focus no tick is armed and nothing is drawn.
    item->surface()->setFocus(false);
    window.contentItem()->forceActiveFocus();
    timers->advance(100ms);
    EXPECT_FALSE(caret->breathing());
    EXPECT_FALSE(caret->box()->isVisible());
    settle();
    timers->advance(2000ms);
    EXPECT_EQ(drawsWithin(std::max(300, quietMs)), 0);
}

}  // namespace rich_doc_editor_view_test
