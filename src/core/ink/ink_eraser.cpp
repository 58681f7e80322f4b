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
        const double reach = s.width / 2 + kInkEraserReach;
        for (const InkPoint& p : path) {
            if (within(p.x(), p.y(), s.points, reach)) {
                out.insert(s.id);
                break;
            }
        }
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
