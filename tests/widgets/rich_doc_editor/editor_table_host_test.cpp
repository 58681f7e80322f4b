// The rich editor's table host without a window: every table edit goes
// through one mutation path (draft, rebuild, scroll, one snapshot), and the
// caret is parked outside tables while they change.
#include "editor_state_fixture.h"

#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/collapsible_block_requests.h"
#include "core/table/qv_table_node.h"
#include "core/table/table_clipboard.h"
#include "core/table/table_edit_requests.h"
#include "utils/coro.h"
#include "core/editor/editor_scroll_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"
#include "widgets/table/qv_table_component_builder.h"

#include <QtTest/QSignalSpy>

namespace editor_table_host_test {

using namespace editor_state_fixture;

NodePtr grid(const QString& id, const QList<QStringList>& rows) {
    QList<table::CellRow> cells;
    for (const auto& row : rows) {
        table::CellRow r;
        for (const auto& t : row) r << AttributedText(t);
        cells << r;
    }
    return std::make_shared<table::QVTableNode>(cells, id);
}
NodePtr task(const QString& id, const QString& text) { return std::make_shared<TaskNode>(id, AttributedText(text)); }

class ScrollPort : public EditorScrollPort {
public:
    bool hasPosition() const override { return true; }
    double offset() const override { return offset_; }
    double maxExtent() const override { return max; }
    void jumpTo(double o) override {
        jumps << o;
        offset_ = o;
    }
    double offset_ = 0;
    double max = 2000;
    QList<double> jumps;
};

class TableHostTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes, const std::function<void(RichDocEditorParams&)>& adjust = {}) {
        auto& s = make(adjust);
        s.initEditorWithNodes(std::move(nodes));
        s.viewPorts().setScrollPort(&scroll);
        frame();
        advance(600ms);
        drafts.clear();
        return s;
    }
    table::QVTableEditHost& host() { return *state->tables().tableEditHost(); }
    std::shared_ptr<const table::QVTableNode> tableNode(const QString& id = QStringLiteral("t")) const {
        return std::dynamic_pointer_cast<const table::QVTableNode>(state->document()->nodeById(id));
    }
    QString column() const {
        QStringList out;
        for (const auto& row : tableNode()->cells()) out << row.first().text();
        return out.join(QLatin1Char(','));
    }
    QStringList ids() const {
        QStringList out;
        for (const auto& n : state->document()->nodes()) out << n->id();
        return out;
    }
    std::optional<DocumentPosition> caretPos() const {
        const auto sel = state->getCurrentSelection();
        if (!sel) return std::nullopt;
        return sel->extent;
    }
    ScrollPort scroll;
};

TEST_F(TableHostTest, EachEditIsOneSnapshotOfTheEditedDocumentWithItsOwnDraftAndViewRules) {
    struct Case {
        const char* name;
        std::function<void(table::QVTableEditHost&)> edit;
        QString column;  // the first column afterwards, top to bottom
        bool draftAtOnce;
        bool newEpoch;
    };
    const QList<Case> cases = {
        {"row insert", [](auto& h) { h.insertRow(0, QStringLiteral("t")); }, QStringLiteral(",a,c,e"), true, true},
        {"row move", [](auto& h) { h.moveRow(0, QStringLiteral("t"), 1); }, QStringLiteral("c,a,e"), true, true},
        {"sort", [](auto& h) { h.sortByColumn(false, 0, true, QStringLiteral("t")); }, QStringLiteral("a,e,c"), true,
         true},
        {"cell text", [](auto& h) { h.updateCellText(0, QStringLiteral("z"), QStringLiteral("t"), 0); },
         QStringLiteral("z,c,e"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({para(QStringLiteral("p"), QStringLiteral("x")),
              grid(QStringLiteral("t"), {{QStringLiteral("a"), QStringLiteral("b")},
                                         {QStringLiteral("c"), QStringLiteral("d")},
                                         {QStringLiteral("e"), QStringLiteral("f")}})});
        const int undoBefore = int(state->history().undoStack().size());
        const int epochBefore = state->editorEpoch();
        state->drafts().setDraftDirty(false);
        QVTableComponentBuilder::stampCreatedAt(&host(), QStringLiteral("t"), 5);
        c.edit(host());
        EXPECT_EQ(column(), c.column);
        // Cell typing keeps the component's creation stamp; other edits make it stale.
        EXPECT_EQ(QVTableComponentBuilder::createdAt(&host(), QStringLiteral("t")).has_value(), !c.newEpoch);
        EXPECT_TRUE(state->tables().lastTableMutationAt_.has_value());
        EXPECT_EQ(drafts.size(), c.draftAtOnce ? 1 : 0);
        EXPECT_EQ(state->drafts().draftDirty(), !c.draftAtOnce);
        // The snapshot waits for the frame, so it holds the edited document.
        EXPECT_EQ(int(state->history().undoStack().size()), undoBefore);
        frame();
        EXPECT_EQ(state->editorEpoch() - epochBefore, c.newEpoch ? 1 : 0);
        ASSERT_EQ(int(state->history().undoStack().size()), undoBefore + 1);
        state->undo().undoWys();
        EXPECT_EQ(column(), QStringLiteral("a,c,e"));
    }
}

TEST_F(TableHostTest, CreationStampsAreKeptPerHostAndLeaveWithTheirHost) {
    open({grid(QStringLiteral("t"), {{QStringLiteral("a")}})});
    table::QVTableEditHost* first = &host();
    EXPECT_EQ(QVTableComponentBuilder::stampCreatedAt(first, QStringLiteral("t"), 5), 5);
    EXPECT_EQ(QVTableComponentBuilder::stampCreatedAt(first, QStringLiteral("t"), 9), 5) << "the first stamp stays";
    QVTableComponentBuilder::stampCreatedAt(nullptr, QStringLiteral("t"), 7);
    QVTableComponentBuilder::clearCreatedAtCacheForHost(first);
    EXPECT_FALSE(QVTableComponentBuilder::createdAt(first, QStringLiteral("t")));
    EXPECT_EQ(QVTableComponentBuilder::createdAt(nullptr, QStringLiteral("t")), 7) << "another host keeps its own";
    QVTableComponentBuilder::clearCreatedAtCacheForHost(nullptr);

    // A document built anew has a new host; the old one takes its stamps along.
    QVTableComponentBuilder::stampCreatedAt(first, QStringLiteral("t"), 5);
    const int before = QVTableComponentBuilder::hostsWithStamps();
    state->initEditorWithNodes({grid(QStringLiteral("t"), {{QStringLiteral("b")}})});
    frame();
    EXPECT_EQ(QVTableComponentBuilder::hostsWithStamps(), before - 1);
}

TEST_F(TableHostTest, CellTypingHoldsTheDraftUntilTypingPauses) {
    open({grid(QStringLiteral("t"), {{QStringLiteral("a")}}), para(QStringLiteral("p"), QStringLiteral("x"))});
    host().updateCellText(0, QStringLiteral("ab"), QStringLiteral("t"), 0);
    frame();
    EXPECT_TRUE(drafts.isEmpty());
    advance(3s);
    ASSERT_FALSE(drafts.isEmpty());
    EXPECT_TRUE(drafts.last().json().contains("ab"));

    // A resized column only marks the document: the fast poll saves it.
    drafts.clear();
    advance(10s);
    state->editor()->execute(
        request<table::QVUpdateTableMetadataRequest>(QStringLiteral("t"), QStringLiteral("colWidths"), Json::array({200})));
    host().markDocumentDirty();
    EXPECT_TRUE(drafts.isEmpty());
    EXPECT_EQ(state->drafts().currentPollInterval(), state->drafts().activePollInterval());
    advance(state->drafts().activePollInterval());
    EXPECT_EQ(drafts.size(), 1);
}

TEST_F(TableHostTest, EqualMovesChangeNothingAtAll) {
    open({grid(QStringLiteral("t"), {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}})});
    const int undoBefore = int(state->history().undoStack().size());
    state->drafts().setDraftDirty(false);
    host().moveRow(1, QStringLiteral("t"), 1);
    host().moveColumn(0, QStringLiteral("t"), 0);
    frame();
    EXPECT_FALSE(state->drafts().draftDirty());
    EXPECT_FALSE(state->tables().lastTableMutationAt_.has_value());
    EXPECT_TRUE(drafts.isEmpty());
    EXPECT_EQ(int(state->history().undoStack().size()), undoBefore);
}

TEST_F(TableHostTest, ARebuildRestoresTheScrollOffsetBeyondTwoPixelsClampedToTheExtent) {
    struct Case {
        double before;     // offset when the edit starts
        double afterBuild; // where the rebuilt view landed
        double max;
        QList<double> jumps;
    };
    const QList<Case> cases = {
        {300, 0, 2000, {300}},
        {300, 298.5, 2000, {}},   // within the tolerance: no jump
        {300, 297, 2000, {300}},
        {900, 0, 500, {500}},     // the table shrank: clamped to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        open({grid(QStringLiteral("t"), {{QStringLiteral("a")}, {QStringLiteral("b")}})});
        scroll.jumps.clear();
        scroll.offset_ = c.before;
        scroll.max = c.max;
        host().removeRow(1, QStringLiteral("t"));
        scroll.offset_ = c.afterBuild;
        frame();  // rebuild under a new epoch
        EXPECT_TRUE(scroll.jumps.isEmpty());
        frame();  // the frame after: restore
        EXPECT_EQ(scroll.jumps, c.jumps);
    }
}

TEST_F(TableHostTest, AnEditWhileAnUndoIsRestoredPushesNoSnapshot) {
    open({grid(QStringLiteral("t"), {{QStringLiteral("a")}})});
    const int undoBefore = int(state->history().undoStack().size());
    state->history().setUndoPhase(UndoPhase::Restoring);
    host().insertColumn(1, QStringLiteral("t"));
    frame();
    state->history().setUndoPhase(UndoPhase::Idle);
    EXPECT_EQ(tableNode()->colCount(), 2);
    EXPECT_EQ(int(state->history().undoStack().size()), undoBefore);
}

TEST_F(TableHostTest, CaretAfterTableUsesOrMakesTheParagraphThatFollows) {
    // The last table: a paragraph is appended.
    open({para(QStringLiteral("p"), QStringLiteral("x")), grid(QStringLiteral("t"), {{QStringLiteral("a")}})});
    // The state keeps a caret paragraph after a trailing block; take it away.
    while (ids().last() != QStringLiteral("t")) state->document()->deleteNode(ids().last());
    const int undoBefore = int(state->history().undoStack().size());
    QSignalSpy focus(state.get(), &RichDocEditorState::focusRequested);
    host().placeCaretAfterTable(QStringLiteral("t"));
    ASSERT_EQ(ids().size(), 3);
    EXPECT_TRUE(nodeAs<ParagraphNode>(state->document()->nodeAt(2)));
    EXPECT_EQ(caretPos(), DocumentPosition::text(ids().at(2), 0));
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(int(state->history().undoStack().size()), undoBefore);

    // A task after the table does not take the caret: a paragraph goes between.
    open({grid(QStringLiteral("t"), {{QStringLiteral("a")}}), task(QStringLiteral("k"), QStringLiteral("todo"))});
    host().placeCaretAfterTable(QStringLiteral("t"));
    ASSERT_GE(ids().size(), 3);
    EXPECT_EQ(ids().at(0), QStringLiteral("t"));
    EXPECT_EQ(ids().at(2), QStringLiteral("k"));
    EXPECT_EQ(caretPos(), DocumentPosition::text(ids().at(1), 0));

    // An existing paragraph is reused; an unknown table does nothing at all.
    open({grid(QStringLiteral("t"), {{QStringLiteral("a")}}), para(QStringLiteral("p"), QStringLiteral("x"))});
    const QStringList before = ids();
    host().placeCaretAfterTable(QStringLiteral("t"));
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(caretPos(), DocumentPosition::text(QStringLiteral("p"), 0));
    const auto sel = state->getCurrentSelection();
    QSignalSpy focus2(state.get(), &RichDocEditorState::focusRequested);
    host().placeCaretAfterTable(QStringLiteral("gone"));
    EXPECT_EQ(state->getCurrentSelection(), sel);
    EXPECT_EQ(focus2.count(), 0);
}

TEST_F(TableHostTest, ParkingForAnOverlayMovesACaretOnATableToTheNextTextNode) {
    open({para(QStringLiteral("p"), QStringLiteral("x")), grid(QStringLiteral("t"), {{QStringLiteral("a")}}),
          task(QStringLiteral("k"), QStringLiteral("todo"))});
    state->viewPorts().setEditorFocused(true);
    QSignalSpy release(state.get(), &RichDocEditorState::focusReleaseRequested);

    // A caret already in text stays; only the focus goes.
    caret(QStringLiteral("p"), 1);
    host().suspendEditorImeForOverlay();
    EXPECT_EQ(release.count(), 1);
    EXPECT_EQ(caretPos(), DocumentPosition::text(QStringLiteral("p"), 1));

    // On the table: the next paragraph, list item or task takes it.
    state->setSelection(DocumentSelection::collapsed({QStringLiteral("t"), NodePosition::downstream()}));
    host().suspendEditorImeForOverlay();
    EXPECT_EQ(caretPos(), DocumentPosition::text(QStringLiteral("k"), 0));
    EXPECT_EQ(state->ime().imeOverlaySuspendCount(), 0);

    // No selection: nothing to park.
    state->setSelection(std::nullopt);
    host().suspendEditorImeForOverlay();
    EXPECT_FALSE(state->getCurrentSelection().has_value());

    // The last table of the document: an empty paragraph is appended.
    open({grid(QStringLiteral("t"), {{QStringLiteral("a")}})});
    while (ids().last() != QStringLiteral("t")) state->document()->deleteNode(ids().last());
    state->setSelection(DocumentSelection::collapsed({QStringLiteral("t"), NodePosition::upstream()}));
    host().suspendEditorImeForOverlay();
    ASSERT_EQ(ids().size(), 2);
    EXPECT_EQ(caretPos(), DocumentPosition::text(ids().at(1), 0));
}

TEST_F(TableHostTest, ResumeWithoutASuspensionStillGivesTheCaretBack) {
    open({para(QStringLiteral("p"), QStringLiteral("x"))});
    state->viewPorts().suppressEditorCaret_ = true;
    QSignalSpy focus(state.get(), &RichDocEditorState::focusRequested);
    host().resumeEditorImeAfterOverlay();
    EXPECT_EQ(state->ime().imeOverlaySuspendCount(), 0);
    EXPECT_FALSE(state->viewPorts().suppressEditorCaret_);
    EXPECT_EQ(focus.count(), 0);
    frame();
    EXPECT_EQ(focus.count(), 1);
}

TEST_F(TableHostTest, ResourcesGoThroughTheEditorsCallbacks) {
    QStringList asked;
    QStringList saveAnswers = {QStringLiteral("![image](att://r1)"), QStringLiteral("no image here")};
    open({para(QStringLiteral("p"), QStringLiteral("x"))}, [&](RichDocEditorParams& p) {
        p.resolveResourceBytes = [&asked](QString url) -> QCoro::Task<std::optional<QByteArray>> {
            asked << url;
            co_return QByteArray("bytes");
        };
        p.savePastedImage = [&saveAnswers](QByteArray) -> QCoro::Task<std::optional<QString>> {
            co_return saveAnswers.takeFirst();
        };
    });
    // Full resource URLs pass unchanged; a bare id is put under "att://".
    for (const QString& ref : {QStringLiteral("att://a"), QStringLiteral("attachment://b"),
                               QStringLiteral("qv://asset/c.png"), QStringLiteral("d")}) {
        EXPECT_EQ(coro::waitFor(host().resolveResourceBytes(ref)), std::optional(QByteArray("bytes")));
    }
    EXPECT_EQ(asked, (QStringList{QStringLiteral("att://a"), QStringLiteral("attachment://b"),
                                  QStringLiteral("qv://asset/c.png"), QStringLiteral("att://d")}));
    EXPECT_EQ(coro::waitFor(host().saveImageBytes("png")), std::optional(QStringLiteral("att://r1")));
    EXPECT_EQ(coro::waitFor(host().saveImageBytes("png")), std::nullopt);
}

TEST_F(TableHostTest, TheActiveCellTakesAnInsertedImage) {
    open({grid(QStringLiteral("t"), {{QStringLiteral("a"), QStringLiteral("b")}}), para(QStringLiteral("p"), QStringLiteral("x"))});
    EXPECT_FALSE(state->tables().activeTableCell().has_value());
    host().activeCell = table::TableActiveCell{0, 1, QStringLiteral("t")};
    const auto cellRef = state->tables().activeTableCell();
    ASSERT_TRUE(cellRef.has_value());
    state->tables().setTableCellImage(*cellRef, QStringLiteral("att://img"));
    EXPECT_EQ(tableNode()->cellImageAt(0, 1), std::optional(QStringLiteral("att://img")));
    EXPECT_EQ(drafts.size(), 1);
}

TEST_F(TableHostTest, TheEditorRunsCollapsibleTextUpdates) {
    auto fold = std::make_shared<blocks::QVCollapsibleBlockNode>(AttributedText(QStringLiteral("body")),
                                                                 QStringLiteral("f"), false,
                                                                 AttributedText(QStringLiteral("title")));
    open({fold, para(QStringLiteral("p"), QStringLiteral("x"))});
    state->editor()->execute(
        request<blocks::QVUpdateCollapsibleBlockTextRequest>(QStringLiteral("f"), QStringLiteral("new"), std::nullopt));
    const auto* node = nodeAs<blocks::QVCollapsibleBlockNode>(state->document()->nodeById(QStringLiteral("f")));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->titleText().text(), QStringLiteral("new"));
    EXPECT_EQ(node->contentText().text(), QStringLiteral("body"));
    EXPECT_FALSE(node->isExpanded());
    // Another kind of node under that id is left alone.
    state->editor()->execute(
        request<blocks::QVUpdateCollapsibleBlockTextRequest>(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("b")));
    EXPECT_EQ(textOf(QStringLiteral("p")), QStringLiteral("x"));
}

// A wide clear or paste is one request in one mutation: one snapshot, one
// document change, and one undo brings every cell back.
TEST_F(TableHostTest, AWideClearAndPasteAreOneChangeEachAndOneUndoStep) {
    QList<QStringList> rows;
    for (int r = 0; r < 30; ++r) {
        QStringList row;
        for (int c = 0; c < 6; ++c) row << QStringLiteral("r%1c%2").arg(r).arg(c);
        rows << row;
    }
    QList<NodePtr> nodes = paragraphs(40);
    nodes.insert(20, grid(QStringLiteral("t"), rows));
    open(nodes);
    const QString copied =
        table::copyCells(*tableNode(), table::TableCellSelection{29, 5, std::make_pair(0, 0), {}}).text;
    QList<int> changesPerEdit;
    QObject::connect(state->editor(), &Editor::executed, state.get(),
                     [&](const RequestBatch&, const DocumentChangeLog& log) { changesPerEdit << int(log.size()); });
    const int undoBefore = int(state->history().undoStack().size());

    table::clearCells(host(), *tableNode(), {0, 0, 29, 5});
    frame();
    EXPECT_TRUE(tableNode()->cellAt(17, 4).isEmpty());
    table::pasteText(host(), *tableNode(), 2, 1, QStringLiteral("x\ty\nz"));
    frame();
    EXPECT_EQ(tableNode()->cellAt(2, 2).text(), QStringLiteral("y"));
    EXPECT_EQ(tableNode()->cellAt(3, 1).text(), QStringLiteral("z"));
    EXPECT_EQ(changesPerEdit, (QList<int>{1, 1}));
    ASSERT_EQ(int(state->history().undoStack().size()), undoBefore + 2);

    state->undo().undoWys();
    EXPECT_TRUE(tableNode()->cellAt(2, 2).isEmpty());
    EXPECT_TRUE(tableNode()->cellAt(17, 4).isEmpty());
    advance(600ms);
    state->undo().undoWys();
    EXPECT_EQ(table::copyCells(*tableNode(), table::TableCellSelection{29, 5, std::make_pair(0, 0), {}}).text, copied);
}

}  // namespace editor_table_host_test
