// The embedded blocks' part (rich_doc_editor_embedded_blocks.h), made here
// with its view of the state.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

// What the embedded blocks' part reads and changes of the state.
class RichDocEditorState::Parts::EmbeddedBlocksHost final : public EditorEmbeddedBlocksHost {
public:
    explicit EmbeddedBlocksHost(RichDocEditorState& state) : s_(state) {}
    docedit::Editor* editor() const override { return s_.editor_.get(); }
    EditorDrafts& drafts() override { return *s_.parts_->drafts_; }
    EditorHistory& history() override { return *s_.parts_->history_; }
    blocks::BlockSideTables& sideTables() const override { return s_.sideTables_; }
    docedit::NodePtr caretParagraph() override { return s_.caretParagraph(); }
    void ensureFocus() override { s_.parts_->viewPorts_->ensureFocus(); }
    void bumpDocumentRevision() override { ++s_.documentRevision_; }
    bool editorCaretSuppressed() const override { return s_.parts_->viewPorts_->suppressEditorCaret_; }
    void setEditorCaretSuppressed(bool suppressed) override {
        s_.parts_->viewPorts_->suppressEditorCaret_ = suppressed;
        Q_EMIT s_.suppressEditorCaretChanged();
    }
    bool focused() const override { return s_.parts_->viewPorts_->editorHasFocus(); }
    void releaseFocus() override { Q_EMIT s_.focusReleaseRequested(); }
    void clearSelection() override { s_.parts_->caret_->clearSelection(); }

private:
    RichDocEditorState& s_;
};

void RichDocEditorState::makeEmbeddedBlocks() {
    parts_->embeddedBlocksHost_ = std::make_unique<Parts::EmbeddedBlocksHost>(*this);
    parts_->embeddedBlocks_ = std::make_unique<EditorEmbeddedBlocks>(*context_, *parts_->embeddedBlocksHost_);
}
