#pragma once
// An edge of a whiteboard as drawable geometry: the side of each node it
// attaches to, the attachment point, several edges spread over one side,
// parallel orthogonal edges fanned apart, and the curve of each style with
// the directions at its ends. Pure functions in whatever units the caller
// passes: the painter's screen pixels, canvas units for hit tests.
#include "models/canvas/canvas_data.h"
#include "widgets/canvas/canvas_shape.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QPainterPath>

#include <functional>
#include <optional>
#include <utility>

struct EdgeCurve {
    QPainterPath path;     // one open contour from start to end
    QPointF startTangent;  // unit direction leaving the start
    QPointF endTangent;    // unit direction arriving at the end
};

// "top", "right", "bottom", "left"; anything else is an automatic side.
std::optional<ConnectionSide> connectionSideFromName(const std::optional<QString>& name);
QString connectionSideName(ConnectionSide side);
QPointF outwardNormal(ConnectionSide side);
bool isXSide(ConnectionSide side);

// "bezier", "straight", "orthogonal" or "bracket": the edge's own style, else
// the board's default, else bezier; an unknown name draws as bezier.
QString effectiveEdgeStyle(const std::optional<QString>& edgeStyle, const std::optional<QString>& defaultStyle);

// With waypoints the edge is routed through them whatever its style.
EdgeCurve buildEdgeCurve(const QPointF& start, ConnectionSide startSide, const QPointF& end, ConnectionSide endSide,
                         const QString& style, const std::optional<QList<QPointF>>& waypoints = std::nullopt,
                         double channelOffset = 0);

// The side of a that faces b, by the plain distance of the centres.
ConnectionSide autoSide(const QRectF& a, const QRectF& b);
QPointF connectionPoint(const QRectF& rect, ConnectionSide side, const std::optional<QString>& shape = std::nullopt);
QList<std::pair<ConnectionSide, QPointF>> allConnectionPoints(const QRectF& rect, const std::optional<QString>& shape);
// Samples each contour about every 4 units (4 to 200 samples); a point at
// exactly the tolerance counts as near.
bool isPointNearEdgePath(const QPainterPath& path, const QPointF& point, double tolerance);

// The edges of one paint resolved to screen geometry: ports shared by
// several edges are spread over the middle of their side, and orthogonal
// edges whose middle segments would lie on one another are fanned out.
class CanvasEdgeLayout {
public:
    using NodeLookup = std::function<const CanvasNode*(const QString&)>;

    struct Resolved {
        QPointF start;
        ConnectionSide startSide = ConnectionSide::right;
        QPointF end;
        ConnectionSide endSide = ConnectionSide::left;
        QString style;
        double channelOffset = 0;
        EdgeCurve curve;
    };

    CanvasEdgeLayout(const QList<CanvasEdge>& edges, NodeLookup getNode, double zoom, const QPointF& offset,
                     std::optional<QString> defaultStyle);

    // The edge at that index of the list; none when one of its nodes is missing.
    std::optional<Resolved> resolve(qsizetype index) const;

    // Port key ("<node id>_<side>") to the edges there, in attachment order.
    QHash<QString, QStringList> portMap() const;
    // Edge id to its channel offset, for edges that share a channel.
    const QHash<QString, double>& channelMap() const { return channels_; }

    QPointF toScreen(const QPointF& p) const { return p * zoom_ + offset_; }
    QRectF rectToScreen(const QRectF& r) const { return QRectF(toScreen(r.topLeft()), r.size() * zoom_); }

private:
    struct Ends {
        const CanvasNode* from = nullptr;
        const CanvasNode* to = nullptr;
        ConnectionSide fromSide = ConnectionSide::right;
        ConnectionSide toSide = ConnectionSide::left;
    };
    std::optional<Ends> endsOf(qsizetype index) const;
    QPointF portPoint(qsizetype index, const CanvasNode& node, ConnectionSide side) const;
    void buildPortMap();
    void buildChannelMap();

    const QList<CanvasEdge>& edges_;
    NodeLookup getNode_;
    double zoom_;
    QPointF offset_;
    std::optional<QString> defaultStyle_;
    QHash<QString, QList<qsizetype>> ports_;
    QHash<QString, double> channels_;
};
