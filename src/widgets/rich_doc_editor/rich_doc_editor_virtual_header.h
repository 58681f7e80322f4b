#pragma once
// The note's virtual header and footer: the view's own first and last nodes
// (title, fields, the footer's count), replaced without being an edit, and
// the builder that draws the header.
#include "core/doc_editor/nodes.h"

class EditorContext;
class NoteHeaderComponentBuilder;

class EditorVirtualHeader {
public:
    explicit EditorVirtualHeader(EditorContext& context) : context_(context) {}
    EditorVirtualHeader(const EditorVirtualHeader&) = delete;
    EditorVirtualHeader& operator=(const EditorVirtualHeader&) = delete;

    // The virtual header's builder; none in the classic layout.
    void setHeaderBuilder(NoteHeaderComponentBuilder* builder) { headerBuilder_ = builder; }
    NoteHeaderComponentBuilder* headerBuilder() const { return headerBuilder_; }
    // The header builder among the pane's block builders, else the one set.
    NoteHeaderComponentBuilder* findHeaderBuilder() const;
    // Nodes before the body: one when the note shows a header.
    int virtualHeaderOffsetValue() const;
    void updateVirtualHeaderNode(const docedit::NodePtr& node);
    void updateVirtualFooterNode(const docedit::NodePtr& node);
    // Set while the header or footer is replaced: the view's own nodes, so
    // the change is no edit (no draft, no reactions, no undo step).
    bool replacingViewNode() const { return replacingViewNode_; }

private:
    EditorContext& context_;
    NoteHeaderComponentBuilder* headerBuilder_ = nullptr;
    bool replacingViewNode_ = false;
};
