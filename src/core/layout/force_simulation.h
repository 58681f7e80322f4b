#pragma once
// The interactive force layout: positions and velocities live between calls
// and move one step per `tick`, so a view can animate the layout, let the
// user drag and pin nodes while it runs, and stop once it has settled. It
// owns no timer: the view that shows it ticks it from its own frame clock.
// Deterministic for a given input.
#include "core/layout/layout_types.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <array>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// Uniform numbers in [0, 1) from a fixed seed: the same sequence on every
// machine, which std's distributions do not promise.
class LayoutRandom {
public:
    explicit LayoutRandom(std::uint64_t seed) : state_(seed) {}
    double next();

private:
    std::uint64_t state_;
};

struct SimNode {
    QString id;
    double width = 0;
    double height = 0;
    std::optional<QString> group;
    double x = 0;
    double y = 0;
    double vx = 0;
    double vy = 0;
    bool pinned = false;
};

struct SimEdge {
    QString source;
    QString target;
    double restLength = 0;
};

// Buckets nodes into cells of 100 units so that only near pairs are
// compared. A node is entered in every cell its rectangle covers; one that
// would cover more than kMaxCellSpan cells along an axis (thousands of units)
// is kept apart and offered to every query instead, so no size makes a
// rebuild unbounded.
class SpatialHashGrid {
public:
    static constexpr double kCellSize = 100;
    static constexpr int kMaxCellSpan = 32;

    // Indexes into `nodes`, which must outlive the queries.
    void rebuild(const std::vector<SimNode>& nodes);
    // Nodes registered in the 3 × 3 cells around the point's cell, each once,
    // then the oversized ones; indexes in that order.
    std::vector<int> getNeighbors(double x, double y) const;
    // Nodes registered in the cells a rectangle covers and the ring of cells
    // around them, each once, then the oversized ones: every node whose box
    // comes within one cell of the rectangle. All nodes when the rectangle
    // itself spans more than kMaxCellSpan cells.
    std::vector<int> getNeighborsOfRect(const QRectF& rect) const;
    // Whether getNeighbors around a point of cell (cx, cy) offers the node.
    bool offersAround(int node, int cx, int cy) const;
    static int cellOf(double v);
    static std::uint32_t cellKey(int cx, int cy);

private:
    // Starts a query: a node covering several cells is met once per cell
    // but collected once per query.
    void freshMarks() const;
    // Appends the cell's nodes not collected yet in this query.
    void collectCell(std::uint32_t key, std::vector<int>& out) const;

    std::unordered_map<std::uint32_t, std::vector<int>> cells_;
    std::vector<int> oversized_;
    // Each node's cells as registered (x0, y0, x1, y1); x0 > x1 for an oversized one.
    std::vector<std::array<int, 4>> span_;
    int count_ = 0;
    mutable std::vector<int> mark_;
    mutable int query_ = 0;
};

class ForceSimulation {
public:
    // From this many nodes and springs the push of nodes away from springs
    // runs on the pool's threads.
    static constexpr int kParallelEdgeNodes = 1000;

    ForceSimulation(const LayoutInput& input, bool hierarchical, const std::optional<LayoutResult>& seed,
                    std::optional<double> boundaryWidth = std::nullopt, std::optional<double> boundaryHeight = std::nullopt);

    const bool hierarchical;
    const std::optional<double> boundaryWidth;
    const std::optional<double> boundaryHeight;

    // Tunables; set them after construction.
    double repulsionStrength = 500;
    double springStrength = 0.08;
    double centerGravity = 0.005;
    double damping = 0.85;
    double collisionPadding = 8;
    double convergenceThreshold = 5;
    int stableTicksRequired = 20;
    double clusterStrength = 0.06;
    double clusterMinDistance = 100;
    double crossGroupRepulsion = 1.8;
    double edgeNodeRepulsion = 4;
    double edgeNodeMargin = 20;
    double degreeSpringFactor = 0;
    double maxDegreeSpringBonus = 140;

    // Stable ticks in a row; settled once it reaches stableTicksRequired.
    int stableTicks = 0;
    // Largest node step of the last tick.
    double lastDisplacement = 0;
    std::optional<QString> draggedNodeId;

    void tick();
    bool isSettled() const { return stableTicks >= stableTicksRequired; }
    LayoutResult currentResult() const;
    QList<QString> pinnedNodeIds() const;

    void startDrag(const QString& id);
    void updateDrag(const QString& id, const QPointF& position);
    void endDrag();
    void pinNode(const QString& id, const QPointF& position);
    void unpinNode(const QString& id);
    void updateBoundary(double width, double height);
    void restart();

    int tickCount() const { return tickCount_; }
    const std::vector<SimNode>& nodes() const { return nodes_; }

private:
    SimNode* node(const QString& id);
    void applyRepulsion(double temperature);
    void applySpringAttraction();
    void applyEdgeNodeRepulsion();
    void applyClusterForce(double temperature);
    void applyCenterGravity();
    void enforceHierarchyPositions();
    void resolveCollisions();

    // In input order; every loop runs in this order.
    std::vector<SimNode> nodes_;
    QHash<QString, int> nodesById_;
    std::vector<SimEdge> edges_;
    // The springs' ends as indexes, resolved once.
    std::vector<std::pair<int, int>> springEnds_;
    // Each node's place in the order of ids, equal for equal ids: repulsion
    // handles a pair from its smaller id without comparing strings each time.
    std::vector<int> idRank_;
    QList<LayoutRawEdge> rawEdges_;
    SpatialHashGrid grid_;
    double centerX_ = 0;
    double centerY_ = 0;
    int tickCount_ = 0;
    LayoutRandom random_{42};
};
