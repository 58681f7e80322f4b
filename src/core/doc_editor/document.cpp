#include "core/doc_editor/document.h"

#include <algorithm>
#include <stdexcept>

namespace docedit {

Document::Document(QList<NodePtr> nodes, QObject* parent) : QObject(parent), nodes_(std::move(nodes)) {
    ensureIndex();
    if (index_.size() != nodes_.size()) throw std::invalid_argument("duplicate node id in document");
}

void Document::ensureIndex() const {
    if (!indexDirty_) return;
    index_.clear();
    index_.reserve(nodes_.size());
    for (int i = 0; i < nodes_.size(); ++i) index_.insert(nodes_[i]->id(), i);
    indexDirty_ = false;
}

NodePtr Document::nodeAt(int index) const {
    return index >= 0 && index < nodes_.size() ? nodes_[index] : nullptr;
}

NodePtr Document::nodeById(const QString& id) const { return nodeAt(indexOf(id)); }

int Document::indexOf(const QString& id) const {
    ensureIndex();
    return index_.value(id, -1);
}

NodePtr Document::nodeBefore(const QString& id) const {
    const int i = indexOf(id);
    return i > 0 ? nodes_[i - 1] : nullptr;
}

NodePtr Document::nodeAfter(const QString& id) const {
    const int i = indexOf(id);
    return i >= 0 ? nodeAt(i + 1) : nullptr;
}

void Document::insertNodeAt(int index, NodePtr node) {
    if (!node) return;
    if (contains(node->id())) throw std::invalid_argument("node id already in document: " + node->id().toStdString());
    index = std::clamp(index, 0, nodeCount());
    nodes_.insert(index, node);
    if (index == nodeCount() - 1 && !indexDirty_) {
        index_.insert(node->id(), index);  // appending keeps every other index
    } else {
        indexDirty_ = true;
    }
    record({DocumentChange::Type::NodeInserted, node->id(), index, -1, nullptr});
}

void Document::insertNodeAfter(const QString& existingId, NodePtr node) {
    const int i = indexOf(existingId);
    insertNodeAt(i < 0 ? nodeCount() : i + 1, std::move(node));
}

void Document::insertNodeBefore(const QString& existingId, NodePtr node) {
    const int i = indexOf(existingId);
    insertNodeAt(i < 0 ? 0 : i, std::move(node));
}

bool Document::deleteNode(const QString& id) {
    const int i = indexOf(id);
    if (i < 0) return false;
    NodePtr old = nodes_.takeAt(i);
    indexDirty_ = true;
    record({DocumentChange::Type::NodeRemoved, id, -1, i, old});
    return true;
}

bool Document::replaceNode(const QString& id, NodePtr node) {
    const int i = indexOf(id);
    if (i < 0 || !node) return false;
    if (node->id() != id) {
        if (contains(node->id())) throw std::invalid_argument("node id already in document: " + node->id().toStdString());
        indexDirty_ = true;
    }
    NodePtr old = nodes_[i];
    nodes_[i] = node;
    if (node->id() != id) {
        record({DocumentChange::Type::NodeRemoved, id, -1, i, old});
        record({DocumentChange::Type::NodeInserted, node->id(), i, -1, nullptr});
    } else {
        record({DocumentChange::Type::NodeChanged, id, i, i, old});
    }
    return true;
}

bool Document::moveNode(const QString& id, int newIndex) {
    const int i = indexOf(id);
    if (i < 0) return false;
    newIndex = std::clamp(newIndex, 0, nodeCount() - 1);
    if (newIndex == i) return true;
    nodes_.move(i, newIndex);
    indexDirty_ = true;
    record({DocumentChange::Type::NodeMoved, id, newIndex, i, nullptr});
    return true;
}

void Document::beginTransaction() { ++transactionDepth_; }

DocumentChangeLog Document::endTransaction() {
    if (transactionDepth_ == 0) return {};
    if (--transactionDepth_ > 0 || pending_.isEmpty()) return {};
    DocumentChangeLog log;
    log.swap(pending_);
    Q_EMIT changed(log);
    return log;
}

void Document::record(DocumentChange change) {
    ++revision_;
    if (transactionDepth_ > 0) {
        pending_.append(std::move(change));
        return;
    }
    Q_EMIT changed(DocumentChangeLog{std::move(change)});
}

}  // namespace docedit
