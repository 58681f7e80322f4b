#pragma once
// A whiteboard's auto layout in one synchronous step: text is measured
// again, each group becomes one block that keeps its members' arrangement,
// the factory's engine places the blocks and free nodes, pinned nodes anchor
// the result, and the edges get their sides, routes around other nodes and
// fanned-out parallels. The whiteboard view calls it from its auto layout,
// then reports the change once, fits the view and shows the outcome's text.
#include "core/layout/layout_types.h"
#include "models/canvas/canvas_data.h"
#include "widgets/canvas/edge_router.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QPainterPath>

#include <optional>

namespace canvas_auto_layout {

// Router options of the three passes that route.
inline constexpr EdgeRouterOptions kDefaultRouterOptions{300, 16, 16, 8};
inline constexpr EdgeRouterOptions kCoarseRouterOptions{150, 24, 12, 8};
inline constexpr EdgeRouterOptions kBezierDetourOptions{300, 16, 12, 2};
// Above this many layout nodes the user is told the layout may take a moment.
inline constexpr int kWarnAboveNodes = 500;
inline constexpr int kDefaultRoutingUpTo = 400;
inline constexpr int kRoutingUpTo = 800;

// "tree", "tree-tb", "tree-lr", "layered", "force", "radial"; any other key is auto.
LayoutAlgorithm algorithmForKey(const QString& key);

struct Outcome {
    // False for the silent stops: fewer than two nodes or layout nodes.
    bool applied = false;
    // Never auto once applied.
    LayoutAlgorithm algorithm = LayoutAlgorithm::auto_;
    int layoutNodeCount = 0;
    // Shown before the run when there are many nodes.
    bool warnManyNodes = false;
};

// Changes the document in place. The sizes measured again stay even when
// the run then stops.
Outcome run(CanvasData& data, LayoutAlgorithm algorithm, const QString& fontFamily, double fontSize);

QString manyNodesWarning();
// The message for the layout the run applied.
QString appliedMessage(LayoutAlgorithm algorithm);

// The edge passes; the node map holds the document's nodes by id.
using NodeMap = QHash<QString, CanvasNode>;
QString facingSide(const CanvasNode& node, const CanvasNode& other);
QString secondBestSide(const CanvasNode& node, const CanvasNode& other, const QString& excluded);
double perpCoord(const QString& side, const CanvasNode& node);
bool pathCrossesAnyRect(const QPainterPath& path, const QList<QRectF>& rects);
QPointF polylineArcMidpoint(const QList<QPointF>& points);
void assignEdgeSides(QList<CanvasEdge>& edges, const NodeMap& nodes, LayoutAlgorithm algorithm);
void routeOrRefineEdges(QList<CanvasEdge>& edges, const NodeMap& nodes, const std::optional<QString>& defaultEdgeStyle,
                        const std::optional<EdgeRouterOptions>& coarseOptions = std::nullopt);
void separateParallelEdges(QList<CanvasEdge>& edges, const NodeMap& nodes, const std::optional<QString>& defaultEdgeStyle);

}  // namespace canvas_auto_layout
