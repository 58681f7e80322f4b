#include "core/layout/edge_bundling.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessik::detail_edge_bundling {

double length(const QPointF& p) { return std::sqrt(p.x() * p.x() + p.y() * p.y()); }

struct Pair {
    int index;
    double compatibility;
};

struct Bundled {
    QString id;
    QPointF start;
    QPointF end;
    double length = 0;
    std::vector<Pair> partners;
    QList<QPointF> points;
};

// Halves away from zero, as the cycle counts are stated.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

bool finite(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

}  // namespace tessik::detail_edge_bundling

namespace edge_bundling {

QList<QPointF> resample(const QList<QPointF>& points, int n) {
    if (points.size() < 2) return points;
    std::vector<double> cum(points.size(), 0);
    for (qsizetype i = 1; i < points.size(); ++i) cum[i] = cum[i - 1] + tessik::detail_edge_bundling::length(points[i] - points[i - 1]);
    const double total = cum.back();
    QList<QPointF> out;
    out.reserve(n + 2);
    out << points.first();
    if (!(total >= 1e-9)) {
        for (int j = 0; j < n; ++j) out << points.first();
        out << points.last();
        return out;
    }
    qsizetype i = 1;
    for (int j = 1; j <= n; ++j) {
        const double a = j * total / (n + 1);
        while (i < points.size() - 1 && cum[i] < a) ++i;
        const double s = cum[i] - cum[i - 1];
        const double t = s < 1e-9 ? 0 : (a - cum[i - 1]) / s;
        out << points[i - 1] + (points[i] - points[i - 1]) * t;
    }
    out << points.last();
    return out;
}

double visibility(const QPointF& p0, const QPointF& p1, const QPointF& q0, const QPointF& q1) {
    const QPointF d = p1 - p0;
    const double q = QPointF::dotProduct(d, d);
    if (!(q >= 1e-9)) return 0;
    const double t0 = QPointF::dotProduct(q0 - p0, d) / q, t1 = QPointF::dotProduct(q1 - p0, d) / q;
    const double tmin = std::max(0.0, std::min(t0, t1)), tmax = std::min(1.0, std::max(t0, t1));
    if (!(tmax - tmin > 0)) return 0;
    const QPointF i0 = p0 + d * tmin, i1 = p0 + d * tmax;
    const double w = tessik::detail_edge_bundling::length(i1 - i0);
    if (!(w >= 1e-9)) return 0;
    return std::max(0.0, 1 - 2 * tessik::detail_edge_bundling::length((i0 + i1) / 2 - (q0 + q1) / 2) / w);
}

}  // namespace edge_bundling

QList<std::pair<QString, QList<QPointF>>> bundleEdges(const QList<BundledEdgeInput>& inputs) {
    namespace d = tessik::detail_edge_bundling;
    QList<std::pair<QString, QList<QPointF>>> out;
    QHash<QString, qsizetype> slot;
    const auto put = [&](const QString& id, QList<QPointF> points) {
        const auto at = slot.constFind(id);
        if (at != slot.constEnd()) {
            out[*at].second = std::move(points);
            return;
        }
        slot.insert(id, out.size());
        out.push_back({id, std::move(points)});
    };
    const int n = int(inputs.size());
    if (n == 0) return out;
    if (n > edge_bundling::kMaxBundledEdges) {
        for (const BundledEdgeInput& e : inputs) put(e.id, {e.start, e.end});
        return out;
    }
    int cycles = 6, iterations = 60;
    if (n > 300) {
        const double t = std::clamp((n - 300) / 500.0, 0.0, 1.0);
        cycles = std::clamp(d::roundHalfAway(6 - 3 * t), 3, 6);
        iterations = std::clamp(d::roundHalfAway((1 - 0.6 * t) * 60), 15, 60);
    }
    std::vector<d::Bundled> edges;
    for (const BundledEdgeInput& e : inputs) {
        const double len = d::length(e.end - e.start);
        // A point-like or non-finite edge takes no part: it stays its two ends.
        if (!(len >= 0.001) || !std::isfinite(len)) {
            put(e.id, {e.start, e.end});
            continue;
        }
        edges.push_back({e.id, e.start, e.end, len, {}, {e.start, e.end}});
    }
    const int m = int(edges.size());
    for (int i = 0; i < m; ++i) {
        const QPointF vi = edges[i].end - edges[i].start, mi = (edges[i].start + edges[i].end) / 2;
        for (int j = i + 1; j < m; ++j) {
            const QPointF vj = edges[j].end - edges[j].start, mj = (edges[j].start + edges[j].end) / 2;
            const double li = edges[i].length, lj = edges[j].length;
            const double ca = std::abs(QPointF::dotProduct(vi, vj)) / (li * lj);
            const double avg = (li + lj) / 2, lo = std::min(li, lj), hi = std::max(li, lj);
            const double cs = 2 / (avg / lo + hi / avg);
            const double cp = avg / (avg + d::length(mi - mj));
            const double cv = std::min(edge_bundling::visibility(edges[i].start, edges[i].end, edges[j].start, edges[j].end),
                                       edge_bundling::visibility(edges[j].start, edges[j].end, edges[i].start, edges[i].end));
            const double c = ca * cs * cp * cv;
            if (c >= 0.05) {
                edges[i].partners.push_back({j, c});
                edges[j].partners.push_back({i, c});
            }
        }
    }
    int subdivisions = 1;
    double step = 0.04;
    std::vector<QList<QPointF>> next(m);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (d::Bundled& e : edges) e.points = edge_bundling::resample(e.points, subdivisions);
        for (int it = 0; it < iterations; ++it) {
            for (int k = 0; k < m; ++k) {
                const QList<QPointF>& pts = edges[k].points;
                QList<QPointF> moved = pts;
                const double kp = 0.1 / (edges[k].length * (subdivisions + 1));
                for (int l = 1; l <= subdivisions; ++l) {
                    const QPointF p = pts[l];
                    QPointF force = (pts[l - 1] + pts[l + 1] - 2 * p) * kp;
                    for (const d::Pair& partner : edges[k].partners) {
                        const QPointF q = edges[partner.index].points[l];
                        const double r = d::length(q - p);
                        if (r > 0.000001) force += (q - p) * (partner.compatibility / r);
                    }
                    moved[l] = p + force * step;
                }
                next[k] = std::move(moved);
            }
            for (int k = 0; k < m; ++k) edges[k].points = std::move(next[k]);
        }
        iterations = std::max(15, 2 * iterations / 3);
        subdivisions *= 2;
        step /= 2;
    }
    for (const d::Bundled& e : edges) put(e.id, e.points);
    return out;
}
