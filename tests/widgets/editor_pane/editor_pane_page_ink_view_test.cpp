// Handwriting over the pane's page in an offscreen window, with tablet
// events carrying pressure and the mouse: a stroke over a paragraph follows
// it when a line is typed above, strokes written while scrolled keep their
// place in the text, the drawn frame shows the ink where it belongs, a
// stylus enters pen mode by itself and waits 250 ms after Done, a locked
// note shows only its message, the strip stays inside the page, and a
// stroke printed at once is on the printed page beside its paragraph.
#include "editor_pane_view_fixture.h"
#include "widgets/editor_pane/editor_pane_print.h"

#include "support/ink_memory_vault.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/page_ink/page_ink_layer.h"
#include "widgets/print_preview/print_preview_dialog.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QImage>
#include <QtGui/QPointingDevice>
#include <QtGui/QTabletEvent>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>

namespace editor_pane_page_ink_view_test {

using namespace editor_pane_test;
using namespace std::chrono_literals;

std::unique_ptr<QPointingDevice> stylus() {
    return std::make_unique<QPointingDevice>(
        QStringLiteral("page ink stylus"), 5151, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure | QInputDevice::Capability::XTilt, 1, 3);
}

class EditorPanePageInkViewTest : public EditorPaneViewTest {
protected:
    void SetUp() override {
        EditorPaneViewTest::SetUp();
        InkStrokeStore::setInstanceForTests(&inkStore);
    }
    void TearDown() override {
        EditorPaneViewTest::TearDown();
        InkStrokeStore::setInstanceForTests(nullptr);
    }

    EditorPaneState& shown(int paragraphs = 3, const std::function<void(EditorPaneArgs&)>& edit = {},
                           const std::function<void(NoteEntry&)> before = {}) {
        QStringList texts;
        for (int i = 0; i < paragraphs; ++i) texts << QStringLiteral("Paragraph %1 of the page").arg(i);
        note = newNote(QStringLiteral("Ink page"), texts);
        if (before) before(*note);
        block0 = note->id().left(4) + QStringLiteral("-");
        EditorPaneState& pane = create(note, edit);
        loadAndShow(pane, {900, 640});
        pen = pane.part<EditorPanePen>();
        layer = qobject_cast<PageInkLayer*>(part("pageInkLayer"));
        return pane;
    }
    QString block(int i) const { return block0 + QString::number(i); }
    double blockTop(EditorPaneState& pane, int i) { return pane.controller()->getBlockRect(block(i))->top(); }

    // Where the editor draws a block, in the window.
    QRectF drawnBlock(EditorPaneState& pane, int i) {
        docedit::DocumentEditorItem* surface = pane.editorItem()->surface();
        const QRectF r = *surface->componentRect(block(i));
        return QRectF(surface->mapToScene(surface->documentToItem(r.topLeft())), r.size());
    }
    // A content point of the note in the window.
    QPointF sceneAt(EditorPaneState& pane, double x, double contentY) {
        const QPointF o = layer->contentOrigin();
        return layer->mapToScene(QPointF(o.x() + x, o.y() + contentY - pane.controller()->scrollOffset()));
    }

    void tablet(QEvent::Type type, QPointF at, double pressure, ulong ms) {
        const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::TabletRelease || hovering ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent e(type, device.get(), at, window->mapToGlobal(at), pressure, 20, 0, 0, 0, 0, {}, button, buttons);
        e.setTimestamp(ms);
        QCoreApplication::sendEvent(window.get(), &e);
    }
    void penStroke(QPointF from, QPointF to) {
        tablet(QEvent::TabletPress, from, 0.3, t);
        for (int k = 1; k <= 12; ++k) tablet(QEvent::TabletMove, from + (to - from) * k / 12.0, 0.7, t += 12);
        tablet(QEvent::TabletRelease, to, 0.7, t += 12);
        settle();
    }
    void mouseStroke(QPointF from, QPointF to) {
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from.toPoint());
        for (int k = 1; k <= 12; ++k) {
            QMouseEvent move(QEvent::MouseMove, from + (to - from) * k / 12.0, window->mapToGlobal(from + (to - from) * k / 12.0),
                             Qt::NoButton, Qt::LeftButton, {});
            move.setTimestamp(t += 12);
            QCoreApplication::sendEvent(window.get(), &move);
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to.toPoint());
        settle();
    }
    void penMode(bool on) {
        pen->setPenMode(on);
        advance(0ms);
        nextFrame();
        settle();
    }
    // Whether a pixel within `r` of `at` is of the red ink the tests write
    // with (the text around it is dark, the paper pale).
    bool inkNear(const QImage& img, QPointF at, int r = 3) {
        const double dpr = img.devicePixelRatio();
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const QPoint p = ((at + QPointF(dx, dy)) * dpr).toPoint();
                if (!img.rect().contains(p)) continue;
                const QColor c = img.pixelColor(p);
                if (c.red() > 150 && c.green() < 110 && c.blue() < 110) return true;
            }
        return false;
    }

    ink_memory_vault::Vault inkVault;
    InkStrokeStore inkStore{inkVault.vault(), inkVault.timers->clock(), inkVault.timers};
    std::unique_ptr<QPointingDevice> device = stylus();
    std::shared_ptr<NoteEntry> note;
    QString block0;
    EditorPanePen* pen = nullptr;
    PageInkLayer* layer = nullptr;
    ulong t = 1000;
    bool hovering = false;
};

TEST_F(EditorPanePageInkViewTest, AStrokeOverAParagraphMovesWithItWhenALineIsTypedAbove) {
    EditorPaneState& pane = shown();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(shows("pageInkStrip")) << "no strip outside pen mode";
    // Each a picture the size of the page: none on a page without ink.
    EXPECT_FALSE(layer->holdsPicture());
    EXPECT_FALSE(layer->liveHoldsPicture());
    penMode(true);
    ASSERT_TRUE(shows("pageInkStrip"));
    ASSERT_EQ(layer->phaseName(), QStringLiteral("ready"));
    EXPECT_FALSE(layer->holdsPicture());
    EXPECT_TRUE(layer->liveHoldsPicture()) << "ready for the pen's first move";

    const double top = blockTop(pane, 1);
    layer->state().setColorOverride(0xFFE53935);
    penStroke(sceneAt(pane, 40, top + 6), sceneAt(pane, 240, top + 8));
    ASSERT_EQ(layer->strokeCount(), 1);
    const InkStroke stroke = layer->state().strokes().first();
    ASSERT_TRUE(stroke.points.first().pressure().has_value()) << "the stylus's pressure is kept";
    const PageInkAnchor* anchor = layer->state().anchors().find(stroke.id);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->block, block(1));
    EXPECT_EQ(pen->pageInkAnchors(), layer->state().anchors()) << "the anchors reached the note";
    EXPECT_EQ(pen->pageInkBlobId(), layer->state().blobId());

    nextFrame();
    const QImage before = window->grabWindow();
    const double refY = *pageInkStrokeRefY(stroke);
    EXPECT_TRUE(inkNear(before, sceneAt(pane, 140, refY + 1))) << "the stroke is drawn where it was written";
    EXPECT_TRUE(layer->holdsPicture());

    penMode(false);
    EXPECT_FALSE(layer->liveHoldsPicture());
    // A line more in the first paragraph pushes the second down.
    typeAtEnd(pane, QStringLiteral(" and a good many more words that fill this first paragraph to a second line of its "
                                   "own, and then some more words again to be sure it wraps"));
    frame(pane);
    nextFrame();
    settle();
    const double moved = blockTop(pane, 1) - top;
    ASSERT_GT(moved, 10) << "the second paragraph moved down a line";
    const double shown = *pageInkStrokeRefY(layer->state().resolveDisplayStrokes().first());
    EXPECT_NEAR(shown - refY, moved, 0.01);
    EXPECT_DOUBLE_EQ(*pageInkStrokeRefY(layer->state().strokes().first()), refY) << "stored where it was written";
    nextFrame();
    const QImage after = window->grabWindow();
    EXPECT_TRUE(inkNear(after, sceneAt(pane, 140, refY + moved + 1))) << "drawn a line lower";
    EXPECT_FALSE(inkNear(after, sceneAt(pane, 140, refY + 1))) << "nothing left where it was";
}

TEST_F(EditorPanePageInkViewTest, WrittenWhileScrolledItStaysOnItsTextAndTheWheelScrollsInPenMode) {
    EditorPaneState& pane = shown(60);
    penMode(true);
    const QPointF centre = layer->mapToScene(QPointF(layer->width() / 2, layer->height() / 2));
    wheel(centre, -360, {});
    const double scroll = pane.controller()->scrollOffset();
    ASSERT_GT(scroll, 50) << "the wheel scrolls the note in pen mode";
    const QPointF from = layer->mapToScene(QPointF(layer->contentOrigin().x() + 40, 200));
    mouseStroke(from, from + QPointF(150, 0));
    ASSERT_EQ(layer->strokeCount(), 1);
    const double stored = *pageInkStrokeRefY(layer->state().strokes().first());
    EXPECT_NEAR(stored, 200 - layer->contentOrigin().y() + scroll, 3) << "content coordinates, not the view's";
    const QString under = *pane.controller()->findBlockIdAtViewportY(200 - layer->contentOrigin().y());
    EXPECT_EQ(layer->state().anchors().find(1)->block, under);

    // Escape leaves pen mode; the strip goes with it.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(pen->penMode());
    EXPECT_FALSE(shows("pageInkStrip"));
}

// Pen mode keeps Qt from merging queued moves until it ends, its pen is
// taken away or its pane goes: a hold left behind would keep the whole app
// from merging them.
TEST_F(EditorPanePageInkViewTest, PenModeKeepsEveryMoveUntilItEndsOrItsPenOrPaneGoes) {
    const bool before = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
    const auto restore = qScopeGuard([before] { QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, before); });
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
    const auto merged = [] { return QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents); };
    shown();
    EXPECT_TRUE(merged());
    penMode(true);
    EXPECT_FALSE(merged()) << "pen mode";
    penMode(false);
    EXPECT_TRUE(merged()) << "pen mode ended";
    penMode(true);
    ASSERT_FALSE(merged());
    layer->setPenObject(nullptr);
    EXPECT_TRUE(merged()) << "the pen taken away";
    layer->setPenObject(pen);
    penMode(true);
    ASSERT_FALSE(merged());
    panes.clear();
    EXPECT_TRUE(merged()) << "the pane gone before its view";
}

TEST_F(EditorPanePageInkViewTest, AStylusEntersPenModeAndAfterDoneWaitsUntilItHasBeenAway) {
    shown(3, [](EditorPaneArgs& a) { a.settings.pageInkStylusAutoEnter = true; });
    hovering = true;
    const QPointF over = layer->mapToScene(QPointF(layer->width() / 2, 60));
    tablet(QEvent::TabletMove, over, 0, t += 10);
    settle();
    ASSERT_TRUE(pen->penMode()) << "the first stylus hover enters pen mode";
    penMode(false);
    for (int i = 0; i < 5; ++i) {
        tablet(QEvent::TabletMove, over, 0, t += 10);
        advance(100ms);
    }
    EXPECT_FALSE(pen->penMode()) << "a stylus hovering on does not enter again";
    advance(260ms);
    tablet(QEvent::TabletMove, over, 0, t += 10);
    settle();
    EXPECT_TRUE(pen->penMode()) << "250 ms away re-arms it";
}

TEST_F(EditorPanePageInkViewTest, WithoutTheSettingAStylusLeavesTheTextAlone) {
    shown();
    hovering = true;
    tablet(QEvent::TabletMove, layer->mapToScene(QPointF(layer->width() / 2, 60)), 0, t += 10);
    settle();
    EXPECT_FALSE(pen->penMode());
}

TEST_F(EditorPanePageInkViewTest, ALockedNoteShowsOnlyItsMessageInPenMode) {
    shown(3, {}, [this](NoteEntry& n) {
        n.meta().pageInkBlobId = QStringLiteral("res_ink_locked");
        inkVault.lockedNotes.insert(n.id());
    });
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        return layer->locked();
    }));
    penMode(true);
    EXPECT_TRUE(shows("pageInkLockedPill"));
    EXPECT_FALSE(shows("pageInkStrip"));
    const QPointF from = layer->mapToScene(QPointF(80, 120));
    mouseStroke(from, from + QPointF(100, 0));
    EXPECT_EQ(layer->strokeCount(), 0) << "nothing is collected";
}

TEST_F(EditorPanePageInkViewTest, TheStripDragsToTheEdgeAndADoubleClickBringsItBack) {
    shown();
    penMode(true);
    QQuickItem* handle = part("pageInkDragHandle");
    QQuickItem* strip = part("pageInkStrip");
    ASSERT_TRUE(handle && strip);
    nextFrame();
    const QPointF start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    QTest::mousePress(window.get(), Qt::LeftButton, {}, start.toPoint());
    // Past the page's lower left corner, the pointer kept inside the window.
    const QPointF end(2, window->height() - 2);
    for (int k = 1; k <= 10; ++k) QTest::mouseMove(window.get(), (start + (end - start) * k / 10.0).toPoint());
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, end.toPoint());
    settle();
    nextFrame();
    EXPECT_NEAR(strip->x(), 0, 0.5) << "stopped at the left edge";
    EXPECT_NEAR(strip->y() + strip->height(), layer->height(), 0.5) << "and at the bottom";
    const QPointF stored = layer->state().toolbarOffset();
    EXPECT_NEAR(stored.x(), 8 - (layer->width() - strip->width()), 0.5) << "the clamped displacement";

    const QPointF at = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    QTest::mouseDClick(window.get(), Qt::LeftButton, {}, at.toPoint());
    settle();
    nextFrame();
    EXPECT_EQ(layer->state().toolbarOffset(), QPointF());
    EXPECT_NEAR(layer->width() - strip->x() - strip->width(), 8, 0.5);
    EXPECT_NEAR(strip->y(), 8, 0.5);
}

// Printed before the ink store's debounce wrote it, and after the text
// above it grew, the stroke still lands on the printed sheet beside its
// paragraph's words as laid out for paper.
TEST_F(EditorPanePageInkViewTest, AStrokePrintedRightAfterWritingIsOnThePrintedPage) {
    EditorPaneState& pane = shown(3, [this](EditorPaneArgs& a) {
        a.onLoadAttachment = [this](QString id) -> QCoro::Task<QByteArray> {
            co_return inkVault.files.value(note->id() + u'/' + id);
        };
    });
    penMode(true);
    layer->state().setColorOverride(0xFFE53935);
    const double top = blockTop(pane, 1);
    // Across the paragraph's text as the editor draws it, 40 from its start.
    const QRectF para = drawnBlock(pane, 1);
    penStroke(QPointF(para.left() + 40, para.center().y()), QPointF(para.left() + 240, para.center().y() + 2));
    ASSERT_EQ(layer->strokeCount(), 1);
    ASSERT_EQ(layer->state().anchors().find(1)->block, block(1));
    penMode(false);
    const QString blob = layer->state().blobId().value_or(QString());
    ASSERT_TRUE(inkStore.isPending(note->id(), blob)) << "not written yet";
    // The text above grows: on paper too the stroke stays with its paragraph.
    typeAtEnd(pane, QStringLiteral(" and a good many more words that fill this first paragraph to a second line of its "
                                   "own, and then some more words again to be sure it wraps"));
    frame(pane);
    nextFrame();
    settle();
    ASSERT_GT(blockTop(pane, 1), top + 10);

    pane.part<EditorPanePrint>()->handlePrint();
    PrintPreviewDialog* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        dialog = qobject_cast<PrintPreviewDialog*>(DialogController::topDialog());
        return dialog && dialog->ready();
    }));
    ASSERT_TRUE(dialog->hasPageInk());
    dialog->setIncludeHandwriting(true);
    ASSERT_TRUE(pumpUntil([&] { return dialog->ready() && !dialog->generating(); }));
    ASSERT_TRUE(inkVault.files.contains(note->id() + u'/' + blob)) << "written before the print read it";
    EXPECT_EQ(inkVault.strokesOf(note->id(), blob).size(), 1);
    const PrintLayout& layout = *dialog->layout();
    ASSERT_EQ(layout.overlays().keys(), QList<int>{0});
    const QImage sheet = layout.overlays().value(0);
    // The red ink on the sheet (ratio 3), in the printed column's pixels.
    QRect red;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            if (c.alpha() > 150 && c.red() > 150 && c.green() < 110) red |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(red.isEmpty());
    const PageMargins m = layout.setup().margins;
    const QRectF ink = QRectF(red.x() / 3.0, red.y() / 3.0, red.width() / 3.0, red.height() / 3.0)
                           .translated(-m.left * 96 / 25.4, -m.top * 96 / 25.4);
    // Where the paragraph's text itself printed, found by its words.
    const QTextDocument& doc = layout.document();
    const QTextCursor words = doc.find(QStringLiteral("Paragraph 1 of the page"));
    ASSERT_FALSE(words.isNull());
    const QTextLine line = words.block().layout()->lineForTextPosition(words.positionInBlock());
    const double lineTop = doc.documentLayout()->blockBoundingRect(words.block()).top() + line.y();
    EXPECT_GT(ink.center().y(), lineTop) << "on its paragraph's printed line, not above";
    EXPECT_LT(ink.center().y(), lineTop + line.height()) << "nor below";
    // As far from the text's start as on screen.
    EXPECT_NEAR(ink.left(), 40, 4);
    EXPECT_NEAR(ink.width(), 200, 8);
    dialog->close();
    settle();
}

// The strokes keep the editor's own coordinates, wherever its text surface
// sits in the page: one written across a paragraph's line as the editor
// draws it hangs on that paragraph, and shows where it was written.
TEST_F(EditorPanePageInkViewTest, AStrokeAcrossAParagraphsLineHangsOnThatParagraph) {
    EditorPaneState& pane = shown(3);
    penMode(true);
    for (int i = 0; i < 3; ++i) {
        const QRectF drawn = drawnBlock(pane, i);
        const QPointF from(drawn.left() + 30, drawn.center().y());
        penStroke(from, from + QPointF(160, 1));
        const InkStroke& s = layer->state().strokes().last();
        ASSERT_NE(layer->state().anchors().find(s.id), nullptr);
        EXPECT_EQ(layer->state().anchors().find(s.id)->block, block(i)) << "the paragraph it was written across";
        const InkPoint& first = s.points.first();
        const QPointF shown = layer->mapToScene(layer->contentOrigin() +
                                                QPointF(first.x(), first.y() - pane.controller()->scrollOffset()));
        EXPECT_NEAR(shown.x(), from.x(), 1) << "shown where it was written";
        EXPECT_NEAR(shown.y(), from.y(), 1);
    }
}

}  // namespace editor_pane_page_ink_view_test
