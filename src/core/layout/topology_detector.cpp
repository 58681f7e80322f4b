#include "core/layout/topology_detector.h"

#include <QtCore/QHash>

#include <vector>

namespace tessik::detail_topology_detector {

struct DfsFrame {
    int node;
    int next;
};

// Iterative, so that a long chain does not exhaust the stack. States: 0
// unvisited, 1 on the current path, 2 finished.
bool dfsHasCycle(int start, const std::vector<std::vector<int>>& successors, std::vector<char>& state) {
    std::vector<DfsFrame> stack{{start, 0}};
    state[start] = 1;
    while (!stack.empty()) {
        DfsFrame& top = stack.back();
        const std::vector<int>& next = successors[top.node];
        if (top.next < int(next.size())) {
            const int s = next[top.next++];
            if (state[s] == 1) return true;
            if (state[s] == 0) {
                state[s] = 1;
                stack.push_back({s, 0});
            }
            continue;
        }
        state[top.node] = 2;
        stack.pop_back();
    }
    return false;
}

int find(std::vector<int>& parent, int i) {
    int root = i;
    while (parent[root] != root) root = parent[root];
    while (parent[i] != root) {
        const int next = parent[i];
        parent[i] = root;
        i = next;
    }
    return root;
}

}  // namespace tessik::detail_topology_detector

TopologyAnalysis TopologyDetector::analyze(const QStringList& nodeIds, const QList<TopologyEdge>& edges) {
    namespace d = tessik::detail_topology_detector;
    if (nodeIds.isEmpty()) return TopologyAnalysis();
    // A repeated id is one node; the lists keep the node order of first sight.
    QHash<QString, int> index;
    QStringList ids;
    for (const QString& id : nodeIds) {
        if (index.contains(id)) continue;
        index.insert(id, int(ids.size()));
        ids << id;
    }
    const int n = int(ids.size());
    std::vector<std::vector<int>> successors(n);
    std::vector<int> inDegree(n, 0);
    TopologyAnalysis a;
    for (const TopologyEdge& e : edges) {
        const auto from = index.constFind(e.from), to = index.constFind(e.to);
        if (from == index.constEnd() || to == index.constEnd()) continue;
        if (*from == *to) {
            a.hasCycle = true;
            continue;
        }
        successors[*from].push_back(*to);
        ++inDegree[*to];
    }
    if (!a.hasCycle) {
        std::vector<char> state(n, 0);
        for (int i = 0; i < n; ++i) {
            if (state[i] == 0 && d::dfsHasCycle(i, successors, state)) {
                a.hasCycle = true;
                break;
            }
        }
    }
    std::vector<int> parent(n);
    for (int i = 0; i < n; ++i) parent[i] = i;
    for (int i = 0; i < n; ++i) {
        for (int s : successors[i]) {
            const int ri = d::find(parent, i), rs = d::find(parent, s);
            if (ri != rs) parent[ri] = rs;
        }
    }
    std::vector<char> seen(n, 0);
    bool manyParents = false;
    for (int i = 0; i < n; ++i) {
        const int r = d::find(parent, i);
        if (!seen[r]) {
            seen[r] = 1;
            ++a.componentCount;
        }
        if (inDegree[i] == 0) a.roots << ids[i];
        if (inDegree[i] > 1) manyParents = true;
    }
    if (a.hasCycle) a.kind = TopologyKind::cyclic;
    else if (a.roots.size() == 1 && a.componentCount == 1 && !manyParents) a.kind = TopologyKind::tree;
    else a.kind = TopologyKind::dag;
    return a;
}

TopologyAnalysis TopologyDetector::analyze(const LayoutInput& input) {
    QStringList ids;
    ids.reserve(input.nodes.size());
    for (const LayoutNode& n : input.nodes) ids << n.id;
    QList<TopologyEdge> edges;
    edges.reserve(input.edges.size());
    for (const LayoutRawEdge& e : input.edges) edges << TopologyEdge{e.from, e.to};
    return analyze(ids, edges);
}
