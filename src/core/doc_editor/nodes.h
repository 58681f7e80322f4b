#pragma once
// Nodes of the document. A node is immutable once it is in a document: every
// change puts a new node with the same id in its place, so a pointer change
// tells a view that a node must be laid out again.
//
// The app adds its own kinds (tables, collapsible blocks, the virtual header
// and footer) by deriving from BlockNode or TextNode; nothing in the framework
// lists the kinds it knows.
#include "core/doc_editor/attributed_text.h"
#include "core/doc_editor/document_position.h"

#include <QtCore/QMetaType>
#include <QtCore/QVariantMap>

#include <memory>

Q_DECLARE_METATYPE(docedit::AttributionPtr)

namespace docedit {

class DocumentNode;
using NodePtr = std::shared_ptr<const DocumentNode>;
// Node metadata: texts, numbers, maps, and named attributions (as
// AttributionPtr, e.g. "blockType") for block kinds told apart by metadata.
using Metadata = QVariantMap;

class DocumentNode {
public:
    virtual ~DocumentNode() = default;

    const QString& id() const { return id_; }
    const Metadata& metadata() const { return metadata_; }
    QVariant meta(const QString& key) const { return metadata_.value(key); }
    // The attribution stored under a metadata key, or null.
    AttributionPtr metaAttribution(const QString& key) const;
    // True when the key holds a named attribution with this id.
    bool metaIsAttribution(const QString& key, const QString& attributionId) const;

    // Short kind name for diagnostics ("paragraph", "image", "table").
    virtual QString kind() const = 0;
    virtual NodePosition beginningPosition() const = 0;
    virtual NodePosition endPosition() const = 0;
    // Whether the caret moves through this node's content (text nodes) or
    // only sits before or after it (blocks).
    virtual bool isTextNode() const { return false; }
    // Plain text of the content between two positions, for copy.
    virtual QString copyContent(const NodePosition& from, const NodePosition& to) const = 0;
    // A copy with other metadata.
    virtual NodePtr withMetadata(Metadata metadata) const = 0;
    // Same content and metadata (ids are not compared).
    virtual bool hasEquivalentContent(const DocumentNode& other) const;

protected:
    DocumentNode(QString id, Metadata metadata) : id_(std::move(id)), metadata_(std::move(metadata)) {}

private:
    QString id_;
    Metadata metadata_;
};

// Base of the nodes the caret can type into.
class TextNode : public DocumentNode {
public:
    const AttributedText& text() const { return text_; }
    bool isTextNode() const override { return true; }
    NodePosition beginningPosition() const override { return NodePosition::text(0); }
    NodePosition endPosition() const override { return NodePosition::text(text_.length()); }
    QString copyContent(const NodePosition& from, const NodePosition& to) const override;
    bool hasEquivalentContent(const DocumentNode& other) const override;
    // A copy of the same kind with another text (the rest kept).
    virtual std::shared_ptr<const TextNode> withText(AttributedText text) const = 0;

protected:
    TextNode(QString id, AttributedText text, Metadata metadata)
        : DocumentNode(std::move(id), std::move(metadata)), text_(std::move(text)) {}

private:
    AttributedText text_;
};
using TextNodePtr = std::shared_ptr<const TextNode>;

class ParagraphNode : public TextNode {
public:
    ParagraphNode(QString id, AttributedText text, Metadata metadata = {})
        : TextNode(std::move(id), std::move(text), std::move(metadata)) {}
    QString kind() const override { return QStringLiteral("paragraph"); }
    NodePtr withMetadata(Metadata metadata) const override;
    TextNodePtr withText(AttributedText text) const override;
};

enum class ListItemType { Unordered, Ordered };

class ListItemNode : public TextNode {
public:
    ListItemNode(QString id, ListItemType type, AttributedText text, int indent = 0, Metadata metadata = {})
        : TextNode(std::move(id), std::move(text), std::move(metadata)), type_(type), indent_(indent) {}
    QString kind() const override { return QStringLiteral("listItem"); }
    ListItemType type() const { return type_; }
    int indent() const { return indent_; }
    NodePtr withMetadata(Metadata metadata) const override;
    TextNodePtr withText(AttributedText text) const override;
    bool hasEquivalentContent(const DocumentNode& other) const override;

private:
    ListItemType type_;
    int indent_;
};

class TaskNode : public TextNode {
public:
    TaskNode(QString id, AttributedText text, bool complete = false, int indent = 0, Metadata metadata = {})
        : TextNode(std::move(id), std::move(text), std::move(metadata)), complete_(complete), indent_(indent) {}
    QString kind() const override { return QStringLiteral("task"); }
    bool isComplete() const { return complete_; }
    int indent() const { return indent_; }
    NodePtr withMetadata(Metadata metadata) const override;
    TextNodePtr withText(AttributedText text) const override;
    bool hasEquivalentContent(const DocumentNode& other) const override;

private:
    bool complete_;
    int indent_;
};

// Base of nodes selected only as a whole: the caret sits before or after.
class BlockNode : public DocumentNode {
public:
    NodePosition beginningPosition() const override { return NodePosition::upstream(); }
    NodePosition endPosition() const override { return NodePosition::downstream(); }

protected:
    using DocumentNode::DocumentNode;
};

class ImageNode : public BlockNode {
public:
    ImageNode(QString id, QString imageUrl, QString altText = {}, Metadata metadata = {})
        : BlockNode(std::move(id), std::move(metadata)), url_(std::move(imageUrl)), alt_(std::move(altText)) {}
    QString kind() const override { return QStringLiteral("image"); }
    const QString& imageUrl() const { return url_; }
    const QString& altText() const { return alt_; }
    QString copyContent(const NodePosition&, const NodePosition&) const override { return url_; }
    NodePtr withMetadata(Metadata metadata) const override;
    bool hasEquivalentContent(const DocumentNode& other) const override;

private:
    QString url_;
    QString alt_;
};

class HorizontalRuleNode : public BlockNode {
public:
    explicit HorizontalRuleNode(QString id, Metadata metadata = {})
        : BlockNode(std::move(id), std::move(metadata)) {}
    QString kind() const override { return QStringLiteral("horizontalRule"); }
    QString copyContent(const NodePosition&, const NodePosition&) const override { return QStringLiteral("---"); }
    NodePtr withMetadata(Metadata metadata) const override;
};

// A fresh random node id (version-4 UUID without braces).
QString newNodeId();

// Typed access without casts spread through callers.
inline const TextNode* asText(const NodePtr& n) { return dynamic_cast<const TextNode*>(n.get()); }
template <class T>
const T* nodeAs(const NodePtr& n) {
    return dynamic_cast<const T*>(n.get());
}

}  // namespace docedit
