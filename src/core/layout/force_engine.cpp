#include "core/layout/force_engine.h"

#include "core/layout/force_simulation.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace tessik::detail_force_engine {

constexpr double kPi = 3.14159265358979323846;

// One entry per distinct id, in the order of first sight; a later node with
// the same id gives its size and pin.
QList<LayoutNode> distinctNodes(const QList<LayoutNode>& nodes) {
    QHash<QString, int> at;
    QList<LayoutNode> out;
    for (const LayoutNode& n : nodes) {
        const auto found = at.constFind(n.id);
        if (found != at.constEnd()) {
            out[*found] = n;
            continue;
        }
        at.insert(n.id, int(out.size()));
        out << n;
    }
    return out;
}

QList<LayoutRoutedEdge> emitEdges(const LayoutInput& input, const QHash<QString, QPointF>& positions) {
    QList<LayoutRoutedEdge> out;
    for (const LayoutRawEdge& e : input.edges) {
        if (positions.contains(e.from) && positions.contains(e.to)) out << LayoutRoutedEdge{e.from, e.to, {}, e.kind};
    }
    return out;
}

QRectF boundingBox(const QList<LayoutNode>& nodes, const QHash<QString, QPointF>& positions) {
    std::optional<QRectF> bounds;
    for (const LayoutNode& n : nodes) {
        const auto p = positions.constFind(n.id);
        if (p != positions.constEnd()) bounds = uniteLayoutBounds(bounds, nodeRectAt(*p, n.width, n.height));
    }
    return bounds.value_or(QRectF());
}

// Boxes kept `gap` apart: an overlapping pair separates along the axis of
// the smaller overlap; a pinned box never moves and its partner takes all.
// A pair is looked for around each box's whole rectangle, not only around
// its centre's cell, which misses a wide box's neighbours at its far sides;
// and the passes go on while boxes that can move still overlap (a dense
// piece needs hundreds, not eight), within a budget of pair checks.
constexpr int kMaxCollisionPasses = 5000;
constexpr long long kCollisionCheckBudget = 40'000'000;

void collisionPass(const QList<LayoutNode>& nodes, double gap, QHash<QString, QPointF>& positions) {
    std::vector<SimNode> sims;
    sims.reserve(nodes.size());
    for (const LayoutNode& n : nodes) {
        SimNode s;
        s.id = n.id;
        s.width = n.width;
        s.height = n.height;
        s.x = positions.value(n.id).x();
        s.y = positions.value(n.id).y();
        s.pinned = n.pinned;
        sims.push_back(std::move(s));
    }
    const double half = gap / 2;
    SpatialHashGrid grid;
    long long checks = 0;
    for (int pass = 0; pass < kMaxCollisionPasses; ++pass) {
        grid.rebuild(sims);
        // One bit per pair of indexes (at most 500 boxes come here).
        const size_t n = sims.size();
        std::vector<std::uint64_t> handled((n * n + 63) / 64, 0);
        bool movable = false;
        for (int ai = 0; ai < int(sims.size()); ++ai) {
            const QRectF around = nodeRectAt(QPointF(sims[ai].x, sims[ai].y), sims[ai].width + gap, sims[ai].height + gap);
            for (int bi : grid.getNeighborsOfRect(around)) {
                if (bi == ai) continue;
                const size_t bit = size_t(std::min(ai, bi)) * n + size_t(std::max(ai, bi));
                if (handled[bit / 64] & (std::uint64_t(1) << (bit % 64))) continue;
                handled[bit / 64] |= std::uint64_t(1) << (bit % 64);
                ++checks;
                SimNode& a = sims[ai];
                SimNode& b = sims[bi];
                const double ox = (a.width / 2 + half) + (b.width / 2 + half) - std::abs(a.x - b.x);
                const double oy = (a.height / 2 + half) + (b.height / 2 + half) - std::abs(a.y - b.y);
                if (ox <= 0 || oy <= 0) continue;
                if (a.pinned && b.pinned) continue;
                movable = true;
                const double s = a.pinned ? 0.0 : b.pinned ? 1.0 : 0.5;
                if (ox >= oy) {
                    const double t = a.y >= b.y ? 1.0 : -1.0;
                    a.y += s * t * oy;
                    b.y -= (1 - s) * t * oy;
                } else {
                    const double t = a.x >= b.x ? 1.0 : -1.0;
                    a.x += s * t * ox;
                    b.x -= (1 - s) * t * ox;
                }
            }
        }
        if (!movable || checks > kCollisionCheckBudget) break;
    }
    for (const SimNode& s : sims) positions.insert(s.id, QPointF(s.x, s.y));
}

}  // namespace tessik::detail_force_engine

LayoutResult ForceLayoutEngine::compute(const LayoutInput& raw) const {
    if (raw.nodes.isEmpty()) return LayoutResult();
    const LayoutInput input = boundedLayoutInput(raw);
    const int distinct = int(tessik::detail_force_engine::distinctNodes(input.nodes).size());
    return distinct <= options_.maxStressNodes ? computeStress(input) : computeSimulation(input);
}

LayoutResult ForceLayoutEngine::computeStress(const LayoutInput& input) const {
    namespace d = tessik::detail_force_engine;
    const QList<LayoutNode> nodes = d::distinctNodes(input.nodes);
    const int n = int(nodes.size());
    QHash<QString, int> index;
    for (int i = 0; i < n; ++i) index.insert(nodes[i].id, i);
    LayoutResult result;
    if (n == 1) {
        QPointF p(0, 0);
        if (seedPositions_) p = boundedLayoutPoint(seedPositions_->positions.value(nodes[0].id, QPointF(0, 0)));
        result.positions.insert(nodes[0].id, p);
        result.edges = d::emitEdges(input, result.positions);
        result.bounds = nodeRectAt(p, nodes[0].width, nodes[0].height);
        return result;
    }

    std::vector<std::vector<int>> neighbours(n);
    for (const LayoutRawEdge& e : input.edges) {
        const auto a = index.constFind(e.from), b = index.constFind(e.to);
        if (a == index.constEnd() || b == index.constEnd() || *a == *b) continue;
        if (std::find(neighbours[*a].begin(), neighbours[*a].end(), *b) == neighbours[*a].end()) neighbours[*a].push_back(*b);
        if (std::find(neighbours[*b].begin(), neighbours[*b].end(), *a) == neighbours[*b].end()) neighbours[*b].push_back(*a);
    }
    // Hop counts by a search from every node; -1 where no path leads.
    std::vector<int> hops(size_t(n) * n, -1);
    int maxHops = 1;
    for (int s = 0; s < n; ++s) {
        int* row = &hops[size_t(s) * n];
        row[s] = 0;
        std::deque<int> queue{s};
        while (!queue.empty()) {
            const int v = queue.front();
            queue.pop_front();
            for (int w : neighbours[v]) {
                if (row[w] >= 0) continue;
                row[w] = row[v] + 1;
                maxHops = std::max(maxHops, row[w]);
                queue.push_back(w);
            }
        }
    }
    const double unit = options_.hopDistance;
    const auto dist = [&](int a, int b) {
        const int h = hops[size_t(a) * n + b];
        return h < 0 ? unit * (maxHops + 1) : unit * h;
    };

    std::vector<double> x(n, 0), y(n, 0);
    bool seeded = false;
    if (seedPositions_) {
        std::vector<char> found(n, 0);
        for (int i = 0; i < n; ++i) {
            const auto p = seedPositions_->positions.constFind(nodes[i].id);
            if (p == seedPositions_->positions.constEnd()) continue;
            const QPointF b = boundedLayoutPoint(*p);
            x[i] = b.x();
            y[i] = b.y();
            found[i] = 1;
            seeded = true;
        }
        if (seeded) {
            LayoutRandom random(11);
            for (int i = 0; i < n; ++i) {
                if (found[i]) continue;
                const double u = random.next(), v = random.next();
                x[i] = unit * (u - 0.5);
                y[i] = unit * (v - 0.5);
            }
        }
    }
    if (!seeded && n >= options_.pivotMinNodes) {
        // Trilateration from three pivots: the first node, the one farthest
        // from it, and the one farthest from both.
        int b = 0;
        double far = -1;
        for (int i = 0; i < n; ++i) {
            if (dist(0, i) > far) {
                far = dist(0, i);
                b = i;
            }
        }
        const double dd = dist(0, b);
        if (dd > 0) {
            int c = 0;
            far = -1;
            for (int i = 0; i < n; ++i) {
                const double m = std::min(dist(0, i), dist(b, i));
                if (m > far) {
                    far = m;
                    c = i;
                }
            }
            const double cx = (dist(0, c) * dist(0, c) - dist(b, c) * dist(b, c) + dd * dd) / (2 * dd);
            const double cy = std::sqrt(std::max(0.0, dist(0, c) * dist(0, c) - cx * cx));
            for (int i = 0; i < n; ++i) {
                const double xi = (dist(0, i) * dist(0, i) - dist(b, i) * dist(b, i) + dd * dd) / (2 * dd);
                const double h = std::sqrt(std::max(0.0, dist(0, i) * dist(0, i) - xi * xi));
                x[i] = xi;
                if (cy == 0) {
                    y[i] = 0;
                    continue;
                }
                const double ePlus = std::abs(std::hypot(xi - cx, h - cy) - dist(c, i));
                const double eMinus = std::abs(std::hypot(xi - cx, h + cy) - dist(c, i));
                y[i] = ePlus <= eMinus ? h : -h;
            }
            seeded = true;
        }
    }
    if (!seeded) {
        const double radius = std::sqrt(double(n)) * unit / 2;
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * d::kPi * i / n;
            x[i] = radius * std::cos(angle);
            y[i] = radius * std::sin(angle);
        }
    }
    std::vector<char> fixed(n, 0);
    for (int i = 0; i < n; ++i) {
        if (nodes[i].pinned && nodes[i].pinnedPosition) {
            x[i] = nodes[i].pinnedPosition->x();
            y[i] = nodes[i].pinnedPosition->y();
            fixed[i] = 1;
        }
    }

    LayoutRandom jitter(7);
    double previous = std::numeric_limits<double>::infinity();
    for (int iteration = 0; iteration < options_.maxStressIterations; ++iteration) {
        for (int k = 0; k < n; ++k) {
            if (fixed[k]) continue;
            double sw = 0, sx = 0, sy = 0;
            for (int l = 0; l < n; ++l) {
                if (l == k) continue;
                const double dkl = dist(k, l);
                if (!(dkl > 0)) continue;
                const double w = 1 / (dkl * dkl);
                double dx = x[k] - x[l], dy = y[k] - y[l];
                double s = std::sqrt(dx * dx + dy * dy);
                if (s < 1e-6) {
                    dx = jitter.next() - 0.5;
                    dy = jitter.next() - 0.5;
                    s = std::sqrt(dx * dx + dy * dy);
                    if (s < 1e-9) {
                        dx = 1;
                        dy = 0;
                        s = 1;
                    }
                }
                sw += w;
                sx += w * (x[l] + dkl * dx / s);
                sy += w * (y[l] + dkl * dy / s);
            }
            if (sw > 0) {
                x[k] = sx / sw;
                y[k] = sy / sw;
            }
        }
        double stress = 0;
        for (int k = 0; k < n; ++k) {
            for (int l = k + 1; l < n; ++l) {
                const double dkl = dist(k, l);
                if (!(dkl > 0)) continue;
                const double gap = std::hypot(x[k] - x[l], y[k] - y[l]) - dkl;
                stress += gap * gap / (dkl * dkl);
            }
        }
        if (std::isfinite(previous) && previous > 0 && std::abs(previous - stress) / previous < options_.stressTolerance) break;
        previous = stress;
    }
    for (int i = 0; i < n; ++i) result.positions.insert(nodes[i].id, boundedLayoutPoint(QPointF(x[i], y[i])));
    d::collisionPass(nodes, options_.boxGap, result.positions);
    result.edges = d::emitEdges(input, result.positions);
    result.bounds = d::boundingBox(nodes, result.positions);
    return result;
}

LayoutResult ForceLayoutEngine::computeSimulation(const LayoutInput& input) const {
    ForceSimulation sim(input, false, seedPositions_);
    sim.repulsionStrength = options_.repulsionStrength;
    sim.springStrength = options_.springStrength;
    sim.centerGravity = options_.centerGravity;
    sim.collisionPadding = options_.boxGap;
    sim.convergenceThreshold = options_.convergenceThreshold;
    sim.stableTicksRequired = options_.stableTicksRequired;
    sim.edgeNodeRepulsion = options_.edgeNodeRepulsion;
    sim.edgeNodeMargin = options_.edgeNodeMargin;
    for (int ticks = 0; sim.stableTicks < options_.stableTicksRequired && ticks < options_.maxTicks; ++ticks) sim.tick();
    return sim.currentResult();
}
