// What the pane shows around the page, on the offscreen platform with a real
// note: the outline beside the editor or in a drawer, the edge handle, the
// toolbox drawer and its pen-mode lock, focus mode's title, the mini header,
// Shift+wheel and the status row.
#include "core/app_settings/settings_service.h"
#include "widgets/editor_pane/editor_pane_properties.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"
#include "widgets/editor_pane/editor_pane_header.h"
#include "editor_pane_view_fixture.h"

#include "support/json_text.h"
#include "widgets/frosted_menu.h"
#include "widgets/outline_panel/outline_panel.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/editor_pane/editor_pane_side_panel.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_title.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/virtual_blocks/note_header_builder.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>

#include <cmath>

namespace editor_pane_chrome_view_test {

using namespace editor_pane_test;

class EditorPaneChromeViewTest : public EditorPaneViewTest {
protected:
    // Intro text, headings "One" and "Two" with text between, a task, and
    // `filler` paragraphs after them.
    std::shared_ptr<NoteEntry> noteWithHeadings(const QString& title, int filler = 0) {
        auto note = newNote(title);
        Json doc = paragraphsDoc({QStringLiteral("intro")}, QStringLiteral("p"));
        const auto add = [&doc](const QString& id, const QString& block) {
            doc["root"].push_back(id.toStdString());
            doc["blocks"][id.toStdString()] = parseJson(block.arg(id).toStdString());
        };
        add(QStringLiteral("h-one"), QStringLiteral(R"({"id":"%1","type":"heading","attrs":{"level":1},"content":{"text":"One"}})"));
        add(QStringLiteral("p-mid"), QStringLiteral(R"({"id":"%1","type":"paragraph","content":{"text":"between"}})"));
        add(QStringLiteral("h-two"), QStringLiteral(R"({"id":"%1","type":"heading","attrs":{"level":2},"content":{"text":"Two"}})"));
        add(QStringLiteral("t-buy"), QStringLiteral(R"({"id":"%1","type":"todo_item","attrs":{"checked":false},"content":{"text":"buy paper"}})"));
        for (int i = 0; i < filler; ++i) {
            add(QStringLiteral("f%1").arg(i), QStringLiteral(R"({"id":"%1","type":"paragraph","content":{"text":"line of filler text"}})"));
        }
        store->savePrimaryJsonDebounced(doc, note, note->id());
        runSync(store->flushPrimaryJson(note->id()));
        store->clearAllPrimaryJsonCache();
        return note;
    }
};

TEST_F(EditorPaneChromeViewTest, TheEdgeHandleShowsFromSixHundredWide) {
    struct Case {
        int width;
        bool handle;
    };
    for (const Case c : {Case{599, false}, Case{600, true}, Case{1200, true}}) {
        SCOPED_TRACE(c.width);
        EditorPaneState& pane = create(newNote(QStringLiteral("Edge %1").arg(c.width), {QStringLiteral("text")}));
        loadAndShow(pane, {c.width, 600});
        EXPECT_EQ(shows("editorEdgeHandle"), c.handle);
        if (c.handle) {
            // The handle sits at the right edge and opens the toolbox.
            QQuickItem* handle = part("editorEdgeHandle");
            EXPECT_NEAR(handle->mapToItem(view, QPointF(handle->width(), 0)).x(), c.width, 1);
            clickOn(handle);
            EXPECT_TRUE(pane.part<EditorPaneToolbox>()->controller()->isOpen());
        }
        delete view;
        view = nullptr;
        window.reset();
    }
}

// The strip's More menu in source mode opens the outline: a drawer up to
// 900 wide, a side panel beside the text above. The rich editor has no such
// entry (its outline is the toolbox's tab), and the foot of the pane no
// outline button.
TEST_F(EditorPaneChromeViewTest, OutlineIsADrawerUpToNineHundredAndASidePanelAbove) {
    const auto source = [](EditorPaneArgs& a) { a.settings.previewMode = QStringLiteral("markdown"); };
    const auto chooseOutline = [&] {
        clickOn(part("toolbarMenu_more"));
        FrostedMenuController* menu = FrostedMenuController::openMenu();
        ASSERT_NE(menu, nullptr);
        menu->select(QStringLiteral("outline"));
        settle();
    };
    EditorPaneState& narrow = create(noteWithHeadings(QStringLiteral("Drawer")), source);
    loadAndShow(narrow, {900, 640});
    ASSERT_EQ(narrow.part<EditorPaneOutline>()->outlineItems().size(), 2);
    EXPECT_EQ(part("outlineButton"), nullptr);
    chooseOutline();
    EXPECT_TRUE(shows("outlineDrawer"));
    EXPECT_FALSE(shows("outlineSidePanel"));
    EXPECT_FALSE(narrow.part<EditorPaneSidePanel>()->showSidePanel());
    // The body keeps the whole width under the drawer.
    EXPECT_DOUBLE_EQ(part("paneBody")->width(), 900);
    // A choice in the drawer puts the caret on that heading's line and
    // gives the page back.
    QQuickItem* drawer = part("outlineDrawerPanel");
    clickOn(quick_items::find(drawer, QStringLiteral("outlineRow1")));
    EXPECT_FALSE(shows("outlineDrawer"));
    const QString text = narrow.source()->text();
    EXPECT_EQ(narrow.source()->value().base, text.indexOf(QStringLiteral("## Two"))) << text.toStdString();
    // Typing a heading reaches the outline once the typing pauses.
    part("sourceField")->forceActiveFocus();
    for (const char c : std::string("### Three")) QTest::keyClick(window.get(), c);
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    advance(std::chrono::milliseconds(499));
    EXPECT_EQ(narrow.part<EditorPaneOutline>()->outlineItems().size(), 2);
    advance(std::chrono::milliseconds(1));
    ASSERT_EQ(narrow.part<EditorPaneOutline>()->outlineItems().size(), 3);
    EXPECT_EQ(narrow.part<EditorPaneOutline>()->outlineItems().at(1).text, QStringLiteral("Three"));

    delete view;
    view = nullptr;
    window.reset();
    EditorPaneState& wide = create(noteWithHeadings(QStringLiteral("Side")), source);
    loadAndShow(wide, {901, 640});
    chooseOutline();
    EXPECT_TRUE(wide.part<EditorPaneSidePanel>()->showSidePanel());
    EXPECT_TRUE(shows("outlineSidePanel"));
    EXPECT_FALSE(shows("outlineDrawer"));
    QQuickItem* side = part("outlineSidePanel");
    EXPECT_DOUBLE_EQ(side->width(), 280);
    EXPECT_NEAR(side->mapToItem(view, QPointF(0, 0)).x(), 901 - 280, 1e-6);
    // The text sits beside the panel, not under it.
    EXPECT_DOUBLE_EQ(part("paneBody")->width(), 901 - 280);
    clickOn(quick_items::find(side, QStringLiteral("sidePanelClose")));
    EXPECT_FALSE(wide.part<EditorPaneSidePanel>()->showSidePanel());
    EXPECT_EQ(wide.part<EditorPaneSidePanel>()->sidePanelTab(), QStringLiteral("outline"));
    EXPECT_DOUBLE_EQ(part("paneBody")->width(), 901);

    // The header's backlink badge has no toolbox here: the panel opens on
    // its backlinks tab.
    wide.showBacklinks();
    settle();
    EXPECT_TRUE(shows("outlineSidePanel"));
    ASSERT_NE(wide.part<EditorPaneSidePanel>()->outlinePanel(), nullptr);
    EXPECT_EQ(wide.part<EditorPaneSidePanel>()->outlinePanel()->tabName(), QStringLiteral("backlinks"));
    EXPECT_FALSE(wide.part<EditorPaneToolbox>()->controller()->isOpen());
}

// Narrowing past 500 gives the page back; opened in a narrow pane the
// drawer fills it, with a close button, where at 500 it is 380 wide.
TEST_F(EditorPaneChromeViewTest, AnOpenToolboxClosesWhenThePaneNarrowsPastFiveHundred) {
    EditorPaneState& pane = create(noteWithHeadings(QStringLiteral("Toolbox")));
    loadAndShow(pane, {800, 600}, QSize(500, 600));
    pane.part<EditorPaneToolbox>()->controller()->open();
    settle();
    EXPECT_TRUE(pane.part<EditorPaneToolbox>()->controller()->isOpen()) << "500 wide keeps it";
    EXPECT_TRUE(pumpUntil([&] { return shows("toolboxDrawer"); }));
    EXPECT_TRUE(pumpUntil([&] { return part("toolboxDrawer")->width() == 380; }));
    EXPECT_FALSE(shows("toolboxClose"));

    view->setWidth(499);
    settle();
    EXPECT_FALSE(pane.part<EditorPaneToolbox>()->controller()->isOpen());
    pane.part<EditorPaneToolbox>()->controller()->open();
    settle();
    EXPECT_TRUE(pane.part<EditorPaneToolbox>()->controller()->isOpen()) << "opened while narrow, it stays";
    EXPECT_TRUE(pumpUntil([&] { return shows("toolboxDrawer") && part("toolboxDrawer")->width() == 499; }));
    EXPECT_TRUE(shows("toolboxClose"));
    view->setWidth(700);
    settle();
    EXPECT_TRUE(pane.part<EditorPaneToolbox>()->controller()->isOpen());
}

// The Properties tab in the drawer: a new kind, pin and tag reach the note.
TEST_F(EditorPaneChromeViewTest, ThePropertiesTabChangesTheNotesKindPinAndTags) {
    EditorPaneState& pane = create(noteWithHeadings(QStringLiteral("Props")));
    loadAndShow(pane, {1000, 640});
    pane.part<EditorPaneToolbox>()->controller()->open(ToolboxController::propertiesTab);
    settle();
    ASSERT_TRUE(pumpUntil([&] { return shows("propertiesTab"); }));
    pane.part<EditorPaneProperties>()->propertiesTab()->chooseKind(QStringLiteral("task"));
    settle();
    EXPECT_EQ(pane.note()->meta().kind, NoteKind::task);
    ASSERT_TRUE(pumpUntil([&] { return shows("propertiesDueText"); }));
    clickOn(part("propertiesToggle_pinned"));
    settle();
    pane.part<EditorPaneProperties>()->propertiesTab()->addTag(QStringLiteral("work"));
    settle();
    EXPECT_TRUE(pane.note()->meta().pinned);
    EXPECT_EQ(pane.note()->tags(), QStringList{"work"});
    EXPECT_TRUE(pumpUntil([&] { return shows("propertiesTag_work"); }));
}

TEST_F(EditorPaneChromeViewTest, PenModeDimsTheToolboxAndItTakesNoClicks) {
    // Modern layout: the drawer lies over the note header, whose title must
    // not take the drawer's taps (its editing would hide the caret).
    EditorPaneState& pane = create(noteWithHeadings(QStringLiteral("Pen drawer")));
    loadAndShow(pane, {1000, 640});
    pane.part<EditorPaneToolbox>()->controller()->open();
    settle();
    QQuickItem* overlay = part("toolboxOverlay");
    QQuickItem* drawer = part("toolboxDrawer");
    ASSERT_TRUE(pumpUntil([&] { return drawer->x() <= 1000 - drawer->width() + 0.5; }));
    EXPECT_DOUBLE_EQ(overlay->opacity(), 1);
    // Outside pen mode the drawer's outline jumps.
    clickOn(quick_items::find(drawer, QStringLiteral("toolboxHeading1")));
    EXPECT_EQ(pane.scrolledBlockId(), QStringLiteral("h-two"));
    // The tasks are the outline's second segment.
    clickOn(quick_items::find(drawer, QStringLiteral("outlineSegment_tasks")));
    settle();
    clickOn(quick_items::find(drawer, QStringLiteral("toolboxTask0")));
    frame(pane);
    ASSERT_TRUE(editorOf(pane).getCurrentSelection());
    EXPECT_EQ(editorOf(pane).getCurrentSelection()->extent.nodeId, QStringLiteral("t-buy"));

    pane.part<EditorPanePen>()->togglePenMode();
    ASSERT_TRUE(pane.part<EditorPanePen>()->penMode());
    EXPECT_TRUE(pane.part<EditorPanePen>()->chromeDisabled());
    ASSERT_TRUE(pumpUntil([&] { return std::abs(overlay->opacity() - 0.45) < 1e-9; }, 2000)) << overlay->opacity();
    pane.scrollToBlockById(QStringLiteral("p-mid"));
    // A row the tasks segment shows: the headings' rows are hidden, and a
    // click at a hidden row's place lands wherever it was left.
    clickOn(quick_items::find(drawer, QStringLiteral("toolboxTask0")));
    EXPECT_EQ(pane.scrolledBlockId(), QStringLiteral("p-mid"));
    // Neither the barrier nor the panel takes a click: the toolbox stays
    // open and the clicks end at the pen gate, not in the text.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(300, 320));
    settle();
    EXPECT_TRUE(pane.part<EditorPaneToolbox>()->controller()->isOpen());
    view->forceActiveFocus();
    clickOn(drawer);
    EXPECT_FALSE(pane.editorItem()->surface()->hasActiveFocus());

    pane.part<EditorPanePen>()->togglePenMode();
    ASSERT_TRUE(pumpUntil([&] { return overlay->opacity() == 1; }, 2000));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(300, 320));
    settle();
    EXPECT_FALSE(pane.part<EditorPaneToolbox>()->controller()->isOpen());
}

// The toolbox lies over the page, as a drawer does: a 380-wide frosted
// panel at the right edge on a faint barrier. The page keeps its width; a
// click on the barrier closes the toolbox without reaching the text, and
// Escape in the panel closes it too.
TEST_F(EditorPaneChromeViewTest, TheToolboxLiesOverThePageOnABarrierThatClosesIt) {
    EditorPaneState& pane = create(noteWithHeadings(QStringLiteral("Barrier")));
    loadAndShow(pane, {1000, 640});
    const double pageWidth = pane.editorItem()->width();
    const QStringList before = pane.paragraphs();
    pane.part<EditorPaneToolbox>()->controller()->open();
    QQuickItem* drawer = part("toolboxDrawer");
    QQuickItem* barrier = part("toolboxBarrier");
    ASSERT_TRUE(drawer && barrier);
    ASSERT_TRUE(pumpUntil([&] { return std::abs(drawer->x() - (1000 - 380)) < 0.5; }));
    EXPECT_DOUBLE_EQ(drawer->width(), 380);
    EXPECT_DOUBLE_EQ(drawer->height(), view->height());
    EXPECT_TRUE(quick_items::find(drawer, QStringLiteral("toolboxSurface"))->isVisible()) << "frosted";
    EXPECT_FALSE(quick_items::find(drawer, QStringLiteral("toolboxClose"))->isVisible());
    EXPECT_DOUBLE_EQ(barrier->width(), view->width());
    EXPECT_EQ(barrier->property("color").value<QColor>(), QColor::fromRgbF(0, 0, 0, 0.05));
    EXPECT_DOUBLE_EQ(pane.editorItem()->width(), pageWidth) << "the page does not reflow under the toolbox";
    EXPECT_TRUE(drawer->hasActiveFocus());

    // Escape in the panel closes it and gives the keyboard back to the text.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(pane.part<EditorPaneToolbox>()->controller()->isOpen());
    ASSERT_TRUE(pumpUntil([&] { return !part("toolboxOverlay")->isVisible(); }));
    EXPECT_TRUE(pane.editorItem()->surface()->hasActiveFocus());

    const auto caret = editorOf(pane).getCurrentSelection();
    ASSERT_TRUE(caret);
    pane.part<EditorPaneToolbox>()->controller()->open();
    ASSERT_TRUE(pumpUntil([&] { return std::abs(drawer->x() - (1000 - 380)) < 0.5; }));
    // A click on the text beside the panel only closes the toolbox: the
    // caret stays where it was.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(300, 320));
    settle();
    frame(pane);
    EXPECT_FALSE(pane.part<EditorPaneToolbox>()->controller()->isOpen());
    ASSERT_TRUE(editorOf(pane).getCurrentSelection());
    EXPECT_EQ(*editorOf(pane).getCurrentSelection(), *caret) << "the click reached the text";
    EXPECT_EQ(pane.paragraphs(), before);
}

TEST_F(EditorPaneChromeViewTest, TheHeaderTitleTakesItsOwnTapsButNotTheDrawersOverIt) {
    EditorPaneState& pane = create(noteWithHeadings(QStringLiteral("Covered")));
    loadAndShow(pane, {1000, 640});
    ASSERT_NE(pane.part<EditorPaneHeader>()->headerBuilder(), nullptr);
    QQuickItem* title = pane.part<EditorPaneHeader>()->headerBuilder()->getTitleRenderBox();
    ASSERT_NE(title, nullptr);
    const QPoint farRight = title->mapToScene(QPointF(title->width() - 10, title->height() / 2)).toPoint();
    ASSERT_GT(farRight.x(), 1000 - 320) << "the open drawer covers this point";

    pane.part<EditorPaneToolbox>()->controller()->open();
    QQuickItem* drawer = part("toolboxDrawer");
    ASSERT_TRUE(pumpUntil([&] { return drawer->x() <= 1000 - drawer->width() + 0.5; }));
    ASSERT_TRUE(editorOf(pane).getCurrentSelection());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, farRight);
    settle();
    EXPECT_FALSE(title->hasActiveFocus());
    EXPECT_TRUE(editorOf(pane).getCurrentSelection()) << "the caret stays in the text";

    pane.part<EditorPaneToolbox>()->controller()->close();
    ASSERT_TRUE(pumpUntil([&] { return !drawer->isVisible(); }));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, farRight);
    settle();
    EXPECT_TRUE(title->hasActiveFocus());
}

TEST_F(EditorPaneChromeViewTest, CtrlSemicolonInTheTextOpensAndClosesTheToolbox) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Keys"), {QStringLiteral("text")}));
    loadAndShow(pane, {900, 600});
    pane.focusEditor();
    settle();
    ASSERT_TRUE(pane.editorItem()->surface()->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Semicolon, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(pane.part<EditorPaneToolbox>()->controller()->isOpen());
    QTest::keyClick(window.get(), Qt::Key_Semicolon, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(pane.part<EditorPaneToolbox>()->controller()->isOpen());
    EXPECT_EQ(pane.paragraphs().join(QLatin1Char('|')), QStringLiteral("text")) << "the key types nothing";
}

TEST_F(EditorPaneChromeViewTest, FocusModeHidesTheTitleRowAndFloatsTheTitle) {
    // An empty title reads "Untitled Note"; the chip leaves focus mode.
    EditorPaneState& pane = create(newNote(QString(), {QStringLiteral("text")}),
                                   [](EditorPaneArgs& a) { a.settings.editorLayoutMode = QStringLiteral("classic"); });
    loadAndShow(pane, {900, 600}, std::nullopt, {{QStringLiteral("focusMode"), true}});
    EXPECT_FALSE(shows("editorHeader"));
    ASSERT_TRUE(shows("floatingTitle"));
    EXPECT_EQ(part("floatingTitleText")->property("text").toString(), QStringLiteral("Untitled Note"));
    EXPECT_LE(part("floatingTitle")->width(), 300);
    EXPECT_LT(part("paneEditorHost")->mapToItem(view, QPointF(0, 0)).y(), 1) << "the page starts at the top";
    QSignalSpy toggles(view, SIGNAL(toggleFocusModeRequested()));
    clickOn(part("floatingTitle"));
    EXPECT_EQ(toggles.size(), 1);

    view->setProperty("focusMode", false);
    settle();
    EXPECT_FALSE(shows("floatingTitle"));
    EXPECT_TRUE(shows("editorHeader"));
}

TEST_F(EditorPaneChromeViewTest, TheMiniHeaderShowsOnceTheNoteHeaderScrolledAway) {
    EditorPaneState& pane = create(noteWithHeadings(QStringLiteral("Scrolled"), 120));
    loadAndShow(pane, {900, 600});
    EXPECT_FALSE(shows("miniHeaderBar"));
    EditorScrollPort* port = pane.editorItem()->state()->viewPorts().scrollPort();
    ASSERT_TRUE(port && port->hasPosition());
    ASSERT_GT(port->maxExtent(), pane.miniHeaderThreshold() + 50);

    port->jumpTo(pane.miniHeaderThreshold());
    frame(pane);
    EXPECT_FALSE(pane.showMiniHeader()) << "only past the threshold";
    port->jumpTo(pane.miniHeaderThreshold() + 1);
    frame(pane);
    EXPECT_TRUE(pane.showMiniHeader());
    EXPECT_TRUE(shows("miniHeaderBar"));
    // 4 below the text's top: over the text, never over the toolbar's buttons.
    const double barTop = part("miniHeaderBar")->mapToScene(QPointF(0, 0)).y();
    EXPECT_DOUBLE_EQ(barTop, part("paneBody")->mapToScene(QPointF(0, 0)).y() + 4);
    if (QQuickItem* strip = part("paneToolbar"); strip && strip->isVisible()) {
        EXPECT_GE(barTop, strip->mapToScene(QPointF(0, strip->height())).y());
    }
    EXPECT_EQ(part("miniHeaderTitle")->property("text").toString(), QStringLiteral("Scrolled"));
    EXPECT_GT(pane.readingPosition(), 0);

    // Its title scrolls back to the top, where the note header shows again.
    clickOn(part("miniHeaderTitle"));
    ASSERT_TRUE(pumpUntil([&] { frame(pane); return port->offset() < 0.5; }, 3000)) << port->offset();
    EXPECT_FALSE(shows("miniHeaderBar"));

    // Focus mode never shows it.
    view->setProperty("focusMode", true);
    port->jumpTo(port->maxExtent());
    frame(pane);
    EXPECT_FALSE(shows("miniHeaderBar"));
}

TEST_F(EditorPaneChromeViewTest, ShiftWheelScrollsAWidePageSidewaysOnly) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Sideways"), {QStringLiteral("text")}));
    loadAndShow(pane, {800, 600});
    auto* scroll = part("pageScroll");
    const QPointF middle(400, 300);
    // Nothing to scroll sideways: the wheel stays the editor's.
    wheel(middle, -120, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(scroll->property("contentX").toDouble(), 0);

    pane.part<EditorPanePage>()->setPageZoom(1.5);
    settle();
    wheel(middle, -120, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(scroll->property("contentX").toDouble(), 120);
    wheel(middle, -1200, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(scroll->property("contentX").toDouble(), 400) << "clamped to the page";
    wheel(middle, 2400, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(scroll->property("contentX").toDouble(), 0);
    EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 1.5, 1e-9);
}

TEST_F(EditorPaneChromeViewTest, TheStatusRowCountsWordsWhenFooterStatisticsAreOn) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Words"), {QStringLiteral("three short words")}));
    loadAndShow(pane, {900, 600});
    ASSERT_TRUE(pumpUntil([&] { frame(pane); return pane.part<EditorPaneOutline>()->wordCount() > 0; }, 3000));
    ASSERT_TRUE(shows("editorStatusBar"));
    EXPECT_EQ(part("editorStatusBar")->property("text").toString(), QStringLiteral("%1  ·  100%").arg(pane.part<EditorPaneOutline>()->wordCount()));
    // The zoom control stays at the row's right end.
    QQuickItem* level = part("zoom_level");
    EXPECT_GT(level->mapToItem(view, QPointF(0, 0)).x(), part("editorStatusBar")->mapToItem(view, QPointF(0, 0)).x());

    delete view;
    view = nullptr;
    window.reset();
    EditorPaneState& off = create(newNote(QStringLiteral("No stats"), {QStringLiteral("text")}),
                                  [](EditorPaneArgs& a) { a.settings.editorShowFooterStats = false; });
    loadAndShow(off, {900, 600});
    EXPECT_FALSE(shows("editorStatusBar"));
    EXPECT_TRUE(shows("zoom_level"));
}

TEST_F(EditorPaneChromeViewTest, TheHeaderTitleCommitsWithEnterIntoTheEditorAndQuietlyOnATapOutside) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Before"), {QStringLiteral("text")}),
                                   [](EditorPaneArgs& a) { a.settings.editorLayoutMode = QStringLiteral("classic"); });
    loadAndShow(pane, {900, 600});
    ASSERT_TRUE(shows("editorHeader"));
    EXPECT_FALSE(shows("title_edit"));
    clickOn(part("title_read"));
    ASSERT_TRUE(pane.part<EditorPaneTitle>()->isEditingTitle());
    ASSERT_TRUE(pumpUntil([&] { settle(); return part("title_edit")->hasActiveFocus(); }, 2000));
    for (const char c : std::string("After")) QTest::keyClick(window.get(), c);
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(pane.part<EditorPaneTitle>()->isEditingTitle());
    EXPECT_EQ(pane.title(), QStringLiteral("After"));
    EXPECT_TRUE(pane.editorHasFocus()) << "Enter hands the keys to the editor";

    clickOn(part("title_read"));
    ASSERT_TRUE(pumpUntil([&] { settle(); return part("title_edit")->hasActiveFocus(); }, 2000));
    for (const char c : std::string("Outside")) QTest::keyClick(window.get(), c);
    clickOn(part("paneStatusRow"));
    EXPECT_FALSE(pane.part<EditorPaneTitle>()->isEditingTitle());
    EXPECT_EQ(pane.title(), QStringLiteral("Outside"));
    EXPECT_FALSE(pane.editorHasFocus()) << "a tap outside commits without moving the focus";

    // 500 wide: no header at all.
    delete view;
    view = nullptr;
    window.reset();
    EditorPaneState& narrow = create(newNote(QStringLiteral("Narrow"), {QStringLiteral("text")}),
                                     [](EditorPaneArgs& a) { a.settings.editorLayoutMode = QStringLiteral("classic"); });
    loadAndShow(narrow, {500, 600});
    EXPECT_FALSE(shows("editorHeader"));
}

TEST_F(EditorPaneChromeViewTest, TheZoomPopoverAsksForTheSlidersEndAndClosesOnEscape) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Zoom"), {QStringLiteral("text")}));
    loadAndShow(pane, {900, 600});
    EXPECT_EQ(part("zoom_level")->property("text").toString(), QStringLiteral("100%"));
    clickOn(part("zoom_level"));
    QQuickItem* slider = nullptr;
    ASSERT_TRUE(pumpUntil([&] { settle(); slider = quick_items::find(window->contentItem(), QStringLiteral("zoomSlider")); return slider && slider->isVisible(); }, 2000));
    const QPointF end = slider->mapToScene(QPointF(slider->width() - 1, slider->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, end.toPoint());
    settle();
    EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 4.0, 1e-9);
    EXPECT_EQ(part("zoom_level")->property("text").toString(), QStringLiteral("400%"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(slider->isVisible());
    EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 4.0, 1e-9);
}

TEST_F(EditorPaneChromeViewTest, TheEdgeHandlePulsesThreeTimesThenStaysStillFromTheSettings) {
    EditorPaneState& pane = create(newNote(QStringLiteral("Intro"), {QStringLiteral("text")}));
    loadAndShow(pane, {900, 600});
    ASSERT_TRUE(shows("editorEdgeHandle"));
    EXPECT_TRUE(pane.edgeHandle()->pulsing());
    advance(std::chrono::milliseconds(4499));
    EXPECT_EQ(pane.edgeHandle()->pulseCount(), 2);
    advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(pane.edgeHandle()->pulsing());
    EXPECT_TRUE(pane.part<EditorPaneToolbox>()->controller()->introShown());
    ASSERT_TRUE(pumpUntil([&] { settle(); return runSync(SettingsService::instance().loadApp()).toolboxHandleIntroShown; }, 3000));

    delete view;
    view = nullptr;
    window.reset();
    const AppSettings saved = runSync(SettingsService::instance().loadApp());
    EditorPaneState& next = create(newNote(QStringLiteral("Next start"), {QStringLiteral("text")}),
                                   [&saved](EditorPaneArgs& a) { a.appSettings = saved; });
    loadAndShow(next, {900, 600});
    EXPECT_FALSE(next.edgeHandle()->pulsing());
}

// Only Escape of the keys closes the toolbox; a sideways pull of 60 px closes
// it from the Outline tab only, and a pull let go short of that starts the
// count again.
TEST_F(EditorPaneChromeViewTest, TheToolboxClosesByEscapeAndByAPullOnTheOutlineOnly) {
    EditorPaneState& pane = create(noteWithHeadings(QStringLiteral("Pull")));
    loadAndShow(pane, {1000, 640});
    QQuickItem* drawer = part("toolboxDrawer");
    const auto openOn = [&](int tab) {
        pane.part<EditorPaneToolbox>()->controller()->open(tab);
        settle();
        return pumpUntil([&] { return std::abs(drawer->x() - (1000 - 380)) < 0.5; });
    };
    const auto pull = [&](const char* from, int dx) {
        QQuickItem* item = part(from);
        ASSERT_NE(item, nullptr) << from;
        const QPoint start = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, start);
        for (int x = 4; x <= dx; x += 4) QTest::mouseMove(window.get(), start + QPoint(x, 0));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, start + QPoint(dx, 0));
        settle();
    };

    ASSERT_TRUE(openOn(ToolboxController::outlineTab));
    ASSERT_TRUE(drawer->hasActiveFocus());
    for (const Qt::Key k : {Qt::Key_A, Qt::Key_Down, Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClick(window.get(), k);
        settle();
        EXPECT_TRUE(pane.part<EditorPaneToolbox>()->controller()->isOpen()) << "key " << k;
    }
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(pane.part<EditorPaneToolbox>()->controller()->isOpen());

    ASSERT_TRUE(openOn(ToolboxController::outlineTab));
    pull("toolboxHeading0", 40);
    pull("toolboxHeading0", 40);
    EXPECT_TRUE(pane.part<EditorPaneToolbox>()->controller()->isOpen()) << "two pulls of 40 are not one of 60";
    EXPECT_EQ(pane.scrolledBlockId(), QString()) << "a pull is no tap on the heading";
    pull("toolboxHeading0", 64);
    EXPECT_FALSE(pane.part<EditorPaneToolbox>()->controller()->isOpen());

    ASSERT_TRUE(openOn(ToolboxController::propertiesTab));
    ASSERT_TRUE(pumpUntil([&] { return shows("propertiesTab"); }));
    pull("propertiesTab", 120);
    EXPECT_TRUE(pane.part<EditorPaneToolbox>()->controller()->isOpen()) << "only the outline closes by a pull";
}

// A tab's name shows 500 ms after the pointer came to rest on it, centred
// 6 px under it, one name at a time, and goes when the pointer leaves.
TEST_F(EditorPaneChromeViewTest, ATabsNameShowsAfterHalfASecondUnderItAndOneAtATime) {
    EditorPaneState& pane = create(noteWithHeadings(QStringLiteral("Tips")));
    loadAndShow(pane, {1000, 640});
    pane.part<EditorPaneToolbox>()->controller()->open();
    settle();
    QQuickItem* drawer = part("toolboxDrawer");
    ASSERT_TRUE(pumpUntil([&] { return std::abs(drawer->x() - (1000 - 380)) < 0.5; }));
    const auto centreOf = [&](QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    };
    const auto shownTips = [&] {
        QStringList out;
        for (int tab = 0; tab < 5; ++tab) {
            const QByteArray name = "toolboxTabTip_" + QByteArray::number(tab);
            if (QQuickItem* tip = part(name.constData()); tip && tip->isVisible()) out << tip->property("text").toString();
        }
        return out;
    };

    QQuickItem* properties = part("toolboxTab_1");
    ASSERT_NE(properties, nullptr);
    // The clock starts before the move: the name's wait starts while the
    // move is delivered, which a loaded run may take tens of ms to return from.
    QElapsedTimer rested;
    rested.start();
    QTest::mouseMove(window.get(), centreOf(properties));
    while (rested.elapsed() < 400) {
        QTest::qWait(20);
        if (rested.elapsed() < 450) {
            EXPECT_TRUE(shownTips().isEmpty()) << rested.elapsed() << " ms";
        }
    }
    // The name's own wait is half a second: a loaded run, whose process
    // waits for the processor, may see it later by the clock.
    QQuickItem* tip = part("toolboxTabTip_1");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->property("waitMs").toInt(), 500);
    ASSERT_TRUE(pumpUntil([&] { return !shownTips().isEmpty(); }));
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(rested.elapsed(), 475);
    EXPECT_EQ(shownTips(), QStringList{QStringLiteral("Properties")});
    const QRectF tabRect = properties->mapRectToScene(QRectF(0, 0, properties->width(), properties->height()));
    const QRectF tipRect = tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height()));
    EXPECT_NEAR(tipRect.center().x(), tabRect.center().x(), 0.5);
    EXPECT_NEAR(tipRect.top(), tabRect.bottom() + 6, 0.5);

    // On to the next tab: the first name goes at once, before any event
    // runs, and the next one waits.
    rested.start();
    QTest::mouseMove(window.get(), centreOf(part("toolboxTab_2")));
    EXPECT_TRUE(shownTips().isEmpty());
    while (rested.elapsed() < 400) {
        QTest::qWait(20);
        if (rested.elapsed() < 450) {
            EXPECT_TRUE(shownTips().isEmpty()) << rested.elapsed() << " ms";
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return !shownTips().isEmpty(); }));
    EXPECT_GE(rested.elapsed(), 475);
    EXPECT_EQ(shownTips(), QStringList{QStringLiteral("Links")});

    QTest::mouseMove(window.get(), QPoint(200, 320));
    QTest::qWait(20);
    EXPECT_TRUE(shownTips().isEmpty());
    QTest::qWait(600);
    EXPECT_TRUE(shownTips().isEmpty());

    // The names follow a language switched while the pane is shown.
    view->setProperty("chinese", true);
    settle();
    const QStringList chinese{QStringLiteral("大纲"), QStringLiteral("属性"), QStringLiteral("链接"),
                              QStringLiteral("插入模板"), QStringLiteral("样式")};
    for (int tab = 0; tab < 5; ++tab) {
        const QByteArray name = "toolboxTabTip_" + QByteArray::number(tab);
        EXPECT_EQ(part(name.constData())->property("text").toString(), chinese[tab]);
    }
}

}  // namespace editor_pane_chrome_view_test
