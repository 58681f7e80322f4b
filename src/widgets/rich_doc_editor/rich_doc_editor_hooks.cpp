// The caret and focus hand-over to embedded blocks, the virtual header's
// operations and the viewport counter; what else blocks get from the editor
// is the embedded blocks' part (rich_doc_editor_embedded_blocks.h), made here
// with its view of the state.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

#include "core/blocks/virtual_nodes.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/virtual_blocks/note_header_builder.h"

// What the embedded blocks' part reads and changes of the state.
class RichDocEditorEmbeddedBlocksHost final : public EditorEmbeddedBlocksHost {
public:
    explicit RichDocEditorEmbeddedBlocksHost(RichDocEditorState& state) : s_(state) {}
    docedit::Editor* editor() const override { return s_.editor_.get(); }
    EditorDrafts& drafts() override { return *s_.parts_->drafts_; }
    EditorHistory& history() override { return *s_.parts_->history_; }
    blocks::BlockSideTables& sideTables() const override { return s_.sideTables_; }
    docedit::NodePtr caretParagraph() override { return s_.caretParagraph(); }
    void ensureFocus() override { s_.ensureFocus(); }
    void bumpDocumentRevision() override { ++s_.documentRevision_; }

private:
    RichDocEditorState& s_;
};

void RichDocEditorState::makeEmbeddedBlocks() {
    parts_->embeddedBlocksHost_ = std::make_unique<RichDocEditorEmbeddedBlocksHost>(*this);
    parts_->embeddedBlocks_ = std::make_unique<EditorEmbeddedBlocks>(*context_, *parts_->embeddedBlocksHost_);
}

void RichDocEditorState::setSuppressEditorCaret(bool value) {
    if (suppressEditorCaret_ == value) return;
    suppressEditorCaret_ = value;
    Q_EMIT suppressEditorCaretChanged();
    if (!value) return;
    if (focused_) Q_EMIT focusReleaseRequested();
    clearSelection();
}

void RichDocEditorState::anchorSelectionToNode(const QString& nodeId, bool after) {
    if (suppressEditorCaret_) return;
    setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition{
        nodeId, after ? docedit::NodePosition::downstream() : docedit::NodePosition::upstream()}));
}

void RichDocEditorState::embeddedFocusTaken() {
    // Focus stays where the block put it: only the caret goes.
    if (!suppressEditorCaret_) {
        suppressEditorCaret_ = true;
        Q_EMIT suppressEditorCaretChanged();
    }
    embeddedEditingActive_ = true;
    clearSelection();
}

void RichDocEditorState::handleEmbeddedFocusReturn() {
    if (suppressEditorCaret_) {
        suppressEditorCaret_ = false;
        Q_EMIT suppressEditorCaretChanged();
    }
    embeddedEditingActive_ = false;
}

NoteHeaderComponentBuilder* RichDocEditorState::findHeaderBuilder() const {
    for (const auto& builder : params_.virtualBlockBuilders) {
        if (auto* header = dynamic_cast<const NoteHeaderComponentBuilder*>(builder.get())) {
            return const_cast<NoteHeaderComponentBuilder*>(header);
        }
    }
    return headerBuilder_;
}

void RichDocEditorState::updateVirtualHeaderNode(const docedit::NodePtr& node) {
    if (!document_ || document_->nodeCount() == 0 || !node) return;
    const docedit::NodePtr first = document_->nodeAt(0);
    if (!dynamic_cast<const blocks::NoteHeaderNode*>(first.get())) return;
    // Straight on the document: neither the history nor the draft records it.
    const bool was = std::exchange(replacingViewNode_, true);
    document_->deleteNode(first->id());
    document_->insertNodeAt(0, node);
    replacingViewNode_ = was;
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::updateVirtualFooterNode(const docedit::NodePtr& node) {
    if (!document_ || document_->nodeCount() == 0 || !node) return;
    const docedit::NodePtr last = document_->nodeAt(document_->nodeCount() - 1);
    if (!dynamic_cast<const blocks::NoteFooterNode*>(last.get())) return;
    // As the header: the footer is the view's, never an edit.
    const bool was = std::exchange(replacingViewNode_, true);
    document_->deleteNode(last->id());
    document_->insertNodeAt(document_->nodeCount(), node);
    replacingViewNode_ = was;
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::notifyViewportChanged() {
    if (mounted_) Q_EMIT viewportChanged();
}
