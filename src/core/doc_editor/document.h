#pragma once
// The ordered list of nodes of one note, with stable node ids and change
// notifications. Edits usually reach it through the Editor, which wraps a
// batch of requests in one transaction so listeners hear once per batch;
// direct mutations outside a transaction notify at once.
#include "core/doc_editor/nodes.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>

namespace docedit {

struct DocumentChange {
    enum class Type { NodeInserted, NodeRemoved, NodeMoved, NodeChanged };
    Type type = Type::NodeChanged;
    QString nodeId;
    int index = -1;      // index after the change (-1 for removals)
    int fromIndex = -1;  // moves: the index before
    NodePtr oldNode;     // changes and removals: the node that was there
};
using DocumentChangeLog = QList<DocumentChange>;

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QList<NodePtr> nodes = {}, QObject* parent = nullptr);

    int nodeCount() const { return int(nodes_.size()); }
    bool isEmpty() const { return nodes_.isEmpty(); }
    const QList<NodePtr>& nodes() const { return nodes_; }
    NodePtr nodeAt(int index) const;
    NodePtr nodeById(const QString& id) const;
    // -1 when the document has no such node.
    int indexOf(const QString& id) const;
    bool contains(const QString& id) const { return indexOf(id) >= 0; }
    NodePtr firstNode() const { return nodeAt(0); }
    NodePtr lastNode() const { return nodeAt(nodeCount() - 1); }
    NodePtr nodeBefore(const QString& id) const;
    NodePtr nodeAfter(const QString& id) const;
    // Increases with every change; views compare it to skip work.
    quint64 revision() const { return revision_; }

    // Direct mutations. Ids must be unique: inserting a present id throws
    // std::invalid_argument.
    void insertNodeAt(int index, NodePtr node);
    void insertNodeAfter(const QString& existingId, NodePtr node);
    void insertNodeBefore(const QString& existingId, NodePtr node);
    bool deleteNode(const QString& id);
    // Puts `node` where `id` was. The new node normally keeps the id.
    bool replaceNode(const QString& id, NodePtr node);
    bool moveNode(const QString& id, int newIndex);

    // Changes inside a transaction are reported together when the outermost
    // transaction ends.
    void beginTransaction();
    // Reports and returns the changes when the outermost transaction ends.
    DocumentChangeLog endTransaction();
    bool inTransaction() const { return transactionDepth_ > 0; }

Q_SIGNALS:
    void changed(const docedit::DocumentChangeLog& changes);

private:
    void record(DocumentChange change);
    void ensureIndex() const;

    QList<NodePtr> nodes_;
    mutable QHash<QString, int> index_;
    mutable bool indexDirty_ = true;
    int transactionDepth_ = 0;
    DocumentChangeLog pending_;
    quint64 revision_ = 0;
};

}  // namespace docedit
