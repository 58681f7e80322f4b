#include "core/ink/ink_fill_detection.h"

#include "core/ink/ink_canvas_painter.h"

#include <QtCore/QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessik::detail_ink_fill_detection {

constexpr double kMargin = 24;
constexpr int kMinSide = 8;
constexpr qint64 kMaxSteps = 4000000;

struct Grid {
    int w = 0, h = 0;
    std::vector<quint8> cells;
    quint8 at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : cells[size_t(x) + size_t(w) * y]; }
};

void stamp(Grid& g, double px, double py, double r) {
    // Clamped to the grid before any cast: a point or width far past it
    // (a damaged drawing's) reaches no cell and no integer's end.
    const double fx0 = std::max(0.0, std::floor(px - r)), fx1 = std::min(double(g.w - 1), std::ceil(px + r));
    const double fy0 = std::max(0.0, std::floor(py - r)), fy1 = std::min(double(g.h - 1), std::ceil(py + r));
    if (!(fx0 <= fx1) || !(fy0 <= fy1)) return;
    const int x0 = int(fx0), x1 = int(fx1), y0 = int(fy0), y1 = int(fy1);
    const double r2 = r * r;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - px, dy = y + 0.5 - py;
            if (dx * dx + dy * dy <= r2) g.cells[size_t(x) + size_t(g.w) * y] = 1;
        }
    }
}

void rasterise(Grid& g, const InkStroke& s, QPointF origin) {
    const double r = std::max(1.0, s.width * 0.5 + 0.75);
    if (!std::isfinite(r)) return;
    const double step = std::max(0.5, 0.75 * r);
    for (qsizetype i = 0; i < s.points.size(); ++i) {
        const double px = s.points[i].x() - origin.x(), py = s.points[i].y() - origin.y();
        // A damaged drawing may hold points that are not numbers.
        if (!std::isfinite(px) || !std::isfinite(py)) continue;
        stamp(g, px, py, r);
        if (i + 1 >= s.points.size()) break;
        const double qx = s.points[i + 1].x() - origin.x(), qy = s.points[i + 1].y() - origin.y();
        if (!std::isfinite(qx) || !std::isfinite(qy)) continue;
        const double d = std::hypot(qx - px, qy - py);
        // A canvas's longest segment takes under 50,000 steps; a damaged
        // drawing's endless one is sampled at most this often.
        constexpr double kMostSteps = 1 << 20;
        const int n = int(std::min(std::ceil(d / step), kMostSteps));
        for (int k = 1; k < n; ++k) stamp(g, px + (qx - px) * k / n, py + (qy - py) * k / n, r);
    }
}

// 4-connected, with an explicit stack; whether the fill reached the border.
bool flood(Grid& g, int sx, int sy) {
    bool leaked = false;
    std::vector<int> stack{sx + g.w * sy};
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (g.cells[size_t(i)] != 0) continue;
        g.cells[size_t(i)] = 2;
        const int x = i % g.w, y = i / g.w;
        if (x == 0 || y == 0 || x == g.w - 1 || y == g.h - 1) leaked = true;
        if (x > 0) stack.push_back(i - 1);
        if (x < g.w - 1) stack.push_back(i + 1);
        if (y > 0) stack.push_back(i - g.w);
        if (y < g.h - 1) stack.push_back(i + g.w);
    }
    return leaked;
}

bool filled(const Grid& g, int x, int y) { return g.at(x, y) == 2; }

// Whether the edge leaving vertex (x, y) in direction d has filled on its
// right and not filled on its left.
bool valid(const Grid& g, int x, int y, int d) {
    switch (d) {
    case 0:
        return filled(g, x, y) && !filled(g, x, y - 1);
    case 1:
        return filled(g, x - 1, y) && !filled(g, x, y);
    case 2:
        return filled(g, x - 1, y - 1) && !filled(g, x - 1, y);
    default:
        return filled(g, x, y - 1) && !filled(g, x - 1, y - 1);
    }
}

QList<QPointF> trace(const Grid& g) {
    QList<QPointF> out;
    int sx = -1, sy = -1;
    for (int y = 0; y < g.h && sx < 0; ++y) {
        for (int x = 0; x < g.w; ++x) {
            if (filled(g, x, y)) {
                sx = x, sy = y;
                break;
            }
        }
    }
    if (sx < 0) return out;
    out.append(QPointF(sx, sy));
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    int x = sx, y = sy, d = 0;
    for (qint64 step = 0; step < kMaxSteps; ++step) {
        x += dx[d], y += dy[d];
        out.append(QPointF(x, y));
        if (x == sx && y == sy) break;
        bool found = false;
        for (int turn : {3, 0, 1, 2}) {
            const int nd = (d + turn) % 4;
            if (valid(g, x, y, nd)) {
                d = nd;
                found = true;
                break;
            }
        }
        if (!found) break;
    }
    return out;
}

}  // namespace tessik::detail_ink_fill_detection

QList<QPointF> traceFillOutline(const QList<quint8>& cells, int w, int h) {
    tessik::detail_ink_fill_detection::Grid g;
    g.w = w, g.h = h;
    g.cells.assign(cells.begin(), cells.end());
    return tessik::detail_ink_fill_detection::trace(g);
}

QList<QPointF> chaikinClosed(const QList<QPointF>& points, int passes) {
    QList<QPointF> p = points;
    if (p.size() < 3) return p;
    for (int k = 0; k < passes; ++k) {
        QList<QPointF> next;
        next.reserve(p.size() * 2);
        for (qsizetype i = 0; i < p.size(); ++i) {
            const QPointF a = p[i], b = p[(i + 1) % p.size()];
            next.append(a * 0.75 + b * 0.25);
            next.append(a * 0.25 + b * 0.75);
        }
        p = std::move(next);
    }
    return p;
}

QList<QPointF> douglasPeucker(const QList<QPointF>& p, double tolerance) {
    if (p.size() < 3) return p;
    std::vector<bool> keep(size_t(p.size()), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<qsizetype, qsizetype>> stack{{0, p.size() - 1}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        const QPointF pa = p[a], pb = p[b];
        const double len = std::hypot(pb.x() - pa.x(), pb.y() - pa.y());
        double worst = -1;
        qsizetype at = -1;
        for (qsizetype i = a + 1; i < b; ++i) {
            const double d = len == 0 ? std::hypot(p[i].x() - pa.x(), p[i].y() - pa.y())
                                      : std::abs((pb.x() - pa.x()) * (p[i].y() - pa.y()) -
                                                 (pb.y() - pa.y()) * (p[i].x() - pa.x())) /
                                            len;
            if (d > worst) worst = d, at = i;
        }
        if (at >= 0 && worst > tolerance) {
            keep[size_t(at)] = true;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
    QList<QPointF> out;
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (keep[size_t(i)]) out.append(p[i]);
    }
    return out;
}

FillDetectionResult detectFillRegion(const QList<InkStroke>& strokes, QPointF tap) {
    using namespace tessik::detail_ink_fill_detection;
    QList<const InkStroke*> usable;
    for (const InkStroke& s : strokes) {
        if (s.tool != InkTool::eraserVector && s.tool != InkTool::eraserPixel && !s.points.isEmpty()) usable.append(&s);
    }
    if (usable.isEmpty()) return {FillDetectionStatus::noStrokes, {}};
    double l = tap.x(), t = tap.y(), r = tap.x(), b = tap.y();
    for (const InkStroke* s : usable) {
        const QRectF bb = InkCanvasPainter::strokeBoundsOf(*s);
        l = std::min(l, bb.left()), t = std::min(t, bb.top()), r = std::max(r, bb.right()), b = std::max(b, bb.bottom());
    }
    const QPointF origin(l - kMargin, t - kMargin);
    const double wide = std::max<double>(kMinSide, std::ceil(r + kMargin - origin.x()));
    const double high = std::max<double>(kMinSide, std::ceil(b + kMargin - origin.y()));
    // Not-a-number bounds (a damaged drawing) fail this test as well.
    if (!(wide * high <= double(kFillMaxCells))) return {FillDetectionStatus::tooLarge, {}};
    if (!std::isfinite(tap.x()) || !std::isfinite(tap.y())) return {FillDetectionStatus::openRegion, {}};
    Grid g;
    g.w = int(wide), g.h = int(high);
    g.cells.assign(size_t(g.w) * size_t(g.h), 0);
    for (const InkStroke* s : usable) rasterise(g, *s, origin);
    const double fx = std::floor(tap.x() - origin.x()), fy = std::floor(tap.y() - origin.y());
    if (!(fx >= 0 && fy >= 0 && fx < g.w && fy < g.h)) return {FillDetectionStatus::openRegion, {}};
    const int tx = int(fx), ty = int(fy);
    if (g.at(tx, ty) == 1) return {FillDetectionStatus::tapOnBarrier, {}};
    if (flood(g, tx, ty)) return {FillDetectionStatus::openRegion, {}};
    QList<QPointF> outline = trace(g);
    if (outline.size() < 3) return {FillDetectionStatus::openRegion, {}};
    for (QPointF& p : outline) p += origin;
    return {FillDetectionStatus::success, douglasPeucker(chaikinClosed(outline, 4), 1.5)};
}
