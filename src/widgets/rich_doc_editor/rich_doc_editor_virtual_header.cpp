#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"

#include "core/blocks/virtual_nodes.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/virtual_blocks/note_header_builder.h"

#include <utility>

NoteHeaderComponentBuilder* EditorVirtualHeader::findHeaderBuilder() const {
    for (const auto& builder : context_.params().virtualBlockBuilders) {
        if (auto* header = dynamic_cast<const NoteHeaderComponentBuilder*>(builder.get())) {
            return const_cast<NoteHeaderComponentBuilder*>(header);
        }
    }
    return headerBuilder_;
}

int EditorVirtualHeader::virtualHeaderOffsetValue() const { return context_.params().headerNode ? 1 : 0; }

void EditorVirtualHeader::updateVirtualHeaderNode(const docedit::NodePtr& node) {
    docedit::Document* document = context_.document();
    if (!document || document->nodeCount() == 0 || !node) return;
    const docedit::NodePtr first = document->nodeAt(0);
    if (!dynamic_cast<const blocks::NoteHeaderNode*>(first.get())) return;
    // Straight on the document: neither the history nor the draft records it.
    const bool was = std::exchange(replacingViewNode_, true);
    document->deleteNode(first->id());
    document->insertNodeAt(0, node);
    replacingViewNode_ = was;
    context_.requestRebuild();
}

void EditorVirtualHeader::updateVirtualFooterNode(const docedit::NodePtr& node) {
    docedit::Document* document = context_.document();
    if (!document || document->nodeCount() == 0 || !node) return;
    const docedit::NodePtr last = document->nodeAt(document->nodeCount() - 1);
    if (!dynamic_cast<const blocks::NoteFooterNode*>(last.get())) return;
    // As the header: the footer is the view's, never an edit.
    const bool was = std::exchange(replacingViewNode_, true);
    document->deleteNode(last->id());
    document->insertNodeAt(document->nodeCount(), node);
    replacingViewNode_ = was;
    context_.requestRebuild();
}
