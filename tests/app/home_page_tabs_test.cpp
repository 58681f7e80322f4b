#include "app/home_page/home_page_state.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_last_opened.h"
#include "app/home_page/home_page_tab_bar.h"
#include "app/home_page/home_page_tab_commands.h"
#include "app/home_page/home_page_tab_fields.h"
#include "app/home_page/home_page_tab_links.h"
#include "app/home_page/home_page_tab_snacks.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "app/home_page/home_page_keys.h"
#include "core/commands/command_registry.h"
#include "app/home_page/layout/home_layout.h"
#include "core/commands/command_registry.h"
#include "core/commands/command_tables.h"
#include "core/doc_editor/edit_requests.h"
#include "core/library/library_entries.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "services/enc_store/vault_attachments.h"
#include "services/file_service/file_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/knowledge_service/knowledge_service.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/signal_service/signal_service.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/home_page_fixture.h"
#include "support/tabs_fixture.h"
#include "support/json_text.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"
#include "platform/clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include "utils/bilingual.h"
#include "app/home_page/quit_dialog.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/editor_pane/editor_pane_decorations.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

// A pane builds its editor once its note's read, on a worker, comes back
// through the event loop: on a busy machine that is after any number of the
// manual clock's steps, so both go on until it is there.
void waitForEditor(EditorPaneState& pane, ManualTimerSource& timers) {
    QElapsedTimer waited;
    waited.start();
    while (!pane.editorItem() && waited.elapsed() < 10000) {
        timers.advance(100ms);
        processEventsOrSleep(10);
    }
}

using tabs_fixture::TabsTest;


TEST_F(TabsTest, ClosingATabChoosesTheNextActiveTabByItsRules) {
    struct Case {
        int open, active, close;
        int wantIndex;
        QString wantCurrent;
    };
    const Case cases[] = {
        {1, 0, 0, 0, "-"},       // the only tab: nothing current
        {3, 2, 2, 1, "Note 2"},  // the active last tab: the new last one
        {3, 2, 0, 1, "Note 3"},  // left of the active one: same note, index - 1
        {3, 1, 1, 1, "Note 3"},  // the active middle tab: its right neighbour
        {3, 0, 2, 0, "Note 1"},  // right of the active one: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("open %1 active %2 close %3").arg(c.open).arg(c.active).arg(c.close).toStdString());
        runSync(tabs->closeOtherTabs(0));
        if (!tabs->tabs().isEmpty()) runSync(tabs->closeTab(0, true));
        page->setListedNotes({});
        openTabs(c.open);
        runSync(tabs->switchToTab(c.active));
        runSync(tabs->closeTab(c.close));
        EXPECT_EQ(tabs->activeTabIndex(), c.wantIndex);
        EXPECT_EQ(current(), c.wantCurrent);
        EXPECT_EQ(tabs->tabs().size(), c.open - 1);
        EXPECT_EQ(tabs->paneKeys().size(), c.open - 1);
    }
    EXPECT_TRUE(snacks.contains("Tab closed"));
}

TEST_F(TabsTest, UnsavedChangesDialogCancelKeepsTheTabDismissClosesSaveWritesTheEntry) {
    auto notes = openTabs(2);
    notes[0]->setTitle(QStringLiteral("Renamed"));  // the entry is dirty now
    answer = QStringLiteral("cancel");
    runSync(tabs->closeTab(0));
    EXPECT_EQ(tabs->tabs().size(), 2);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Unsaved Changes|Save changes to \"Renamed\"?"));

    answer = QStringLiteral("save");
    runSync(tabs->closeTab(0));
    EXPECT_EQ(tabs->tabs().size(), 1);
    EXPECT_EQ(vault.titleOnRecord(notes[0]->id()), QStringLiteral("Renamed"));

    notes[1]->setTitle(QStringLiteral("Other"));
    answer.reset();  // dismissed
    runSync(tabs->closeTab(0));
    EXPECT_TRUE(tabs->tabs().isEmpty());
    EXPECT_EQ(page->currentNote(), nullptr);
    EXPECT_NE(vault.titleOnRecord(notes[1]->id()), QStringLiteral("Other")) << "dismissing does not save";
}

TEST_F(TabsTest, CyclingWrapsAroundAndNeedsTabsOn) {
    openTabs(3);
    EXPECT_EQ(tabs->activeTabIndex(), 2);
    tabs->switchToNextTab();
    EXPECT_EQ(tabs->activeTabIndex(), 0);
    EXPECT_EQ(current(), "Note 1");
    tabs->switchToPreviousTab();
    EXPECT_EQ(tabs->activeTabIndex(), 2);
    EXPECT_TRUE(tabs->handleKey(Qt::Key_Tab, Qt::ControlModifier));
    EXPECT_EQ(tabs->activeTabIndex(), 0);
    EXPECT_TRUE(tabs->handleKey(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(tabs->activeTabIndex(), 2);
    EXPECT_FALSE(tabs->handleKey(Qt::Key_Tab, Qt::NoModifier));
    setMultiTab(false);
    tabs->switchToNextTab();
    EXPECT_EQ(tabs->activeTabIndex(), 2);
}

TEST_F(TabsTest, CloseOthersAndCloseToTheRight) {
    auto notes = openTabs(4);
    // Outside the list, or the last tab: nothing happens.
    runSync(tabs->closeOtherTabs(7));
    runSync(tabs->closeTabsToRight(3));
    EXPECT_EQ(tabs->tabs().size(), 4);

    // No dirty other tab: no question.
    runSync(tabs->switchToTab(3));
    runSync(tabs->closeTabsToRight(1));
    EXPECT_EQ(tabs->tabs().size(), 2);
    EXPECT_EQ(tabs->activeTabIndex(), 1) << "the active tab was closed: the index's tab is active";
    EXPECT_EQ(current(), "Note 2");
    EXPECT_TRUE(asked.isEmpty());

    notes[1]->setTitle(QStringLiteral("Changed"));
    answer = QStringLiteral("false");
    runSync(tabs->closeOtherTabs(0));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Close Other Tabs|1 tabs have unsaved changes, continue?"));
    EXPECT_EQ(tabs->tabs().size(), 2);
    answer = QStringLiteral("true");
    runSync(tabs->closeOtherTabs(0));
    EXPECT_EQ(tabs->tabs().size(), 1);
    EXPECT_EQ(tabs->activeTabIndex(), 0);
    EXPECT_EQ(current(), "Note 1");
    EXPECT_EQ(page->pageSettings().openedNotePaths, QStringList{notes[0]->file()});
}

// A pane offers every listed title as a link target, and the aliases no
// title already stands for.
TEST_F(TabsTest, APaneOffersTheTitlesAndTheAliasesNoTitleCovers) {
    auto plan = note(QStringLiteral("Plan"));
    auto other = note(QStringLiteral("Other"));
    runSync(tabs->openNoteInTab(plan));
    ASSERT_NE(tabs->activeEditor(), nullptr);
    EXPECT_EQ(tabs->activeEditor()->args().linkTargets.titles(), (QStringList{QStringLiteral("Plan"), QStringLiteral("Other")}));

    other->meta().addAlias(QStringLiteral(" plan "));
    other->meta().addAlias(QStringLiteral("Elsewhere"));
    runSync(tabs->openNoteInTab(other));
    ASSERT_NE(tabs->activeEditor(), nullptr);
    EXPECT_EQ(tabs->activeEditor()->args().linkTargets.titles(),
              (QStringList{QStringLiteral("Plan"), QStringLiteral("Other"), QStringLiteral("Elsewhere")}));
}

TEST_F(TabsTest, FiveTabsHoldThreeLivePanesAroundTheActiveOne) {
    openTabs(5);
    runSync(tabs->switchToTab(2));
    EXPECT_EQ(liveSlots(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(tabs->mountedPanes().size(), 3);
    EditorPaneState* third = tabs->activeEditor();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->title(), "Note 3");
    runSync(tabs->switchToTab(4));
    EXPECT_EQ(liveSlots(), (QList<int>{3, 4}));
    EXPECT_EQ(tabs->mountedPanes().size(), 2);
    EXPECT_EQ(tabs->findMountedEditorState(tabs->tabs()[3]->id())->title(), "Note 4");
    EXPECT_EQ(tabs->findMountedEditorState(tabs->tabs()[0]->id()), nullptr);
}

TEST_F(TabsTest, EditorAreaPlaceholderAndMaskedTabs) {
    // Tabs on, none open: the tab bar stays above the placeholder.
    auto area = tabs->buildEditorArea();
    ASSERT_EQ(area.size(), 1);
    EXPECT_EQ(area[0].kind, HomePageTabs::SlotKind::placeholder);
    EXPECT_TRUE(tabs->tabsInUse());
    // Narrow: one pane even with tabs open.
    openTabs(2);
    tabs->setNarrow(true);
    area = tabs->buildEditorArea();
    ASSERT_EQ(area.size(), 1);
    EXPECT_EQ(area[0].key, tabs->singleEditorKey());
    tabs->setNarrow(false);
    tabs->tabs()[0]->mask();
    area = tabs->buildEditorArea();
    EXPECT_EQ(area[0].kind, HomePageTabs::SlotKind::loading);
    tabs->tabs()[0]->meta().isDeck = true;
    // A built editor that holds something unwritten stays until it is
    // written; in a loaded run the pane's first draft can still be on its
    // way here, so its timers run until the slides show.
    QElapsedTimer waited;
    waited.start();
    while (tabs->buildEditorArea()[0].kind != HomePageTabs::SlotKind::deck && waited.elapsed() < 10000) {
        timers->advance(100ms);
        processEventsOrSleep(10);
    }
    EXPECT_EQ(tabs->buildEditorArea()[0].kind, HomePageTabs::SlotKind::deck) << "a deck is not waiting for a body: its slides show";
}

// The ring of a masked tab turns only while its body is read: not while the
// page waits for the user, and not after a read that gave nothing.
TEST_F(TabsTest, AMaskedTabsRingTurnsOnlyWhileItsBodyIsRead) {
    std::shared_ptr<QPromise<std::optional<QString>>> gate;
    hooks.unlockMaskedNote = [&gate](std::shared_ptr<NoteEntry>) -> QCoro::Task<std::optional<QString>> {
        QFuture<std::optional<QString>> read = gate->future();
        std::optional<QString> body = co_await read;
        co_return body;
    };
    tabs->setHooks(hooks);
    // What the view's ring runs on, from the model it reads.
    auto ringOf = [this](const QString& file) {
        for (const auto& row : tabs->editorSlots()->rows()) {
            if (row.key != file) continue;
            return row.fields.value(QStringLiteral("kind")).toString() +
                   (row.fields.value(QStringLiteral("busy")).toBool() ? QStringLiteral(" turning") : QString());
        }
        return QStringLiteral("no slot");
    };
    struct Case {
        const char* what;
        std::optional<QString> body;
        const char* after;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, "loading"},
        {"read", QStringLiteral("the body"), "pane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto open = openTabs(2);
        open[0]->mask();
        gate = std::make_shared<QPromise<std::optional<QString>>>();
        gate->start();
        auto switching = tabs->switchToTab(0);
        EXPECT_EQ(ringOf(open[0]->file()), QStringLiteral("loading turning"));
        // A password dialog is up: nothing is read until it ends.
        tabs->setUserAwaited(true);
        EXPECT_EQ(ringOf(open[0]->file()), QStringLiteral("loading"));
        tabs->setUserAwaited(false);
        EXPECT_EQ(ringOf(open[0]->file()), QStringLiteral("loading turning"));
        gate->addResult(c.body);
        gate->finish();
        runSync(std::move(switching));
        EXPECT_EQ(ringOf(open[0]->file()), QString::fromLatin1(c.after));
        EXPECT_EQ(tabs->buildEditorArea()[0].busy, false);
        while (!tabs->tabs().isEmpty()) runSync(tabs->closeTab(0, true));
    }
}

TEST_F(TabsTest, OpeningFollowsTheRegistry) {
    auto a = note(QStringLiteral("A"));
    // Already open: activated and announced, also when active.
    runSync(tabs->openNoteInTab(a));
    runSync(tabs->openNoteInTab(a));
    pump();
    EXPECT_EQ(tabs->tabs().size(), 1);
    EXPECT_TRUE(posted.contains("Switched to \"A\""));
    setInterfaceChinese(true);
    runSync(tabs->openNoteInTab(a));
    pump();
    setInterfaceChinese(false);
    EXPECT_TRUE(posted.contains(QStringLiteral("已切换到“A”"))) << "in the interface's language";
    EXPECT_EQ(runSync(registry.findNoteWindow(a->id())), std::optional<int>(0));

    // Shown by a live sub-window: that window comes forward, no tab.
    auto b = note(QStringLiteral("B"));
    runSync(registry.registerNote(b->id(), 7));
    liveWindows = {7};
    runSync(tabs->openNoteInTab(b));
    pump();
    EXPECT_EQ(windowCalls, QStringList{"7:focus"});
    EXPECT_EQ(tabs->tabs().size(), 1);
    EXPECT_TRUE(posted.contains("Note opened in separate window"));

    // The window is gone: its entry goes and the note opens here.
    liveWindows = {};
    runSync(tabs->openNoteInTab(b));
    EXPECT_EQ(tabs->tabs().size(), 2);
    EXPECT_EQ(runSync(registry.findNoteWindow(b->id())), std::optional<int>(0));
    EXPECT_EQ(page->pageSettings().openedNotePaths, (QStringList{a->file(), b->file()}));
    EXPECT_EQ(page->pageSettings().lastActiveTabIndex, 1);
}

TEST_F(TabsTest, WithTabsOffOpeningSwitchesTheSinglePaneAndTouchesNoTabState) {
    setMultiTab(false);
    auto a = note(QStringLiteral("A"));
    a->meta().updatedMs = 1234;
    runSync(tabs->openNoteInTab(a));
    EXPECT_EQ(page->currentNote(), a);
    EXPECT_TRUE(tabs->tabs().isEmpty());
    EXPECT_TRUE(page->pageSettings().openedNotePaths.isEmpty());
    EXPECT_EQ(runSync(registry.findNoteWindow(a->id())), std::nullopt);
    EXPECT_EQ(a->meta().updatedMs, std::optional<qint64>(1234)) << "opening never changes the change time";
    EXPECT_FALSE(a->isDirty());
    EXPECT_EQ(tabs->activeEditor(), tabs->singleEditorKey()->currentState());
    // The same note again, or while a switch loads: nothing.
    auto b = note(QStringLiteral("B"));
    const int rebuiltBefore = int(tabs->mountedPanes().size());
    runSync(tabs->switchToNote(a));
    EXPECT_EQ(page->currentNote(), a);
    EXPECT_EQ(int(tabs->mountedPanes().size()), rebuiltBefore);
    runSync(tabs->switchToNote(b));
    EXPECT_EQ(page->currentNote(), b);
}

// The library lists notes masked, from their records, and sorts them by
// their change time: reading one into a pane is no change, on any road.
TEST_F(TabsTest, OpeningAListedNoteKeepsItsChangeTimeAndWritesNothing) {
    enum class Road { newTab, singlePane, restoredTab };
    const std::pair<Road, const char*> roads[] = {
        {Road::newTab, "a new tab"}, {Road::singlePane, "the single pane"}, {Road::restoredTab, "a restored tab"}};
    auto closeAll = [this] {
        while (!tabs->tabs().isEmpty()) runSync(tabs->closeTab(0, true));
    };
    for (const auto& [road, what] : roads) {
        SCOPED_TRACE(what);
        setMultiTab(road != Road::singlePane);
        const QString id = vault.newNote(QStringLiteral("read me"))->id();
        const IndexRecord before = *vault.repo->recordCopy(id);
        const QString file = vault.repo->layout().noteFile(id, QStringLiteral(".json.enc"));
        const QDateTime writtenAt = QFileInfo(file).lastModified();
        auto listed = NoteEntry::fromIndexRecord(before, vault.root);
        ASSERT_TRUE(listed->isMasked());
        auto all = page->listedNotes();
        all << listed;
        page->setListedNotes(all);

        if (road == Road::restoredTab) {
            auto other = note(QStringLiteral("other"));
            AppSettings s = page->pageSettings();
            s.openedNotePaths = {other->file(), listed->file()};
            s.lastActiveTabIndex = 0;
            page->setPageSettings(s);
            runSync(tabs->restoreOpenTabs());
            ASSERT_EQ(tabs->tabs().size(), 2);
            runSync(tabs->switchToTab(1));
        } else {
            runSync(tabs->openNoteInTab(listed));
        }
        EXPECT_EQ(page->currentNote(), listed);
        EXPECT_FALSE(listed->isMasked());
        EXPECT_EQ(listed->meta().updatedMs, std::optional<qint64>(before.updated));
        EXPECT_FALSE(listed->isDirty());
        if (EditorPaneState* pane = tabs->activeEditor()) pumpUntil([&] { return pane->isLoaded(); });
        // Leaving runs the save chain and saves a dirty entry.
        runSync(tabs->switchToNote(note(QStringLiteral("next"))));
        pump();
        EXPECT_EQ(listed->meta().updatedMs, std::optional<qint64>(before.updated));
        EXPECT_EQ(vault.repo->recordCopy(id)->updated, before.updated);
        EXPECT_EQ(QFileInfo(file).lastModified(), writtenAt);
        closeAll();
    }
}

// A note made from an imported file holds Markdown with front matter until
// its first save. Opened from the list, its pane shows that text, and the
// document the pane then stores holds it: an empty page was stored over it.
TEST_F(TabsTest, AMarkdownNoteOpensWithItsTextAndTheDocumentStoredForItHoldsIt) {
    for (const bool multiTab : {true, false}) {
        SCOPED_TRACE(multiTab ? "a tab" : "the single pane");
        setMultiTab(multiTab);
        NoteMeta meta(QStringLiteral("Harbour"), {});
        const QString text = NoteService::serialize(meta, QStringLiteral("# Harbour\n\nBoats come in at dawn."));
        const IndexRecord made =
            runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Harbour"), text));
        ASSERT_FALSE(NoteService::instance().primaryJsonExists(made.id));
        auto listed = NoteEntry::fromIndexRecord(*vault.repo->recordCopy(made.id), vault.root);
        ASSERT_TRUE(listed->isMasked());
        auto all = page->listedNotes();
        all << listed;
        page->setListedNotes(all);
        runSync(tabs->openNoteInTab(listed));
        EXPECT_TRUE(listed->text().contains(QStringLiteral("Boats come in at dawn."))) << listed->text().toStdString();
        EditorPaneState* pane = tabs->activeEditor();
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return pane->isLoaded() && pane->controller(); }));
        EXPECT_TRUE(pane->controller()->exportMarkdownNow(false).contains(QStringLiteral("Boats come in at dawn.")));
        runSync(tabs->switchToNote(note(QStringLiteral("next"))));
        ASSERT_TRUE(pumpUntil([&] { return NoteService::instance().primaryJsonExists(made.id); }, 10000));
        runSync(NoteService::instance().flushPrimaryJson(made.id));
        const std::optional<Json> stored = runSync(vault.repo->readPrimaryJson(made.id));
        ASSERT_TRUE(stored.has_value());
        EXPECT_NE(jsonText(*stored).find("Boats come in at dawn."), std::string::npos) << jsonText(*stored);
        while (!tabs->tabs().isEmpty()) runSync(tabs->closeTab(0, true));
    }
}

TEST_F(TabsTest, EditorCommandsActOnTheActivePaneAndOnNothingWithoutOne) {
    initializeCommands();
    tabs->commands().bindCommands();
    // Nothing open: the commands run and change nothing.
    EXPECT_TRUE(tabs->commands().runCommand(QStringLiteral("editor.pageZoomIn")));
    EXPECT_TRUE(tabs->commands().runCommand(QStringLiteral("editor.togglePenMode")));
    EXPECT_TRUE(tabs->commands().runCommand(QStringLiteral("editor.toggleBold")));

    auto notes = openTabs(2);
    EditorPaneState* pane = tabs->activeEditor();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pane->isLoaded(); }));
    tabs->commands().runCommand(QStringLiteral("editor.pageZoomIn"));
    tabs->commands().runCommand(QStringLiteral("editor.pageZoomIn"));
    EXPECT_NEAR(pane->part<EditorPanePage>()->pageZoom(), 1.2, 1e-9);
    tabs->commands().runCommand(QStringLiteral("editor.pageZoomOut"));
    EXPECT_NEAR(pane->part<EditorPanePage>()->pageZoom(), 1.1, 1e-9);
    tabs->commands().runCommand(QStringLiteral("editor.pageZoomReset"));
    EXPECT_DOUBLE_EQ(pane->part<EditorPanePage>()->pageZoom(), 1.0);
    tabs->commands().runCommand(QStringLiteral("view.toggleToolbox"));
    EXPECT_TRUE(pane->part<EditorPaneToolbox>()->controller()->isOpen());
    tabs->commands().runCommand(QStringLiteral("view.toggleToolbox"));
    EXPECT_FALSE(pane->part<EditorPaneToolbox>()->controller()->isOpen());
    tabs->commands().runCommand(QStringLiteral("navigate.backlinks"));
    EXPECT_TRUE(pane->part<EditorPaneToolbox>()->controller()->isOpen());
    EXPECT_EQ(pane->part<EditorPaneToolbox>()->controller()->tab(), ToolboxController::linksTab);

    // Block formats reach the note's text.
    pane->setParagraph(0, QStringLiteral("Plan"));
    tabs->commands().runCommand(QStringLiteral("editor.heading2"));
    EXPECT_EQ(pane->controller()->exportMarkdownNow(false).trimmed(), QStringLiteral("## Plan"));
    tabs->commands().runCommand(QStringLiteral("editor.heading2"));
    tabs->commands().runCommand(QStringLiteral("editor.heading1"));
    EXPECT_EQ(pane->controller()->exportMarkdownNow(false).trimmed(), QStringLiteral("# Plan"));

    // Indent and outdent do what Tab and Shift+Tab do at the caret.
    tabs->commands().runCommand(QStringLiteral("editor.bulletList"));
    EXPECT_EQ(pane->controller()->exportMarkdownNow(false).trimmed(), QStringLiteral("- Plan"));
    RichDocEditorState* editor = pane->editorItem()->state();
    for (const docedit::NodePtr& n : editor->document()->nodes()) {
        if (docedit::nodeAs<docedit::ListItemNode>(n)) {
            editor->editor()->execute(docedit::request<docedit::ChangeSelectionRequest>(
                docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(n->id(), 2))));
        }
    }
    tabs->commands().runCommand(QStringLiteral("editor.indent"));
    // Line breaks around it only: the indent is leading spaces.
    QString indented = pane->controller()->exportMarkdownNow(false);
    while (indented.startsWith(u'\n')) indented.remove(0, 1);
    EXPECT_TRUE(indented.startsWith(QStringLiteral("  - Plan"))) << indented.toStdString();
    tabs->commands().runCommand(QStringLiteral("editor.outdent"));
    EXPECT_EQ(pane->controller()->exportMarkdownNow(false).trimmed(), QStringLiteral("- Plan"));

    ASSERT_TRUE(pane->part<EditorPanePen>()->isPenAvailable());
    tabs->commands().runCommand(QStringLiteral("editor.togglePenMode"));
    EXPECT_TRUE(pane->part<EditorPanePen>()->penMode());

    // Tab two: the commands follow the active pane.
    runSync(tabs->switchToTab(0));
    EditorPaneState* first = tabs->activeEditor();
    ASSERT_NE(first, pane);
    tabs->commands().runCommand(QStringLiteral("editor.pageZoomIn"));
    EXPECT_NEAR(first->part<EditorPanePage>()->pageZoom(), 1.1, 1e-9);
    EXPECT_DOUBLE_EQ(pane->part<EditorPanePage>()->pageZoom(), 1.0);
    tabs->commands().runCommand(QStringLiteral("tab.next"));
    EXPECT_EQ(current(), QStringLiteral("Note 2"));
    tabs->commands().runCommand(QStringLiteral("tab.next"));
    EXPECT_EQ(current(), QStringLiteral("Note 1")) << "the last wraps to the first";

    // The window's keys reach the bound commands; the editor's only while
    // the editor has the focus.
    const HomePageKeys* keys = page->part<HomePageKeys>();
    struct KeyCase {
        int key;
        Qt::KeyboardModifiers mods;
        bool editor;
        const char* id;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    for (const KeyCase& c : std::vector<KeyCase>{{Qt::Key_Semicolon, ctrl, false, "view.toggleToolbox"},
                                                 {Qt::Key_I, ctrl | shift, true, "editor.togglePenMode"},
                                                 {Qt::Key_I, ctrl | shift, false, ""},
                                                 {Qt::Key_B, ctrl, true, "editor.toggleBold"},
                                                 {Qt::Key_Tab, {}, true, "editor.indent"},
                                                 {Qt::Key_Backtab, shift, true, "editor.outdent"},
                                                 {Qt::Key_Asterisk, ctrl | shift, true, "editor.bulletList"},
                                                 {Qt::Key_N, ctrl, false, "file.newNote"},
                                                 {Qt::Key_C, ctrl, true, ""},
                                                 {Qt::Key_V, ctrl, true, ""}}) {
        const HomePageKeys::Route r = keys->route(c.key, c.mods, c.editor);
        EXPECT_EQ(r.commandId, QString::fromUtf8(c.id)) << c.key << " editor " << c.editor;
    }
    // 55 commands have keys; cut, copy, the pastes, select all and headings
    // 4 to 6 are bound to nothing.
    EXPECT_EQ(CommandRegistry::instance().buildShortcutBindings().size(), 47u);
}

// Which layer takes each key on Linux, where Ctrl plays Command's part.
TEST_F(TabsTest, EachKeyGoesToOneLayer) {
    using L = HomePageKeys::Layer;
    setMultiTab(true);
    initializeCommands();
    const HomePageKeys* keys = page->part<HomePageKeys>();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        bool editor;
        int tabs;
        L layer;
        const char* id;
    };
    // Before the first frame no command is bound: the page's own keys and its
    // intents act alone, and Ctrl+Shift+B is the global handler's.
    const std::vector<Case> unbound{
        {"Ctrl+S", Qt::Key_S, ctrl, false, 0, L::intents, ""},
        {"Ctrl+N", Qt::Key_N, ctrl, false, 0, L::none, ""},
        {"Ctrl+Shift+T", Qt::Key_T, ctrl | shift, false, 0, L::intents, ""},
        {"F11", Qt::Key_F11, {}, false, 0, L::page, ""},
        {"F2", Qt::Key_F2, {}, false, 0, L::none, ""},
    };
    const std::vector<Case> bound{
        {"Ctrl+S", Qt::Key_S, ctrl, false, 0, L::commands, "file.save"},
        {"Ctrl+F in the editor", Qt::Key_F, ctrl, true, 1, L::commands, "editor.find"},
        {"Ctrl+F in the library", Qt::Key_F, ctrl, false, 1, L::intents, ""},
        {"Ctrl+Q in the editor", Qt::Key_Q, ctrl, true, 1, L::commands, "editor.blockquote"},
        // Left to the window, whose Ctrl+Q asks to quit.
        {"Ctrl+Q in the library", Qt::Key_Q, ctrl, false, 1, L::none, ""},
        {"Ctrl+O", Qt::Key_O, ctrl, false, 0, L::intents, ""},
        {"Ctrl+W, no tab", Qt::Key_W, ctrl, false, 0, L::commands, "tab.close"},
        {"Ctrl+W, one tab", Qt::Key_W, ctrl, true, 1, L::page, ""},
        {"Ctrl+W, three tabs", Qt::Key_W, ctrl, false, 3, L::page, ""},
        {"Ctrl+Tab, no tab", Qt::Key_Tab, ctrl, false, 0, L::commands, "tab.next"},
        {"Ctrl+Tab, one tab", Qt::Key_Tab, ctrl, false, 1, L::page, ""},
        {"Ctrl+Shift+Tab, three tabs", Qt::Key_Backtab, ctrl | shift, true, 3, L::page, ""},
        {"Ctrl+Shift+F", Qt::Key_F, ctrl | shift, false, 0, L::page, ""},
        {"Ctrl+Shift+T", Qt::Key_T, ctrl | shift, false, 0, L::commands, "tag.addToNote"},
        {"Ctrl+Shift+P", Qt::Key_P, ctrl | shift, false, 0, L::commands, "help.commandPalette"},
        {"Ctrl+Shift+C", Qt::Key_C, ctrl | shift, false, 0, L::commands, "list.copyLink"},
        {"Ctrl+P", Qt::Key_P, ctrl, false, 0, L::intents, ""},
        {"Meta+P, the other form", Qt::Key_P, Qt::MetaModifier, false, 0, L::intents, ""},
        {"Ctrl+Shift+R, the quick reminder", Qt::Key_R, ctrl | shift, false, 0, L::intents, ""},
        {"F1", Qt::Key_F1, {}, false, 0, L::commands, "help.shortcuts"},
        {"F2", Qt::Key_F2, {}, false, 0, L::commands, "list.rename"},
        {"F11", Qt::Key_F11, {}, true, 0, L::page, ""},
        {"Shift+F11", Qt::Key_F11, shift, false, 0, L::none, ""},
        {"Ctrl+,", Qt::Key_Comma, ctrl, false, 0, L::commands, "app.settings"},
    };
    auto check = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            while (tabs->tabs().size() > c.tabs) runSync(tabs->closeTab(0, true));
            while (tabs->tabs().size() < c.tabs) runSync(tabs->openNoteInTab(note(QStringLiteral("T%1").arg(tabs->tabs().size()))));
            const HomePageKeys::Route r = keys->route(c.key, c.mods, c.editor);
            EXPECT_EQ(r.layer, c.layer);
            EXPECT_EQ(r.commandId, QString::fromUtf8(c.id));
        }
    };
    EXPECT_TRUE(HomePageKeys::globalHandlerConsumes(Qt::Key_B, ctrl | shift));
    EXPECT_TRUE(HomePageKeys::globalHandlerConsumes(Qt::Key_B, Qt::MetaModifier | shift));
    EXPECT_FALSE(HomePageKeys::globalHandlerConsumes(Qt::Key_B, ctrl));
    check(unbound);
    tabs->commands().bindCommands();
    check(bound);
    while (!tabs->tabs().isEmpty()) runSync(tabs->closeTab(0, true));
}

// The trash question once trashed another note: Ctrl+Tab under it moved to
// the next tab, and its OK trashed that one. While any modal is up, the
// window's keys go to it alone; once it has gone they act again.
TEST_F(TabsTest, WhileAModalIsUpTheWindowsKeysReachOnlyIt) {
    setMultiTab(true);
    initializeCommands();
    tabs->commands().bindCommands();
    openTabs(3);
    // The window's quit shortcut, and one such as a file chooser of a dialog
    // has of its own.
    QQmlEngine engine;
    QQmlComponent scene(&engine);
    scene.setData(R"(
import QtQuick
Window {
    width: 400; height: 300
    property int quits: 0
    property int locates: 0
    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: quits++ }
    Shortcut { sequence: "Ctrl+L"; onActivated: locates++ }
    Item { anchors.fill: parent; focus: true }
}
)", QUrl(QStringLiteral("qrc:/test/KeysScene.qml")));
    std::unique_ptr<QObject> root(scene.create());
    ASSERT_TRUE(root) << scene.errorString().toStdString();
    auto& window = *qobject_cast<QQuickWindow*>(root.get());
    window.show();
    window.requestActivate();
    pump();
    HomePageKeys* keys = page->part<HomePageKeys>();
    keys->attachWindow(&window);
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const auto pressUnder = [&](const char* what) {
        SCOPED_TRACE(what);
        QTest::keyClick(&window, Qt::Key_Tab, ctrl);
        QTest::keyClick(&window, Qt::Key_W, ctrl);
        QTest::keyClick(&window, Qt::Key_F11);
        QTest::keyClick(&window, Qt::Key_B, ctrl | Qt::ShiftModifier);
        QTest::keyClick(&window, Qt::Key_Q, ctrl);
        pump();
        EXPECT_EQ(window.property("quits").toInt(), 0);
        EXPECT_EQ(tabs->tabs().size(), 3);
        EXPECT_EQ(tabs->activeTabIndex(), 2);
        EXPECT_EQ(current(), "Note 3");
        EXPECT_EQ(keys->lastLayer(), HomePageKeys::Layer::none);
    };

    auto* question = qobject_cast<TabDialogController*>(tabs->dialog());
    ASSERT_NE(question, nullptr);
    auto asking = question->ask(QStringLiteral("Move to Trash"), QStringLiteral("Confirm moving current note to trash?"),
                                {{QStringLiteral("Cancel"), QStringLiteral("cancel")}, {QStringLiteral("OK"), QStringLiteral("ok")}});
    pressUnder("a tab's question");
    question->answer(QStringLiteral("cancel"));
    EXPECT_EQ(runSync(std::move(asking)), std::optional<QString>(QStringLiteral("cancel")));

    auto quitting = page->quitDialog()->ask();
    pressUnder("the quit question");
    page->quitDialog()->answer(false);
    runSync(std::move(quitting));

    {
        DialogController dialog(DialogColors{});
        dialog.attachTo(&window);
        pressUnder("a dialog of the window");
        QTest::keyClick(&window, Qt::Key_L, ctrl);
        pump();
        EXPECT_EQ(window.property("locates").toInt(), 1) << "a dialog's own shortcut acts";
    }

    QTest::keyClick(&window, Qt::Key_Tab, ctrl);
    QTest::keyClick(&window, Qt::Key_Q, ctrl);
    pump();
    EXPECT_EQ(tabs->activeTabIndex(), 0) << "the keys act again";
    EXPECT_EQ(window.property("quits").toInt(), 1);
}

TEST_F(TabsTest, LastOpenedNoteSkipsProtectedAndHiddenNotes) {
    auto plain = note(QStringLiteral("Plain"));
    runSync(tabs->openNoteInTab(plain));
    QFile file(*tabs->lastOpened().lastOpenedNoteFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), plain->id().toUtf8()) << "the id alone, no line break";
    file.close();

    auto hidden = note(QStringLiteral("Hidden"));
    hidden->meta().hidden = true;
    runSync(tabs->openNoteInTab(hidden));
    auto locked = note(QStringLiteral("Locked"));
    locked->meta().hasNp = true;
    runSync(tabs->openNoteInTab(locked));
    runSync(tabs->lastOpened().loadLastOpenedNote());
    EXPECT_EQ(tabs->lastOpened().lastOpenedNoteId(), plain->id());

    // Surrounding white space is trimmed; an empty id removes the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("  abc \n");
    file.close();
    runSync(tabs->lastOpened().loadLastOpenedNote());
    EXPECT_EQ(tabs->lastOpened().lastOpenedNoteId(), QStringLiteral("abc"));
    runSync(tabs->lastOpened().saveLastOpenedNote(QString()));
    EXPECT_FALSE(file.exists());
}

// A vault's start reopens its kept tabs, or its last note, once the library
// is listed; that note loads late. A note the user opens or makes meanwhile
// stays in front; left alone, the start's note shows.
TEST_F(TabsTest, TheStartsReopenGivesWayToANoteTheUserOpensMeanwhile) {
    struct Case {
        const char* what;
        bool tabsOn;
        bool keptTabs;
        bool userOpens;
    };
    const Case cases[] = {
        {"kept tabs, left alone", true, true, false},
        {"kept tabs, a note made while one loads", true, true, true},
        {"the last note, left alone", true, false, false},
        {"the last note, a note made while it loads", true, false, true},
        {"one pane, a note opened while the last one loads", false, false, true},
    };
    std::shared_ptr<QPromise<std::optional<QString>>> gate;
    bool waiting = false;
    hooks.unlockMaskedNote = [&gate, &waiting](std::shared_ptr<NoteEntry>) -> QCoro::Task<std::optional<QString>> {
        if (gate) {
            waiting = true;
            QFuture<std::optional<QString>> read = gate->future();
            co_await read;
        }
        co_return QStringLiteral("kept text");
    };
    tabs->setHooks(hooks);
    // As the library lists them: masked, read when opened.
    auto listed = [this](const QString& title) {
        const QString id = vault.newNote(title)->id();
        auto e = NoteEntry::fromIndexRecord(*vault.repo->recordCopy(id), vault.root);
        auto all = page->listedNotes();
        all << e;
        page->setListedNotes(all);
        return e;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setMultiTab(c.tabsOn);
        // The vault opens.
        tabs->forgetTabs();
        page->setCurrentNote(nullptr);
        page->setListedNotes({});
        auto other = listed(QStringLiteral("Other"));
        auto kept = listed(QStringLiteral("Kept"));
        AppSettings s = page->pageSettings();
        s.openedNotePaths = c.keptTabs ? QStringList{other->file(), kept->file()} : QStringList{};
        s.lastActiveTabIndex = 1;
        page->setPageSettings(s);
        runSync(tabs->lastOpened().saveLastOpenedNote(kept->id()));

        std::shared_ptr<NoteEntry> made;
        if (c.userOpens) {
            gate = std::make_shared<QPromise<std::optional<QString>>>();
            gate->start();
            waiting = false;
            auto reopening = tabs->reopenAfterScan();
            ASSERT_TRUE(pumpUntil([&] { return waiting; })) << "the kept note is being read";
            made = note(QStringLiteral("Made"));
            runSync(tabs->openNoteInTab(made));
            gate->addResult(std::nullopt);
            gate->finish();
            gate.reset();
            runSync(std::move(reopening));
        } else {
            runSync(tabs->reopenAfterScan());
        }
        pump();

        const std::shared_ptr<NoteEntry> front = made ? made : kept;
        EXPECT_EQ(current(), front->title());
        if (c.tabsOn) {
            ASSERT_GE(tabs->activeTabIndex(), 0);
            ASSERT_LT(tabs->activeTabIndex(), tabs->tabs().size());
            EXPECT_EQ(tabs->tabs()[tabs->activeTabIndex()]->title(), front->title());
            QStringList titles = c.keptTabs ? QStringList{"Other", "Kept"} : QStringList{};
            if (made) titles << "Made";
            if (!c.keptTabs && !made) titles << "Kept";
            EXPECT_EQ(tabs->tabTitles(), titles) << "kept tabs come back behind the user's note";
        }
        // Only the start's own note leaves the keyboard where the user put it.
        EXPECT_EQ(tabs->openedByStart(tabs->activeEditor()), !made);
        while (!tabs->tabs().isEmpty()) runSync(tabs->closeTab(0, true));
    }
}

TEST_F(TabsTest, IsNoteEditingCountsTabsOnlyWithTabsOn) {
    auto notes = openTabs(2);
    auto other = note(QStringLiteral("Elsewhere"));
    struct Case {
        bool multiTab;
        QString id;
        bool want;
    };
    const Case cases[] = {
        {true, notes[1]->id(), true},   // current
        {true, notes[0]->id(), true},   // in a tab
        {true, other->id(), false},
        {false, notes[1]->id(), true},  // current, tabs off
        {false, notes[0]->id(), false},
    };
    for (const Case& c : cases) {
        setMultiTab(c.multiTab);
        EXPECT_EQ(tabs->isNoteEditing(c.id), c.want) << c.multiTab << " " << c.id.toStdString();
    }
}

TEST_F(TabsTest, NarrowLayoutFlushesTheMountedSinglePane) {
    auto notes = openTabs(2);
    tabs->setNarrow(true);
    EditorPaneState* pane = tabs->activeEditor();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane, tabs->singleEditorKey()->currentState());
    ASSERT_TRUE(pumpUntil([&] { return pane->isLoaded(); }));
    pane->setParagraph(0, QStringLiteral("typed in the narrow pane"));
    EXPECT_TRUE(pane->hasUnsavedEdits()) << "held by the editor until its next draft";
    page->flushAllActiveEditorDrafts();
    ASSERT_TRUE(pumpUntil([&] { return !NoteService::instance().hasPendingPrimaryJson(notes[1]->id()); }));
    // The pending save is taken when its write starts; read once it ended.
    runSync(NoteService::instance().flushAllPrimaryJson());
    NoteService::instance().clearPrimaryJsonCache(notes[1]->id());
    const auto doc = runSync(NoteService::instance().tryReadPrimaryJson(notes[1]->id()));
    ASSERT_TRUE(doc.has_value());
    EXPECT_NE(json::dumpString(*doc).indexOf("typed in the narrow pane"), -1) << json::dumpString(*doc).toStdString();
}

// A pane's hand-over of its typing is heard at once (the note store's
// localEdit: the open mark's refresh, the sync's push). A listener that makes
// that very pane go, while the page walks its panes, must not free it under
// the walk nor under its own call; it goes once the walk is over, its typing
// kept, and the walk still reaches the other panes.
TEST_F(TabsTest, APaneMadeToGoByItsOwnHandOverGoesAfterTheDraftsWalk) {
    auto notes = openTabs(2);  // the second active, the first its mounted neighbour
    const QList<EditorPaneState*> panes = tabs->mountedPanes();
    ASSERT_EQ(panes.size(), 2);
    for (EditorPaneState* pane : panes) {
        ASSERT_TRUE(pumpUntil([&] { return pane->isLoaded(); }));
        pane->setParagraph(0, QStringLiteral("typed in ") + pane->noteId());
        ASSERT_TRUE(pane->hasUnsavedEdits());
    }
    QString gone;
    const QMetaObject::Connection heard =
        QObject::connect(&NoteService::instance(), &NoteService::localEdit, [&](const QString& noteId) {
            if (!gone.isEmpty() || noteId.isEmpty()) return;
            gone = noteId;
            for (const auto& n : notes) {
                if (n->id() == noteId) tabs->removeTabsOfMovedNotes({n->file()});
            }
        });
    page->flushAllActiveEditorDrafts();
    QObject::disconnect(heard);
    ASSERT_FALSE(gone.isEmpty());
    ASSERT_EQ(tabs->tabs().size(), 1);
    EXPECT_NE(tabs->tabs().first()->id(), gone);
    EXPECT_EQ(tabs->mountedPanes().size(), 1);
    runSync(NoteService::instance().flushAllPrimaryJson());
    for (const auto& n : notes) {
        NoteService::instance().clearPrimaryJsonCache(n->id());
        const auto doc = runSync(NoteService::instance().tryReadPrimaryJson(n->id()));
        ASSERT_TRUE(doc.has_value()) << n->title().toStdString();
        EXPECT_NE(json::dumpString(*doc).indexOf(QStringLiteral("typed in ") + n->id()), -1) << n->title().toStdString();
    }
}

// ---- The page's own save of the entry ----------------------------------------------

TEST_F(TabsTest, TagEditsWithinTheDebounceBecomeOneSave) {
    openTabs(1);
    pump();
    saves = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) timers->advance(300ms);
        tabs->fields().setTagsField(QStringLiteral("t%1").arg(i));
        tabs->fields().setTitleField(QStringLiteral("Title %1").arg(i));
    }
    timers->advance(799ms);
    pump();
    EXPECT_EQ(saves, 0);
    timers->advance(1ms);  // 800 ms after the last change
    ASSERT_TRUE(pumpUntil([&] { return saves == 1 && !page->isDirty(); }));
    EXPECT_EQ(vault.titleOnRecord(page->currentNote()->id()), QStringLiteral("Title 2"));
}

TEST_F(TabsTest, SaveSkipsUnchangedSnapshotsAndMaskedNotesAndRefusesReentry) {
    openTabs(1);
    const auto entry = page->currentNote();
    page->setLastSavedSnapshot(page->snapshotForCompare());
    page->setDirty(true);
    EXPECT_FALSE(runSync(page->save()));
    EXPECT_FALSE(page->isDirty());
    EXPECT_TRUE(runSync(page->save(true)));

    // A title field of spaces does not overwrite the title.
    tabs->fields().setTitleField(QStringLiteral("   "));
    entry->meta().title = QStringLiteral("Kept");
    EXPECT_TRUE(runSync(page->save(true)));
    EXPECT_EQ(vault.titleOnRecord(entry->id()), QStringLiteral("Kept"));

    // A second save while one is writing is refused at once.
    entry->setTitle(QStringLiteral("Later"));
    page->setDirty(true);
    auto first = page->save();
    ASSERT_FALSE(first.isReady());
    auto second = page->save();
    ASSERT_TRUE(second.isReady());
    EXPECT_FALSE(runSync(std::move(second)));
    EXPECT_TRUE(page->isDirty()) << "refused, not skipped: the change is still to be saved";
    EXPECT_TRUE(runSync(std::move(first)));

    // Masked: nothing written, even forced.
    entry->setTitle(QStringLiteral("Never"));
    entry->mask();
    page->setDirty(true);
    EXPECT_FALSE(runSync(page->save(true)));
    EXPECT_FALSE(page->isDirty());
    EXPECT_EQ(vault.titleOnRecord(entry->id()), QStringLiteral("Later"));
}

TEST_F(TabsTest, EditorMessagesUseTheWindowSnackBarAndCloseOnlyTheirOwn) {
    HomePageTabs::Hooks h;
    h.registry = &registry;
    tabs->setHooks(h);
    SnackBarHost* host = &tabs->snacks();

    const int downloading = host->showSnackBar(QStringLiteral("Downloading image…"), 30s);
    EXPECT_EQ(tabs->snack(), QStringLiteral("Downloading image…"));
    host->closeSnackBar(downloading);
    EXPECT_TRUE(tabs->snack().isEmpty());

    // A message shown after the download's stays when the download closes its own.
    const int first = host->showSnackBar(QStringLiteral("first"), 30s);
    const int second = host->showSnackBar(QStringLiteral("second"), 2s);
    EXPECT_NE(first, second);
    host->closeSnackBar(first);
    EXPECT_EQ(tabs->snack(), QStringLiteral("second"));
    timers->advance(2s);
    EXPECT_TRUE(tabs->snack().isEmpty());

    // Plain snacks shown meanwhile are not closed by an older editor message.
    const int third = host->showSnackBar(QStringLiteral("third"), 30s);
    tabs->showSnack(QStringLiteral("plain"));
    host->closeSnackBar(third);
    EXPECT_EQ(tabs->snack(), QStringLiteral("plain"));

    // Every pane, and the rich editor it builds, reaches this host.
    openTabs(1);
    ASSERT_FALSE(tabs->mountedPanes().isEmpty());
    EditorPaneState* pane = tabs->mountedPanes().first();
    EXPECT_EQ(pane->args().snackBarHost, host);
    waitForEditor(*pane, *timers);
    ASSERT_NE(pane->editorItem(), nullptr);
    RichDocEditorState* editor = pane->editorItem()->state();
    EXPECT_EQ(editor->clipboard().snackBarHost(), host);

    // A pasted picture address: the window says so while it downloads, and
    // the message goes once the download ends.
    auto memory = std::make_unique<MemoryClipboard>();
    memory->setText(QStringLiteral("https://example.com/pics/cat.png"));
    Clipboard::setInstance(std::move(memory));
    QTimer gate;  // the download is slow until the gate opens
    gate.setSingleShot(true);
    gate.start(3'600'000);
    editor->clipboard().urlDownloader = [&gate](QUrl) -> QCoro::Task<std::optional<QByteArray>> {
        co_await gate;
        co_return std::nullopt;
    };
    auto paste = editor->clipboard().handleImageUrlPaste();
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->snack(), QStringLiteral("Downloading image…"));
    gate.start(0);
    coro::waitFor(std::move(paste));
    EXPECT_TRUE(tabs->snack().isEmpty()) << tabs->snack().toStdString();
    Clipboard::setInstance(nullptr);
}

TEST_F(TabsTest, ARenameRewritesTheWikiLinksOfEveryOpenEditor) {
    auto alpha = note(QStringLiteral("Alpha"));
    auto linking = note(QStringLiteral("Linking"));
    runSync(tabs->openNoteInTab(linking));
    runSync(tabs->openNoteInTab(alpha));
    EditorPaneState* linkingPane = tabs->findMountedEditorState(linking->id());
    EditorPaneState* alphaPane = tabs->findMountedEditorState(alpha->id());
    ASSERT_NE(linkingPane, nullptr);
    ASSERT_NE(alphaPane, nullptr);
    waitForEditor(*linkingPane, *timers);
    ASSERT_NE(linkingPane->editorItem(), nullptr);
    RichDocEditorState* editor = linkingPane->editorItem()->state();
    auto targets = [editor] {
        QStringList out;
        for (const docedit::NodePtr& n : editor->document()->nodes()) {
            const auto* text = dynamic_cast<const docedit::TextNode*>(n.get());
            if (!text || text->text().length() == 0) continue;
            for (const auto& span : text->text().spansIn(0, text->text().length() - 1)) {
                if (const auto* w = dynamic_cast<const docedit::WikiLinkAttribution*>(span.attribution.get())) out << w->target();
            }
        }
        return out;
    };
    // "Alpha Intro Alphabet", each word a link.
    docedit::AttributedText text(QStringLiteral("Alpha Intro Alphabet"));
    text.addAttribution(std::make_shared<docedit::WikiLinkAttribution>(QStringLiteral("Alpha")), 0, 4);
    text.addAttribution(std::make_shared<docedit::WikiLinkAttribution>(QStringLiteral("alpha#Intro")), 6, 10);
    text.addAttribution(std::make_shared<docedit::WikiLinkAttribution>(QStringLiteral("Alphabet")), 12, 19);
    editor->editor()->execute(docedit::request<docedit::InsertNodeAtIndexRequest>(
        editor->document()->nodeCount(), std::make_shared<docedit::ParagraphNode>(QStringLiteral("links"), text)));
    ASSERT_EQ(targets(), (QStringList{"Alpha", "alpha#Intro", "Alphabet"}));

    // The title is changed in the renamed note's own pane.
    runSync(alphaPane->args().onTitleChanged(QStringLiteral("Alpha"), QStringLiteral("Beta")));
    EXPECT_EQ(targets(), (QStringList{"Beta", "Beta#Intro", "Alphabet"}));

    // An unchanged title touches nothing.
    runSync(alphaPane->args().onTitleChanged(QStringLiteral("Beta"), QStringLiteral("Beta")));
    EXPECT_EQ(targets(), (QStringList{"Beta", "Beta#Intro", "Alphabet"}));
}

TEST_F(TabsTest, ARenameShowsInTheLibraryListAndTheOpenEditorsLinkTargetsAtOnce) {
    auto alpha = note(QStringLiteral("Dec 19, 2026 10:01"));
    auto other = note(QStringLiteral("Other"));
    runSync(tabs->openNoteInTab(other));
    runSync(tabs->openNoteInTab(alpha));
    EditorPaneState* otherPane = tabs->findMountedEditorState(other->id());
    EditorPaneState* alphaPane = tabs->findMountedEditorState(alpha->id());
    ASSERT_NE(otherPane, nullptr);
    ASSERT_NE(alphaPane, nullptr);
    waitForEditor(*otherPane, *timers);
    waitForEditor(*alphaPane, *timers);
    ASSERT_NE(otherPane->editorItem(), nullptr);
    ASSERT_NE(alphaPane->editorItem(), nullptr);
    auto* layout = page->part<HomeLayout>();
    ASSERT_NE(layout, nullptr);
    layout->refreshLists();
    auto listedTitles = [layout] {
        QStringList out;
        TitlesListModel* m = layout->titles();
        for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r), tile_roles::TitleRole).toString();
        return out;
    };
    ASSERT_TRUE(listedTitles().contains(QStringLiteral("Dec 19, 2026 10:01")));

    runSync(alphaPane->args().onTitleChanged(QStringLiteral("Dec 19, 2026 10:01"), QStringLiteral("Garden Plans")));
    QCoreApplication::processEvents();
    const QStringList shown = listedTitles();
    EXPECT_TRUE(shown.contains(QStringLiteral("Garden Plans"))) << qPrintable(shown.join(u'|'));
    EXPECT_FALSE(shown.contains(QStringLiteral("Dec 19, 2026 10:01"))) << qPrintable(shown.join(u'|'));
    // The other editor knows the new title for its links and their completion,
    // and so does the renamed note's own, whose set the tabs share.
    const RichDocEditorParams& p = otherPane->editorItem()->state()->params();
    for (const RichDocEditorParams* each : {&p, &alphaPane->editorItem()->state()->params()}) {
        EXPECT_TRUE(each->existingNoteTitles.titles().contains(QStringLiteral("Garden Plans")));
        EXPECT_FALSE(each->existingNoteTitles.titles().contains(QStringLiteral("Dec 19, 2026 10:01")));
        EXPECT_TRUE(each->existingNoteTitles.containsLowered(QStringLiteral("garden plans")));
        EXPECT_FALSE(each->existingNoteTitles.containsLowered(QStringLiteral("dec 19, 2026 10:01")));
    }
    ASSERT_TRUE(p.queryWikiLinks);
    EXPECT_EQ(p.queryWikiLinks(QStringLiteral("gard")), QStringList{QStringLiteral("Garden Plans")});
    EXPECT_TRUE(p.queryWikiLinks(QStringLiteral("Dec 19")).isEmpty());
}

// The page's debounced save runs while the rename's index write is out: it
// must neither take the old title back into the note and its record nor
// leave the tab showing it.
TEST_F(TabsTest, ASaveWhileARenameIsWrittenKeepsTheNewTitle) {
    const QString dated = QStringLiteral("Dec 19, 2026 10:01");
    auto alpha = note(dated);
    runSync(tabs->openNoteInTab(alpha));
    EditorPaneState* pane = tabs->findMountedEditorState(alpha->id());
    ASSERT_NE(pane, nullptr);
    FileService::setInstance(nullptr);
    FileService::instance().injectRepo(vault.repo);
    page->setDirty(true);

    QCoro::Task<void> renaming = pane->args().onTitleChanged(dated, QStringLiteral("Dogwood"));
    ASSERT_FALSE(renaming.isReady()) << "the index write no longer suspends: this test shows nothing";
    KeyedListModel* model = tabs->tabBar()->tabModel();
    const auto shownOnTab = [model] { return model->data(model->index(0), model->roleOf("title")).toString(); };
    // Shown at once, as the library shows it.
    EXPECT_EQ(shownOnTab(), QStringLiteral("Dogwood")) << qPrintable(shownOnTab());
    const bool saved = runSync(page->save());
    coro::waitFor(std::move(renaming));
    drainPendingWork([] {});

    EXPECT_TRUE(saved);
    const QString dogwood = QStringLiteral("Dogwood");
    EXPECT_EQ(alpha->title(), dogwood) << qPrintable(alpha->title());
    EXPECT_EQ(tabs->tabTitles(), QStringList{dogwood}) << qPrintable(tabs->tabTitles().join(u'|'));
    EXPECT_EQ(shownOnTab(), dogwood) << qPrintable(shownOnTab());
    EXPECT_EQ(tabs->fields().titleField(), dogwood) << qPrintable(tabs->fields().titleField());
    EXPECT_EQ(vault.titleOnRecord(alpha->id()), dogwood) << qPrintable(vault.titleOnRecord(alpha->id()));
    FileService::setInstance(nullptr);
}

TEST_F(TabsTest, ThePaneLoadsItsNotesPicturesForTheHeaderCover) {
    const auto notes = openTabs(1);
    EditorPaneState* pane = tabs->mountedPanes().first();
    ASSERT_TRUE(pane->args().onLoadAttachment) << "without a loader the header shows no cover";
    FileService::setInstance(nullptr);
    FileService::instance().injectRepo(vault.repo);
    const QString id = library::noteIdFromPath(notes.first()->file());
    runSync(vault.repo->attachments().saveAttachment(QByteArray("PNGBYTES"), id, QStringLiteral("cover.png")));
    EXPECT_EQ(runSync(pane->resolveResourceBytes(QStringLiteral("cover.png"))), std::optional(QByteArray("PNGBYTES")));
    EXPECT_EQ(runSync(pane->resolveResourceBytes(QStringLiteral("missing.png"))), std::nullopt);
    FileService::setInstance(nullptr);
}

}  // namespace

TEST_F(TabsTest, EmbedContentComesFromTheNoteTheTargetNames) {
    auto plan = note(QStringLiteral("Plan"));
    plan->setBody(QStringLiteral("---\ntags: work\n---\nShip the release"));
    auto secret = note(QStringLiteral("Secret"));
    secret->meta().hasNp = true;
    NoteResolver::instance().rebuild(page->listedNotes(), [](const QString& path) { return NoteEntry::idFromFile(path); });

    const std::optional<blocks::EmbedContent> found = runSync(tabs->links().getEmbedContent(QStringLiteral("plan#Goals")));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->title, "Plan");
    EXPECT_EQ(found->text, "Ship the release");
    EXPECT_FALSE(found->locked);

    const std::optional<blocks::EmbedContent> locked = runSync(tabs->links().getEmbedContent(QStringLiteral("Secret")));
    ASSERT_TRUE(locked.has_value());
    EXPECT_TRUE(locked->locked);
    EXPECT_TRUE(locked->text.isEmpty());

    EXPECT_FALSE(runSync(tabs->links().getEmbedContent(QStringLiteral("Nobody"))).has_value());

    // The pane hands the same loader to the editor's cards.
    const EditorPaneArgs args = tabs->buildEditorPaneForNote(plan, nullptr);
    ASSERT_TRUE(args.onGetEmbedContent);
    EXPECT_EQ(runSync(args.onGetEmbedContent(QStringLiteral("Plan")))->text, "Ship the release");

    // Block links read the stored block document; where it offers nothing (a
    // new note's empty line) the note's Markdown, front matter skipped. None
    // for a note whose password is not held, none for an unknown title.
    ASSERT_TRUE(args.onFetchNoteBlocks);
    const QList<links::NoteBlockInfo> fromMarkdown = runSync(args.onFetchNoteBlocks(QStringLiteral("Plan")));
    ASSERT_EQ(fromMarkdown.size(), 1);
    EXPECT_EQ(fromMarkdown.first().preview, "Ship the release");
    EXPECT_TRUE(runSync(tabs->links().fetchNoteBlocks(QStringLiteral("Secret"))).isEmpty());
    EXPECT_TRUE(runSync(tabs->links().fetchNoteBlocks(QStringLiteral("Nobody"))).isEmpty());

    Json stored = parseJson(R"({"root": ["g", "s"], "blocks": {
        "s": {"id": "s", "type": "paragraph", "content": {"text": "Ship it"}},
        "g": {"id": "g", "type": "heading", "attrs": {"level": 2}, "content": {"text": "Goals"}}}})");
    ASSERT_TRUE(runSync(NoteService::instance().writePrimaryJsonSilent(stored, plan, plan->id())));
    const QList<links::NoteBlockInfo> blocks = runSync(tabs->links().fetchNoteBlocks(QStringLiteral("plan")));
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].kind, "heading2");
    EXPECT_EQ(blocks[0].headingText, std::optional<QString>("Goals"));
    EXPECT_EQ(blocks[1].blockId, "s");
}

// A deck note's slides screen gets the paper of the note's own style, and its
// source chips name and open the library's notes; an id no note has opens nothing.
TEST_F(TabsTest, ADeckSlotCarriesItsPaperAndItsSourceChipsOpenLibraryNotes) {
    auto deck = note(QStringLiteral("Deck"));
    auto source = note(QStringLiteral("Source note"));
    NoteStyleOverride style;
    style.paperColorHex = QStringLiteral("#223344");
    deck->meta().styleOverride = style;
    deck->meta().isDeck = true;
    runSync(tabs->openNoteInTab(deck));
    auto paperOf = [this](const QString& file) {
        for (const auto& row : tabs->editorSlots()->rows()) {
            if (row.key == file) return row.fields.value(QStringLiteral("kind")).toString() + " " +
                                        row.fields.value(QStringLiteral("paperColorHex")).toString();
        }
        return QStringLiteral("no slot");
    };
    QElapsedTimer waited;
    waited.start();
    while (!paperOf(deck->file()).startsWith(QLatin1String("deck")) && waited.elapsed() < 10000) {
        timers->advance(100ms);
        processEventsOrSleep(10);
    }
    EXPECT_EQ(paperOf(deck->file()), "deck #223344");

    EXPECT_EQ(tabs->sourceNoteTitle(source->id()), "Source note");
    EXPECT_EQ(tabs->sourceNoteTitle(QStringLiteral("nobody")), "");
    tabs->openSourceNote(QStringLiteral("nobody"));
    processEventsOrSleep(10);
    EXPECT_EQ(tabs->tabs().size(), 1);
    tabs->openSourceNote(source->id());
    waited.restart();
    while (tabs->tabs().size() < 2 && waited.elapsed() < 10000) processEventsOrSleep(10);
    ASSERT_EQ(tabs->tabs().size(), 2);
    EXPECT_EQ(tabs->tabs()[tabs->activeTabIndex()]->id(), source->id());
}

// A rename rewrites the links of notes that are not open: a block document's
// wiki spans and a Markdown body held in memory, each note counted once.
TEST_F(TabsTest, ARenameRewritesTheLinksOfClosedNotesAndCountsEachNoteOnce) {
    FileService::setInstance(nullptr);
    FileService::instance().injectRepo(vault.repo);
    auto a = note(QStringLiteral("A"));
    auto b = note(QStringLiteral("B"));
    Json linking = parseJson(R"({"root": ["p"], "blocks": {"p": {"id": "p", "type": "paragraph", "content": {
        "text": "A, results, Alphabet", "spans": [
        {"start": 0, "end": 1, "kind": "wiki", "data": {"target": "a"}},
        {"start": 3, "end": 10, "kind": "wiki", "data": {"target": "A#Results"}},
        {"start": 12, "end": 20, "kind": "wiki", "data": {"target": "Alphabet"}}]}}}})");
    ASSERT_TRUE(runSync(NoteService::instance().writePrimaryJsonSilent(linking, b, b->id())));
    // A note kept as Markdown.
    const IndexRecord legacy = runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("C"),
                                                              QStringLiteral("See [[A]] and [[a|the first]], not [[Ab]].")));
    auto c = std::make_shared<NoteEntry>(vault.repo->layout().noteFile(legacy.id, QStringLiteral(".md.enc")),
                                         NoteMeta(QStringLiteral("C")),
                                         QStringLiteral("See [[A]] and [[a|the first]], not [[Ab]]."));
    auto listed = page->listedNotes();
    listed << c;
    page->setListedNotes(listed);
    NoteResolver::instance().rebuild(page->listedNotes(), [](const QString& path) { return NoteEntry::idFromFile(path); });

    // No derived index runs here and the title index is empty: it is read
    // from the notes, and finds B and C.
    KnowledgeService::instance().clear();
    a->setTitle(QStringLiteral("A2"));
    runSync(tabs->links().checkAndTriggerRefactor(a, QStringLiteral("A"), QStringLiteral("A2")));

    const std::optional<Json> stored = runSync(vault.repo->readPrimaryJson(b->id()));
    ASSERT_TRUE(stored.has_value());
    const Json& spans = (*stored)["doc"]["blocks"]["p"]["content"]["spans"];
    EXPECT_EQ(spans[0]["data"]["target"], "A2");
    EXPECT_EQ(spans[1]["data"]["target"], "A2#Results");
    EXPECT_EQ(spans[2]["data"]["target"], "Alphabet");
    EXPECT_EQ(c->text(), QStringLiteral("See [[A2]] and [[A2|the first]], not [[Ab]]."));
    EXPECT_TRUE(posted.contains(QStringLiteral("Refactoring 2 references..."))) << qPrintable(posted.join(u'|'));
    EXPECT_TRUE(posted.contains(QStringLiteral("Updated 2 links"))) << qPrintable(posted.join(u'|'));
    // The title index now knows the links by the new title.
    EXPECT_EQ(KnowledgeService::instance().getBacklinksFor(QStringLiteral("A2")), QStringList{b->id()});

    // A rename nothing links to posts nothing.
    posted.clear();
    runSync(tabs->links().checkAndTriggerRefactor(b, QStringLiteral("B"), QStringLiteral("B2")));
    EXPECT_TRUE(posted.isEmpty()) << qPrintable(posted.join(u'|'));
    KnowledgeService::instance().clear();
    FileService::setInstance(nullptr);
}

// An embed or a hovered link of "Title#Heading" shows that section when the
// note has the heading, and the note's start when it has not.
TEST_F(TabsTest, EmbedsAndPreviewsOfAHeadingShowThatSection) {
    auto a = note(QStringLiteral("A"));
    QStringList names;
    for (int i = 1; i <= 10; ++i) names << QStringLiteral("t%1").arg(i);
    a->setTags(names);
    auto secret = note(QStringLiteral("Secret"));
    secret->meta().hasNp = true;
    NoteResolver::instance().rebuild(page->listedNotes(), [](const QString& path) { return NoteEntry::idFromFile(path); });
    Json stored = parseJson(R"({"root": ["i", "h", "r"], "blocks": {
        "i": {"id": "i", "type": "paragraph", "content": {"text": "Intro"}},
        "h": {"id": "h", "type": "heading", "attrs": {"level": 2}, "content": {"text": "Results"}},
        "r": {"id": "r", "type": "paragraph", "content": {"text": "Forty-two"}}}})");
    ASSERT_TRUE(runSync(NoteService::instance().writePrimaryJsonSilent(stored, a, a->id())));

    EXPECT_EQ(runSync(tabs->links().getEmbedContent(QStringLiteral("A#results")))->text, "Results\nForty-two");
    EXPECT_EQ(runSync(tabs->links().getEmbedContent(QStringLiteral("A#Missing")))->text, "Intro\nResults\nForty-two");

    const EditorPaneArgs args = tabs->buildEditorPaneForNote(a, nullptr);
    ASSERT_TRUE(args.onQueryNoteContentForPreview);
    const std::optional<QString> section = runSync(args.onQueryNoteContentForPreview(QStringLiteral("a#RESULTS")));
    ASSERT_TRUE(section.has_value());
    EXPECT_TRUE(section->startsWith(QStringLiteral("## Results"))) << qPrintable(*section);
    EXPECT_TRUE(section->contains(QStringLiteral("Forty-two")));
    EXPECT_FALSE(section->contains(QStringLiteral("Intro")));
    const std::optional<QString> whole = runSync(args.onQueryNoteContentForPreview(QStringLiteral("A#^nothing")));
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->startsWith(QStringLiteral("Intro"))) << qPrintable(*whole);
    EXPECT_EQ(runSync(args.onQueryNoteContentForPreview(QStringLiteral("Secret"))),
              std::optional<QString>(QStringLiteral("🔒 Note is encrypted, unlock to view")));
    EXPECT_EQ(runSync(args.onQueryNoteContentForPreview(QStringLiteral("Nobody"))), std::nullopt);

    ASSERT_TRUE(args.onQueryNoteTagsForPreview);
    EXPECT_EQ(runSync(args.onQueryNoteTagsForPreview(QStringLiteral("A#Results"))), names.mid(0, 8));
    EXPECT_TRUE(runSync(args.onQueryNoteTagsForPreview(QStringLiteral("Nobody"))).isEmpty());
}

// The assistant's bridges: an answer appended to the note the user picks
// (its open pane reloads), a failure said in the snack; decorations it
// stored go into the list's entry and the pane showing the note.
TEST_F(TabsTest, TheAssistantsAppendAndDecorationsReachThePickedNoteAndItsPane) {
    FileService::setInstance(nullptr);
    FileService::instance().injectRepo(vault.repo);
    auto plan = note(QStringLiteral("Plan"));
    Json stored = parseJson(R"({"root": ["p"], "blocks": {"p": {"id": "p", "type": "paragraph", "content": {"text": "First"}}}})");
    ASSERT_TRUE(runSync(NoteService::instance().writePrimaryJsonSilent(stored, plan, plan->id())));
    runSync(tabs->openNoteInTab(plan));
    EditorPaneState* pane = tabs->findMountedEditorState(plan->id());
    ASSERT_NE(pane, nullptr);
    waitForEditor(*pane, *timers);
    ASSERT_NE(pane->editorItem(), nullptr);

    std::shared_ptr<NoteEntry> pick = plan;
    int offered = 0;
    HomePageTabs::Hooks h = hooks;
    h.pickNote = [&](QList<std::shared_ptr<NoteEntry>> notes) -> QCoro::Task<std::shared_ptr<NoteEntry>> {
        offered = int(notes.size());
        co_return pick;
    };
    tabs->setHooks(h);
    const EditorPaneArgs args = tabs->buildEditorPaneForNote(plan, nullptr);
    ASSERT_TRUE(args.onAppendContentToNote);
    runSync(tabs->links().appendContentToNote(QStringLiteral("Appended **answer**")));
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(snacks.last(), QStringLiteral("Appended to note"));
    const std::optional<Json> after = runSync(vault.repo->readPrimaryJson(plan->id()));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ((*after)["doc"]["root"].size(), 2u);
    EXPECT_TRUE(pane->controller()->markdownSnapshot().contains(QStringLiteral("Appended **answer**")))
        << qPrintable(pane->controller()->markdownSnapshot());

    // Cancelled: nothing; a note without a block document: the snack says why.
    pick = nullptr;
    const auto shown = snacks.size();
    runSync(tabs->links().appendContentToNote(QStringLiteral("x")));
    EXPECT_EQ(snacks.size(), shown);
    const IndexRecord legacy = runSync(vault.repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Old"),
                                                              QStringLiteral("old text")));
    pick = std::make_shared<NoteEntry>(vault.repo->layout().noteFile(legacy.id, QStringLiteral(".md.enc")),
                                       NoteMeta(QStringLiteral("Old")), QString());
    runSync(tabs->links().appendContentToNote(QStringLiteral("x")));
    EXPECT_EQ(snacks.last(), QStringLiteral("Append failed: Note not found: ") + legacy.id) << qPrintable(snacks.last());

    Decoration star;
    star.id = QStringLiteral("d1");
    star.resourceId = QStringLiteral("star");
    ASSERT_TRUE(args.onApplyDecorationsExternally);
    args.onApplyDecorationsExternally(plan->id(), {star});
    ASSERT_EQ(plan->meta().decorations->size(), 1);
    EXPECT_EQ(plan->meta().decorations->first().id, QStringLiteral("d1"));
    auto* decorations = pane->part<EditorPaneDecorations>();
    ASSERT_NE(decorations, nullptr);
    ASSERT_EQ(decorations->decorations().size(), 1);
    EXPECT_EQ(decorations->decorations().first().resourceId, QStringLiteral("star"));
    FileService::setInstance(nullptr);
}
