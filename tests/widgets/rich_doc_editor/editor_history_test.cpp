// The rich editor's own history on a driven clock: pushes and their
// throttles, undo and redo with the three ways of restoring, the cooldown and
// the Edit-menu bridge.
#include "editor_state_fixture.h"
#include "widgets/rich_doc_editor/rich_doc_editor_restore.h"

#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/draft_envelope.h"
#include "platform/platform_undo.h"
#include "support/json_text.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"

namespace editor_history_test {

using namespace editor_state_fixture;

const QString kAuto = QStringLiteral("autoSnapshot");

class EditorHistoryTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes, const std::function<void(RichDocEditorParams&)>& adjust = {}) {
        auto& s = make(adjust);
        s.initEditorWithNodes(std::move(nodes));
        frame();  // the "init" snapshot
        return s;
    }
    QStringList ids() const {
        QStringList out;
        for (const NodePtr& n : state->document()->nodes()) out << n->id();
        return out;
    }
    // Changes the document so that the next snapshot differs.
    void edit(const QString& text = QStringLiteral("x")) { typeAt(QStringLiteral("a"), 0, text); }
};

TEST_F(EditorHistoryTest, PushesAreCappedAndEqualOnesSkippedUnlessForced) {
    auto& s = open({para(QStringLiteral("a"), QString())});
    ASSERT_EQ(s.history().undoStack().size(), 1);
    const QByteArray first = s.history().undoStack().first().json;

    s.history().pushHistorySnapshot(QStringLiteral("paste"));
    EXPECT_EQ(s.history().undoStack().size(), 1) << "unchanged content is not pushed twice";
    s.history().pushHistorySnapshot(QStringLiteral("enter"), true);
    EXPECT_EQ(s.history().undoStack().size(), 2) << "a forced push is";
    EXPECT_EQ(s.history().undoStack()[0].json, s.history().undoStack()[1].json);
    edit();
    s.history().pushHistorySnapshot(kAuto);
    EXPECT_EQ(s.history().undoStack().size(), 3) << "the forced push let the next typing snapshot through at once";

    for (int i = 0; i < 120; ++i) {
        edit();
        s.history().pushHistorySnapshot(QStringLiteral("paste"));
    }
    EXPECT_EQ(s.history().undoStack().size(), 100);
    EXPECT_NE(s.history().undoStack().first().json, first) << "the oldest went first";
}

TEST_F(EditorHistoryTest, TypingSnapshotsAreThrottled) {
    auto& s = open({para(QStringLiteral("a"), QString())});
    edit();
    s.history().pushHistorySnapshot(kAuto);
    EXPECT_EQ(s.history().undoStack().size(), 1) << "the init snapshot counts";
    advance(2s);
    s.history().pushHistorySnapshot(kAuto);
    ASSERT_EQ(s.history().undoStack().size(), 2);
    advance(1999ms);
    edit();
    s.history().pushHistorySnapshot(kAuto);
    EXPECT_EQ(s.history().undoStack().size(), 2) << "within 2 s of the last";
    advance(1ms);
    s.history().pushHistorySnapshot(kAuto);
    EXPECT_EQ(s.history().undoStack().size(), 3);

    // Held Control or Command keys: no typing snapshot.
    advance(3s);
    frame();  // the poll's own typing snapshot of that edit
    edit();
    s.pointer().setModifierKeys(true, false);
    s.history().pushHistorySnapshot(kAuto);
    EXPECT_EQ(s.history().undoStack().size(), 3);
    s.pointer().setModifierKeys(false, true);
    s.history().pushHistorySnapshot(kAuto);
    EXPECT_EQ(s.history().undoStack().size(), 3);
    s.pointer().setModifierKeys(false, false);

    // A format toggle pushes its own snapshot; typing right after adds none.
    s.history().noteFormatToggle();
    advance(1499ms);
    edit();
    s.history().maybeAutoSnapshotOnTyping();
    frame();
    EXPECT_EQ(s.history().undoStack().size(), 3);
    advance(1ms);
    s.history().maybeAutoSnapshotOnTyping();
    s.history().maybeAutoSnapshotOnTyping();
    frame();
    EXPECT_EQ(s.history().undoStack().size(), 4) << "one per frame";
}

TEST_F(EditorHistoryTest, UndoRedoAndTheCooldown) {
    auto& s = open({para(QStringLiteral("a"), QStringLiteral("one")), para(QStringLiteral("b"), QStringLiteral("two"))});
    EXPECT_FALSE(s.undo().canUndo()) << "one clean snapshot";
    edit(QStringLiteral("X"));
    s.history().updateHistoryVN();
    EXPECT_TRUE(s.undo().canUndo()) << "one snapshot and unsaved changes";
    s.history().pushHistorySnapshot(QStringLiteral("paste"));
    const NodePtr untouched = s.document()->nodeById(QStringLiteral("b"));
    const QStringList before = ids();

    s.undo().undoWys();
    EXPECT_EQ(textOf(QStringLiteral("a")), "one") << "the top entry equal to the document was skipped";
    EXPECT_EQ(s.restore().lastRestoreTier(), 1);
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(s.document()->nodeById(QStringLiteral("b")), untouched) << "only the changed node was replaced";
    EXPECT_EQ(s.history().undoPhase(), UndoPhase::Cooldown);
    EXPECT_TRUE(s.undo().canRedo());

    // Nothing is emitted or pushed in the cooldown; the restored document is
    // emitted by the first tick after it.
    EXPECT_FALSE(s.history().canPushSnapshot(QStringLiteral("paste")));
    EXPECT_FALSE(s.history().canPushSnapshot(kAuto));
    EXPECT_TRUE(s.history().canPushSnapshot(QStringLiteral("typingEdit")));
    EXPECT_TRUE(s.history().canPushSnapshot(QStringLiteral("blockMove"), true));
    const int emitted = drafts.size();
    advance(499ms);
    EXPECT_EQ(drafts.size(), emitted);
    advance(1s);
    ASSERT_GT(drafts.size(), emitted);
    EXPECT_TRUE(drafts.last().json().contains("\"one\""));
    EXPECT_FALSE(drafts.last().json().contains("Xone"));

    s.undo().redoWys();
    EXPECT_EQ(textOf(QStringLiteral("a")), "Xone");
    EXPECT_FALSE(s.undo().canRedo());

    // Undo of an empty stack does nothing and starts no cooldown.
    advance(1s);
    s.history().undoStack().clear();
    s.undo().undoWys();
    EXPECT_EQ(s.history().undoPhase(), UndoPhase::Idle);
    EXPECT_EQ(textOf(QStringLiteral("a")), "Xone");
}

TEST_F(EditorHistoryTest, AFreshlyLoadedNoteHasNothingToUndo) {
    // Its first entry is taken from the draft the load handed out, which
    // carries the Markdown; it still equals the live document.
    auto& s = make([](RichDocEditorParams& p) { p.initialMarkdown = QStringLiteral("# Title\n\ntext\n"); });
    s.initState();
    frame();
    ASSERT_EQ(s.history().undoStack().size(), 1);
    s.undo().undoWys();
    EXPECT_TRUE(s.history().undoStack().isEmpty());
    EXPECT_TRUE(s.history().redoStack().isEmpty()) << "nothing was restored";
    EXPECT_EQ(s.history().undoPhase(), UndoPhase::Idle);
}

TEST_F(EditorHistoryTest, TypingAfterAnUndoEndsTheRedoHistory) {
    auto& s = open({para(QStringLiteral("a"), QStringLiteral("text"))});
    s.viewPorts().setEditorFocused(true);
    edit();
    s.history().pushHistorySnapshot(QStringLiteral("paste"));
    s.undo().undoWys();
    ASSERT_EQ(s.history().redoStack().size(), 1);

    // The poll's typing snapshot right after the undo is refused.
    s.history().pushHistorySnapshot(kAuto);
    EXPECT_EQ(s.history().redoStack().size(), 1);

    advance(600ms);
    edit(QStringLiteral("y"));
    advance(1s);  // the poll emits the typing and schedules its snapshot
    frame();
    EXPECT_TRUE(s.history().redoStack().isEmpty()) << "\"typingEdit\" is an edit";
    EXPECT_FALSE(s.history().justUndid());
    EXPECT_EQ(QString::fromUtf8(s.history().undoStack().last().json).contains(QStringLiteral("ytext")), true);
}

TEST_F(EditorHistoryTest, StructuralChangesRestoreInOneBatchAndUnreadableSnapshotsByARebuild) {
    auto& s = open({para(QStringLiteral("a"), QStringLiteral("one"))},
                   [](RichDocEditorParams& p) { p.footerNode = std::make_shared<blocks::NoteFooterNode>(); });
    s.editor()->execute(request<InsertNodeAtIndexRequest>(1, para(QStringLiteral("b"), QStringLiteral("two"))));
    s.history().pushHistorySnapshot(QStringLiteral("paste"));
    s.undo().undoWys();
    EXPECT_EQ(s.restore().lastRestoreTier(), 2);
    EXPECT_FALSE(ids().contains(QStringLiteral("b")));
    EXPECT_EQ(ids().last(), blocks::kVirtualFooterId);

    advance(1s);
    s.history().pushHistorySnapshot(QStringLiteral("enter"), true);
    DocSnapshot broken;
    broken.json = "{ not json";
    broken.hash = quint64(qHash(broken.json));
    s.history().undoStack().append(broken);
    const int undoDepth = s.history().undoStack().size();
    const int redoDepth = s.history().redoStack().size();
    s.undo().undoWys();
    EXPECT_EQ(s.restore().lastRestoreTier(), 3);
    QStringList body;
    for (const NodePtr& n : s.document()->nodes()) {
        if (!blocks::isVirtualNodeId(n->id())) body << asText(n)->text().text();
    }
    EXPECT_EQ(body, QStringList{QString()}) << "one empty paragraph";
    EXPECT_EQ(ids().last(), blocks::kVirtualFooterId);
    EXPECT_EQ(s.history().undoStack().size(), undoDepth - 1) << "the stacks outlive the rebuild";
    EXPECT_EQ(s.history().redoStack().size(), redoDepth + 1);
    EXPECT_TRUE(s.undo().canUndo());
    EXPECT_TRUE(s.undo().canRedo());

    // The rebuilt document is still due for saving (its own first frame
    // must not mark it clean).
    frame();
    EXPECT_TRUE(s.drafts().draftDirty());
    const int emitted = drafts.size();
    advance(1s);
    ASSERT_GT(drafts.size(), emitted);
    EXPECT_EQ(drafts.last().map()["doc"]["root"].size(), 1u);
}

// A long note's undo reads only the blocks that differ; what it leaves is
// what reading the whole snapshot would give, and the other nodes stay.
TEST_F(EditorHistoryTest, UndoAndRedoPutBackWhatAWholeReadGivesTouchingOnlyTheChangedBlocks) {
    const auto doc = [] {
        QList<NodePtr> nodes = paragraphs(12);
        nodes.insert(4, std::make_shared<ListItemNode>(QStringLiteral("li"), ListItemType::Ordered,
                                                      AttributedText(QStringLiteral("item \"quoted\" {x}")), 1));
        nodes.insert(5, std::make_shared<TaskNode>(QStringLiteral("t"), AttributedText(QStringLiteral("task \\ back")), true));
        nodes.insert(8, std::make_shared<ImageNode>(QStringLiteral("img"), QStringLiteral("res://a.png")));
        nodes.insert(9, para(QStringLiteral("cap"), QStringLiteral("Figure"),
                             {{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")}}));
        return nodes;
    };
    const auto replace = [](const QString& id, NodePtr node) {
        return [id, node](Editor& e) { e.execute(request<ReplaceNodeRequest>(id, node)); };
    };
    struct Case {
        const char* name;
        std::function<void(Editor&)> edit;
        int tier;  // of the undo
        QStringList changed;  // nodes the undo puts in anew
    };
    const QList<Case> cases = {
        {"text in the middle", [](Editor& e) { e.execute(request<InsertTextRequest>(DocumentPosition::text("p5", 3), "x")); },
         1, {"p5"}},
        {"the first block", [](Editor& e) { e.execute(request<InsertTextRequest>(DocumentPosition::text("p0", 0), "x")); },
         1, {"p0"}},
        {"the last block", [](Editor& e) { e.execute(request<InsertTextRequest>(DocumentPosition::text("p11", 2), "{\"")); },
         1, {"p11"}},
        {"two blocks apart", [](Editor& e) {
             e.execute(request<InsertTextRequest>(DocumentPosition::text("p1", 0), "a"));
             e.execute(request<InsertTextRequest>(DocumentPosition::text("p9", 0), "b"));
         }, 1, {"p1", "p9"}},
        {"only the alignment", replace("p6", para("p6", "Paragraph 6", {{"textAlign", "center"}})), 1, {"p6"}},
        {"a block inserted", [](Editor& e) { e.execute(request<InsertNodeAtIndexRequest>(3, para("new", "new"))); },
         2, {}},
        {"a block deleted", [](Editor& e) { e.execute(request<DeleteNodeRequest>(QStringLiteral("p7"))); }, 2, {"p7"}},
        // Every block between the two places differs.
        {"a block moved", [](Editor& e) { e.execute(request<MoveNodeRequest>(QStringLiteral("p2"), 10)); }, 2,
         {"p2", "p3", "li", "t", "p4", "p5", "img", "cap", "p6"}},
        {"the image before its caption deleted",
         [](Editor& e) { e.execute(request<DeleteNodeRequest>(QStringLiteral("img"))); }, 2, {"img"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = open(doc());
        advance(1s);
        const QByteArray before = s.drafts().captureDraftJsonForSnapshot();
        QHash<QString, NodePtr> kept;
        for (const NodePtr& n : s.document()->nodes()) kept.insert(n->id(), n);
        s.history().pushHistorySnapshot(QStringLiteral("paste"), true);
        c.edit(*s.editor());
        const QByteArray after = s.drafts().captureDraftJsonForSnapshot();
        ASSERT_NE(before, after);

        const auto wholeRead = [](const QByteArray& text) {
            const auto nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(QString::fromUtf8(text), {}, false);
            return nodes ? doc_codec::writeDraftJson(*nodes, 0) : QByteArray();
        };
        const auto live = [&s] { return doc_codec::writeDraftJson(s.document()->nodes(), 0); };

        s.undo().undoWys();
        EXPECT_EQ(s.restore().lastRestoreTier(), c.tier);
        EXPECT_EQ(live(), wholeRead(before));
        for (const NodePtr& n : s.document()->nodes()) {
            if (kept.contains(n->id())) {
                EXPECT_EQ(kept.value(n->id()) == n, !c.changed.contains(n->id())) << n->id().toStdString();
            }
        }
        // The draft the cooldown's end hands out is the restored document.
        const int emitted = drafts.size();
        frame();
        advance(1s);
        ASSERT_GT(drafts.size(), emitted);
        EXPECT_EQ(drafts.last().map()["doc"], parseJson(before.toStdString())["doc"]);

        s.undo().redoWys();
        EXPECT_EQ(live(), wholeRead(after));
    }
}

TEST_F(EditorHistoryTest, TheSelectionComesBackClamped) {
    auto& s = open({para(QStringLiteral("a"), QStringLiteral("0123456789")), para(QStringLiteral("b"), QStringLiteral("x"))});
    s.setSelection(DocumentSelection{DocumentPosition::text(QStringLiteral("b"), 0), DocumentPosition::text(QStringLiteral("a"), 40)});
    s.history().pushHistorySnapshot(QStringLiteral("paste"), true);
    edit();
    s.undo().undoWys();
    frame();
    auto sel = s.getCurrentSelection();
    ASSERT_TRUE(sel);
    EXPECT_TRUE(sel->isCollapsed()) << "a range comes back as a caret at its extent";
    EXPECT_EQ(sel->extent.nodeId, "a");
    EXPECT_EQ(sel->extent.position.offset, 10);
}

TEST_F(EditorHistoryTest, TheEditMenuBridge) {
    bool inkUndid = false;
    std::optional<WysUndoState> external;
    auto& s = open({para(QStringLiteral("a"), QStringLiteral("text"))}, [&](RichDocEditorParams& p) {
        p.interceptUndo = [&] { return inkUndid; };
        p.externalUndoState = [&] { return external; };
    });
    edit();
    s.history().pushHistorySnapshot(QStringLiteral("paste"));

    PlatformUndoManager& menu = PlatformUndoManager::instance();
    s.viewPorts().setEditorFocused(true);
    s.undo().handlePlatformUndoFocusChange();
    ASSERT_EQ(menu.client(), &s.undo());
    EXPECT_TRUE(menu.canUndo());
    EXPECT_FALSE(menu.canRedo());

    // The host's layer takes the undo: the text history stays.
    inkUndid = true;
    menu.undo();
    EXPECT_EQ(textOf(QStringLiteral("a")), "xtext");
    inkUndid = false;
    menu.undo();
    EXPECT_EQ(textOf(QStringLiteral("a")), "text");
    EXPECT_TRUE(menu.canRedo());

    // Pen mode: the menu shows the page ink's history.
    external = WysUndoState{false, false};
    s.history().updateHistoryVN();
    EXPECT_FALSE(menu.canRedo());
    EXPECT_FALSE(s.undo().canRedo());
    external.reset();

    s.viewPorts().setEditorFocused(false);
    s.undo().handlePlatformUndoFocusChange();
    EXPECT_EQ(menu.client(), nullptr);
    s.dispose();
}

// Typing within 2 s of opening takes no snapshot of its own; once the poll
// has emitted that typing, undo must still show as available, since it puts
// the opened text back.
TEST_F(EditorHistoryTest, UndoStaysAvailableAfterThePollEmitsTypingOfTheFirstTwoSeconds) {
    auto& s = open({para(QStringLiteral("a"), QStringLiteral("text"))});
    s.viewPorts().setEditorFocused(true);
    s.undo().handlePlatformUndoFocusChange();
    PlatformUndoManager& menu = PlatformUndoManager::instance();
    ASSERT_EQ(s.history().undoStack().size(), 1);
    EXPECT_FALSE(menu.canUndo()) << "nothing typed yet";
    edit();
    EXPECT_TRUE(menu.canUndo()) << "the first change enables Undo";
    advance(1s);  // the poll emits the draft: the document is clean again
    frame();
    ASSERT_FALSE(s.drafts().draftDirty());
    ASSERT_EQ(s.history().undoStack().size(), 1);
    EXPECT_TRUE(s.undo().canUndo());
    EXPECT_TRUE(menu.canUndo());
    menu.undo();
    EXPECT_EQ(textOf(QStringLiteral("a")), "text");
    EXPECT_FALSE(menu.canUndo()) << "back at the opened text";
    s.viewPorts().setEditorFocused(false);
    s.undo().handlePlatformUndoFocusChange();
    s.dispose();
}

}  // namespace editor_history_test
