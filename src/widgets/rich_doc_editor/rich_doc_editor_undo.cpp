// The views of the state that the restore of a snapshot (rich_doc_editor_restore.h)
// and undo and redo with the Edit menu's (rich_doc_editor_undo.h) have; both
// parts are made here.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

#include "core/blocks/virtual_nodes.h"
#include "core/editor/editor_scroll_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_restore.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"
#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"

// What the restore reads and changes of the state.
class RichDocEditorState::Parts::RestoreHost final : public EditorRestoreHost {
public:
    explicit RestoreHost(RichDocEditorState& state) : s_(state) {}
    docedit::Editor* editor() const override { return s_.editor_.get(); }
    EditorDrafts& drafts() override { return *s_.parts_->drafts_; }
    EditorHistory& history() override { return *s_.parts_->history_; }
    blocks::BlockSideTables& sideTables() const override { return s_.sideTables_; }
    QList<docedit::NodePtr> bodyNodes() const override { return s_.currentBodyNodes(); }
    int virtualHeaderOffset() const override { return s_.parts_->virtualHeader_->virtualHeaderOffsetValue(); }
    doc_codec::BlockReadContext blockReadContext() override { return s_.parts_->markdown_->blockReadContext(); }
    void teardownDoc() override { s_.parts_->loading_->teardownDoc(); }
    void installRestored(const QList<docedit::NodePtr>& nodes) override { s_.installNodes(nodes, true, true, false, true); }
    void ensureTrailingCaretParagraph() override { s_.ensureTrailingCaretParagraph(); }
    void clearSelection() override { s_.parts_->caret_->clearSelection(); }
    void ensureFocus() override { s_.parts_->viewPorts_->ensureFocus(); }
    double contentOpacity() const override { return s_.contentOpacity_; }
    void setContentOpacity(double opacity) override { s_.contentOpacity_ = opacity; }
    void rebuild() override { Q_EMIT s_.rebuildRequested(); }

private:
    RichDocEditorState& s_;
};

// What undo and redo read of the load, the focus and the commands.
class RichDocEditorState::Parts::UndoHost final : public EditorUndoHost {
public:
    explicit UndoHost(RichDocEditorState& state) : s_(state) {}
    EditorHistory& history() override { return *s_.parts_->history_; }
    EditorDrafts& drafts() override { return *s_.parts_->drafts_; }
    EditorIme& ime() override { return *s_.parts_->ime_; }
    bool loading() const override { return s_.parts_->loading_->isLoading_; }
    bool focused() const override { return s_.parts_->viewPorts_->editorHasFocus(); }
    EditorCommandPort& commands() override { return s_.commands(); }

private:
    RichDocEditorState& s_;
};

void RichDocEditorState::makeRestore() {
    parts_->restoreHost_ = std::make_unique<Parts::RestoreHost>(*this);
    parts_->restore_ = std::make_unique<EditorRestore>(*context_, *parts_->restoreHost_);
    parts_->undoHost_ = std::make_unique<Parts::UndoHost>(*this);
    parts_->undo_ = std::make_unique<EditorUndo>(*context_, *parts_->undoHost_);
}

DocSnapshot RichDocEditorState::currentSnapshot() {
    DocSnapshot s;
    s.json = parts_->drafts_->captureDraftJsonForSnapshot();
    s.hash = quint64(qHash(s.json));
    s.selection = getCurrentSelection();
    const EditorScrollPort* scroll = parts_->viewPorts_->scrollPort();
    s.scrollOffset = scroll && scroll->hasPosition() ? scroll->offset() : 0.0;
    return s;
}

QList<docedit::NodePtr> RichDocEditorState::currentBodyNodes() const {
    QList<docedit::NodePtr> out;
    for (const auto& n : nodes()) {
        if (!blocks::isVirtualNodeId(n->id())) out.append(n);
    }
    return out;
}
