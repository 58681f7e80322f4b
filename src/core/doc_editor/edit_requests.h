#pragma once
// The framework's edit requests. The app adds its own by deriving from
// EditRequest and putting a handler for them in front of the defaults.
#include "core/doc_editor/editor.h"

namespace docedit {

#define DOCEDIT_REQUEST_NAME(n) \
    QString name() const override { return QStringLiteral(n); }

// Inserts plain text carrying the given attributions at a text position.
struct InsertTextRequest : EditRequest {
    InsertTextRequest(DocumentPosition at, QString text, AttributionList attributions = {})
        : at(std::move(at)), text(std::move(text)), attributions(std::move(attributions)) {}
    DOCEDIT_REQUEST_NAME("InsertText")
    DocumentPosition at;
    QString text;
    AttributionList attributions;
};

// Inserts text with its own spans and placeholders.
struct InsertAttributedTextRequest : EditRequest {
    InsertAttributedTextRequest(DocumentPosition at, AttributedText text) : at(std::move(at)), text(std::move(text)) {}
    DOCEDIT_REQUEST_NAME("InsertAttributedText")
    DocumentPosition at;
    AttributedText text;
};

// Deletes everything between two positions, across nodes; the nodes at both
// ends join when both hold text.
struct DeleteContentRequest : EditRequest {
    explicit DeleteContentRequest(DocumentRange range) : range(std::move(range)) {}
    DOCEDIT_REQUEST_NAME("DeleteContent")
    DocumentRange range;
};

struct InsertNodeAtIndexRequest : EditRequest {
    InsertNodeAtIndexRequest(int index, NodePtr node) : index(index), node(std::move(node)) {}
    DOCEDIT_REQUEST_NAME("InsertNodeAtIndex")
    int index;
    NodePtr node;
};

struct InsertNodeAfterRequest : EditRequest {
    InsertNodeAfterRequest(QString existingNodeId, NodePtr node)
        : existingNodeId(std::move(existingNodeId)), node(std::move(node)) {}
    DOCEDIT_REQUEST_NAME("InsertNodeAfter")
    QString existingNodeId;
    NodePtr node;
};

struct InsertNodeBeforeRequest : EditRequest {
    InsertNodeBeforeRequest(QString existingNodeId, NodePtr node)
        : existingNodeId(std::move(existingNodeId)), node(std::move(node)) {}
    DOCEDIT_REQUEST_NAME("InsertNodeBefore")
    QString existingNodeId;
    NodePtr node;
};

struct ReplaceNodeRequest : EditRequest {
    ReplaceNodeRequest(QString existingNodeId, NodePtr newNode)
        : existingNodeId(std::move(existingNodeId)), newNode(std::move(newNode)) {}
    DOCEDIT_REQUEST_NAME("ReplaceNode")
    QString existingNodeId;
    NodePtr newNode;
};

struct DeleteNodeRequest : EditRequest {
    explicit DeleteNodeRequest(QString nodeId) : nodeId(std::move(nodeId)) {}
    DOCEDIT_REQUEST_NAME("DeleteNode")
    QString nodeId;
};

struct MoveNodeRequest : EditRequest {
    MoveNodeRequest(QString nodeId, int newIndex) : nodeId(std::move(nodeId)), newIndex(newIndex) {}
    DOCEDIT_REQUEST_NAME("MoveNode")
    QString nodeId;
    int newIndex;
};

// Splits a text node at an offset; the second half becomes a new node of the
// same kind (a task half starts not done). With moveCaret the caret goes to
// the start of the new node.
struct SplitTextNodeRequest : EditRequest {
    SplitTextNodeRequest(QString nodeId, int offset, QString newNodeId = docedit::newNodeId(), bool moveCaret = true)
        : nodeId(std::move(nodeId)), offset(offset), newNodeId(std::move(newNodeId)), moveCaret(moveCaret) {}
    DOCEDIT_REQUEST_NAME("SplitTextNode")
    QString nodeId;
    int offset;
    QString newNodeId;
    bool moveCaret;
};

// Appends a text node's text to the text node before it and removes it; the
// caret lands at the join.
struct MergeWithPreviousRequest : EditRequest {
    explicit MergeWithPreviousRequest(QString nodeId) : nodeId(std::move(nodeId)) {}
    DOCEDIT_REQUEST_NAME("MergeWithPrevious")
    QString nodeId;
};

struct ChangeSelectionRequest : EditRequest {
    ChangeSelectionRequest(std::optional<DocumentSelection> selection, QString changeReason = reason::kUserInteraction)
        : selection(std::move(selection)), changeReason(std::move(changeReason)) {}
    DOCEDIT_REQUEST_NAME("ChangeSelection")
    std::optional<DocumentSelection> selection;
    QString changeReason;
};

struct ChangeComposingRegionRequest : EditRequest {
    explicit ChangeComposingRegionRequest(std::optional<DocumentRange> region) : region(std::move(region)) {}
    DOCEDIT_REQUEST_NAME("ChangeComposingRegion")
    std::optional<DocumentRange> region;
};

// Adds, removes or toggles attributions over the text in a range (every text
// node it touches). Toggling removes when every selected character already
// carries the attribution.
struct ChangeTextAttributionsRequest : EditRequest {
    enum class Mode { Add, Remove, Toggle };
    ChangeTextAttributionsRequest(DocumentRange range, AttributionList attributions, Mode mode)
        : range(std::move(range)), attributions(std::move(attributions)), mode(mode) {}
    DOCEDIT_REQUEST_NAME("ChangeTextAttributions")
    DocumentRange range;
    AttributionList attributions;
    Mode mode;
};

#undef DOCEDIT_REQUEST_NAME

template <class R, class... Args>
RequestPtr request(Args&&... args) {
    return std::make_shared<const R>(std::forward<Args>(args)...);
}

}  // namespace docedit
