#include "core/layout/force_simulation.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>

double LayoutRandom::next() {
    // splitmix64: one multiply-xorshift step per draw, top 53 bits as the fraction.
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

int SpatialHashGrid::cellOf(double v) {
    // Truncated towards zero; kept within the 16 bits a key holds per axis.
    if (std::isnan(v)) return 0;
    return int(std::clamp(std::trunc(v / kCellSize), -32767.0, 32767.0));
}

std::uint32_t SpatialHashGrid::cellKey(int cx, int cy) {
    return (std::uint32_t((cx + 32767) & 0xFFFF) << 16) | std::uint32_t((cy + 32767) & 0xFFFF);
}

void SpatialHashGrid::rebuild(const std::vector<SimNode>& nodes) {
    for (auto& cell : cells_) cell.second.clear();
    oversized_.clear();
    count_ = int(nodes.size());
    span_.resize(nodes.size());
    for (int i = 0; i < count_; ++i) {
        const SimNode& n = nodes[i];
        const int x0 = cellOf(n.x - n.width / 2), x1 = cellOf(n.x + n.width / 2);
        const int y0 = cellOf(n.y - n.height / 2), y1 = cellOf(n.y + n.height / 2);
        if (x1 - x0 >= kMaxCellSpan || y1 - y0 >= kMaxCellSpan) {
            oversized_.push_back(i);
            span_[size_t(i)] = {1, 0, 0, 0};
            continue;
        }
        span_[size_t(i)] = {x0, y0, x1, y1};
        for (int cx = x0; cx <= x1; ++cx) {
            for (int cy = y0; cy <= y1; ++cy) cells_[cellKey(cx, cy)].push_back(i);
        }
    }
}

void SpatialHashGrid::freshMarks() const {
    if (int(mark_.size()) != count_ || query_ == std::numeric_limits<int>::max()) {
        mark_.assign(count_, 0);
        query_ = 0;
    }
    ++query_;
}

void SpatialHashGrid::collectCell(std::uint32_t key, std::vector<int>& out) const {
    const auto cell = cells_.find(key);
    if (cell == cells_.end()) return;
    for (int i : cell->second) {
        if (mark_[i] == query_) continue;
        mark_[i] = query_;
        out.push_back(i);
    }
}

std::vector<int> SpatialHashGrid::getNeighbors(double x, double y) const {
    std::vector<int> out;
    freshMarks();
    const int cx = cellOf(x), cy = cellOf(y);
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            collectCell(cellKey(cx + dx, cy + dy), out);
        }
    }
    for (int i : oversized_) out.push_back(i);
    return out;
}

bool SpatialHashGrid::offersAround(int node, int cx, int cy) const {
    const auto& [x0, y0, x1, y1] = span_[size_t(node)];
    if (x0 > x1) return true;
    return x0 <= cx + 1 && x1 >= cx - 1 && y0 <= cy + 1 && y1 >= cy - 1;
}

std::vector<int> SpatialHashGrid::getNeighborsOfRect(const QRectF& rect) const {
    const int x0 = cellOf(rect.left()) - 1, x1 = cellOf(rect.right()) + 1;
    const int y0 = cellOf(rect.top()) - 1, y1 = cellOf(rect.bottom()) + 1;
    std::vector<int> out;
    if (x1 - x0 > kMaxCellSpan || y1 - y0 > kMaxCellSpan) {
        out.resize(count_);
        for (int i = 0; i < count_; ++i) out[i] = i;
        return out;
    }
    freshMarks();
    for (int cx = x0; cx <= x1; ++cx) {
        for (int cy = y0; cy <= y1; ++cy) {
            collectCell(cellKey(cx, cy), out);
        }
    }
    for (int i : oversized_) out.push_back(i);
    return out;
}

ForceSimulation::ForceSimulation(const LayoutInput& raw, bool hierarchical, const std::optional<LayoutResult>& seed,
                                 std::optional<double> boundaryWidth, std::optional<double> boundaryHeight)
    : hierarchical(hierarchical), boundaryWidth(boundaryWidth), boundaryHeight(boundaryHeight) {
    const LayoutInput input = boundedLayoutInput(raw);
    rawEdges_ = input.edges;
    nodes_.reserve(input.nodes.size());
    for (const LayoutNode& n : input.nodes) {
        SimNode s;
        s.id = n.id;
        s.width = n.width;
        s.height = n.height;
        s.group = n.group;
        const auto at = seed ? seed->positions.constFind(n.id) : QHash<QString, QPointF>::const_iterator();
        if (seed && at != seed->positions.constEnd()) {
            const QPointF p = boundedLayoutPoint(*at);
            s.x = p.x();
            s.y = p.y();
        } else {
            s.x = random_.next() * 400 - 200;
            s.y = random_.next() * 400 - 200;
        }
        nodesById_.insert(n.id, int(nodes_.size()));
        nodes_.push_back(std::move(s));
    }
    {
        std::vector<int> order(nodes_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return nodes_[a].id < nodes_[b].id; });
        idRank_.assign(nodes_.size(), 0);
        for (size_t k = 1; k < order.size(); ++k) {
            idRank_[order[k]] = nodes_[order[k - 1]].id == nodes_[order[k]].id ? idRank_[order[k - 1]] : int(k);
        }
    }
    QHash<QString, int> degree;
    for (const LayoutRawEdge& e : rawEdges_) {
        ++degree[e.from];
        ++degree[e.to];
    }
    for (const LayoutRawEdge& e : rawEdges_) {
        const auto a = nodesById_.constFind(e.from), b = nodesById_.constFind(e.to);
        if (a == nodesById_.constEnd() || b == nodesById_.constEnd()) continue;
        const double bonus = std::clamp(degreeSpringFactor * std::sqrt(double(std::max(degree.value(e.from), degree.value(e.to)))), 0.0,
                                        maxDegreeSpringBonus);
        edges_.push_back({e.from, e.to, (nodes_[*a].height + nodes_[*b].height) / 2 + collisionPadding + 24 + bonus});
        springEnds_.push_back({*a, *b});
    }
    if (!nodes_.empty()) {
        double sx = 0, sy = 0;
        for (const SimNode& n : nodes_) {
            sx += n.x;
            sy += n.y;
        }
        centerX_ = sx / double(nodes_.size());
        centerY_ = sy / double(nodes_.size());
    }
    if (boundaryWidth && boundaryHeight) {
        centerX_ = *boundaryWidth / 2;
        centerY_ = *boundaryHeight / 2;
    }
}

SimNode* ForceSimulation::node(const QString& id) {
    const auto at = nodesById_.constFind(id);
    return at == nodesById_.constEnd() ? nullptr : &nodes_[*at];
}

void ForceSimulation::tick() {
    if (nodes_.empty()) {
        stableTicks = stableTicksRequired;
        return;
    }
    grid_.rebuild(nodes_);
    const double temperature = tickCount_ < 50 ? 1.0 : std::max(0.0, 1.0 - (tickCount_ - 50) * 0.025);
    applyRepulsion(temperature);
    applySpringAttraction();
    applyEdgeNodeRepulsion();
    if (temperature > 0.01) applyClusterForce(temperature);
    applyCenterGravity();

    const int t = ++tickCount_;
    double d = damping;
    if (t >= 500) d = 0.2;
    else if (t >= 150) d = 0.85 * (1 - (t - 150) / 350.0 * 0.65);
    if (t >= 150 && lastDisplacement > 0 && lastDisplacement < convergenceThreshold * 1.5) d = std::max(0.1, d * 0.85);

    double maxStep = 0;
    for (SimNode& n : nodes_) {
        n.vx *= d;
        n.vy *= d;
        if (n.pinned) {
            n.vx = n.vy = 0;
            continue;
        }
        // A non-finite force (from an extreme tunable) must not poison the layout.
        if (!std::isfinite(n.vx)) n.vx = 0;
        if (!std::isfinite(n.vy)) n.vy = 0;
        n.vx = std::clamp(n.vx, -50.0, 50.0);
        n.vy = std::clamp(n.vy, -50.0, 50.0);
        n.x += n.vx;
        n.y += n.vy;
        maxStep = std::max(maxStep, std::sqrt(n.vx * n.vx + n.vy * n.vy));
    }
    if (hierarchical) enforceHierarchyPositions();
    lastDisplacement = maxStep;
    if (maxStep < convergenceThreshold) ++stableTicks;
    else stableTicks = 0;
    grid_.rebuild(nodes_);
    resolveCollisions();
}

void ForceSimulation::applyRepulsion(double temperature) {
    for (int ai = 0; ai < int(nodes_.size()); ++ai) {
        SimNode& a = nodes_[ai];
        for (int bi : grid_.getNeighbors(a.x, a.y)) {
            if (bi == ai) continue;
            if (!(idRank_[ai] < idRank_[bi])) continue;
            SimNode& b = nodes_[bi];
            double dx = a.x - b.x, dy = a.y - b.y;
            double s = dx * dx + dy * dy;
            if (s > 90000) continue;
            if (s < 1) {
                dx = (random_.next() - 0.5) * 2;
                dy = (random_.next() - 0.5) * 2;
                s = dx * dx + dy * dy;
                if (s < 1e-12) {
                    dx = 1;
                    s = 1;
                }
            }
            const double k = (!a.group || !b.group || *a.group == *b.group) ? 1.0 : 1 + (crossGroupRepulsion - 1) * temperature;
            const double f = repulsionStrength / s * k / std::sqrt(s);
            a.vx += dx * f;
            a.vy += dy * f;
            b.vx -= dx * f;
            b.vy -= dy * f;
        }
    }
}

void ForceSimulation::applySpringAttraction() {
    for (size_t i = 0; i < edges_.size(); ++i) {
        SimNode& s = nodes_[springEnds_[i].first];
        SimNode& t = nodes_[springEnds_[i].second];
        const double dx = t.x - s.x, dy = t.y - s.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        if (len < 0.01) continue;
        const double f = (len - edges_[i].restLength) * springStrength;
        s.vx += dx / len * f;
        s.vy += dy / len * f;
        t.vx -= dx / len * f;
        t.vy -= dy / len * f;
    }
}

void ForceSimulation::applyEdgeNodeRepulsion() {
    // A node whose centre lies farther from a spring than the largest reach
    // of any node cannot be pushed by it, so the exact test runs only for
    // the nodes of the grid cells near the spring: the same forces as
    // testing every node, at a fraction of the cost. Each node takes at most
    // one push per spring, so the order the cells hand them in changes
    // nothing. The grid is its own, by centre, with cells as large as that
    // reach: the 100-unit cells of repulsion offered several times the nodes
    // that can be reached.
    struct Probe {
        double x, y, reach;
        int rank;
        bool pinned;
    };
    const int n = int(nodes_.size());
    std::vector<Probe> probes(nodes_.size());
    double reachAll = 0;
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (int k = 0; k < n; ++k) {
        const SimNode& p = nodes_[k];
        probes[k] = {p.x, p.y, std::sqrt(p.width * p.width + p.height * p.height) / 2 + edgeNodeMargin, idRank_[k], p.pinned};
        reachAll = std::max(reachAll, probes[k].reach);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    if (n == 0 || edges_.empty() || !(reachAll > 0) || !std::isfinite(reachAll)) return;
    // Cells of the reach, grown while the grid would have far more cells than nodes.
    double cell = reachAll;
    const double spanX = std::max(0.0, maxX - minX), spanY = std::max(0.0, maxY - minY);
    const double most = 4.0 * n + 4096;
    while ((spanX / cell + 1) * (spanY / cell + 1) > most) cell *= 2;
    const int gx = int(spanX / cell) + 1, gy = int(spanY / cell) + 1;
    const auto column = [&](double x) { return int(std::clamp(std::floor((x - minX) / cell), 0.0, double(gx - 1))); };
    const auto row = [&](double y) { return int(std::clamp(std::floor((y - minY) / cell), 0.0, double(gy - 1))); };
    std::vector<int> cellStart(size_t(gx) * size_t(gy) + 1, 0);
    std::vector<int> cellOf(nodes_.size());
    for (int k = 0; k < n; ++k) {
        cellOf[k] = column(probes[k].x) * gy + row(probes[k].y);
        ++cellStart[size_t(cellOf[k]) + 1];
    }
    for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
    std::vector<int> members(nodes_.size());
    {
        std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
        for (int k = 0; k < n; ++k) members[size_t(fill[size_t(cellOf[k])]++)] = k;
    }

    // The pushes of the springs from..to − 1, added to (vx, vy) of each node
    // in spring order.
    const auto pushFrom = [&](size_t from, size_t to, double* vx, double* vy) {
        for (size_t i = from; i < to; ++i) {
            const int si = springEnds_[i].first, ti = springEnds_[i].second;
            const double sx = nodes_[si].x, sy = nodes_[si].y;
            const double ex = nodes_[ti].x - sx, ey = nodes_[ti].y - sy;
            const double q = ex * ex + ey * ey;
            if (q < 1) continue;
            const double nx = -ey / std::sqrt(q), ny = ex / std::sqrt(q);
            const double left = std::min(sx, sx + ex) - reachAll, right = std::max(sx, sx + ex) + reachAll;
            const double top = std::min(sy, sy + ey) - reachAll, bottom = std::max(sy, sy + ey) + reachAll;
            // Equal ranks are equal ids: a node that shares an end's id is that end.
            const int sourceRank = idRank_[si], targetRank = idRank_[ti];
            const int c0 = column(left), c1 = column(right);
            for (int cx = c0; cx <= c1; ++cx) {
                // The band's rows in this column: the spring's y where its x
                // comes within the reach of the column, widened by the reach.
                double r0 = 0, r1 = 1;
                if (std::abs(ex) > 1e-12) {
                    const double lo = (minX + cx * cell - reachAll - sx) / ex, hi = (minX + (cx + 1) * cell + reachAll - sx) / ex;
                    r0 = std::clamp(std::min(lo, hi), 0.0, 1.0);
                    r1 = std::clamp(std::max(lo, hi), 0.0, 1.0);
                }
                const double ya = sy + r0 * ey, yb = sy + r1 * ey;
                const int rowFirst = row(std::min(ya, yb) - reachAll), rowLast = row(std::max(ya, yb) + reachAll);
                const size_t first = size_t(cellStart[size_t(cx) * gy + rowFirst]);
                const size_t last = size_t(cellStart[size_t(cx) * gy + rowLast + 1]);
                for (size_t m = first; m < last; ++m) {
                    const int k = members[m];
                    const Probe& p = probes[size_t(k)];
                    if (p.x < left || p.x > right || p.y < top || p.y > bottom || p.pinned) continue;
                    if (p.rank == sourceRank || p.rank == targetRank) continue;
                    const double t = std::clamp(((p.x - sx) * ex + (p.y - sy) * ey) / q, 0.0, 1.0);
                    const double rx = p.x - (sx + t * ex), ry = p.y - (sy + t * ey);
                    const double delta = std::sqrt(rx * rx + ry * ry);
                    if (delta >= p.reach) continue;
                    const double g = (1 - delta / p.reach) * edgeNodeRepulsion;
                    if (delta >= 0.5) {
                        vx[k] += rx / delta * g;
                        vy[k] += ry / delta * g;
                    } else {
                        vx[k] += nx * g;
                        vy[k] += ny * g;
                    }
                }
            }
        }
    };
    std::vector<double> vx(nodes_.size()), vy(nodes_.size());
    if (n < kParallelEdgeNodes || edges_.size() < size_t(kParallelEdgeNodes)) {
        for (int k = 0; k < n; ++k) vx[size_t(k)] = nodes_[size_t(k)].vx, vy[size_t(k)] = nodes_[size_t(k)].vy;
        pushFrom(0, edges_.size(), vx.data(), vy.data());
        for (int k = 0; k < n; ++k) nodes_[size_t(k)].vx = vx[size_t(k)], nodes_[size_t(k)].vy = vy[size_t(k)];
        return;
    }
    // A large graph splits its springs into a fixed number of runs, each
    // summing its pushes apart, then adds them in run order: the same sums
    // whichever threads take the runs, and on any machine.
    constexpr int kRuns = 8;
    std::vector<std::vector<double>> runX(kRuns, std::vector<double>(nodes_.size())), runY = runX;
    QSemaphore done;
    for (int r = 0; r < kRuns; ++r) {
        const size_t from = edges_.size() * size_t(r) / kRuns, to = edges_.size() * size_t(r + 1) / kRuns;
        const auto job = [&, r, from, to] {
            pushFrom(from, to, runX[size_t(r)].data(), runY[size_t(r)].data());
            done.release();
        };
        // A run the busy pool cannot take now is done here.
        if (!QThreadPool::globalInstance()->tryStart(job)) job();
    }
    done.acquire(kRuns);
    for (int k = 0; k < n; ++k) {
        SimNode& moved = nodes_[size_t(k)];
        double dx = 0, dy = 0;
        for (int r = 0; r < kRuns; ++r) dx += runX[size_t(r)][size_t(k)], dy += runY[size_t(r)][size_t(k)];
        moved.vx += dx;
        moved.vy += dy;
    }
}

void ForceSimulation::applyClusterForce(double temperature) {
    struct Sum {
        double x = 0;
        double y = 0;
        int count = 0;
    };
    QHash<QString, Sum> sums;
    for (const SimNode& n : nodes_) {
        if (!n.group) continue;
        Sum& s = sums[*n.group];
        s.x += n.x;
        s.y += n.y;
        ++s.count;
    }
    for (SimNode& n : nodes_) {
        if (!n.group) continue;
        const Sum s = sums.value(*n.group);
        if (s.count < 2) continue;
        const double vx = s.x / s.count - n.x, vy = s.y / s.count - n.y;
        if (std::sqrt(vx * vx + vy * vy) <= clusterMinDistance) continue;
        n.vx += vx * temperature * clusterStrength;
        n.vy += vy * temperature * clusterStrength;
    }
}

void ForceSimulation::applyCenterGravity() {
    for (SimNode& n : nodes_) {
        n.vx += (centerX_ - n.x) * centerGravity;
        n.vy += (centerY_ - n.y) * centerGravity;
    }
}

void ForceSimulation::enforceHierarchyPositions() {
    for (const auto& [si, ti] : springEnds_) {
        SimNode& a = nodes_[si];
        SimNode& b = nodes_[ti];
        const double gap = b.y - a.y;
        const double needed = (a.height + b.height) / 2 + 24;
        if (gap >= needed || (a.pinned && b.pinned)) continue;
        const double c = (needed - gap) * 0.5;
        if (b.pinned) {
            a.y -= c;
            a.vy *= 0.5;
        } else if (a.pinned) {
            b.y += c;
            b.vy *= 0.5;
        } else {
            b.y += c / 2;
            a.y -= c / 2;
            a.vy *= 0.5;
            b.vy *= 0.5;
        }
    }
}

void ForceSimulation::resolveCollisions() {
    const double p = collisionPadding / 2;
    // Pairs are handled once per pass, at the turn of whichever node meets
    // the other first. The lower index has its turn first; a node skips a
    // lower one whose neighbours, taken around the cell it stood in at its
    // turn, held it already.
    const size_t n = nodes_.size();
    std::vector<std::pair<int, int>> turnCell(n);
    for (int pass = 0; pass < 4; ++pass) {
        if (pass > 0) grid_.rebuild(nodes_);
        bool collided = false;
        for (int ai = 0; ai < int(n); ++ai) {
            turnCell[size_t(ai)] = {SpatialHashGrid::cellOf(nodes_[ai].x), SpatialHashGrid::cellOf(nodes_[ai].y)};
            const std::vector<int> near = grid_.getNeighbors(nodes_[ai].x, nodes_[ai].y);
            for (int bi : near) {
                if (bi == ai) continue;
                if (bi < ai && grid_.offersAround(ai, turnCell[size_t(bi)].first, turnCell[size_t(bi)].second)) continue;
                SimNode& a = nodes_[ai];
                SimNode& b = nodes_[bi];
                const double ox = a.width / 2 + p + b.width / 2 + p - std::abs(a.x - b.x);
                if (ox <= 0) continue;
                const double oy = a.height / 2 + p + b.height / 2 + p - std::abs(a.y - b.y);
                if (oy <= 0) continue;
                collided = true;
                if (a.pinned && b.pinned) continue;
                const bool vertical = ox >= oy;
                const double overlap = vertical ? oy : ox;
                const double sign = (vertical ? a.y >= b.y : a.x >= b.x) ? 1.0 : -1.0;
                const double shareA = a.pinned ? 0.0 : b.pinned ? 1.0 : 0.5;
                double& ac = vertical ? a.y : a.x;
                double& bc = vertical ? b.y : b.x;
                ac += sign * overlap * shareA;
                bc -= sign * overlap * (1 - shareA);
            }
        }
        if (!collided) break;
    }
}

LayoutResult ForceSimulation::currentResult() const {
    LayoutResult r;
    std::optional<QRectF> bounds;
    for (const SimNode& n : nodes_) {
        r.positions.insert(n.id, QPointF(n.x, n.y));
        bounds = uniteLayoutBounds(bounds, nodeRectAt(QPointF(n.x, n.y), n.width, n.height));
    }
    for (const LayoutRawEdge& e : rawEdges_) {
        if (nodesById_.contains(e.from) && nodesById_.contains(e.to)) r.edges << LayoutRoutedEdge{e.from, e.to, {}, e.kind};
    }
    r.bounds = bounds.value_or(QRectF());
    return r;
}

QList<QString> ForceSimulation::pinnedNodeIds() const {
    QList<QString> out;
    for (const SimNode& n : nodes_) {
        if (n.pinned && !out.contains(n.id)) out << n.id;
    }
    return out;
}

void ForceSimulation::startDrag(const QString& id) {
    draggedNodeId = id;
    if (SimNode* n = node(id)) {
        n->pinned = true;
        n->vx = n->vy = 0;
        stableTicks = 0;
    }
}

void ForceSimulation::updateDrag(const QString& id, const QPointF& position) {
    if (SimNode* n = node(id)) {
        const QPointF p = boundedLayoutPoint(position);
        n->x = p.x();
        n->y = p.y();
        n->vx = n->vy = 0;
    }
}

void ForceSimulation::endDrag() { draggedNodeId.reset(); }

void ForceSimulation::pinNode(const QString& id, const QPointF& position) {
    if (SimNode* n = node(id)) {
        const QPointF p = boundedLayoutPoint(position);
        n->pinned = true;
        n->x = p.x();
        n->y = p.y();
        n->vx = n->vy = 0;
    }
}

void ForceSimulation::unpinNode(const QString& id) {
    if (SimNode* n = node(id)) n->pinned = false;
}

void ForceSimulation::updateBoundary(double width, double height) {
    centerX_ = width / 2;
    centerY_ = height / 2;
}

void ForceSimulation::restart() {
    for (SimNode& n : nodes_) n.vx = n.vy = 0;
    stableTicks = 0;
    tickCount_ = 0;
}
