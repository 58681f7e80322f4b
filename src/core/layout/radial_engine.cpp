#include "core/layout/radial_engine.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <vector>

namespace tessik::detail_radial_engine {

// The single source, else the node with most edge ends (the smaller id on a tie).
int chooseCenter(const QStringList& ids, const QHash<QString, int>& index, const QList<LayoutRawEdge>& edges,
                 const std::vector<int>& degree) {
    std::vector<char> hasIncoming(ids.size(), 0);
    for (const LayoutRawEdge& e : edges) {
        if (e.from == e.to || !index.contains(e.from) || !index.contains(e.to)) continue;
        hasIncoming[index.value(e.to)] = 1;
    }
    int source = -1, sources = 0;
    for (int i = 0; i < int(ids.size()); ++i) {
        if (!hasIncoming[i]) {
            ++sources;
            source = i;
        }
    }
    if (sources == 1) return source;
    int best = 0;
    for (int i = 1; i < int(ids.size()); ++i) {
        if (degree[i] > degree[best] || (degree[i] == degree[best] && ids[i] < ids[best])) best = i;
    }
    return best;
}

}  // namespace tessik::detail_radial_engine

LayoutResult RadialLayoutEngine::compute(const LayoutInput& raw) const {
    namespace d = tessik::detail_radial_engine;
    if (raw.nodes.isEmpty()) return LayoutResult();
    const LayoutInput input = boundedLayoutInput(raw);
    QHash<QString, int> index;
    QStringList ids;
    std::vector<LayoutNode> nodes;
    for (const LayoutNode& n : input.nodes) {
        const auto at = index.constFind(n.id);
        if (at != index.constEnd()) {
            nodes[*at] = n;
            continue;
        }
        index.insert(n.id, int(ids.size()));
        ids << n.id;
        nodes.push_back(n);
    }
    const int n = int(ids.size());
    LayoutResult result;
    if (n == 1) {
        result.positions.insert(ids[0], QPointF(0, 0));
        result.bounds = nodeRectAt(QPointF(0, 0), nodes[0].width, nodes[0].height);
        return result;
    }
    std::vector<std::vector<int>> neighbours(n);
    std::vector<int> degree(n, 0);
    for (const LayoutRawEdge& e : input.edges) {
        if (e.from == e.to) continue;
        const auto a = index.constFind(e.from), b = index.constFind(e.to);
        if (a == index.constEnd() || b == index.constEnd()) continue;
        neighbours[*a].push_back(*b);
        neighbours[*b].push_back(*a);
        ++degree[*a];
        ++degree[*b];
    }
    const int centre = d::chooseCenter(ids, index, input.edges, degree);

    std::vector<int> depth(n, -1);
    std::vector<std::vector<int>> children(n);
    std::deque<int> queue{centre};
    depth[centre] = 0;
    while (!queue.empty()) {
        const int v = queue.front();
        queue.pop_front();
        std::vector<int>& list = neighbours[v];
        std::sort(list.begin(), list.end(), [&](int x, int y) { return ids[x] < ids[y]; });
        for (int w : list) {
            if (depth[w] >= 0) continue;
            depth[w] = depth[v] + 1;
            children[v].push_back(w);
            queue.push_back(w);
        }
    }
    // Nodes the search did not reach stand on the centre's ring as leaves.
    for (int i = 0; i < n; ++i) {
        if (depth[i] >= 0) continue;
        depth[i] = 1;
        children[centre].push_back(i);
    }

    const auto bound = [&](int v) { return 0.5 * std::sqrt(nodes[v].width * nodes[v].width + nodes[v].height * nodes[v].height); };
    const auto avail = [&](int v) { return v == centre ? 2 * std::numbers::pi : 5 * std::numbers::pi / 4; };
    // Pre-order of the spanning tree; walked backwards it gives the post-order the radii need.
    std::vector<int> order;
    order.reserve(n);
    {
        std::vector<int> stack{centre};
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            order.push_back(v);
            for (auto c = children[v].rbegin(); c != children[v].rend(); ++c) stack.push_back(*c);
        }
    }
    std::vector<double> ring(n, 0), subtree(n, 0);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const int v = *it;
        if (children[v].empty()) {
            subtree[v] = bound(v);
            continue;
        }
        double largest = 0, demand = 0;
        for (int c : children[v]) {
            largest = std::max(largest, subtree[c]);
            demand += 2 * subtree[c] + options_.arcGap;
        }
        double r = std::max(demand / avail(v), bound(v) + largest + options_.ringGap);
        if (v == centre) r = std::max(r, bound(v) + 1.9 * largest + options_.ringGap);
        ring[v] = r;
        subtree[v] = r + largest;
    }
    std::vector<QPointF> position(n);
    std::vector<double> angle(n, 0);
    for (int v : order) {
        if (children[v].empty()) continue;
        const double a = avail(v);
        const double start = v == centre ? 0 : angle[v] - a / 2;
        double total = 0;
        for (int c : children[v]) total += 2 * subtree[c] + options_.arcGap;
        double used = 0;
        for (int c : children[v]) {
            const double share = (2 * subtree[c] + options_.arcGap) / total;
            angle[c] = start + (used + share / 2) * a;
            position[c] = position[v] + ring[v] * QPointF(std::cos(angle[c]), std::sin(angle[c]));
            used += share;
        }
    }
    std::optional<QRectF> bounds;
    for (int v = 0; v < n; ++v) {
        result.positions.insert(ids[v], position[v]);
        bounds = uniteLayoutBounds(bounds, nodeRectAt(position[v], nodes[v].width, nodes[v].height));
    }
    result.bounds = bounds.value_or(QRectF());
    return result;
}
