#include "core/ink/ink_eraser.h"

#include "core/ink/ink_canvas_painter.h"

#include <QtCore/QRectF>

#include <algorithm>

namespace tessik::detail_ink_eraser {

double dist2ToSegment(double px, double py, const InkPoint& a, const InkPoint& b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0) return (px - a.x()) * (px - a.x()) + (py - a.y()) * (py - a.y());
    const double t = std::clamp(((px - a.x()) * dx + (py - a.y()) * dy) / len2, 0.0, 1.0);
    const double cx = a.x() + dx * t - px, cy = a.y() + dy * t - py;
    return cx * cx + cy * cy;
}

bool within(double px, double py, const QList<InkPoint>& line, double reach) {
    const double r2 = reach * reach;
    if (line.size() == 1) return dist2ToSegment(px, py, line[0], line[0]) <= r2;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (dist2ToSegment(px, py, line[i], line[i + 1]) <= r2) return true;
    }
    return false;
}

// Between the segment a-b and c-d: 0 where they cross, else the nearest of
// an end of one to the other.
double dist2SegmentToSegment(const InkPoint& a, const InkPoint& b, const InkPoint& c, const InkPoint& d) {
    const auto side = [](const InkPoint& p, const InkPoint& q, const InkPoint& r) {
        return (q.x() - p.x()) * (r.y() - p.y()) - (q.y() - p.y()) * (r.x() - p.x());
    };
    const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
    return std::min({dist2ToSegment(a.x(), a.y(), c, d), dist2ToSegment(b.x(), b.y(), c, d),
                     dist2ToSegment(c.x(), c.y(), a, b), dist2ToSegment(d.x(), d.y(), a, b)});
}

// Whether the eraser's path comes within reach of the line anywhere along
// it, not only at its samples: a pointer moved fast, or a busy view that got
// the moves late and kept few of them, leaves samples far apart on either
// side of a stroke it crossed.
bool pathReaches(const QList<InkPoint>& path, const QList<InkPoint>& line, double reach) {
    const double r2 = reach * reach;
    // A path or line of one point is a segment of no length.
    const qsizetype pathSegments = std::max<qsizetype>(path.size() - 1, 1);
    const qsizetype lineSegments = std::max<qsizetype>(line.size() - 1, 1);
    for (qsizetype i = 0; i < pathSegments; ++i) {
        const InkPoint& a = path[i];
        const InkPoint& b = path[std::min(i + 1, path.size() - 1)];
        const double left = std::min(a.x(), b.x()) - reach, right = std::max(a.x(), b.x()) + reach;
        const double top = std::min(a.y(), b.y()) - reach, bottom = std::max(a.y(), b.y()) + reach;
        for (qsizetype k = 0; k < lineSegments; ++k) {
            const InkPoint& c = line[k];
            const InkPoint& d = line[std::min(k + 1, line.size() - 1)];
            // Boxes further apart than the reach: the segments are too. The
            // hit test runs on every move, over the whole path so far.
            if (std::max(c.x(), d.x()) < left || std::min(c.x(), d.x()) > right || std::max(c.y(), d.y()) < top ||
                std::min(c.y(), d.y()) > bottom) {
                continue;
            }
            if (dist2SegmentToSegment(a, b, c, d) <= r2) return true;
        }
    }
    return false;
}

bool isEraser(InkTool t) { return t == InkTool::eraserVector || t == InkTool::eraserPixel; }

}  // namespace tessik::detail_ink_eraser

QSet<qint64> InkEraserHitTester::hitStrokes(const QList<InkPoint>& path, const QList<InkStroke>& strokes) {
    using namespace tessik::detail_ink_eraser;
    QSet<qint64> out;
    if (strokes.isEmpty() || path.isEmpty()) return out;
    double l = path[0].x(), r = l, t = path[0].y(), b = t;
    for (const InkPoint& p : path) l = std::min(l, p.x()), r = std::max(r, p.x()), t = std::min(t, p.y()), b = std::max(b, p.y());
    const QRectF box(QPointF(l - kInkEraserReach, t - kInkEraserReach), QPointF(r + kInkEraserReach, b + kInkEraserReach));
    for (const InkStroke& s : strokes) {
        if (isEraser(s.tool) || s.points.isEmpty()) continue;
        const QRectF sb = InkCanvasPainter::strokeBoundsOf(s).adjusted(-kInkEraserReach, -kInkEraserReach,
                                                                       kInkEraserReach, kInkEraserReach);
        if (!(sb.left() < box.right() && box.left() < sb.right() && sb.top() < box.bottom() && box.top() < sb.bottom())) {
            continue;
        }
        if (pathReaches(path, s.points, s.width / 2 + kInkEraserReach)) out.insert(s.id);
    }
    return out;
}

QList<InkStroke> InkStrokeSplitter::split(const QList<InkPoint>& path, const std::function<qint64()>& nextId,
                                          const InkStroke& s) {
    using namespace tessik::detail_ink_eraser;
    if (s.points.isEmpty()) return {};
    if (path.isEmpty()) return {s};
    const double reach = s.width / 2 + kInkEraserReach;
    QList<bool> marked;
    int count = 0;
    for (const InkPoint& p : s.points) {
        marked.append(within(p.x(), p.y(), path, reach));
        count += marked.last();
    }
    if (count == 0) return {s};
    if (count == s.points.size()) return {};
    QList<QList<InkPoint>> pieces;
    QList<InkPoint> run;
    for (qsizetype i = 0; i < s.points.size(); ++i) {
        if (marked[i]) {
            if (run.size() >= 2) pieces.append(run);
            run.clear();
        } else {
            run.append(s.points[i]);
        }
    }
    if (run.size() >= 2) pieces.append(run);
    QList<InkStroke> out;
    for (const QList<InkPoint>& piece : pieces) {
        InkStroke n = s;
        n.id = nextId();
        n.points = piece;
        out.append(n);
    }
    return out;
}
