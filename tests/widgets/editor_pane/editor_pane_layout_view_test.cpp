// The pane's view on the offscreen platform with a real note: the spinner
// while the stored document loads, the two layouts, the fixed page, the
// zoom by wheel and its sideways scrolling, and the pen gate.
#include "editor_pane_view_fixture.h"
#include "widgets/editor_pane/editor_pane_header.h"

#include "services/knowledge_service/knowledge_service.h"
#include "core/editor/block_drag_controller.h"
#include "widgets/block_drag/block_drag_gutter_strip.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"
#include "widgets/virtual_blocks/note_header_builder.h"
#include "widgets/virtual_blocks/note_header_controller.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/editor_pane/editor_pane_binding.h"

#include <cmath>

namespace editor_pane_layout_view_test {

using namespace editor_pane_test;

class EditorPaneLayoutViewTest : public EditorPaneViewTest {
protected:
    // The wheel turned away from the user zooms in one step, towards the
    // user out: one step up and two down from 100 % end at 90 %.
    void zoomInThenOutTwice(EditorPaneState& pane, QPointF at) {
        wheel(at, 120, Qt::ControlModifier);
        EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 1.1, 1e-9);
        wheel(at, -120, Qt::ControlModifier);
        wheel(at, -120, Qt::ControlModifier);
        EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 0.9, 1e-9);
    }
};

TEST_F(EditorPaneLayoutViewTest, SpinnerWhileTheStoredDocumentLoadsThenTheEditor) {
    auto note = newNote(QStringLiteral("Loaded"), {QStringLiteral("body text")});
    EditorPaneState& pane = create(note);
    ASSERT_TRUE(pane.part<EditorPaneBinding>()->loadingPrimaryJson());
    showView(pane, {800, 600});
    ASSERT_NE(part("paneSpinner"), nullptr);
    EXPECT_TRUE(part("paneSpinner")->isVisible());
    EXPECT_FALSE(part("pageScroll")->isVisible());
    EXPECT_EQ(pane.editorItem(), nullptr);

    runSync(pane.load());
    frame(pane);
    settle();
    EXPECT_FALSE(part("paneSpinner")->isVisible());
    EXPECT_TRUE(part("pageScroll")->isVisible());
    ASSERT_NE(pane.editorItem(), nullptr);
    EXPECT_EQ(pane.editorItem()->parentItem(), part("paneEditorHost"));
    EXPECT_GT(pane.editorItem()->height(), 400);
}

TEST_F(EditorPaneLayoutViewTest, ModernLayoutDrawsTheHeaderInTheEditorClassicAboveIt) {
    auto note = newNote(QStringLiteral("Modern"), {QStringLiteral("text")});
    EditorPaneState& modern = create(note);
    loadAndShow(modern);
    EXPECT_FALSE(part("editorHeader")->isVisible());
    ASSERT_NE(modern.part<EditorPaneHeader>()->headerBuilder(), nullptr);
    ASSERT_NE(modern.editorItem()->state()->document(), nullptr);
    EXPECT_EQ(modern.editorItem()->state()->document()->nodes().first()->id(), blocks::kVirtualHeaderId);
    // The editor starts right under the formatting strip: its first block is the header.
    QQuickItem* strip = part("paneToolbar");
    ASSERT_NE(strip, nullptr);
    EXPECT_NEAR(part("paneEditorHost")->mapToItem(view, QPointF(0, 0)).y(), strip->mapToItem(view, QPointF(0, strip->height())).y(), 1);

    delete view;
    view = nullptr;
    window.reset();
    auto other = newNote(QStringLiteral("Classic"), {QStringLiteral("text")});
    EditorPaneState& classic = create(other, [](EditorPaneArgs& a) { a.settings.editorLayoutMode = QStringLiteral("classic"); });
    loadAndShow(classic);
    EXPECT_TRUE(part("editorHeader")->isVisible());
    EXPECT_TRUE(part("headerMore")->isVisible());
    EXPECT_EQ(quick_items::find(view, QStringLiteral("noteHeader")), nullptr);
    EXPECT_GT(part("paneEditorHost")->mapToItem(view, QPointF(0, 0)).y(), 40);
}

TEST_F(EditorPaneLayoutViewTest, FixedA4PageIsLaidOutAtNinetySixDotsPerInchAndCentred) {
    auto note = newNote(QStringLiteral("Page"), {QStringLiteral("text")});
    EditorPaneState& pane = create(note, [](EditorPaneArgs& a) {
        a.settings.pageSizeMode = QStringLiteral("fixed");
        a.settings.pagePaperPreset = QStringLiteral("A4");
        a.settings.pageMarginLeftMm = 25.4;
        a.settings.pageMarginRightMm = 12.7;
        a.settings.pageMarginTopMm = 25.4;
    });
    loadAndShow(pane, {1000, 700});
    QQuickItem* page = part("editorPage");
    QQuickItem* host = part("paneEditorHost");
    const QRectF pageRect = page->mapRectToItem(view, QRectF(0, 0, page->width(), page->height()));
    EXPECT_NEAR(pageRect.width(), 793.7007874015749, 1e-6);
    EXPECT_NEAR(pageRect.left(), (1000 - 793.7007874015749) / 2, 1e-6);
    EXPECT_NEAR(pageRect.top(), 16 + part("pageScroll")->mapToItem(view, QPointF(0, 0)).y(), 1e-6);
    const QRectF hostRect = host->mapRectToItem(view, QRectF(0, 0, host->width(), host->height()));
    EXPECT_NEAR(hostRect.left() - pageRect.left(), 96, 1e-6);
    EXPECT_NEAR(pageRect.right() - hostRect.right(), 48, 1e-6);
    EXPECT_NEAR(hostRect.top() - pageRect.top(), 96, 1e-6);
    EXPECT_EQ(pane.editorItem()->width(), host->width());
    // The block grips live in the page's left margin, driven by the editor's controller.
    auto* strip = qobject_cast<BlockDragGutterStrip*>(part("pageGutterStrip"));
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_NEAR(strip->width(), 96, 1e-6);
    EXPECT_EQ(strip->controller(), &pane.editorItem()->state()->blockDrag().blockDragController());
    EXPECT_FALSE(pane.editorItem()->gutterStrip()) << "the editor draws none of its own on a fixed page";

    // Zoomed out, the page stays centred and nothing scrolls sideways.
    pane.part<EditorPanePage>()->setPageZoom(0.5);
    settle();
    const QRectF half = page->mapRectToItem(view, QRectF(0, 0, page->width(), page->height()));
    EXPECT_NEAR(half.width(), 793.7007874015749 / 2, 1e-6);
    EXPECT_NEAR(half.left(), (1000 - half.width()) / 2, 1e-6);
    EXPECT_FALSE(part("pageScroll")->property("scrolls").toBool());
}

// In source mode the pane itself takes Ctrl+wheel over the page, in the
// same directions as the rich editor (it zoomed out for a wheel turned away).
TEST_F(EditorPaneLayoutViewTest, CtrlWheelOverTheSourcePageZoomsAsOverTheRichOne) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Zoom"), {QStringLiteral("text")}),
                                   [](EditorPaneArgs& a) { a.settings.previewMode = QStringLiteral("markdown"); });
    loadAndShow(pane, {800, 600});
    ASSERT_TRUE(shows("paneSourceHost"));
    zoomInThenOutTwice(pane, QPointF(400, 300));
}

TEST_F(EditorPaneLayoutViewTest, CtrlWheelZoomsOneStepAndAWideZoomScrollsSideways) {
    auto note = newNote(QStringLiteral("Zoom"), {QStringLiteral("text")});
    EditorPaneState& pane = create(note);
    loadAndShow(pane, {800, 600});
    auto* scroll = part("pageScroll");
    EXPECT_FALSE(scroll->property("scrolls").toBool());
    EXPECT_DOUBLE_EQ(scroll->property("contentWidth").toDouble(), 800);

    const QPointF middle(400, 300);
    zoomInThenOutTwice(pane, middle);
    // Without Ctrl a wheel scrolls, never zooms.
    wheel(middle, 120, Qt::NoModifier);
    EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 0.9, 1e-9);

    pane.part<EditorPanePage>()->setPageZoom(1.5);
    settle();
    EXPECT_TRUE(scroll->property("scrolls").toBool());
    EXPECT_NEAR(scroll->property("contentWidth").toDouble(), 1200, 1e-9);
    EXPECT_TRUE(scroll->property("interactive").toBool());
    QQuickItem* bar = part("pageHScrollBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    scroll->setProperty("contentX", 400);
    settle();
    EXPECT_NEAR(part("editorPage")->mapToItem(view, QPointF(0, 0)).x(), -400, 1e-6);
}

TEST_F(EditorPaneLayoutViewTest, PenModeAbsorbsClicksOnTheText) {
    auto note = newNote(QStringLiteral("Pen"), {QStringLiteral("text to click")});
    // The classic layout puts the text at the top of the editor.
    EditorPaneState& pane = create(note, [](EditorPaneArgs& a) { a.settings.editorLayoutMode = QStringLiteral("classic"); });
    loadAndShow(pane, {800, 600});
    RichDocEditor* editor = pane.editorItem();
    ASSERT_NE(editor, nullptr);
    const QPointF inText = editor->mapToScene(QPointF(editor->bodyGeometry().left + 30, editor->bodyGeometry().top + 10));

    view->forceActiveFocus();
    ASSERT_FALSE(editor->surface()->hasActiveFocus());
    pane.part<EditorPanePen>()->togglePenMode();
    ASSERT_TRUE(pane.part<EditorPanePen>()->penMode());
    settle();
    EXPECT_TRUE(part("penGate")->isVisible());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, inText.toPoint());
    settle();
    EXPECT_FALSE(editor->surface()->hasActiveFocus());

    view->forceActiveFocus();
    pane.part<EditorPanePen>()->togglePenMode();
    settle();
    EXPECT_FALSE(part("penGate")->isVisible());
    frame(pane);
    EXPECT_TRUE(editor->surface()->hasActiveFocus()) << "leaving pen mode gives the keys back to the text";
    view->forceActiveFocus();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, inText.toPoint());
    settle();
    frame(pane);
    EXPECT_TRUE(editor->surface()->hasActiveFocus());
}

TEST_F(EditorPaneLayoutViewTest, AClickBelowTheHeaderOfANewNoteTypesIntoItsText) {
    auto note = newNote(QStringLiteral("Fresh"));
    EditorPaneState& pane = create(note);
    loadAndShow(pane, {900, 700});
    RichDocEditor* editor = pane.editorItem();
    const QPointF middle = editor->mapToScene(QPointF(editor->width() / 2, editor->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, middle.toPoint());
    settle();
    frame(pane);
    for (const QChar c : QStringLiteral("typed")) {
        QTest::keyClick(window.get(), c.toLatin1());
        frame(pane);
    }
    QQuickItem* focused = window->activeFocusItem();
    EXPECT_TRUE(pane.paragraphs().join(QLatin1Char('|')).contains(QStringLiteral("typed")))
        << qPrintable(pane.paragraphs().join(QLatin1Char('|'))) << " focus: "
        << qPrintable(focused ? focused->objectName() + QStringLiteral("/") + QString::fromLatin1(focused->metaObject()->className()) : QStringLiteral("none"));
}

}  // namespace editor_pane_layout_view_test

namespace editor_pane_layout_view_test {

// On lined paper the header's top margin and its whole height are rounded up
// to the editor's lines, so the body's first line sits on a rule.
TEST_F(EditorPaneLayoutViewTest, OnLinedPaperTheHeaderTakesWholeLines) {
    for (const bool lined : {false, true}) {
        SCOPED_TRACE(lined ? "lined" : "plain");
        auto note = newNote(lined ? QStringLiteral("Lined") : QStringLiteral("Plain"), {QStringLiteral("text")});
        EditorPaneState& pane = create(note, [lined](EditorPaneArgs& a) { a.settings.editorLined = lined; });
        loadAndShow(pane);
        ASSERT_NE(pane.part<EditorPaneHeader>()->headerBuilder(), nullptr);
        NoteHeaderController* header = pane.part<EditorPaneHeader>()->headerBuilder()->state();
        ASSERT_NE(header, nullptr);
        const double unit = pane.editorItem()->state()->styles().typography().ruleUnitPx;
        const double margin = pane.part<EditorPaneHeader>()->headerBuilder()->topMargin;
        ASSERT_GT(unit, 0);
        ASSERT_GT(std::fmod(margin, unit), 0.5) << "the margin alone would not fall on a line";
        const std::optional<QRectF> rect = pane.editorItem()->surface()->componentRect(blocks::kVirtualHeaderId);
        ASSERT_TRUE(rect.has_value());
        if (lined) {
            EXPECT_DOUBLE_EQ(header->topPadding(), std::max(1.0, std::ceil(margin / unit)) * unit);
            EXPECT_NEAR(std::remainder(rect->height(), unit), 0, 1e-6) << rect->height() << " / " << unit;
        } else {
            EXPECT_DOUBLE_EQ(header->topPadding(), margin);
            EXPECT_DOUBLE_EQ(rect->height(), header->item()->implicitHeight());
        }
        delete view;
        view = nullptr;
        window.reset();
    }
}

// The classic layout shows the note's links under the page; the modern one
// keeps them in its footer, so no panel is placed there.
TEST_F(EditorPaneLayoutViewTest, TheClassicLayoutShowsTheLinksPanelUnderThePage) {
    KnowledgeService knowledge;
    KnowledgeService::setInstance(&knowledge);
    auto linking = newNote(QStringLiteral("Linking"), {QStringLiteral("x")});
    auto open = newNote(QStringLiteral("Garden"), {QStringLiteral("text")});
    indexPlainTexts(knowledge, {linking, open}, {{linking->id(), QStringLiteral("see [[garden]]")}});
    for (const bool classic : {true, false}) {
        SCOPED_TRACE(classic ? "classic" : "modern");
        EditorPaneState& pane = create(open, [&](EditorPaneArgs& a) {
            if (classic) a.settings.editorLayoutMode = QStringLiteral("classic");
            BacklinksPanelInputs in;
            in.note = open;
            in.allNotes = [linking, open] { return QList<std::shared_ptr<NoteEntry>>{linking, open}; };
            a.backlinksPanel = std::make_shared<BacklinksPanelController>(std::move(in));
        });
        loadAndShow(pane);
        QQuickItem* panel = part("backlinksPanel");
        if (classic) {
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(panel->isVisible());
            EXPECT_GT(panel->height(), 30);
            const QRectF page = part("paneBody")->mapRectToItem(view, part("paneBody")->boundingRect());
            const QRectF links = panel->mapRectToItem(view, panel->boundingRect());
            EXPECT_GE(links.top(), page.bottom()) << "under the page";
            EXPECT_EQ(pane.backlinksPanel()->incomingCount(), 1);
        } else {
            EXPECT_TRUE(panel == nullptr || !panel->isVisible());
        }
        delete view;
        view = nullptr;
        window.reset();
    }
    KnowledgeService::setInstance(nullptr);
}

}  // namespace editor_pane_layout_view_test

namespace editor_pane_layout_view_test {

// More tags than one line holds: the chips wrap inside the header, which
// grows, and the note's text starts below the last line of chips.
TEST_F(EditorPaneLayoutViewTest, TagsThatDoNotFitWrapAndPushTheTextDown) {
    auto note = newNote(QStringLiteral("Tagged"), {QStringLiteral("text")});
    QStringList tags;
    for (int i = 0; i < 12; ++i) tags << QStringLiteral("long-tag-name-%1").arg(i);
    note->meta().setTags(tags);
    EditorPaneState& pane = create(note, [](EditorPaneArgs& a) { a.settings.headerMetaPinned = true; });
    loadAndShow(pane, {800, 600});
    NoteHeaderController* header = pane.part<EditorPaneHeader>()->headerBuilder()->state();
    ASSERT_NE(header, nullptr);
    const double before = header->item()->implicitHeight();
    clickOn(quick_items::find(header->item(), QStringLiteral("overflowChip")));
    frame(pane);
    settle();
    ASSERT_EQ(header->shownTags().size(), 12);

    QQuickItem* editor = pane.editorItem();
    const double editorRight = editor->mapToScene(QPointF(editor->width(), 0)).x();
    double lowest = 0;
    QSet<int> rows;
    for (int i = 0; i < 12; ++i) {
        QQuickItem* chip = quick_items::find(header->item(), QStringLiteral("tagChip_%1").arg(i));
        ASSERT_NE(chip, nullptr) << i;
        const QRectF r = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
        EXPECT_LE(r.right(), editorRight) << "chip " << i << " runs off the page";
        rows << int(std::round(r.top()));
        lowest = std::max(lowest, r.bottom());
    }
    EXPECT_GE(rows.size(), 2) << "the chips stay on one line";
    EXPECT_GT(header->item()->implicitHeight(), before);
    // The first line of the text lies below the chips.
    docedit::DocumentEditorItem* surface = pane.editorItem()->surface();
    const QString bodyId = pane.editorItem()->state()->document()->nodes().at(1)->id();
    const std::optional<QRectF> body = surface->componentRect(bodyId);
    ASSERT_TRUE(body.has_value());
    const double bodyTop = surface->mapToScene(body->topLeft()).y();
    EXPECT_GE(bodyTop, lowest - 0.5) << "the text lies under the chips";
}

}  // namespace editor_pane_layout_view_test
