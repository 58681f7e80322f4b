#pragma once
// A path for one whiteboard edge around the other nodes: a uniform grid over
// the region, cells under the (enlarged) obstacles blocked, an A* search that
// charges for every change of direction, and the cell path reduced to the
// corners really needed. Only the interior points come back; the painter
// draws the edge through them. Canvas coordinates.
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>

struct EdgeRouterOptions {
    // Most cells along either side of the grid.
    int maxCells = 300;
    double minCellSize = 16;
    // Clearance on every side of every obstacle.
    double margin = 16;
    // Extra cost of a turn, in cell lengths.
    double bendPenalty = 8;
};

class EdgeRouter {
public:
    explicit EdgeRouter(EdgeRouterOptions options = {}) : options(options) {}

    // Waypoints from the `from` side to the `to` side, ends excluded; none
    // when the straight segment is clear, the ends share a cell, or no route
    // exists. The two end rectangles are never obstacles.
    QList<QPointF> route(const QPointF& to, const QList<QRectF>& obstacles, const QRectF& fromRect, const QPointF& from,
                         const QRectF& toRect) const;

    static double heuristic(int colA, int rowA, int colB, int rowB);

    EdgeRouterOptions options;
};

// Whether segment ab meets the rectangle: an end inside it (left and top
// inclusive) or a proper crossing of one of its sides.
bool segmentIntersectsRect(const QPointF& a, const QPointF& b, const QRectF& rect);
// A proper crossing only: touching, collinear and end-point contacts are none.
bool segmentsIntersect(const QPointF& p1, const QPointF& p2, const QPointF& p3, const QPointF& p4);
bool segmentHitsAny(const QPointF& a, const QPointF& b, const QList<QRectF>& rects);
// False with fewer than two points or no rectangles.
bool polylineHitsAnyRect(const QList<QPointF>& points, const QList<QRectF>& rects);
