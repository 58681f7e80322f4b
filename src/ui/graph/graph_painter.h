#pragma once
// Draws the note graph in world coordinates under the view's pan and zoom:
// edges, dots or titled pills, pin badges and collision-free labels, with
// hover, search and tag-filter emphasis expressed through opacity, size and
// stroke. Keeps nothing between frames but the pill table of the frame.
#include "ui/graph/graph_data.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

struct GraphPaintInput {
    std::shared_ptr<const GraphData> data;
    bool dark = false;
    QColor surface = Qt::white;
    double scale = 1;
    QPointF offset;
    std::optional<QString> hoveredNodeId;
    QSet<QString> hoverNeighborIds;
    double hoverProgress = 0;
    LabelMode labelMode = LabelMode::important;
    int labelMinLinks = 3;
    NodeColorMode nodeColorMode = NodeColorMode::uniform;
    GraphNodeShape nodeShape = GraphNodeShape::dot;
    GraphEdgeStyle edgeStyle = GraphEdgeStyle::followShape;
    QSet<QString> pinnedNodeIds;
    // Edge key to its bundled polyline; given only while bundling is on.
    std::shared_ptr<const QHash<QString, QList<QPointF>>> bundleRoutes;
    QString searchQuery;
    QSet<QString> searchMatchIds;
    std::optional<QString> activeMatchId;
    QSet<QString> dimmedNodeIds;
    // False where the scene graph draws the edges beneath the picture.
    bool withEdges = true;
};

// One edge as it is drawn: chords through its curve in world units, its
// colour (opaque) and width, and the fade's alpha (0 … 255) at its start
// and end, linear along start → end.
struct GraphEdgeLine {
    const QPointF* points;
    int count;
    QPointF start, end;
    QRgb color;
    double width;
    double alphaStart, alphaEnd;
    double alphaAt(const QPointF& pt) const;
};

class GraphPainter {
public:
    explicit GraphPainter(GraphPaintInput input);
    void paint(QPainter& painter) const;
    // Whether anything the picture shows differs from `old`'s.
    bool shouldRepaint(const GraphPainter& old) const;
    const GraphPaintInput& input() const { return in_; }
    // The edges from index `from` to `to` (all when negative) that may reach
    // `visible` (world units), in chords fine enough at `deviceScale` device
    // pixels per world unit. prepareEdges() first, and in pill shape
    // preparePills(); then ranges may be visited on several threads at once.
    void forEachEdge(const QRectF& visible, double deviceScale, const std::function<void(const GraphEdgeLine&)>& visit,
                     qsizetype from = 0, qsizetype to = -1) const;
    void preparePills() const;
    void prepareEdges() const;

    // Where a label goes, relative to the node centre, given the rectangles
    // already taken.
    static QPointF labelPosition(const GraphNode& node, const QPointF& centre, const QList<QRectF>& occupied);
    // Ink and halo for text over a background.
    static std::pair<QColor, QColor> labelInk(const QColor& background, double alpha);

private:
    struct Colors {
        QColor node, current, match, edge, edgeCurrent;
    };
    double emphasis(const GraphNode& n) const;
    bool searching() const { return !in_.searchQuery.isEmpty(); }
    void drawEdges(QPainter& p) const;
    void drawNodes(QPainter& p) const;
    void drawLabels(QPainter& p) const;
    void drawPinBadge(QPainter& p, const QPointF& c) const;
    double boundaryDist(const GraphNode& n, double dx, double dy) const;

    GraphPaintInput in_;
    Colors colors_;
    mutable QHash<QString, QRectF> pillRects_;
    // Edges by their end nodes' places in the node list, to find reverses.
    mutable QSet<quint64> pairs_;
};

namespace graph_painter {
// A title of at most 22 characters as it is; a longer one cut to 21 and "…".
QString pillDisplayTitle(const QString& title);
// The pill width of a title at a zoom factor.
double measurePillWidth(const QString& title, double scale = 1.0);
}  // namespace graph_painter
