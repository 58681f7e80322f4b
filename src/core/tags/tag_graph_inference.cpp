// Inferred parents of the tag graph: co-occurrence counting, the damped
// inference run, user decisions on edges and the inference cache record.
#include "core/tags/tag_graph.h"
#include "core/tags/tag_json.h"
#include "models/tag_clock.h"

#include <QtCore/QDebug>

#include <algorithm>
#include <cmath>

namespace tessik::detail_tag_graph_inference {

const QString kSep = QStringLiteral("::");

double log2Of(double x) { return std::log(x) / std::log(2.0); }

}  // namespace tessik::detail_tag_graph_inference

QString inferredEdgeStateName(InferredEdgeState s) {
    switch (s) {
        case InferredEdgeState::active:
            return QStringLiteral("active");
        case InferredEdgeState::fading:
            return QStringLiteral("fading");
        case InferredEdgeState::pending:
            break;
    }
    return QStringLiteral("pending");
}

InferredEdgeState parseInferredEdgeState(const QString& name) {
    if (name == QLatin1String("active")) return InferredEdgeState::active;
    if (name == QLatin1String("fading")) return InferredEdgeState::fading;
    return InferredEdgeState::pending;
}

// ---------------------------------------------------------------- records

Json InferredEdge::toJson() const {
    Json j = Json::object();
    j["parent_id"] = tag_json::str(parentId);
    j["support"] = support;
    j["child_total"] = childTotal;
    j["parent_total"] = parentTotal;
    j["contain"] = contain;
    j["reverse"] = reverse;
    j["asym"] = asym;
    j["lift"] = lift;
    j["score"] = score;
    j["state"] = tag_json::str(inferredEdgeStateName(state));
    return j;
}

InferredEdge InferredEdge::fromJson(const Json& obj) {
    InferredEdge e;
    e.parentId = tag_json::string(obj, "parent_id");
    e.support = tag_json::optTruncated(obj, "support").value_or(0);
    e.childTotal = tag_json::optTruncated(obj, "child_total").value_or(0);
    e.parentTotal = tag_json::optTruncated(obj, "parent_total").value_or(0);
    e.contain = tag_json::optReal(obj, "contain").value_or(0.0);
    e.reverse = tag_json::optReal(obj, "reverse").value_or(0.0);
    e.asym = tag_json::optReal(obj, "asym").value_or(0.0);
    e.lift = tag_json::optReal(obj, "lift").value_or(0.0);
    e.score = tag_json::optReal(obj, "score").value_or(0.0);
    e.state = parseInferredEdgeState(tag_json::string(obj, "state"));
    return e;
}

Json EdgeStateRecord::toJson() const {
    Json j = Json::object();
    j["state"] = tag_json::str(inferredEdgeStateName(state));
    j["consecutive_count"] = consecutiveCount;
    j["last_transition_ms"] = lastTransitionMs;
    return j;
}

EdgeStateRecord EdgeStateRecord::fromJson(const Json& obj) {
    EdgeStateRecord r;
    r.state = parseInferredEdgeState(tag_json::string(obj, "state"));
    r.consecutiveCount = tag_json::optTruncated(obj, "consecutive_count").value_or(0);
    r.lastTransitionMs = tag_json::optTruncated(obj, "last_transition_ms").value_or(0);
    return r;
}

Json InferredPrimaryState::toJson() const {
    Json j = Json::object();
    j["current"] = current ? tag_json::str(*current) : Json(nullptr);
    j["pending"] = pending ? tag_json::str(*pending) : Json(nullptr);
    j["pending_count"] = pendingCount;
    j["last_switch_ms"] = lastSwitchMs;
    return j;
}

InferredPrimaryState InferredPrimaryState::fromJson(const Json& obj) {
    InferredPrimaryState s;
    s.current = tag_json::optString(obj, "current");
    s.pending = tag_json::optString(obj, "pending");
    s.pendingCount = tag_json::optTruncated(obj, "pending_count").value_or(0);
    s.lastSwitchMs = tag_json::optTruncated(obj, "last_switch_ms").value_or(0);
    return s;
}

std::optional<InferredPrimaryState> TagGraph::primaryState(const QString& childId) const {
    const InferredPrimaryState* s = primaryStates_.find(childId);
    return s ? std::optional<InferredPrimaryState>(*s) : std::nullopt;
}

std::optional<EdgeStateRecord> TagGraph::edgeStateRecord(const QString& key) const {
    const EdgeStateRecord* r = edgeStateRecords_.find(key);
    return r ? std::optional<EdgeStateRecord>(*r) : std::nullopt;
}

// ---------------------------------------------------------------- counting

void TagGraph::rebuildCounts(const OrderedMap<QString, QStringList>& noteTags) {
    tagCounts_.clear();
    coCounts_.clear();
    neighborIndex_.clear();
    totalNotes_ = noteTags.size();
    for (const auto& [noteId, keys] : noteTags) {
        for (const QString& k : keys) tagCounts_[k] += 1;
        QStringList sorted = keys;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            for (qsizetype j = i + 1; j < sorted.size(); ++j) coCounts_[pairKey(sorted[i], sorted[j])] += 1;
        }
    }
    rebuildNeighborIndex();
}

void TagGraph::rebuildNeighborIndex() {
    neighborIndex_.clear();
    for (const auto& [key, count] : coCounts_) {
        if (count < kMinSupport) continue;
        const QStringList parts = key.split(tessik::detail_tag_graph_inference::kSep);
        if (parts.size() != 2) continue;
        neighborIndex_[parts[0]].insert(parts[1]);
        neighborIndex_[parts[1]].insert(parts[0]);
    }
}

// ---------------------------------------------------------------- the run

QSet<QString> TagGraph::manualAncestors(const QString& childId) const {
    QSet<QString> out;
    const TagNodePtr child = getNode(childId);
    if (!child) return out;
    QStringList stack = child->parents;
    // A merged graph may hold a cycle of manual parents: each id is followed once.
    while (!stack.isEmpty()) {
        const QString id = stack.takeLast();
        if (out.contains(id)) continue;
        out.insert(id);
        if (const TagNodePtr n = getNode(id)) stack.append(n->parents);
    }
    return out;
}

QStringList TagGraph::previousActiveParents(const QString& childId) const {
    QStringList out;
    if (const QList<InferredEdge>* edges = inferredParents_.find(childId)) {
        for (const InferredEdge& e : *edges) {
            if (e.state == InferredEdgeState::active) out.append(e.parentId);
        }
    }
    return out;
}

bool TagGraph::isAlreadyReachable(const QString& childId, const QString& candidate, const QStringList& kept) const {
    QStringList stack;
    if (const TagNodePtr child = getNode(childId)) {
        for (const QString& p : child->parents) {
            if (p != candidate) stack.append(p);
        }
    }
    for (const QString& k : kept) {
        if (k != candidate) stack.append(k);
    }
    for (const QString& p : previousActiveParents(childId)) {
        if (p != candidate) stack.append(p);
    }
    QSet<QString> seen;
    while (!stack.isEmpty()) {
        const QString id = stack.takeLast();
        if (id == candidate) return true;
        if (seen.contains(id)) continue;
        seen.insert(id);
        if (const TagNodePtr n = getNode(id)) stack.append(n->parents);
        stack.append(previousActiveParents(id));
    }
    return false;
}

bool TagGraph::wouldCreateCycleStructural(const QString& childId, const QString& candidate) const {
    if (childId == candidate) return true;
    QStringList stack{candidate};
    QSet<QString> seen;
    while (!stack.isEmpty()) {
        const QString id = stack.takeLast();
        if (id == childId) return true;
        if (seen.contains(id)) continue;
        seen.insert(id);
        if (const TagNodePtr n = getNode(id)) stack.append(n->parents);
        stack.append(previousActiveParents(id));
    }
    return false;
}

bool TagGraph::isSuppressed(const QString& childId, const QString& parentId) {
    const QString key = edgeKey(childId, parentId);
    const qint64* stored = suppressedEdges_.find(key);
    if (!stored) return false;
    if (coCount(childId, parentId) < *stored + 3) return true;
    suppressedEdges_.remove(key);
    return false;
}

InferredEdgeState TagGraph::applyEdgeDamping(const QString& key, qint64 now) {
    EdgeStateRecord* rec = edgeStateRecords_.find(key);
    if (!rec) {
        edgeStateRecords_.insert(key, EdgeStateRecord{InferredEdgeState::pending, 1, now});
        return InferredEdgeState::pending;
    }
    switch (rec->state) {
        case InferredEdgeState::fading:
            *rec = EdgeStateRecord{InferredEdgeState::pending, 1, now};
            return InferredEdgeState::pending;
        case InferredEdgeState::active:
            return InferredEdgeState::active;
        case InferredEdgeState::pending:
            if (rec->consecutiveCount + 1 < 2) {
                rec->consecutiveCount += 1;
                return InferredEdgeState::pending;
            }
            *rec = EdgeStateRecord{InferredEdgeState::active, 0, now};
            return InferredEdgeState::active;
    }
    return InferredEdgeState::pending;
}

void TagGraph::cleanupMissingEdges(const QSet<QString>& seen, qint64 now) {
    edgeStateRecords_.removeIf([&](const QString& key, EdgeStateRecord& rec) {
        if (seen.contains(key)) return false;
        if (rec.state == InferredEdgeState::active) {
            rec.state = InferredEdgeState::fading;
            rec.lastTransitionMs = now;
            return false;
        }
        return true;
    });
}

void TagGraph::updatePrimaryStates(const OrderedMap<QString, QList<InferredEdge>>& edges, qint64 now) {
    for (const auto& [childId, list] : edges) {
        const InferredEdge* best = nullptr;
        for (const InferredEdge& e : list) {
            if (e.state != InferredEdgeState::active || !(e.score > 0)) continue;
            if (!best || e.score > best->score) best = &e;
        }
        if (const TagNodePtr n = getNode(childId); n && !n->parents.isEmpty()) continue;

        InferredPrimaryState* st = primaryStates_.find(childId);
        if (!st) {
            if (best) primaryStates_.insert(childId, InferredPrimaryState{std::nullopt, best->parentId, 1, 0});
            continue;
        }
        auto challenge = [&](const QString& bestId) {
            if (st->pending == bestId) {
                st->pendingCount += 1;
                if (st->pendingCount >= 2) {
                    st->current = bestId;
                    st->pending.reset();
                    st->pendingCount = 0;
                    st->lastSwitchMs = now;
                }
            } else {
                st->pending = bestId;
                st->pendingCount = 1;
            }
        };
        if (!best) {
            if (st->current) {
                st->current.reset();
                st->pending.reset();
                st->pendingCount = 0;
            }
            continue;
        }
        if (!st->current) {
            challenge(best->parentId);
            continue;
        }
        if (*st->current == best->parentId) {
            st->pending.reset();
            st->pendingCount = 0;
            continue;
        }
        double currentScore = 0;
        for (const InferredEdge& e : list) {
            if (e.parentId == *st->current) {
                currentScore = e.score;
                break;
            }
        }
        const bool allowed = best->score >= currentScore + kSwitchMargin && now - st->lastSwitchMs > kSwitchCooldownMs;
        if (allowed) {
            challenge(best->parentId);
        } else {
            st->pending.reset();
            st->pendingCount = 0;
        }
    }
    primaryStates_.removeIf(
        [&](const QString& childId, const InferredPrimaryState&) { return !edges.contains(childId); });
}

void TagGraph::recomputeInference() {
    const qint64 now = tag_clock::nowMs();
    if (totalNotes_ < kMinTotalNotes) {
        inferredParents_.clear();
        inferenceReady_ = true;
        rebuildEffectiveChildrenIndex();
        return;
    }
    OrderedMap<QString, QList<InferredEdge>> next;
    QSet<QString> seenKeys;
    for (const auto& childEntry : tagCounts_) {
        // Named, not a structured binding: the lambdas below capture it.
        const auto& childId = childEntry.first;
        const auto& childTotal = childEntry.second;
        if (childTotal < kMinChildNotes || !isLiveNode(childId)) continue;
        const QSet<QString> ancestry = manualAncestors(childId);
        QList<InferredEdge> candidates;
        const OrderedSet* neighbours = neighborIndex_.find(childId);
        if (neighbours) {
            for (const QString& parentId : *neighbours) {
                if (parentId == childId) continue;
                if (ancestry.contains(parentId)) continue;
                if (blockedEdges_.contains(edgeKey(childId, parentId))) continue;
                if (isSuppressed(childId, parentId)) continue;
                if (!isLiveNode(parentId)) continue;
                const qint64 parentTotal = tagCounts_.value(parentId, 0);
                if (parentTotal == 0) continue;
                const qint64 support = coCount(childId, parentId);
                if (support < kMinSupport) continue;
                const double contain = double(support + 1) / double(childTotal + 2);
                const double reverse = double(support + 1) / double(parentTotal + 2);
                const double asym = contain - reverse;
                if (contain < kMinContain || asym < kMinAsym) continue;
                const double lift = double(support) * double(totalNotes_) / (double(childTotal) * double(parentTotal));
                double liftFactor = std::clamp(lift, 0.0, 5.0) / 5.0;
                if (double(parentTotal) / double(totalNotes_) > kSuperParentShare &&
                    !allowedSuperParents_.contains(parentId)) {
                    liftFactor *= kSuperParentPenalty;
                }
                InferredEdge e;
                e.parentId = parentId;
                e.support = support;
                e.childTotal = childTotal;
                e.parentTotal = parentTotal;
                e.contain = contain;
                e.reverse = reverse;
                e.asym = asym;
                e.lift = lift;
                e.score = contain * asym * tessik::detail_tag_graph_inference::log2Of(double(support + 1)) * liftFactor;
                e.state = InferredEdgeState::pending;
                candidates.append(e);
            }
        }
        if (candidates.isEmpty()) continue;
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const InferredEdge& a, const InferredEdge& b) { return a.score > b.score; });
        if (candidates.size() > kMaxEdgesPerChild) candidates.resize(kMaxEdgesPerChild);
        if (candidates.size() == 2) {
            const QStringList kept{candidates[0].parentId, candidates[1].parentId};
            candidates.removeIf([&](const InferredEdge& e) { return isAlreadyReachable(childId, e.parentId, kept); });
        }
        candidates.removeIf([&](const InferredEdge& e) { return wouldCreateCycleStructural(childId, e.parentId); });
        for (InferredEdge& e : candidates) {
            const QString key = edgeKey(childId, e.parentId);
            e.state = applyEdgeDamping(key, now);
            seenKeys.insert(key);
        }
        if (!candidates.isEmpty()) next.insert(childId, candidates);
    }
    cleanupMissingEdges(seenKeys, now);
    inferredParents_ = next;
    updatePrimaryStates(inferredParents_, now);
    inferenceReady_ = true;
    rebuildEffectiveChildrenIndex();
}

// ---------------------------------------------------------------- queries and decisions

QList<InferredEdge> TagGraph::getInferredEdges(const QString& childId) const { return inferredParents_.value(childId); }

std::optional<QString> TagGraph::getInferredParent(const QString& childId) const {
    for (const InferredEdge& e : inferredParents_.value(childId)) {
        if (e.state == InferredEdgeState::active) return e.parentId;
    }
    return std::nullopt;
}

int TagGraph::pendingInferredCount() const {
    int n = 0;
    for (const auto& [child, edges] : inferredParents_) {
        for (const InferredEdge& e : edges) {
            if (e.state == InferredEdgeState::active || e.state == InferredEdgeState::pending) ++n;
        }
    }
    return n;
}

void TagGraph::removeEdgeFromChild(const QString& childId, const QString& parentId) {
    QList<InferredEdge>* edges = inferredParents_.find(childId);
    if (!edges) return;
    edges->removeIf([&](const InferredEdge& e) { return e.parentId == parentId; });
    if (edges->isEmpty()) inferredParents_.remove(childId);
}

std::optional<QString> TagGraph::confirmInferredEdge(const QString& childId, const QString& parentId) {
    const TagNodePtr child = getNode(childId);
    if (!child) return std::nullopt;
    if (!child->parents.contains(parentId)) {
        const CycleCheckResult check = wouldCreateCycle(childId, parentId);
        if (check.hasCycle) return check.toString();
        child->parents.prepend(parentId);
    }
    removeEdgeFromChild(childId, parentId);
    const QString key = edgeKey(childId, parentId);
    suppressedEdges_.remove(key);
    blockedEdges_.remove(key);
    edgeStateRecords_.remove(key);
    if (const InferredPrimaryState* st = primaryStates_.find(childId); st && st->current == parentId) {
        primaryStates_.remove(childId);
    }
    rebuildEffectiveChildrenIndex();
    return std::nullopt;
}

void TagGraph::blockEdge(const QString& childId, const QString& parentId) {
    const QString key = edgeKey(childId, parentId);
    blockedEdges_.insert(key);
    removeEdgeFromChild(childId, parentId);
    edgeStateRecords_.remove(key);
    if (InferredPrimaryState* st = primaryStates_.find(childId); st && st->current == parentId) {
        st->current.reset();
        st->pending.reset();
        st->pendingCount = 0;
    }
    rebuildEffectiveChildrenIndex();
}

// ---------------------------------------------------------------- cache record

Json TagGraph::exportInferenceCache() const {
    Json j = Json::object();
    j["cache_version"] = 1;
    j["total_notes"] = totalNotes_;
    Json counts = Json::object();
    for (const auto& [k, v] : tagCounts_) tag_json::addNew(counts, k, v);
    j["tag_counts"] = std::move(counts);
    Json co = Json::object();
    for (const auto& [k, v] : coCounts_) tag_json::addNew(co, k, v);
    j["co_counts"] = std::move(co);
    Json inferred = Json::object();
    for (const auto& [child, edges] : inferredParents_) {
        Json arr = Json::array();
        for (const InferredEdge& e : edges) arr.push_back(e.toJson());
        tag_json::addNew(inferred, child, std::move(arr));
    }
    j["inferred_parents"] = std::move(inferred);
    Json primary = Json::object();
    for (const auto& [child, st] : primaryStates_) tag_json::addNew(primary, child, st.toJson());
    j["primary_states"] = std::move(primary);
    Json records = Json::object();
    for (const auto& [key, rec] : edgeStateRecords_) tag_json::addNew(records, key, rec.toJson());
    j["edge_state_records"] = std::move(records);
    return j;
}

void TagGraph::importInferenceCache(const Json& record) {
    const qint64 version = tag_json::optTruncated(record, "cache_version").value_or(0);
    if (version <= 0) return;
    totalNotes_ = tag_json::optTruncated(record, "total_notes").value_or(0);

    OrderedMap<QString, qint64> counts;
    if (const Json* c = tag_json::optObject(record, "tag_counts")) {
        for (const auto& [k, v] : c->items())
            counts.insert(tag_json::qstr(k), tag_json::truncatedValue(v, "tag_counts"));
    }
    tagCounts_ = counts;
    OrderedMap<QString, qint64> co;
    if (const Json* c = tag_json::optObject(record, "co_counts")) {
        for (const auto& [k, v] : c->items()) co.insert(tag_json::qstr(k), tag_json::truncatedValue(v, "co_counts"));
    }
    coCounts_ = co;
    rebuildNeighborIndex();

    OrderedMap<QString, QList<InferredEdge>> inferred;
    if (const Json* m = tag_json::optObject(record, "inferred_parents")) {
        for (const auto& [child, value] : m->items()) {
            QList<InferredEdge> edges;
            if (value.is_array()) {
                for (const auto& e : value) {
                    if (e.is_object()) edges.append(InferredEdge::fromJson(e));
                }
            } else if (!value.is_null()) {
                tag_json::typeError("inferred_parents", "an array");
            }
            inferred.insert(tag_json::qstr(child), edges);
        }
    }
    inferredParents_ = inferred;

    primaryStates_.clear();
    if (const Json* m = tag_json::optObject(record, "primary_states")) {
        for (const auto& [child, value] : m->items()) {
            if (value.is_object()) primaryStates_.insert(tag_json::qstr(child), InferredPrimaryState::fromJson(value));
        }
    }
    edgeStateRecords_.clear();
    if (const Json* m = tag_json::optObject(record, "edge_state_records")) {
        for (const auto& [key, value] : m->items()) {
            if (value.is_object()) edgeStateRecords_.insert(tag_json::qstr(key), EdgeStateRecord::fromJson(value));
        }
    }
    inferenceReady_ = true;
    rebuildEffectiveChildrenIndex();
}
