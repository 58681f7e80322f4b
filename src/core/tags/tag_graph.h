#pragma once
// The multi-parent tag graph of one open vault: the tags, their manual parents,
// the parents inferred from tag co-occurrence and the effective hierarchy
// (one parent per tag) that tree views draw. An in-memory model used on the
// UI thread only; it never persists anything itself and reports refused parent
// changes as returned texts.
#include "utils/ordered_map.h"
#include "core/tags/tag_node.h"
#include "utils/json.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct CycleCheckResult {
    bool hasCycle = false;
    std::optional<QStringList> cyclePath;

    static const CycleCheckResult& none();
    static CycleCheckResult cycle(QStringList path) { return {true, std::move(path)}; }
    // "No cycle" or "Cycle detected: a → b → a".
    QString toString() const;
};

enum class InferredEdgeState { pending, active, fading };
QString inferredEdgeStateName(InferredEdgeState s);
InferredEdgeState parseInferredEdgeState(const QString& name);

struct InferredEdge {
    QString parentId;
    qint64 support = 0;
    qint64 childTotal = 0;
    qint64 parentTotal = 0;
    double contain = 0;
    double reverse = 0;
    double asym = 0;
    double lift = 0;
    double score = 0;
    InferredEdgeState state = InferredEdgeState::pending;

    Json toJson() const;
    static InferredEdge fromJson(const Json& obj);
};

// Damping memory of one inferred edge.
struct EdgeStateRecord {
    InferredEdgeState state = InferredEdgeState::pending;
    qint64 consecutiveCount = 0;
    qint64 lastTransitionMs = 0;

    Json toJson() const;
    static EdgeStateRecord fromJson(const Json& obj);
};

// The settled inferred parent of one child tag.
struct InferredPrimaryState {
    std::optional<QString> current;
    std::optional<QString> pending;
    qint64 pendingCount = 0;
    qint64 lastSwitchMs = 0;

    Json toJson() const;
    static InferredPrimaryState fromJson(const Json& obj);
};

class TagGraph {
public:
    // Thresholds of the inference.
    static constexpr int kMinTotalNotes = 10;
    static constexpr int kMinChildNotes = 5;
    static constexpr int kMinSupport = 3;
    static constexpr double kMinContain = 0.6;
    static constexpr double kMinAsym = 0.2;
    static constexpr double kSuperParentShare = 0.7;
    static constexpr double kSuperParentPenalty = 0.3;
    static constexpr double kSwitchMargin = 0.08;
    static constexpr qint64 kSwitchCooldownMs = 604800000;  // 7 days
    static constexpr int kMaxEdgesPerChild = 2;

    TagGraph() = default;
    // Nodes are shared, live objects: a copy would alias them, so graphs move only.
    TagGraph(const TagGraph&) = delete;
    TagGraph& operator=(const TagGraph&) = delete;
    TagGraph(TagGraph&&) = default;
    TagGraph& operator=(TagGraph&&) = default;
    static TagGraph empty() { return TagGraph(); }

    Json toJson() const;
    // Throws TypeError for a record of the wrong shape.
    static TagGraph fromJson(const Json& obj);

    // ---- Read-only accessors (graph order) ----
    TagNodePtr getNode(const QString& tagId) const;
    QList<TagNodePtr> nodes() const;  // live
    QList<TagNodePtr> allNodes() const;
    QList<TagNodePtr> deletedNodes() const;
    QSet<QString> tagIds() const;
    QSet<QString> deletedTagIds() const;

    // ---- Changing tags ----
    void addTag(const TagNode& node);
    void updateNode(const QString& tagId, const TagNode& node);
    void softDeleteTag(const QString& tagId);
    void restoreTag(const QString& tagId);
    void permanentlyDeleteTag(const QString& tagId);
    void emptyRecycleBin();
    void removeTag(const QString& tagId);
    // Null on success (or when already a parent), else the refusal text.
    std::optional<QString> addParent(const QString& childId, const QString& parentId);
    void removeParent(const QString& childId, const QString& parentId);
    void reorderSiblings(const QStringList& ids);

    // ---- Cycles ----
    CycleCheckResult wouldCreateCycle(const QString& childId, const QString& parentId) const;
    CycleCheckResult validateNoCycles() const;

    // ---- Manual hierarchy (new collections, unique ids in walk order) ----
    QStringList getChildren(const QString& tagId) const;
    QStringList getDescendants(const QString& tagId) const;
    QStringList getAncestors(const QString& tagId) const;

    // ---- Effective hierarchy ----
    std::optional<QString> getEffectiveParent(const QString& tagId) const;
    QStringList getRoots() const;
    QStringList getEffectiveChildren(const std::optional<QString>& parentId) const;
    QStringList getEffectiveDescendants(const QString& tagId) const;
    QStringList getEffectiveAncestors(const QString& tagId) const;
    // For components that edit a node's parents in place.
    void rebuildEffectiveChildrenIndex();

    // ---- Inference ----
    // Note id to that note's tag keys.
    void rebuildCounts(const OrderedMap<QString, QStringList>& noteTags);
    void recomputeInference();
    QList<InferredEdge> getInferredEdges(const QString& childId) const;
    std::optional<QString> getInferredParent(const QString& childId) const;
    int pendingInferredCount() const;
    // Makes the inferred edge a manual parent. Refused (text returned, nothing
    // changed) when the parent would close a cycle of manual parents.
    std::optional<QString> confirmInferredEdge(const QString& childId, const QString& parentId);
    void blockEdge(const QString& childId, const QString& parentId);
    Json exportInferenceCache() const;
    // Not transactional: a type error stops after the fields already replaced.
    void importInferenceCache(const Json& record);

    // Statistics, read by the recommendations (the maps behind "tag_counts",
    // "co_counts" and "total_notes" of the exported cache).
    const OrderedMap<QString, qint64>& tagCounts() const { return tagCounts_; }
    const OrderedMap<QString, qint64>& coCounts() const { return coCounts_; }
    qint64 totalNotes() const { return totalNotes_; }
    bool inferenceReady() const { return inferenceReady_; }
    const OrderedSet& blockedEdges() const { return blockedEdges_; }
    const OrderedMap<QString, qint64>& suppressedEdges() const { return suppressedEdges_; }
    const OrderedSet& allowedSuperParents() const { return allowedSuperParents_; }
    std::optional<InferredPrimaryState> primaryState(const QString& childId) const;
    std::optional<EdgeStateRecord> edgeStateRecord(const QString& edgeKey) const;

    static QString edgeKey(const QString& childId, const QString& parentId);
    static QString pairKey(const QString& a, const QString& b);
    qint64 coCount(const QString& a, const QString& b) const;

private:
    bool isLiveNode(const QString& id) const;
    std::optional<QString> effectiveParentOf(const QString& tagId, const TagNode& node) const;
    // Whether `ancestorId` lies above the tag along manual parents, through
    // live tags only (the walk down through getChildren, taken upwards).
    bool hasManualAncestor(const QString& tagId, const QString& ancestorId) const;
    bool findPath(const QString& from, const QString& to, QStringList* path) const;
    bool dfsDetectCycle(const QString& id, QStringList& path, QSet<QString>& visited, QSet<QString>& onPath,
                        QStringList* cycle) const;
    QStringList scanEffectiveChildren(const std::optional<QString>& parentId) const;
    void removeEdgeFromChild(const QString& childId, const QString& parentId);

    QSet<QString> manualAncestors(const QString& childId) const;
    QStringList previousActiveParents(const QString& childId) const;
    bool isAlreadyReachable(const QString& childId, const QString& candidate, const QStringList& kept) const;
    bool wouldCreateCycleStructural(const QString& childId, const QString& candidate) const;
    bool isSuppressed(const QString& childId, const QString& parentId);
    InferredEdgeState applyEdgeDamping(const QString& key, qint64 now);
    void cleanupMissingEdges(const QSet<QString>& seen, qint64 now);
    void updatePrimaryStates(const OrderedMap<QString, QList<InferredEdge>>& edges, qint64 now);
    void rebuildNeighborIndex();

    OrderedMap<QString, TagNodePtr> nodes_;
    OrderedMap<QString, QList<InferredEdge>> inferredParents_;
    OrderedSet blockedEdges_;
    OrderedMap<QString, qint64> suppressedEdges_;
    OrderedMap<QString, InferredPrimaryState> primaryStates_;
    OrderedMap<QString, EdgeStateRecord> edgeStateRecords_;
    OrderedSet allowedSuperParents_;
    bool inferenceReady_ = false;
    OrderedMap<QString, qint64> tagCounts_;
    OrderedMap<QString, qint64> coCounts_;
    qint64 totalNotes_ = 0;
    OrderedMap<QString, OrderedSet> neighborIndex_;

    // Effective parent id to the live tags under it; roots apart.
    bool indexBuilt_ = false;
    QHash<QString, QStringList> effectiveChildren_;
    QStringList effectiveRoots_;
};
