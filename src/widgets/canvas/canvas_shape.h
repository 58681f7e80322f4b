#pragma once
// The six outlines of a whiteboard node in one place, so that drawing,
// clipping, edge attachment and hit tests agree. An absent or unknown shape
// is "rounded".
#include <QtCore/QMarginsF>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QPainterPath>

#include <optional>

// The four sides of a node, in this order.
enum class ConnectionSide { top, right, bottom, left };

class CanvasShapePath {
public:
    static QPainterPath getPath(const std::optional<QString>& shape, const QRectF& rect);
    // Where an edge attached to that side meets the outline.
    static QPointF connectionPointOnShape(const std::optional<QString>& shape, const QRectF& rect, ConnectionSide side);
    // The rectangle excludes its right and bottom edges; rect, rounded and
    // capsule count their whole rectangle, corners too.
    static bool hitTest(const std::optional<QString>& shape, const QRectF& rect, const QPointF& point);
    // Padding that keeps a node's content inside its outline.
    static QMarginsF shapeInset(const std::optional<QString>& shape);
};

// Dashes of 6 and gaps of 4 along every contour, each contour starting with
// a dash; each dash a sub-path of its own.
QPainterPath dashPath(const QPainterPath& path);
