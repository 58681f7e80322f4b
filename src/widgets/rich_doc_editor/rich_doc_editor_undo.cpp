// Undo and redo of the rich editor's snapshot history and the Edit menu's
// Undo and Redo; the restore of a snapshot is its own part
// (rich_doc_editor_restore.h), made here with its view of the state.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

#include "core/blocks/virtual_nodes.h"
#include "platform/platform_undo.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_restore.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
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
    doc_codec::BlockReadContext blockReadContext() override { return s_.blockReadContext(); }
    void teardownDoc() override { s_.teardownDoc(); }
    void installRestored(const QList<docedit::NodePtr>& nodes) override { s_.installNodes(nodes, true, true, false, true); }
    void ensureTrailingCaretParagraph() override { s_.ensureTrailingCaretParagraph(); }
    void clearSelection() override { s_.clearSelection(); }
    void ensureFocus() override { s_.ensureFocus(); }
    double contentOpacity() const override { return s_.contentOpacity_; }
    void setContentOpacity(double opacity) override { s_.contentOpacity_ = opacity; }
    void rebuild() override { Q_EMIT s_.rebuildRequested(); }

private:
    RichDocEditorState& s_;
};

void RichDocEditorState::makeRestore() {
    parts_->restoreHost_ = std::make_unique<Parts::RestoreHost>(*this);
    parts_->restore_ = std::make_unique<EditorRestore>(*context_, *parts_->restoreHost_);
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

void RichDocEditorState::undoWys() {
    parts_->ime_->breakImeCompositionSoft();
    // A large note's top or placeholder stands for the note: a snapshot taken
    // meanwhile is of no document the note had, and the whole note comes next.
    if (parts_->loading_->isLoading_ || parts_->history_->undoStack().isEmpty()) return;
    // The capture must see the live document, not the last emitted draft.
    parts_->drafts_->setDraftDirty(true);
    parts_->drafts_->forgetLastDraftJson();
    parts_->history_->stepBack();
}

void RichDocEditorState::redoWys() {
    parts_->ime_->breakImeCompositionSoft();
    if (parts_->loading_->isLoading_) return;
    parts_->history_->stepForward();
}

QList<docedit::NodePtr> RichDocEditorState::currentBodyNodes() const {
    QList<docedit::NodePtr> out;
    for (const auto& n : nodes()) {
        if (!blocks::isVirtualNodeId(n->id())) out.append(n);
    }
    return out;
}

docedit::NodePtr RichDocEditorState::tryGetNodeById(const QString& id) const {
    if (!document_) return nullptr;
    if (auto n = document_->nodeById(id)) return n;
    for (const auto& n : document_->nodes()) {
        if (n->id() == id) return n;
    }
    return nullptr;
}

void RichDocEditorState::clearSelection() {
    if (composer_) composer_->clearSelection();
}

bool RichDocEditorState::canUndo() const {
    if (params_.externalUndoState) {
        if (auto s = params_.externalUndoState()) return s->canUndo;
    }
    return parts_->history_->historyState().canUndo;
}

bool RichDocEditorState::canRedo() const {
    if (params_.externalUndoState) {
        if (auto s = params_.externalUndoState()) return s->canRedo;
    }
    return parts_->history_->historyState().canRedo;
}

void RichDocEditorState::handlePlatformUndo(UndoDirection direction) {
    if (!mounted_) return;
    if (direction == UndoDirection::Undo) {
        if (params_.interceptUndo && params_.interceptUndo()) return;
        commands().undoWys();
    } else {
        if (params_.interceptRedo && params_.interceptRedo()) return;
        commands().redoWys();
    }
}

void RichDocEditorState::handlePlatformUndoFocusChange() {
    if (!mounted_) return;
    PlatformUndoManager& manager = PlatformUndoManager::instance();
    if (parts_->viewPorts_->editorHasFocus()) {
        manager.setClient(this);
        manager.setUndoState(canUndo(), canRedo());
    } else if (manager.client() == this) {
        manager.setClient(nullptr);
    }
}
