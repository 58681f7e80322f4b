// The pane's commands and the callbacks the rich editor reaches the note's
// resources and reminders through.
#include "editor_pane_fixture.h"
#include "widgets/editor_pane/editor_pane_formatting.h"

#include "services/enc_store/repo_io.h"
#include "services/enc_store/vault_attachments.h"
#include "services/note_resolver/note_resolver.h"
#include "services/notifications/notification_service.h"
#include "platform/desktop_notifications.h"
#include "services/notifications/reminder_scheduler.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>

namespace editor_pane_commands_test {

using namespace editor_pane_test;

class EditorPaneCommandsTest : public EditorPaneTest {
protected:
    void TearDown() override {
        EditorPaneTest::TearDown();
        FileService::setInstance(nullptr);
    }

    int blockCount(EditorPaneState& pane) { return int(editorOf(pane).document()->nodes().size()); }

    EditorPaneState& mountIn(std::shared_ptr<NoteEntry> note, const QString& mode) {
        EditorPaneArgs a = argsFor(std::move(note));
        a.settings.previewMode = mode;
        panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
        EditorPaneState& pane = *panes.back();
        runSync(pane.load());
        frame(pane);
        return pane;
    }

    void caretAtEndOfFirstBlock(EditorPaneState& pane) {
        using namespace docedit;
        RichDocEditorState& s = editorOf(pane);
        const NodePtr first = s.document()->nodes().first();
        const int end = asText(first) ? asText(first)->text().length() : 0;
        s.editor()->execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(first->id(), end))));
    }
};

TEST_F(EditorPaneCommandsTest, CommandsReachTheEditorInRichModeOnly) {
    struct Case {
        const char* name;
        std::function<void(EditorPaneState&)> run;
    };
    const QList<Case> cases = {
        {"insertHorizontalRule", [](EditorPaneState& p) { p.part<EditorPaneFormatting>()->insertHorizontalRule(); }},
        {"insertCollapsible", [](EditorPaneState& p) { p.part<EditorPaneFormatting>()->insertCollapsible(); }},
        {"insertMathBlock", [](EditorPaneState& p) { p.part<EditorPaneFormatting>()->insertMathBlock(); }},
        {"insertDiagramBlock", [](EditorPaneState& p) { p.part<EditorPaneFormatting>()->insertDiagramBlock(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto note = newNote(QStringLiteral("Cmd"), {QStringLiteral("one"), QStringLiteral("two")});
        EditorPaneState& rich = mountIn(note, QStringLiteral("wysiwyg"));
        caretAtEndOfFirstBlock(rich);
        const int before = blockCount(rich);
        c.run(rich);
        EXPECT_GT(blockCount(rich), before) << "a block was inserted";
        panes.clear();

        EditorPaneState& source = mountIn(note, QStringLiteral("markdown"));
        c.run(source);
        EXPECT_FALSE(source.editorItem()) << "source mode builds no rich editor and inserts nothing";
        panes.clear();
    }
}

// Every operation a command can name has a handler: a command bound to one
// that no part registers does nothing when chosen.
TEST_F(EditorPaneCommandsTest, EveryOperationACommandNamesHasAHandler) {
    EditorPaneState& pane = mountIn(newNote(QStringLiteral("Ops"), {QStringLiteral("one")}), QStringLiteral("wysiwyg"));
    // Offered only where the fixture has none: a file picker, an AI provider.
    const QList<PaneOperation> offeredElsewhere = {
        PaneOperation::insertImage, PaneOperation::insertAttachment, PaneOperation::showAiTranslateDialog,
        PaneOperation::showAiCustomInstructionDialog, PaneOperation::showAiTemplateDialog, PaneOperation::openAiChatPanel};
    QStringList unhandled;
    for (int op = int(PaneOperation::undo); op <= int(PaneOperation::toggleToolbox); ++op) {
        if (!offeredElsewhere.contains(PaneOperation(op)) && !pane.canPerform(PaneOperation(op)))
            unhandled << QString::number(op);
    }
    EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join(u',').toStdString();
}

TEST_F(EditorPaneCommandsTest, UndoRedoAndBlockMovesActOnTheDocument) {
    auto note = newNote(QStringLiteral("Undo"), {QStringLiteral("one"), QStringLiteral("two")});
    EditorPaneState& pane = mount(note);
    typeAtEnd(pane, QStringLiteral("!"));
    advance(std::chrono::seconds(1));
    ASSERT_EQ(pane.paragraphs(), (QStringList{QStringLiteral("one!"), QStringLiteral("two")}));
    pane.part<EditorPaneFormatting>()->undo();
    EXPECT_EQ(pane.paragraphs(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    pane.part<EditorPaneFormatting>()->redo();
    EXPECT_EQ(pane.paragraphs(), (QStringList{QStringLiteral("one!"), QStringLiteral("two")}));
    caretAtEndOfFirstBlock(pane);
    pane.part<EditorPaneFormatting>()->moveBlockDown();
    EXPECT_EQ(pane.paragraphs(), (QStringList{QStringLiteral("two"), QStringLiteral("one!")}));
    pane.part<EditorPaneFormatting>()->moveBlockUp();
    EXPECT_EQ(pane.paragraphs(), (QStringList{QStringLiteral("one!"), QStringLiteral("two")}));
}

TEST_F(EditorPaneCommandsTest, ImageUrlsOfEverySchemeReadTheSameResourceAndOthersNothing) {
    FileService::setInstance(std::make_unique<FileService>());
    FileService::instance().injectRepo(repo);
    auto note = newNote(QStringLiteral("Img"), {QStringLiteral("x")});
    runSync(repo->attachments().saveAttachment(QByteArray("PNGBYTES"), note->id(), QStringLiteral("a b.png")));
    const QString escaped = QStringLiteral("a%20b.png");
    EditorPaneState& pane = mount(note);
    struct Case {
        QString url;
        std::optional<QByteArray> bytes;
    };
    const QList<Case> cases = {
        {QStringLiteral("att://") + escaped, QByteArray("PNGBYTES")},
        {QStringLiteral("attachment://") + escaped, QByteArray("PNGBYTES")},
        {QStringLiteral("qv://asset/") + escaped, QByteArray("PNGBYTES")},
        {QStringLiteral("https://example.org/") + escaped, std::nullopt},
        {QStringLiteral("att://missing.png"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(runSync(pane.onImageResolve(c.url)), c.bytes);
    }
    // The editor's own route reaches the same bytes.
    EXPECT_EQ(runSync(editorOf(pane).params().resolveResourceBytes(QStringLiteral("att://") + escaped)), QByteArray("PNGBYTES"));
}

TEST_F(EditorPaneCommandsTest, BytesReadForANoteLeftMeanwhileAreDropped) {
    FileService::setInstance(std::make_unique<FileService>());
    FileService::instance().injectRepo(repo);
    auto a = newNote(QStringLiteral("A"), {QStringLiteral("x")});
    auto b = newNote(QStringLiteral("B"), {QStringLiteral("y")});
    runSync(repo->attachments().saveAttachment(QByteArray("BYTES"), a->id(), QStringLiteral("p.png")));
    EditorPaneState& pane = mount(a);
    // Hold every I/O worker so the read cannot finish before the switch lands
    // (on a busy machine it otherwise may, and the bytes then rightly arrive).
    QThreadPool* io = enc_io::pool();
    const int workers = io->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    for (int i = 0; i < workers; ++i) {
        io->start([&] {
            started.release();
            release.acquire();
        });
    }
    started.acquire(workers);
    auto reading = pane.onImageResolve(QStringLiteral("att://p.png"));
    EXPECT_FALSE(reading.isReady());
    pane.updateArgs(argsFor(b));
    release.release(workers);
    EXPECT_EQ(runSync(std::move(reading)), std::nullopt);
    // Read again for the note shown now, the bytes arrive.
    pane.updateArgs(argsFor(a));
    EXPECT_EQ(runSync(pane.onImageResolve(QStringLiteral("att://p.png"))), QByteArray("BYTES"));
}

// The hovered link's card asks the page, which reads the linked note.
TEST_F(EditorPaneCommandsTest, AWikiLinkCardAsksThePagesPreviewAndTags) {
    auto note = newNote(QStringLiteral("Here"), {QStringLiteral("y")});
    EditorPaneArgs a = argsFor(note);
    QStringList asked;
    a.onQueryNoteContentForPreview = [&asked](QString target) -> QCoro::Task<std::optional<QString>> {
        asked << target;
        if (target.startsWith(QLatin1String("Plan"))) co_return QStringLiteral("## Goals\n\nShip it");
        co_return std::nullopt;
    };
    a.onQueryNoteTagsForPreview = [](QString target) -> QCoro::Task<QStringList> {
        co_return target.startsWith(QLatin1String("Plan")) ? QStringList{QStringLiteral("work")} : QStringList();
    };
    panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
    EditorPaneState& pane = *panes.back();
    runSync(pane.load());
    frame(pane);
    const RichDocEditorParams& p = editorOf(pane).params();
    ASSERT_TRUE(p.queryNoteContentForPreview && p.queryNoteTagsForPreview);
    EXPECT_EQ(runSync(p.queryNoteContentForPreview(QStringLiteral("Plan#Goals"))), QStringLiteral("## Goals\n\nShip it"));
    EXPECT_EQ(runSync(p.queryNoteTagsForPreview(QStringLiteral("Plan#Goals"))), QStringList{QStringLiteral("work")});
    EXPECT_EQ(runSync(p.queryNoteContentForPreview(QStringLiteral("Nobody"))), std::nullopt);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Plan#Goals"), QStringLiteral("Nobody")}));
}

// The editor's "[[" list and the link dialog read the pane's known titles;
// references resolve a title to the note's id.
TEST_F(EditorPaneCommandsTest, WikiLinkQueriesOfferThePanesTitlesAndTitlesResolveToIds) {
    auto plan = newNote(QStringLiteral("Plan"), {QStringLiteral("x")});
    NoteResolver::instance().rebuild({plan}, [](const QString& path) { return NoteEntry::idFromFile(path); });
    auto note = newNote(QStringLiteral("Here"), {QStringLiteral("y")});
    EditorPaneArgs a = argsFor(note);
    a.linkTargets = {QStringLiteral("Plan"), QStringLiteral("Other"), QStringLiteral("Planet")};
    panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
    EditorPaneState& pane = *panes.back();
    runSync(pane.load());
    frame(pane);
    const RichDocEditorParams& p = editorOf(pane).params();
    ASSERT_TRUE(p.queryWikiLinks && p.resolveNoteIdByTitle);
    EXPECT_EQ(p.queryWikiLinks(QStringLiteral("pla")), (QStringList{QStringLiteral("Plan"), QStringLiteral("Planet")}));
    EXPECT_EQ(runSync(p.resolveNoteIdByTitle(QStringLiteral("Plan"))), std::optional<QString>(plan->id()));
    EXPECT_EQ(runSync(p.resolveNoteIdByTitle(QStringLiteral("Nobody"))), std::nullopt);
    NoteResolver::instance().rebuild({}, [](const QString& path) { return NoteEntry::idFromFile(path); });
}

TEST_F(EditorPaneCommandsTest, TaskAlertsGoUnderTheNoteIdAndTheTaskNodeWithTheTitleForAnEmptyText) {
    NotificationService alerts(timers, clock);
    NotificationService::setInstanceForTests(&alerts);
    runSync(alerts.init());
    auto note = newNote(QStringLiteral("Plan"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    const QDateTime due = clock->nowLocal().addSecs(2 * 3600);
    editorOf(pane).params().onTaskReminderSchedule(QStringLiteral("task1"), QString(), due, 15);
    const QString alert = note->id() + QStringLiteral("_task1");
    EXPECT_EQ(alerts.taskAlertIds(), QStringList{alert});
    EXPECT_EQ(alerts.taskAlertAtMs(alert), due.addSecs(-15 * 60).toMSecsSinceEpoch());
    auto memory = std::make_unique<MemoryDesktopNotifications>();
    MemoryDesktopNotifications* desktop = memory.get();
    DesktopNotifications::setInstance(std::move(memory));
    advance(std::chrono::hours(2));
    ASSERT_EQ(desktop->shown().size(), 1);
    EXPECT_EQ(desktop->shown()[0].body, QStringLiteral("\"Plan\" is due at ") + due.toString(QStringLiteral("HH:mm")));
    EXPECT_EQ(desktop->shown()[0].payload, alert);

    // A past time arms nothing; a cancelled alert goes.
    editorOf(pane).params().onTaskReminderSchedule(QStringLiteral("task2"), QStringLiteral("late"), clock->nowLocal(), 5);
    EXPECT_TRUE(alerts.taskAlertIds().isEmpty());
    editorOf(pane).params().onTaskReminderSchedule(QStringLiteral("task3"), QStringLiteral("soon"), due.addDays(1), 0);
    EXPECT_EQ(alerts.taskAlertIds().size(), 1);
    editorOf(pane).params().onTaskReminderCancel(QStringLiteral("task3"));
    EXPECT_TRUE(alerts.taskAlertIds().isEmpty());
    NotificationService::setInstanceForTests(nullptr);
    DesktopNotifications::setInstance(std::make_unique<MemoryDesktopNotifications>());
}

TEST_F(EditorPaneCommandsTest, OpeningAnAttachmentHandsTheHostAnAttUrl) {
    auto note = newNote(QStringLiteral("Att"), {QStringLiteral("x")});
    QStringList opened;
    EditorPaneArgs a = argsFor(note);
    a.onOpenLink = [&](const QString& url) { opened << url; };
    panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
    EditorPaneState& pane = *panes.back();
    runSync(pane.load());
    frame(pane);
    runSync(editorOf(pane).params().openAttachment(QStringLiteral("res-1"), QStringLiteral("file.pdf"), std::nullopt));
    EXPECT_EQ(opened, QStringList{QStringLiteral("att://res-1")});
}

}  // namespace editor_pane_commands_test
