#pragma once
// The note graph: one node per note handed to the view, at most one edge per
// linked pair, node sizes by link count, groups by root tag and colours by
// the colour mode. Rebuilt from the notes and the link index, never stored.
// The view owns it; the painter, the legend and the minimap read it.
#include "ui/graph/graph_settings.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NoteEntry;
class TagGraph;

// What the graph reads of one listed note.
struct GraphNoteInput {
    QString id;
    QString title;
    QStringList tags;
    // 0 when unknown.
    qint64 createdMs = 0;
    QString authorLine = {};

    static GraphNoteInput of(const NoteEntry& note);
    bool operator==(const GraphNoteInput&) const = default;
};

// The targets of a note's outgoing links in index order; empty while the
// link index is not ready, and then the graph has no edges.
using GraphOutgoingLinks = std::function<QStringList(const QString& noteId)>;

struct GraphNode {
    QString id;
    QString title;
    double x = 0;
    double y = 0;
    int inDegree = 0;
    int outDegree = 0;
    bool isCurrent = false;
    // None: the painter's own colours apply.
    std::optional<QColor> color;
    std::optional<QString> groupId;
    double radius = 5;

    int degree() const { return inDegree + outDegree; }
};

struct GraphEdge {
    QString sourceId;
    QString targetId;
    // Resolved once the graph is made; null when no node has the id.
    GraphNode* source = nullptr;
    GraphNode* target = nullptr;
    bool sameGroup = false;

    // "a->b", the key of bundles and of the topology.
    QString key() const { return sourceId + QStringLiteral("->") + targetId; }
};

class GraphData {
public:
    GraphData(std::vector<GraphNode> nodes, std::vector<GraphEdge> edges);
    // Edges point into the node list.
    GraphData(const GraphData&) = delete;
    GraphData& operator=(const GraphData&) = delete;

    std::vector<GraphNode>& nodes() { return nodes_; }
    const std::vector<GraphNode>& nodes() const { return nodes_; }
    std::vector<GraphEdge>& edges() { return edges_; }
    const std::vector<GraphEdge>& edges() const { return edges_; }

    GraphNode* getNode(const QString& id);
    const GraphNode* getNode(const QString& id) const;
    // Ends across every edge that touches the node; a self-link gives the id itself.
    QSet<QString> getConnectedNodeIds(const QString& id) const;
    void setCurrentNote(const std::optional<QString>& id);
    bool isEmpty() const { return nodes_.empty(); }
    // Same node ids and same edge keys.
    bool sameTopology(const GraphData& other) const;

    // The radius of the most linked node for a graph of n nodes.
    static double largestRadius(int n);

private:
    void computeRadii();

    std::vector<GraphNode> nodes_;
    std::vector<GraphEdge> edges_;
    QHash<QString, int> nodeById_;
};

struct GraphBuildOptions {
    std::optional<QString> currentNoteId;
    bool hideOrphans = false;
};

namespace graph_data {

// The five stops of the link-count scale, low to high.
const QList<QColor>& degreeStops();
// A degree's colour on the scale for a largest degree of `max`.
QColor degreeColor(int degree, int max);
// A tag's hue, the same in every run: a string hash modulo 360.
int tagHue(const QString& tag);
QColor hslColor(double hue, double saturation = 0.6, double lightness = 0.5);
// 240 for the oldest note to 30 for the newest.
double ageHue(qint64 createdMs, qint64 oldest, qint64 newest);

// A fresh graph of the notes and the links among them.
std::unique_ptr<GraphData> build(const QList<GraphNoteInput>& notes, const GraphOutgoingLinks& links,
                                 const GraphBuildOptions& options);
// Groups by root tag; leaves the groups as they are while no tags are loaded
// (`tags` null) or the tag graph has no root.
void assignGroups(GraphData& data, const QList<GraphNoteInput>& notes, const TagGraph* tags);
void assignColors(GraphData& data, NodeColorMode mode, const QList<GraphNoteInput>& notes);

// Rebuilds `current` for the notes and links. A graph whose topology is
// unchanged stays, with its positions, current note flags and titles brought
// up to date; otherwise a new graph replaces it. True when replaced.
bool rebuild(std::shared_ptr<GraphData>& current, const QList<GraphNoteInput>& notes, const GraphOutgoingLinks& links,
             const GraphBuildOptions& options, const TagGraph* tags, NodeColorMode mode);

}  // namespace graph_data
