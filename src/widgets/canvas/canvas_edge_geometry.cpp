#include "widgets/canvas/canvas_edge_geometry.h"

#include "widgets/canvas/canvas_path_measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessik::detail_edge_geometry {

double length(const QPointF& v) { return std::hypot(v.x(), v.y()); }

QPointF normalized(const QPointF& v) {
    const double l = length(v);
    return l > 0.001 ? v / l : QPointF(1, 0);
}

QPointF controlOffset(const QPointF& p, ConnectionSide side, double k) { return p + outwardNormal(side) * k; }

double sign(double a, double b) { return a <= b ? 1 : -1; }

double squared(const QPointF& a, const QPointF& b) {
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

double clampMid(double a, double b, double offset) {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const double mid = (a + b) / 2;
    if (hi - lo < 56) return mid;
    return std::clamp(mid + offset, lo + 28, hi - 28);
}

QPainterPath polyline(const QList<QPointF>& points) {
    QPainterPath path;
    if (points.isEmpty()) return path;
    path.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    return path;
}

EdgeCurve straightPath(const QPointF& start, const QPointF& end) {
    const QPointF t = normalized(end - start);
    return {polyline({start, end}), t, t};
}

EdgeCurve bezierPath(const QPointF& start, ConnectionSide startSide, const QPointF& end, ConnectionSide endSide) {
    const double d = isXSide(startSide) ? std::fabs(end.x() - start.x()) : std::fabs(end.y() - start.y());
    const double k = d < 80 ? d * 0.5 : 40;
    const QPointF c1 = controlOffset(start, startSide, k);
    const QPointF c2 = controlOffset(end, endSide, k);
    QPainterPath path(start);
    path.cubicTo(c1, c2, end);
    return {path, normalized(c1 - start), normalized(end - c2)};
}

EdgeCurve bracketPath(const QPointF& start, ConnectionSide startSide, const QPointF& end) {
    const QPointF n = outwardNormal(startSide);
    const QPointF along = end - start;
    const double depth = std::clamp(std::fabs(along.x() * n.x() + along.y() * n.y()) * 0.3, 20.0, 100.0);
    const QPointF e1 = start + n * depth;
    const QPointF e2 = isXSide(startSide) ? QPointF(e1.x(), end.y()) : QPointF(end.x(), e1.y());
    return {polyline({start, e1, e2, end}), n, normalized(end - e2)};
}

EdgeCurve orthogonalPath(const QPointF& start, ConnectionSide startSide, const QPointF& end, ConnectionSide endSide,
                         double channelOffset) {
    const bool startX = isXSide(startSide);
    const bool endX = isXSide(endSide);
    const QPointF normal = outwardNormal(startSide);
    if (startX && endX && std::fabs(start.y() - end.y()) < 8) {
        const QPointF t(sign(start.x(), end.x()), 0);
        return {polyline({start, end}), t, t};
    }
    if (!startX && !endX && std::fabs(start.x() - end.x()) < 8) {
        const QPointF t(0, sign(start.y(), end.y()));
        return {polyline({start, end}), t, t};
    }
    if (startX && !endX) {
        return {polyline({start, QPointF(end.x(), start.y()), end}), normal, QPointF(0, sign(start.y(), end.y()))};
    }
    if (!startX && endX) {
        return {polyline({start, QPointF(start.x(), end.y()), end}), normal, QPointF(sign(start.x(), end.x()), 0)};
    }
    if (startX) {
        if (std::fabs(start.x() - end.x()) < 56) return straightPath(start, end);
        const double x = clampMid(start.x(), end.x(), channelOffset);
        return {polyline({start, QPointF(x, start.y()), QPointF(x, end.y()), end}), normal, QPointF(end.x() >= x ? 1 : -1, 0)};
    }
    if (std::fabs(start.y() - end.y()) < 56) return straightPath(start, end);
    const double y = clampMid(start.y(), end.y(), channelOffset);
    return {polyline({start, QPointF(start.x(), y), QPointF(end.x(), y), end}), normal, QPointF(0, end.y() >= y ? 1 : -1)};
}

// Inner points whose legs both run nearly along one axis add no elbow.
QList<QPointF> simplifyOrthogonal(const QList<QPointF>& points) {
    if (points.size() < 3) return points;
    QList<QPointF> out{points.first()};
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        const QPointF& prev = out.last();
        const QPointF& cur = points[i];
        const QPointF& next = points[i + 1];
        const double a = std::fabs(cur.x() - prev.x());
        const double c = std::fabs(next.x() - cur.x());
        const double b = std::fabs(cur.y() - prev.y());
        const double d = std::fabs(next.y() - cur.y());
        if ((a < 16 && c < 16) || (b < 16 && d < 16)) continue;
        out << cur;
    }
    out << points.last();
    return out;
}

// A uniform Catmull-Rom spline as cubics with handles of a sixth; virtual
// neighbours beyond the ends make it leave and arrive along the directions.
QPainterPath smoothSpline(const QList<QPointF>& points, const QPointF& endDir, const QPointF& startDir) {
    QPainterPath path(points.first());
    if (points.size() == 2) {
        path.lineTo(points[1]);
        return path;
    }
    const qsizetype last = points.size() - 2;
    for (qsizetype i = 0; i <= last; ++i) {
        const QPointF& p0 = points[i];
        const QPointF& p1 = points[i + 1];
        const double d = length(p1 - p0);
        const QPointF pred = i == 0 ? p1 - startDir * d : points[i - 1];
        const QPointF succ = i == last ? p0 + endDir * d : points[i + 2];
        path.cubicTo(p0 + (p1 - pred) / 6, p1 - (succ - p0) / 6, p1);
    }
    return path;
}

EdgeCurve routedPath(const QPointF& start, ConnectionSide startSide, const QPointF& end, ConnectionSide endSide,
                     const QList<QPointF>& waypoints, const QString& style) {
    QList<QPointF> points{start};
    points << waypoints << end;
    std::optional<QPointF> startTangent;
    std::optional<QPointF> endTangent;
    QPainterPath path;
    if (style == u"orthogonal") {
        points = simplifyOrthogonal(points);
        path.moveTo(points.first());
        const qsizetype last = points.size() - 1;
        for (qsizetype i = 1; i <= last; ++i) {
            const QPointF prev = points[i - 1];
            const QPointF cur = points[i];
            if (squared(prev, cur) < 0.5) continue;
            bool horizontalFirst = false;
            if (i == last) horizontalFirst = !isXSide(endSide);
            else if (i == 1) horizontalFirst = isXSide(startSide);
            if (horizontalFirst) {
                path.lineTo(cur.x(), prev.y());
            } else {
                path.lineTo(prev.x(), cur.y());
            }
            path.lineTo(cur);
            const QPointF vertical(0, cur.y() > prev.y() ? 1 : -1);
            const QPointF horizontal(cur.x() > prev.x() ? 1 : -1, 0);
            if (i == 1) startTangent = horizontalFirst ? horizontal : vertical;
            if (i == last) endTangent = horizontalFirst ? vertical : horizontal;
        }
    } else if (style == u"straight" || style == u"bracket") {
        path = polyline(points);
    } else {
        startTangent = outwardNormal(startSide);
        endTangent = -outwardNormal(endSide);
        path = smoothSpline(points, *endTangent, *startTangent);
    }
    if (!startTangent) {
        QPointF first = points[1];
        for (qsizetype i = 1; i < points.size(); ++i) {
            if (squared(points[i], start) > 0.5) {
                first = points[i];
                break;
            }
        }
        startTangent = normalized(first - start);
    }
    if (!endTangent) {
        QPointF lastDistinct = points[points.size() - 2];
        for (qsizetype i = points.size() - 2; i >= 0; --i) {
            if (squared(points[i], end) > 0.5) {
                lastDistinct = points[i];
                break;
            }
        }
        endTangent = normalized(end - lastDistinct);
    }
    return {path, *startTangent, *endTangent};
}

struct Boundary {
    QPointF point;
    ConnectionSide side = ConnectionSide::right;
};

// Where the ray from inside the rectangle towards the target leaves it; a
// corner reports left or right.
Boundary rayRectBoundary(const QRectF& rect, const QPointF& origin, const QPointF& target) {
    const QPointF v = target - origin;
    if (length(v) < 0.001) return {QPointF(rect.right(), rect.center().y()), ConnectionSide::right};
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double tLeft = v.x() < 0 ? (rect.left() - origin.x()) / v.x() : inf;
    const double tRight = v.x() > 0 ? (rect.right() - origin.x()) / v.x() : inf;
    const double tTop = v.y() < 0 ? (rect.top() - origin.y()) / v.y() : inf;
    const double tBottom = v.y() > 0 ? (rect.bottom() - origin.y()) / v.y() : inf;
    const double t = std::min({tLeft, tRight, tTop, tBottom});
    ConnectionSide side = ConnectionSide::bottom;
    if (tLeft == t) side = ConnectionSide::left;
    else if (tRight == t) side = ConnectionSide::right;
    else if (tTop == t) side = ConnectionSide::top;
    return {origin + v * t, side};
}

QPointF distributedPoint(const QRectF& rect, ConnectionSide side, qsizetype index, qsizetype count,
                         const std::optional<QString>& shape) {
    const QPointF base = CanvasShapePath::connectionPointOnShape(shape, rect, side);
    if (count <= 1) return base;
    const double t = double(index + 1) / double(count + 1);
    if (isXSide(side)) return QPointF(base.x(), rect.top() + 0.2 * rect.height() + 0.6 * rect.height() * t);
    return QPointF(rect.left() + 0.2 * rect.width() + 0.6 * rect.width() * t, base.y());
}

QString portKey(const QString& nodeId, ConnectionSide side) { return nodeId + u'_' + connectionSideName(side); }

// Halves away from zero, as the buckets of a channel are counted.
qint64 bucket(double v) { return qint64(std::round(v / 16)); }

}  // namespace tessik::detail_edge_geometry

std::optional<ConnectionSide> connectionSideFromName(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    if (*name == u"top") return ConnectionSide::top;
    if (*name == u"right") return ConnectionSide::right;
    if (*name == u"bottom") return ConnectionSide::bottom;
    if (*name == u"left") return ConnectionSide::left;
    return std::nullopt;
}

QString connectionSideName(ConnectionSide side) {
    switch (side) {
        case ConnectionSide::top:
            return QStringLiteral("top");
        case ConnectionSide::right:
            return QStringLiteral("right");
        case ConnectionSide::bottom:
            return QStringLiteral("bottom");
        case ConnectionSide::left:
            return QStringLiteral("left");
    }
    return QStringLiteral("top");
}

QPointF outwardNormal(ConnectionSide side) {
    switch (side) {
        case ConnectionSide::top:
            return QPointF(0, -1);
        case ConnectionSide::right:
            return QPointF(1, 0);
        case ConnectionSide::bottom:
            return QPointF(0, 1);
        case ConnectionSide::left:
            return QPointF(-1, 0);
    }
    return QPointF(0, -1);
}

bool isXSide(ConnectionSide side) { return side == ConnectionSide::left || side == ConnectionSide::right; }

QString effectiveEdgeStyle(const std::optional<QString>& edgeStyle, const std::optional<QString>& defaultStyle) {
    const QString style = edgeStyle.value_or(defaultStyle.value_or(QStringLiteral("bezier")));
    if (style == u"straight" || style == u"orthogonal" || style == u"bracket") return style;
    return QStringLiteral("bezier");
}

EdgeCurve buildEdgeCurve(const QPointF& start, ConnectionSide startSide, const QPointF& end, ConnectionSide endSide,
                         const QString& style, const std::optional<QList<QPointF>>& waypoints, double channelOffset) {
    using namespace tessik::detail_edge_geometry;
    if (waypoints && !waypoints->isEmpty()) return routedPath(start, startSide, end, endSide, *waypoints, style);
    if (style == u"straight") return straightPath(start, end);
    if (style == u"orthogonal") return orthogonalPath(start, startSide, end, endSide, channelOffset);
    if (style == u"bracket") return bracketPath(start, startSide, end);
    return bezierPath(start, startSide, end, endSide);
}

ConnectionSide autoSide(const QRectF& a, const QRectF& b) {
    const double dx = b.center().x() - a.center().x();
    const double dy = b.center().y() - a.center().y();
    if (std::fabs(dx) > std::fabs(dy)) return dx > 0 ? ConnectionSide::right : ConnectionSide::left;
    return dy > 0 ? ConnectionSide::bottom : ConnectionSide::top;
}

QPointF connectionPoint(const QRectF& rect, ConnectionSide side, const std::optional<QString>& shape) {
    return CanvasShapePath::connectionPointOnShape(shape, rect, side);
}

QList<std::pair<ConnectionSide, QPointF>> allConnectionPoints(const QRectF& rect, const std::optional<QString>& shape) {
    QList<std::pair<ConnectionSide, QPointF>> out;
    for (ConnectionSide s : {ConnectionSide::top, ConnectionSide::right, ConnectionSide::bottom, ConnectionSide::left}) {
        out.append({s, CanvasShapePath::connectionPointOnShape(shape, rect, s)});
    }
    return out;
}

bool isPointNearEdgePath(const QPainterPath& path, const QPointF& point, double tolerance) {
    for (const PathContour& contour : PathContour::measure(path)) {
        const double l = contour.length();
        const int n = std::clamp(int(std::ceil(l / 4)), 4, 200);
        for (int i = 0; i <= n; ++i) {
            const std::optional<QPointF> p = contour.pointAt(double(i) / n * l);
            if (p && tessik::detail_edge_geometry::length(*p - point) <= tolerance) return true;
        }
    }
    return false;
}

CanvasEdgeLayout::CanvasEdgeLayout(const QList<CanvasEdge>& edges, NodeLookup getNode, double zoom, const QPointF& offset,
                                   std::optional<QString> defaultStyle)
    : edges_(edges), getNode_(std::move(getNode)), zoom_(zoom), offset_(offset), defaultStyle_(std::move(defaultStyle)) {
    buildPortMap();
    buildChannelMap();
}

std::optional<CanvasEdgeLayout::Ends> CanvasEdgeLayout::endsOf(qsizetype index) const {
    const CanvasEdge& e = edges_[index];
    Ends ends;
    ends.from = getNode_(e.fromNode);
    ends.to = getNode_(e.toNode);
    if (!ends.from || !ends.to) return std::nullopt;
    // Automatic sides are chosen on canvas bounds.
    ends.fromSide = connectionSideFromName(e.fromSide).value_or(autoSide(ends.from->bounds(), ends.to->bounds()));
    ends.toSide = connectionSideFromName(e.toSide).value_or(autoSide(ends.to->bounds(), ends.from->bounds()));
    return ends;
}

QPointF CanvasEdgeLayout::portPoint(qsizetype index, const CanvasNode& node, ConnectionSide side) const {
    using namespace tessik::detail_edge_geometry;
    const QList<qsizetype> port = ports_.value(portKey(node.id, side), QList<qsizetype>{index});
    const qsizetype at = std::max<qsizetype>(0, port.indexOf(index));
    return distributedPoint(rectToScreen(node.bounds()), side, at, port.size(), node.shape);
}

void CanvasEdgeLayout::buildPortMap() {
    using namespace tessik::detail_edge_geometry;
    ports_.clear();
    for (qsizetype i = 0; i < edges_.size(); ++i) {
        const std::optional<Ends> ends = endsOf(i);
        if (!ends) continue;
        ports_[portKey(edges_[i].fromNode, ends->fromSide)].append(i);
        ports_[portKey(edges_[i].toNode, ends->toSide)].append(i);
    }
    for (auto it = ports_.begin(); it != ports_.end(); ++it) {
        QList<qsizetype>& list = it.value();
        if (list.size() < 2) continue;
        // Node ids may hold underscores themselves.
        const qsizetype cut = it.key().lastIndexOf(u'_');
        const QString nodeId = it.key().left(cut);
        const QString side = it.key().mid(cut + 1);
        const bool vertical = side == u"left" || side == u"right";
        const auto key = [&](qsizetype edge) {
            const CanvasEdge& e = edges_[edge];
            const CanvasNode* other = getNode_(e.fromNode == nodeId ? e.toNode : e.fromNode);
            const QPointF c = other ? other->bounds().center() : QPointF();
            return vertical ? c.y() : c.x();
        };
        std::stable_sort(list.begin(), list.end(), [&](qsizetype a, qsizetype b) { return key(a) < key(b); });
    }
}

void CanvasEdgeLayout::buildChannelMap() {
    using namespace tessik::detail_edge_geometry;
    channels_.clear();
    struct Member {
        qsizetype index;
        QPointF start;
    };
    QHash<QString, QList<Member>> groups;
    QStringList order;
    for (qsizetype i = 0; i < edges_.size(); ++i) {
        const CanvasEdge& e = edges_[i];
        if (effectiveEdgeStyle(e.style, defaultStyle_) != u"orthogonal" || (e.waypoints && !e.waypoints->isEmpty())) continue;
        const std::optional<Ends> ends = endsOf(i);
        if (!ends || isXSide(ends->fromSide) != isXSide(ends->toSide)) continue;
        const QPointF start = portPoint(i, *ends->from, ends->fromSide);
        const QPointF end = portPoint(i, *ends->to, ends->toSide);
        const bool horizontal = isXSide(ends->fromSide);
        const QString key = horizontal ? QStringLiteral("h|%1|%2").arg(bucket(start.x())).arg(bucket(end.x()))
                                       : QStringLiteral("v|%1|%2").arg(bucket(start.y())).arg(bucket(end.y()));
        if (!groups.contains(key)) order << key;
        groups[key].append({i, start});
    }
    for (const QString& key : order) {
        QList<Member>& group = groups[key];
        const qsizetype n = group.size();
        if (n < 2) continue;
        const bool horizontal = key.startsWith(u'h');
        std::stable_sort(group.begin(), group.end(), [&](const Member& a, const Member& b) {
            return horizontal ? a.start.y() < b.start.y() : a.start.x() < b.start.x();
        });
        for (qsizetype j = 0; j < n; ++j) channels_.insert(edges_[group[j].index].id, (double(j) - double(n - 1) / 2) * 24);
    }
}

std::optional<CanvasEdgeLayout::Resolved> CanvasEdgeLayout::resolve(qsizetype index) const {
    using namespace tessik::detail_edge_geometry;
    const std::optional<Ends> ends = endsOf(index);
    if (!ends) return std::nullopt;
    const CanvasEdge& e = edges_[index];
    Resolved r;
    r.style = effectiveEdgeStyle(e.style, defaultStyle_);
    r.startSide = ends->fromSide;
    r.endSide = ends->toSide;
    const bool named = connectionSideFromName(e.fromSide) || connectionSideFromName(e.toSide);
    if ((r.style != u"straight" && r.style != u"bezier") || named) {
        r.start = portPoint(index, *ends->from, ends->fromSide);
        r.end = portPoint(index, *ends->to, ends->toSide);
    } else {
        const QRectF a = rectToScreen(ends->from->bounds());
        const QRectF b = rectToScreen(ends->to->bounds());
        const Boundary s = rayRectBoundary(a, a.center(), b.center());
        const Boundary t = rayRectBoundary(b, b.center(), a.center());
        r.start = s.point;
        r.startSide = s.side;
        r.end = t.point;
        r.endSide = t.side;
    }
    std::optional<QList<QPointF>> screenPoints;
    if (e.waypoints && !e.waypoints->isEmpty()) {
        QList<QPointF> mapped;
        for (const QPointF& p : *e.waypoints) mapped << toScreen(p);
        screenPoints = mapped;
    }
    // Edge ids need not be unique; the channel of the first one serves.
    r.channelOffset = channels_.value(e.id, 0);
    r.curve = buildEdgeCurve(r.start, r.startSide, r.end, r.endSide, r.style, screenPoints, r.channelOffset);
    return r;
}

QHash<QString, QStringList> CanvasEdgeLayout::portMap() const {
    QHash<QString, QStringList> out;
    for (auto it = ports_.cbegin(); it != ports_.cend(); ++it) {
        QStringList ids;
        for (qsizetype i : it.value()) ids << edges_[i].id;
        out.insert(it.key(), ids);
    }
    return out;
}
