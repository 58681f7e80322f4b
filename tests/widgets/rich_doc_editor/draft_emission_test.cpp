// Drafts of the live document: emission, the poll and the word count.
#include "editor_state_fixture.h"

#include "core/doc_codec/draft_envelope.h"
#include "core/editor/block_move.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_word_count.h"
#include "support/json_text.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"

namespace draft_emission_test {

using namespace editor_state_fixture;

TEST_F(EditorStateTest, AnEditReserialisesOneNodeAndAMoveNone) {
    auto& s = make();
    s.initEditorWithNodes(paragraphs(300));
    ASSERT_TRUE(s.drafts().assembleIncrementalDraftJson(false));
    EXPECT_EQ(s.drafts().blockCache().serializedInLastAssembly(), 300);

    typeAt(QStringLiteral("p120"), 0, QStringLiteral("x"));
    const auto edited = s.drafts().assembleIncrementalDraftJson(false);
    ASSERT_TRUE(edited);
    EXPECT_EQ(s.drafts().blockCache().serializedInLastAssembly(), 1);
    EXPECT_EQ(edited->json(), doc_codec::writeDraftJson(s.document()->nodes(), edited->map()["updated_at"].get<qint64>()));

    s.editor()->execute(request<MoveNodeRequest>(QStringLiteral("p0"), 299));
    const auto moved = s.drafts().assembleIncrementalDraftJson(false);
    ASSERT_TRUE(moved) << "a new order is a new draft";
    EXPECT_EQ(s.drafts().blockCache().serializedInLastAssembly(), 0);
    EXPECT_EQ(s.drafts().blockCache().lastRootIds().last(), "p0");
    EXPECT_EQ(moved->json(), doc_codec::writeDraftJson(s.document()->nodes(), moved->map()["updated_at"].get<qint64>()));

    // Alt+Down hands the owner the edited block's new text in the new order.
    typeAt(QStringLiteral("p7"), 0, QStringLiteral("y"));
    ASSERT_TRUE(BlockMoveEngine::moveBlocks(s.blockDrag().blockMoveCtx(), {QStringLiteral("p7")}, 1));
    ASSERT_FALSE(drafts.isEmpty());
    const doc_codec::DraftPayload& last = drafts.last();
    EXPECT_EQ(last.json(), doc_codec::writeDraftJson(s.document()->nodes(), last.map()["updated_at"].get<qint64>()));
    EXPECT_EQ(s.document()->indexOf(QStringLiteral("p7")), s.document()->indexOf(QStringLiteral("p8")) + 1);
}

TEST_F(EditorStateTest, AnInputMethodCompositionDefersAllButUrgentEmissions) {
    auto& s = make();
    s.initEditorWithNodes({para(QStringLiteral("a"), QStringLiteral("你好"))});
    s.viewPorts().setEditorFocused(true);
    compose(QStringLiteral("a"), 0, 2);
    ASSERT_TRUE(s.ime().isMacOSImeComposingActive());

    s.drafts().emitDraftNowFromDoc(QStringLiteral("insertHr"));
    EXPECT_TRUE(drafts.isEmpty());
    EXPECT_TRUE(s.drafts().draftDirty());
    EXPECT_TRUE(s.drafts().imeDeferredEmit());

    // No tick works, or counts, while the composition lasts.
    const int ticks = s.drafts().tickCount();
    advance(2s);
    EXPECT_EQ(s.drafts().tickCount(), ticks);
    EXPECT_TRUE(drafts.isEmpty());

    s.drafts().emitDraftNowFromDoc(QStringLiteral("dispose_flush"));
    ASSERT_EQ(drafts.size(), 1) << "an urgent flush goes through";
    EXPECT_TRUE(s.ime().isMacOSImeComposingActive()) << "and leaves the composition alone";

    typeAt(QStringLiteral("a"), 2, QStringLiteral("!"));
    ASSERT_TRUE(s.ime().isMacOSImeComposingActive());
    s.drafts().emitDraftNowFromDoc(QStringLiteral("insertHr"));
    advance(1s);
    EXPECT_EQ(drafts.size(), 1);
    endComposition();
    advance(200ms);
    EXPECT_EQ(drafts.size(), 2) << "the deferred emission follows the composition's end";
    EXPECT_FALSE(s.drafts().imeDeferredEmit());
}

TEST_F(EditorStateTest, EmissionsStopDuringAReplacementAndALoad) {
    auto& s = make();
    s.initEditorWithNodes({para(QStringLiteral("a"), QStringLiteral("text"))});
    s.loading().reloadInProgress_ = true;
    s.drafts().emitDraftNowFromDoc(QStringLiteral("manual_flush"));
    EXPECT_TRUE(drafts.isEmpty());
    s.loading().reloadInProgress_ = false;
    s.loading().isLoading_ = true;
    s.drafts().emitDraftNowFromDoc(QStringLiteral("manual_flush"));
    EXPECT_TRUE(drafts.isEmpty());
    EXPECT_FALSE(s.drafts().draftDirty()) << "a load in progress clears the flag without a draft";
}

TEST_F(EditorStateTest, SnapshotTextsOfEqualDocumentsAreEqual) {
    auto& s = make();
    s.initEditorWithNodes(paragraphs(3));
    const QByteArray first = s.drafts().captureDraftJsonForSnapshot();
    EXPECT_TRUE(first.contains("\"updated_at\":0,")) << first.constData();
    advance(5s);
    s.drafts().setDraftDirty(true);
    s.drafts().forgetLastDraftJson();
    EXPECT_EQ(s.drafts().captureDraftJsonForSnapshot(), first);
    EXPECT_FALSE(s.drafts().lastDraftJson().contains("\"updated_at\":0,")) << "the stored draft keeps its time";
}

TEST_F(EditorStateTest, MarkdownWrappedAsDrafts) {
    auto& s = make([](RichDocEditorParams& p) {
        p.headerNode = std::make_shared<blocks::NoteHeaderNode>();
        p.footerNode = std::make_shared<blocks::NoteFooterNode>();
    });
    s.initEditorWithNodes({});
    ASSERT_EQ(s.document()->nodeCount(), 3);
    s.document()->deleteNode(s.document()->nodeAt(1)->id());
    const Json empty = *json::parseObject(s.drafts().wrapMarkdownAsBlocksV1SubDraftJson(QStringLiteral("# T")));
    EXPECT_EQ(empty["doc"]["root"], parseJson(R"(["_raw_md"])"));
    EXPECT_EQ(empty["doc"]["blocks"]["_raw_md"], parseJson(R"({"id":"_raw_md","type":"raw","content":{"raw_kind":"markdown","raw":"# T"}})"));

    s.initEditorWithNodes(paragraphs(2));
    const Json both = *json::parseObject(s.drafts().wrapMarkdownAsBlocksV1SubDraftJson(QStringLiteral("x")));
    EXPECT_EQ(both["doc"]["root"], parseJson(R"(["p0","p1","_raw_md"])"));

    s.loading().isLoading_ = true;
    const Json loading = *json::parseObject(s.drafts().wrapMarkdownAsBlocksV1SubDraftJson(QStringLiteral("x")));
    EXPECT_EQ(loading["doc"]["root"], parseJson(R"(["b0"])"));
    EXPECT_EQ(loading["format"], "qvnote.draft");

    EXPECT_THROW(EditorDrafts::draftPayloadFromJsonString("[]"), std::invalid_argument);
    EXPECT_EQ(EditorDrafts::draftPayloadFromJsonString(R"({"a":2})").map()["a"], 2);
}

TEST_F(EditorStateTest, PollIntervalFollowsSizeFocusAndIdleness) {
    auto& s = make();
    struct SizeCase {
        int nodes;
        std::chrono::milliseconds interval;
    };
    for (const SizeCase c : {SizeCase{99, 120ms}, SizeCase{100, 200ms}, SizeCase{499, 200ms}, SizeCase{500, 350ms}}) {
        s.initEditorWithNodes(paragraphs(c.nodes));
        s.viewPorts().setEditorFocused(false);
        s.viewPorts().setEditorFocused(true);
        EXPECT_EQ(s.drafts().currentPollInterval(), c.interval) << c.nodes;
    }
    s.initEditorWithNodes(paragraphs(10));
    s.viewPorts().setEditorFocused(false);
    s.viewPorts().setEditorFocused(true);
    ASSERT_EQ(s.drafts().currentPollInterval(), 120ms);
    // The document as installed is the stored one: a tick that comes before
    // the install's frame drafts nothing (a draft then wrote the editor's
    // reading of a note over the note on a loaded machine).
    advance(120ms);
    ASSERT_TRUE(drafts.isEmpty());
    // Six quiet ticks slow the poll at the end of the sixth.
    advance(4 * 120ms);
    EXPECT_EQ(s.drafts().currentPollInterval(), 120ms);
    advance(120ms);
    EXPECT_EQ(s.drafts().currentPollInterval(), 500ms);
    // A change brings the base interval back at the next tick.
    typeAt(QStringLiteral("p1"), 0, QStringLiteral("x"));
    EXPECT_EQ(s.drafts().currentPollInterval(), 500ms);
    advance(500ms);
    EXPECT_EQ(s.drafts().currentPollInterval(), 120ms);

    // An adjustment that keeps the interval does not restart the timer.
    advance(50ms);
    s.drafts().maybeAdjustPollingInterval();
    EXPECT_EQ(timers->pendingDelays(), (QList<std::chrono::milliseconds>{70ms}));

    s.viewPorts().setEditorFocused(false);
    EXPECT_EQ(s.drafts().currentPollInterval(), 500ms) << "an unfocused editor polls slowly";
}

TEST_F(EditorStateTest, TypingHoldsDraftsBackButNotForLong) {
    auto& s = make();
    s.initEditorWithNodes({para(QStringLiteral("a"), QStringLiteral("plain")),
                       para(QStringLiteral("h"), QStringLiteral("# heading"))});
    s.viewPorts().setEditorFocused(true);
    advance(120ms);
    ASSERT_TRUE(drafts.isEmpty()) << "the note as opened is not an edit";

    // The first edit: no draft has been made yet that could hold it back.
    caret(QStringLiteral("a"), 0);
    typeAt(QStringLiteral("a"), 0, QStringLiteral("w"));
    advance(120ms);
    ASSERT_EQ(drafts.size(), 1);

    // A pause of 350 ms lets the next tick emit.
    typeAt(QStringLiteral("a"), 0, QStringLiteral("x"));
    advance(240ms);
    EXPECT_EQ(drafts.size(), 1);
    advance(120ms);
    EXPECT_EQ(drafts.size(), 2);

    // In a line that starts with "#", 50 ms is enough.
    caret(QStringLiteral("h"), 9);
    typeAt(QStringLiteral("h"), 9, QStringLiteral("s"));
    advance(120ms);
    EXPECT_EQ(drafts.size(), 3);

    // Typing on without pause still emits at least every 3 seconds.
    caret(QStringLiteral("a"), 0);
    const int before = int(drafts.size());
    for (int i = 0; i < 70; ++i) {
        typeAt(QStringLiteral("a"), 0, QStringLiteral("y"));
        advance(100ms);
    }
    const int during = int(drafts.size()) - before;
    EXPECT_GE(during, 2);
    EXPECT_LE(during, 3);
}

TEST_F(EditorStateTest, FullAssemblyOnItsCadence) {
    auto& s = make();
    s.initEditorWithNodes(paragraphs(20));
    s.viewPorts().setEditorFocused(true);
    QList<int> serialised;
    for (int tick = 1; tick <= 50; ++tick) {
        typeAt(QStringLiteral("p3"), 0, QStringLiteral("z"));
        s.drafts().lastUserInputAt_.reset();
        advance(120ms);
        serialised << s.drafts().blockCache().serializedInLastAssembly();
    }
    EXPECT_EQ(serialised.first(), 20) << "the first assembly fills the cache";
    EXPECT_EQ(serialised.at(25), 1);
    EXPECT_EQ(serialised.last(), 20) << "the 50th tick assembles in full";
    EXPECT_EQ(s.drafts().ticksSinceFullRebuild(), 50);
}

TEST_F(EditorStateTest, NoTickWorksDuringTheUndoCooldown) {
    auto& s = make();
    s.initEditorWithNodes(paragraphs(2));
    s.viewPorts().setEditorFocused(true);
    advance(120ms);
    ASSERT_TRUE(drafts.isEmpty());
    s.history().startCooldown();
    typeAt(QStringLiteral("p0"), 0, QStringLiteral("x"));
    s.drafts().lastUserInputAt_.reset();
    advance(480ms);
    EXPECT_TRUE(drafts.isEmpty());
    advance(120ms);
    EXPECT_EQ(s.history().undoPhase(), UndoPhase::Idle);
    EXPECT_EQ(drafts.size(), 1);
}

TEST_F(EditorStateTest, WordCountFollowsImmediateEmissions) {
    auto& s = make([](RichDocEditorParams& p) { p.noteTitle = QStringLiteral("My note"); });
    s.initEditorWithNodes({para(QStringLiteral("a"), QStringLiteral("one two")), para(QStringLiteral("b"), QStringLiteral("三四"))});
    s.drafts().emitDraftNowFromDoc(QStringLiteral("manual_flush"));
    EXPECT_EQ(wordCounts, (QList<int>{6}));
    EXPECT_EQ(s.wordCount().computeLivePlainText(), QStringLiteral("My note\n\none two\n三四"));
    // Replacing a word by another leaves the count and calls nobody.
    s.editor()->execute(request<ReplaceNodeRequest>(QStringLiteral("a"), para(QStringLiteral("a"), QStringLiteral("one six"))));
    s.drafts().emitDraftNowFromDoc(QStringLiteral("manual_flush"));
    EXPECT_EQ(wordCounts, (QList<int>{6}));
}

TEST_F(EditorStateTest, WordCountFollowsTypingOnceTheTickDraftsIt) {
    auto& s = make([](RichDocEditorParams& p) { p.noteTitle = QStringLiteral("Title"); });
    s.initEditorWithNodes({para(QStringLiteral("a"), QStringLiteral("one"))});
    s.viewPorts().setEditorFocused(true);
    advance(120ms);
    typeAt(QStringLiteral("a"), 3, QStringLiteral(" two three"));
    EXPECT_TRUE(wordCounts.isEmpty() || wordCounts.last() == 2) << "not while the typing pause lasts";
    advance(2s);
    ASSERT_FALSE(wordCounts.isEmpty());
    EXPECT_EQ(wordCounts.last(), 4);
}

TEST_F(EditorStateTest, ExportDuringALoadIsTheMarkdownBeingLoaded) {
    auto& s = make();
    s.initEditorWithNodes({para(QStringLiteral("a"), QStringLiteral("Loading document (12.3 KB)..."))});
    s.loading().isLoading_ = true;
    s.loading().loadingMarkdown_ = QStringLiteral("# The real note\n");
    EXPECT_EQ(s.markdown().exportMarkdown(), QStringLiteral("# The real note\n"));
    s.loading().loadingMarkdown_.clear();
    s.lastExportedMarkdown_ = QStringLiteral("last\n");
    EXPECT_EQ(s.markdown().exportMarkdown(), QStringLiteral("last\n"));
}

}  // namespace draft_emission_test
