#pragma once
// The one contract of every automatic layout: sized nodes and directed edges
// in, node centres, routed edges and the drawing's bounds out. Coordinates
// are logical pixels with y pointing down; a drawing may sit anywhere and
// callers translate it.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

enum class EdgeKind { manual, inferredActive, inferredPending };

enum class LayoutAlgorithm { auto_, tree, treeHorizontal, layered, forceDirected, radial };

enum class TreeDirection { vertical, horizontal };

enum class TopologyKind { empty, tree, dag, cyclic };

enum class CanvasIntent {
    mindmap,
    hierarchy,
    orgChart,
    workflow,
    process,
    sequence,
    flowchart,
    timeline,
    network,
    relationships,
    conceptMap,
    diagram,
    unknown
};

enum class LayeredCoordinateStrategy { uniformColumn };

// A value's own name ("forceDirected"), as reason texts use it, and the
// enumeration's text form ("LayoutAlgorithm.forceDirected").
QString layoutValueName(EdgeKind v);
QString layoutValueName(LayoutAlgorithm v);
QString layoutValueName(TreeDirection v);
QString layoutValueName(TopologyKind v);
QString layoutValueName(CanvasIntent v);
QString layoutValueName(LayeredCoordinateStrategy v);
QString layoutTextForm(EdgeKind v);
QString layoutTextForm(LayoutAlgorithm v);
QString layoutTextForm(TreeDirection v);
QString layoutTextForm(TopologyKind v);
QString layoutTextForm(CanvasIntent v);
QString layoutTextForm(LayeredCoordinateStrategy v);

struct LayoutNode {
    QString id;
    QString label{};
    double width = 0;
    double height = 0;
    // Cluster key; only the force simulation reads it.
    std::optional<QString> group{};
    bool pinned = false;
    // Only the stress layout keeps a pinned node here.
    std::optional<QPointF> pinnedPosition{};
};

struct LayoutRawEdge {
    QString from;
    QString to;
    EdgeKind kind = EdgeKind::manual;
};

struct LayoutInput {
    // The order decides roots, ties and the order of a forest's trees.
    QList<LayoutNode> nodes;
    QList<LayoutRawEdge> edges;
};

struct LayoutRoutedEdge {
    QString from;
    QString to;
    // Bend points from source to target, ends excluded; empty: drawn straight.
    QList<QPointF> points;
    EdgeKind kind = EdgeKind::manual;

    bool operator==(const LayoutRoutedEdge&) const = default;
};

struct LayoutResult {
    // Node id to centre; a node without an entry stays where it was.
    QHash<QString, QPointF> positions;
    QList<LayoutRoutedEdge> edges;
    // The union of the placed nodes' rectangles; (0, 0, 0, 0) when none.
    QRectF bounds;

    bool operator==(const LayoutResult&) const = default;
};

// Rectangles are given by their sides, as the layouts think of them.
inline QRectF layoutRect(double left, double top, double right, double bottom) {
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}
inline QRectF nodeRectAt(const QPointF& centre, double width, double height) {
    return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
}
// The union of two rectangles that may be empty of area: QRectF::united
// drops a rectangle of no width, which a node of width 0 still is here.
QRectF uniteLayoutBounds(const std::optional<QRectF>& bounds, const QRectF& rect);

// Outside input (a model's answer, a stored board, a client) can carry any
// number. Sizes are laid out within [0, kLayoutExtentLimit] and positions
// within ±kLayoutCoordinateLimit, so every result stays finite.
inline constexpr double kLayoutExtentLimit = 1e6;
inline constexpr double kLayoutCoordinateLimit = 1e8;
double boundedLayoutExtent(double v);
QPointF boundedLayoutPoint(const QPointF& p);
// The input with every size and pinned position brought within those limits.
LayoutInput boundedLayoutInput(const LayoutInput& input);

class LayoutEngine {
public:
    virtual ~LayoutEngine() = default;
    // Synchronous and pure: the same input and options give the same result.
    virtual LayoutResult compute(const LayoutInput& input) const = 0;
};

struct TreeLayoutOptions {
    TreeDirection direction = TreeDirection::vertical;
    double siblingGapRatio = 0.3;
    double minSiblingGap = 20;
    double subtreeGap = 72;
    double levelGap = 80;
};

struct RadialLayoutOptions {
    double ringGap = 64;
    double arcGap = 30;
};

struct LayeredLayoutOptions {
    double layerGap = 100;
    double nodeGap = 72;
    int iterations = 24;
    LayeredCoordinateStrategy coordinateStrategy = LayeredCoordinateStrategy::uniformColumn;
};

// The force engine's fixed values; the factory passes this one instance.
struct ForceLayoutOptions {
    int maxStressNodes = 500;
    double hopDistance = 160;
    int maxStressIterations = 200;
    double stressTolerance = 0.0001;
    int pivotMinNodes = 100;
    double boxGap = 40;
    double repulsionStrength = 8000;
    double springStrength = 0.04;
    double centerGravity = 0.003;
    double convergenceThreshold = 0.8;
    int stableTicksRequired = 50;
    int maxTicks = 1500;
    double edgeNodeRepulsion = 4;
    double edgeNodeMargin = 20;
};

// A tree read out of any input: the first edge into a node makes its
// parent; self-loops and edges naming no node are skipped. Ids in the order
// of their first node; a repeated id is one entry.
struct FirstParentForest {
    QStringList ids;
    QHash<QString, QString> parent;
    QHash<QString, QStringList> children;
    QStringList roots;

    static FirstParentForest of(const LayoutInput& input);
};
