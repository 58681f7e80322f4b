#include "core/tags/tag_graph.h"

#include "core/tags/tag_json.h"
#include "models/tag_clock.h"

#include <deque>

namespace {
const QString kSep = QStringLiteral("::");

// Every id reachable from `start` through `next`, nearest first, each once.
template <typename Next>
QStringList breadthFirst(const QString& start, Next next) {
    QStringList result;
    QSet<QString> seen;
    std::deque<QString> queue;
    for (const QString& c : next(start)) queue.push_back(c);
    while (!queue.empty()) {
        const QString id = queue.front();
        queue.pop_front();
        if (seen.contains(id)) continue;
        seen.insert(id);
        result.append(id);
        for (const QString& c : next(id)) queue.push_back(c);
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------- cycles

const CycleCheckResult& CycleCheckResult::none() {
    static const CycleCheckResult kNone{false, std::nullopt};
    return kNone;
}

QString CycleCheckResult::toString() const {
    if (!hasCycle) return QStringLiteral("No cycle");
    return QStringLiteral("Cycle detected: ") + cyclePath.value_or(QStringList()).join(QStringLiteral(" \u2192 "));
}

// ---------------------------------------------------------------- records

Json TagGraph::toJson() const {
    Json j = Json::object();
    j["version"] = 3;
    Json tags = Json::object();
    for (const auto& [id, node] : nodes_) tag_json::addNew(tags, id, node->toJson());
    j["tags"] = std::move(tags);
    if (!blockedEdges_.isEmpty()) j["blocked_edges"] = json::fromStringList(blockedEdges_.items());
    if (!suppressedEdges_.isEmpty()) {
        Json s = Json::object();
        for (const auto& [k, v] : suppressedEdges_) tag_json::addNew(s, k, v);
        j["suppressed_edges"] = std::move(s);
    }
    if (!allowedSuperParents_.isEmpty())
        j["allowed_super_parents"] = json::fromStringList(allowedSuperParents_.items());
    j["inference_version"] = 1;
    return j;
}

TagGraph TagGraph::fromJson(const Json& obj) {
    TagGraph g;
    const qint64 version = tag_json::optTruncated(obj, "version").value_or(1);
    if (const Json* tags = tag_json::optObject(obj, "tags")) {
        for (const auto& [key, value] : tags->items()) {
            if (!value.is_object()) continue;
            g.nodes_.insert(tag_json::qstr(key), std::make_shared<TagNode>(TagNode::fromJson(value)));
        }
    }
    if (version < 3) return g;
    if (const Json* blocked = tag_json::member(obj, "blocked_edges"); blocked && blocked->is_array()) {
        for (const auto& v : *blocked) {
            if (v.is_string()) g.blockedEdges_.insert(tag_json::qstr(v.get<std::string>()));
        }
    }
    if (const Json* suppressed = tag_json::optObject(obj, "suppressed_edges")) {
        for (const auto& [key, value] : suppressed->items()) {
            g.suppressedEdges_.insert(tag_json::qstr(key), tag_json::truncatedValue(value, "suppressed_edges"));
        }
    }
    if (const Json* allowed = tag_json::member(obj, "allowed_super_parents"); allowed && allowed->is_array()) {
        for (const auto& v : *allowed) {
            if (v.is_string()) g.allowedSuperParents_.insert(tag_json::qstr(v.get<std::string>()));
        }
    }
    return g;
}

// ---------------------------------------------------------------- accessors

TagNodePtr TagGraph::getNode(const QString& tagId) const { return nodes_.value(tagId); }

QList<TagNodePtr> TagGraph::nodes() const {
    QList<TagNodePtr> out;
    for (const auto& [id, n] : nodes_) {
        if (!n->isDeleted()) out.append(n);
    }
    return out;
}

QList<TagNodePtr> TagGraph::allNodes() const {
    QList<TagNodePtr> out;
    for (const auto& [id, n] : nodes_) out.append(n);
    return out;
}

QList<TagNodePtr> TagGraph::deletedNodes() const {
    QList<TagNodePtr> out;
    for (const auto& [id, n] : nodes_) {
        if (n->isDeleted()) out.append(n);
    }
    return out;
}

QSet<QString> TagGraph::tagIds() const {
    QSet<QString> out;
    for (const auto& [id, n] : nodes_) {
        if (!n->isDeleted()) out.insert(id);
    }
    return out;
}

QSet<QString> TagGraph::deletedTagIds() const {
    QSet<QString> out;
    for (const auto& [id, n] : nodes_) {
        if (n->isDeleted()) out.insert(id);
    }
    return out;
}

bool TagGraph::isLiveNode(const QString& id) const {
    const TagNodePtr n = nodes_.value(id);
    return n && !n->isDeleted();
}

// ---------------------------------------------------------------- changes

void TagGraph::addTag(const TagNode& node) {
    nodes_.insert(node.tagId, std::make_shared<TagNode>(node));
    rebuildEffectiveChildrenIndex();
}

void TagGraph::updateNode(const QString& tagId, const TagNode& node) {
    if (TagNodePtr* slot = nodes_.find(tagId)) *slot = std::make_shared<TagNode>(node);
}

void TagGraph::softDeleteTag(const QString& tagId) {
    const TagNodePtr n = getNode(tagId);
    if (!n || n->isDeleted()) return;
    TagNode::Changes c;
    c.deletedAt = tag_clock::nowMs();
    nodes_.insert(tagId, std::make_shared<TagNode>(n->copyWith(c)));
    rebuildEffectiveChildrenIndex();
}

void TagGraph::restoreTag(const QString& tagId) {
    const TagNodePtr n = getNode(tagId);
    if (!n || !n->isDeleted()) return;
    TagNode::Changes c;
    c.clearDeletedAt = true;
    nodes_.insert(tagId, std::make_shared<TagNode>(n->copyWith(c)));
    rebuildEffectiveChildrenIndex();
}

void TagGraph::permanentlyDeleteTag(const QString& tagId) {
    const TagNodePtr n = getNode(tagId);
    if (n && n->isDeleted()) removeTag(tagId);
}

void TagGraph::emptyRecycleBin() {
    QStringList ids;
    for (const auto& [id, n] : nodes_) {
        if (n->isDeleted()) ids.append(id);
    }
    for (const QString& id : ids) removeTag(id);
}

void TagGraph::removeTag(const QString& tagId) {
    nodes_.remove(tagId);
    for (auto& [id, n] : nodes_) n->parents.removeOne(tagId);
    inferredParents_.remove(tagId);
    primaryStates_.remove(tagId);
    const QString prefix = tagId + kSep;
    const QString suffix = kSep + tagId;
    auto touches = [&](const QString& key) { return key.startsWith(prefix) || key.endsWith(suffix); };
    blockedEdges_.removeIf(touches);
    suppressedEdges_.removeIf([&](const QString& k, qint64) { return touches(k); });
    edgeStateRecords_.removeIf([&](const QString& k, const EdgeStateRecord&) { return touches(k); });
    rebuildEffectiveChildrenIndex();
}

std::optional<QString> TagGraph::addParent(const QString& childId, const QString& parentId) {
    const TagNodePtr child = getNode(childId);
    if (!child) return QStringLiteral("Child tag not found: ") + childId;
    if (!getNode(parentId)) return QStringLiteral("Parent tag not found: ") + parentId;
    if (child->parents.contains(parentId)) return std::nullopt;
    const CycleCheckResult check = wouldCreateCycle(childId, parentId);
    if (check.hasCycle) return check.toString();
    child->parents.prepend(parentId);
    rebuildEffectiveChildrenIndex();
    return std::nullopt;
}

void TagGraph::removeParent(const QString& childId, const QString& parentId) {
    const TagNodePtr child = getNode(childId);
    if (!child) return;
    child->parents.removeOne(parentId);
    rebuildEffectiveChildrenIndex();
}

void TagGraph::reorderSiblings(const QStringList& ids) {
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const TagNodePtr n = getNode(ids[i]);
        if (!n) continue;
        TagNode::Changes c;
        c.sortOrder = (i + 1) * 100;
        nodes_.insert(ids[i], std::make_shared<TagNode>(n->copyWith(c)));
    }
}

// ---------------------------------------------------------------- cycles

CycleCheckResult TagGraph::wouldCreateCycle(const QString& childId, const QString& parentId) const {
    if (childId == parentId) return CycleCheckResult::cycle({childId, parentId});
    // Upwards from the parent: a few steps, where the walk down from the child
    // read every tag once per descendant.
    if (!hasManualAncestor(parentId, childId)) return CycleCheckResult::none();
    QStringList path;
    if (findPath(childId, parentId, &path)) {
        path.append(childId);
        return CycleCheckResult::cycle(path);
    }
    return CycleCheckResult::cycle({childId, QStringLiteral("..."), parentId, childId});
}

bool TagGraph::hasManualAncestor(const QString& tagId, const QString& ancestorId) const {
    QSet<QString> seen;
    std::deque<QString> queue{tagId};
    while (!queue.empty()) {
        const QString id = queue.front();
        queue.pop_front();
        if (seen.contains(id)) continue;
        seen.insert(id);
        const TagNodePtr n = getNode(id);
        if (!n || n->isDeleted()) continue;
        for (const QString& p : n->parents) {
            if (p == ancestorId) return true;
            queue.push_back(p);
        }
    }
    return false;
}

bool TagGraph::findPath(const QString& from, const QString& to, QStringList* path) const {
    if (from == to) {
        *path = {from};
        return true;
    }
    std::deque<QStringList> queue;
    queue.push_back({from});
    QSet<QString> visited;
    while (!queue.empty()) {
        QStringList chain = std::move(queue.front());
        queue.pop_front();
        const QString last = chain.last();
        if (visited.contains(last)) continue;
        visited.insert(last);
        for (const QString& child : getChildren(last)) {
            QStringList next = chain;
            next.append(child);
            if (child == to) {
                *path = std::move(next);
                return true;
            }
            queue.push_back(std::move(next));
        }
    }
    return false;
}

CycleCheckResult TagGraph::validateNoCycles() const {
    QSet<QString> visited;
    QSet<QString> onPath;
    for (const auto& [id, n] : nodes_) {
        QStringList path;
        QStringList cycle;
        if (dfsDetectCycle(id, path, visited, onPath, &cycle)) return CycleCheckResult::cycle(cycle);
    }
    return CycleCheckResult::none();
}

bool TagGraph::dfsDetectCycle(const QString& id, QStringList& path, QSet<QString>& visited, QSet<QString>& onPath,
                              QStringList* cycle) const {
    if (onPath.contains(id)) {
        *cycle = path;
        cycle->append(id);
        return true;
    }
    if (visited.contains(id)) return false;
    visited.insert(id);
    onPath.insert(id);
    path.append(id);
    for (const QString& child : getChildren(id)) {
        if (dfsDetectCycle(child, path, visited, onPath, cycle)) return true;
    }
    path.removeLast();
    onPath.remove(id);
    return false;
}

// ---------------------------------------------------------------- manual walks

QStringList TagGraph::getChildren(const QString& tagId) const {
    QStringList out;
    for (const auto& [id, n] : nodes_) {
        if (!n->isDeleted() && n->parents.contains(tagId)) out.append(id);
    }
    return out;
}

QStringList TagGraph::getDescendants(const QString& tagId) const {
    return breadthFirst(tagId, [this](const QString& id) { return getChildren(id); });
}

QStringList TagGraph::getAncestors(const QString& tagId) const {
    QStringList result;
    const TagNodePtr start = getNode(tagId);
    if (!start) return result;
    QSet<QString> seen;
    std::deque<QString> queue(start->parents.begin(), start->parents.end());
    while (!queue.empty()) {
        const QString id = queue.front();
        queue.pop_front();
        if (seen.contains(id)) continue;
        seen.insert(id);
        result.append(id);
        if (const TagNodePtr n = getNode(id)) {
            for (const QString& p : n->parents) queue.push_back(p);
        }
    }
    return result;
}

// ---------------------------------------------------------------- effective walks

std::optional<QString> TagGraph::getEffectiveParent(const QString& tagId) const {
    const TagNodePtr n = getNode(tagId);
    if (!n || n->isDeleted()) return std::nullopt;
    return effectiveParentOf(tagId, *n);
}

std::optional<QString> TagGraph::effectiveParentOf(const QString& tagId, const TagNode& node) const {
    if (!node.parents.isEmpty()) return node.parents.first();
    if (!inferenceReady_) return std::nullopt;
    if (const InferredPrimaryState* st = primaryStates_.find(tagId); st && st->current && isLiveNode(*st->current)) {
        return st->current;
    }
    if (const QList<InferredEdge>* edges = inferredParents_.find(tagId)) {
        for (const InferredEdge& e : *edges) {
            if ((e.state == InferredEdgeState::active || e.state == InferredEdgeState::pending) &&
                isLiveNode(e.parentId)) {
                return e.parentId;
            }
        }
    }
    return std::nullopt;
}

void TagGraph::rebuildEffectiveChildrenIndex() {
    effectiveChildren_.clear();
    effectiveRoots_.clear();
    for (const auto& [id, n] : nodes_) {
        if (n->isDeleted()) continue;
        const std::optional<QString> p = effectiveParentOf(id, *n);
        if (p) {
            effectiveChildren_[*p].append(id);
        } else {
            effectiveRoots_.append(id);
        }
    }
    indexBuilt_ = !effectiveChildren_.isEmpty() || !effectiveRoots_.isEmpty();
}

QStringList TagGraph::scanEffectiveChildren(const std::optional<QString>& parentId) const {
    QStringList out;
    for (const auto& [id, n] : nodes_) {
        if (n->isDeleted()) continue;
        if (getEffectiveParent(id) == parentId) out.append(id);
    }
    return out;
}

QStringList TagGraph::getRoots() const { return getEffectiveChildren(std::nullopt); }

QStringList TagGraph::getEffectiveChildren(const std::optional<QString>& parentId) const {
    if (!indexBuilt_) return scanEffectiveChildren(parentId);
    if (!parentId) return effectiveRoots_;
    return effectiveChildren_.value(*parentId);
}

QStringList TagGraph::getEffectiveDescendants(const QString& tagId) const {
    return breadthFirst(tagId, [this](const QString& id) { return getEffectiveChildren(id); });
}

QStringList TagGraph::getEffectiveAncestors(const QString& tagId) const {
    QStringList result;
    QSet<QString> visited;
    QString current = tagId;
    for (;;) {
        if (visited.contains(current)) break;
        visited.insert(current);
        const std::optional<QString> p = getEffectiveParent(current);
        if (!p) break;
        if (result.contains(*p)) break;
        result.append(*p);
        current = *p;
    }
    return result;
}

// ---------------------------------------------------------------- keys

QString TagGraph::edgeKey(const QString& childId, const QString& parentId) { return childId + kSep + parentId; }

QString TagGraph::pairKey(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseSensitive) <= 0 ? a + kSep + b : b + kSep + a;
}

qint64 TagGraph::coCount(const QString& a, const QString& b) const { return coCounts_.value(pairKey(a, b), 0); }
