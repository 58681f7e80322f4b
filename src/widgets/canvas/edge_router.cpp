#include "widgets/canvas/edge_router.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <vector>

namespace tessik::detail_edge_router {

double cross(const QPointF& u, const QPointF& v) { return u.x() * v.y() - u.y() * v.x(); }

bool sameRect(const QRectF& a, const QRectF& b) {
    return a.left() == b.left() && a.top() == b.top() && a.right() == b.right() && a.bottom() == b.bottom();
}

QRectF grown(const QRectF& r, double by) { return QRectF(QPointF(r.left() - by, r.top() - by), QPointF(r.right() + by, r.bottom() + by)); }

bool finite(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }
bool finite(const QRectF& r) { return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom()); }

}  // namespace tessik::detail_edge_router

double EdgeRouter::heuristic(int colA, int rowA, int colB, int rowB) { return double(std::abs(colA - colB) + std::abs(rowA - rowB)); }

QList<QPointF> EdgeRouter::route(const QPointF& to, const QList<QRectF>& obstacles, const QRectF& fromRect, const QPointF& from,
                                 const QRectF& toRect) const {
    namespace d = tessik::detail_edge_router;
    const QPointF delta = to - from;
    if (!d::finite(from) || !d::finite(to) || !(QPointF::dotProduct(delta, delta) >= 1)) return {};
    const double m = options.margin;
    QList<QRectF> blocked;
    for (const QRectF& r : obstacles) {
        if (!d::finite(r) || d::sameRect(r, fromRect) || d::sameRect(r, toRect)) continue;
        blocked << d::grown(r, m);
    }
    if (!segmentHitsAny(from, to, blocked)) return {};

    double left = std::min(from.x(), to.x()) - 8, top = std::min(from.y(), to.y()) - 8;
    double right = std::max(from.x(), to.x()) + 8, bottom = std::max(from.y(), to.y()) + 8;
    for (const QRectF& r : blocked) {
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
    }
    left -= 2 * m;
    top -= 2 * m;
    right += 2 * m;
    bottom += 2 * m;
    const double width = right - left, height = bottom - top;
    const int maxCells = std::max(2, options.maxCells);
    const double c = std::max(std::max(width, height) / maxCells, std::max(options.minCellSize, 1e-9));
    if (!std::isfinite(c)) return {};
    const int cols = int(std::clamp(std::ceil(width / c), 2.0, double(maxCells)));
    const int rows = int(std::clamp(std::ceil(height / c), 2.0, double(maxCells)));
    const auto colOf = [&](double x, bool up) {
        const double v = up ? std::ceil((x - left) / c) : std::floor((x - left) / c);
        return int(std::clamp(v, 0.0, double(cols - 1)));
    };
    const auto rowOf = [&](double y, bool up) {
        const double v = up ? std::ceil((y - top) / c) : std::floor((y - top) / c);
        return int(std::clamp(v, 0.0, double(rows - 1)));
    };
    std::vector<char> wall(size_t(cols) * rows, 0);
    const auto mark = [&](const QRectF& r, char value) {
        const int c0 = colOf(r.left(), false), c1 = colOf(r.right(), true);
        const int r0 = rowOf(r.top(), false), r1 = rowOf(r.bottom(), true);
        for (int row = r0; row <= r1; ++row) {
            for (int col = c0; col <= c1; ++col) wall[size_t(col) + size_t(cols) * row] = value;
        }
    };
    for (const QRectF& r : blocked) mark(r, 1);
    if (d::finite(fromRect)) mark(d::grown(fromRect, m / 2), 0);
    if (d::finite(toRect)) mark(d::grown(toRect, m / 2), 0);
    const int startCol = colOf(from.x(), false), startRow = rowOf(from.y(), false);
    const int goalCol = colOf(to.x(), false), goalRow = rowOf(to.y(), false);
    const int start = startCol + cols * startRow, goal = goalCol + cols * goalRow;
    if (start == goal) return {};
    wall[start] = wall[goal] = 0;

    const size_t cellCount = size_t(cols) * rows;
    std::vector<double> g(cellCount, std::numeric_limits<double>::infinity());
    std::vector<int> parent(cellCount, -1);
    std::vector<signed char> entry(cellCount, -1);
    std::map<double, std::deque<int>> open;
    g[start] = 0;
    open[heuristic(startCol, startRow, goalCol, goalRow) * c].push_back(start);
    static constexpr int kDx[4] = {1, 0, -1, 0};
    static constexpr int kDy[4] = {0, 1, 0, -1};
    // Without a closed set a cell may come out again with a lower cost; the
    // number of expansions is still capped so no input makes it unbounded.
    const size_t maxExpansions = cellCount * 16;
    size_t expansions = 0;
    bool reached = false;
    while (!open.empty()) {
        auto first = open.begin();
        const int cell = first->second.front();
        first->second.pop_front();
        if (first->second.empty()) open.erase(first);
        if (cell == goal) {
            reached = true;
            break;
        }
        if (++expansions > maxExpansions) return {};
        const int col = cell % cols, row = cell / cols;
        for (int dir = 0; dir < 4; ++dir) {
            const int nc = col + kDx[dir], nr = row + kDy[dir];
            if (nc < 0 || nr < 0 || nc >= cols || nr >= rows) continue;
            const int next = nc + cols * nr;
            if (wall[next]) continue;
            const double turn = (entry[cell] == -1 || entry[cell] == dir) ? 0 : c * options.bendPenalty;
            const double w = g[cell] + c + turn;
            if (w < g[next]) {
                g[next] = w;
                parent[next] = cell;
                entry[next] = static_cast<signed char>(dir);
                open[w + heuristic(nc, nr, goalCol, goalRow) * c].push_back(next);
            }
        }
    }
    if (!reached) return {};
    std::vector<int> cells;
    for (int at = goal; at != -1; at = parent[at]) {
        cells.push_back(at);
        if (cells.size() > cellCount) return {};
    }
    if (cells.back() != start) return {};
    std::reverse(cells.begin(), cells.end());
    std::vector<QPointF> path;
    path.reserve(cells.size());
    for (int cell : cells) path.push_back(QPointF(left + (cell % cols + 0.5) * c, top + (cell / cols + 0.5) * c));
    path.front() = from;
    path.back() = to;
    QList<QPointF> corners;
    for (size_t j = 1; j + 1 < path.size(); ++j) {
        if (std::abs(d::cross(path[j] - path[j - 1], path[j + 1] - path[j])) > 0.5) corners << path[j];
    }
    QList<QPointF> kept;
    QPointF anchor = from;
    for (qsizetype i = 0; i < corners.size(); ++i) {
        const QPointF next = i + 1 < corners.size() ? corners[i + 1] : to;
        if (segmentHitsAny(anchor, next, blocked)) {
            kept << corners[i];
            anchor = corners[i];
        }
    }
    return kept;
}

bool segmentsIntersect(const QPointF& p1, const QPointF& p2, const QPointF& p3, const QPointF& p4) {
    namespace d = tessik::detail_edge_router;
    const double d1 = d::cross(p4 - p3, p1 - p3), d2 = d::cross(p4 - p3, p2 - p3);
    if (d1 == 0 || d2 == 0 || (d1 > 0) == (d2 > 0)) return false;
    const double d3 = d::cross(p2 - p1, p3 - p1), d4 = d::cross(p2 - p1, p4 - p1);
    return d3 != 0 && d4 != 0 && (d3 > 0) != (d4 > 0);
}

bool segmentIntersectsRect(const QPointF& a, const QPointF& b, const QRectF& rect) {
    const double l = rect.left(), t = rect.top(), r = rect.right(), bt = rect.bottom();
    if (std::max(a.x(), b.x()) < l || std::min(a.x(), b.x()) > r || std::max(a.y(), b.y()) < t || std::min(a.y(), b.y()) > bt) return false;
    const auto inside = [&](const QPointF& p) { return l <= p.x() && p.x() < r && t <= p.y() && p.y() < bt; };
    if (inside(a) || inside(b)) return true;
    const QPointF tl(l, t), tr(r, t), br(r, bt), bl(l, bt);
    return segmentsIntersect(a, b, tl, tr) || segmentsIntersect(a, b, tr, br) || segmentsIntersect(a, b, br, bl) ||
           segmentsIntersect(a, b, bl, tl);
}

bool segmentHitsAny(const QPointF& a, const QPointF& b, const QList<QRectF>& rects) {
    return std::any_of(rects.begin(), rects.end(), [&](const QRectF& r) { return segmentIntersectsRect(a, b, r); });
}

bool polylineHitsAnyRect(const QList<QPointF>& points, const QList<QRectF>& rects) {
    if (points.size() < 2 || rects.isEmpty()) return false;
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (segmentHitsAny(points[i - 1], points[i], rects)) return true;
    }
    return false;
}
