#include "core/layout/layout_factory.h"

#include "core/layout/force_engine.h"
#include "core/layout/layered_engine.h"
#include "core/layout/radial_engine.h"
#include "core/layout/tree_engine.h"

#include <QtCore/QSet>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace tessik::detail_layout_factory {

// Nodes per depth of a breadth-first walk of the first-parent forest from
// the given roots; a node is counted once even where links loop back.
std::vector<int> levelCounts(const FirstParentForest& f, const QStringList& roots) {
    std::vector<int> counts;
    QSet<QString> seen;
    std::deque<std::pair<QString, int>> queue;
    for (const QString& r : roots) {
        seen.insert(r);
        queue.push_back({r, 0});
    }
    while (!queue.empty()) {
        const auto [id, depth] = queue.front();
        queue.pop_front();
        if (int(counts.size()) <= depth) counts.resize(depth + 1, 0);
        ++counts[depth];
        for (const QString& c : f.children.value(id)) {
            if (seen.contains(c)) continue;
            seen.insert(c);
            queue.push_back({c, depth + 1});
        }
    }
    return counts;
}

}  // namespace tessik::detail_layout_factory

bool LayoutFactory::isHubShape(const LayoutInput& input) {
    const FirstParentForest f = FirstParentForest::of(input);
    if (f.roots.size() != 1) return false;
    const std::vector<int> counts = tessik::detail_layout_factory::levelCounts(f, f.roots);
    const int deepest = int(counts.size()) - 1;
    return deepest <= 3 && std::any_of(counts.begin(), counts.end(), [](int c) { return c >= 6; });
}

TreeDirection LayoutFactory::detectTreeDirection(const LayoutInput& input) {
    const FirstParentForest f = FirstParentForest::of(input);
    if (f.roots.isEmpty()) return TreeDirection::vertical;
    const std::vector<int> counts = tessik::detail_layout_factory::levelCounts(f, f.roots);
    const int fullest = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    return int(counts.size()) > fullest ? TreeDirection::horizontal : TreeDirection::vertical;
}

LayoutEngineResolution LayoutFactory::resolve(LayoutAlgorithm algorithm, const LayoutInput& input,
                                              const std::optional<LayoutResult>& seedPositions) {
    const TopologyKind kind = TopologyDetector::analyze(input).kind;
    const auto tree = [](TreeDirection direction) {
        TreeLayoutOptions o;
        o.direction = direction;
        return std::make_shared<const TreeLayoutEngine>(o);
    };
    const auto force = [&seedPositions] { return std::make_shared<const ForceLayoutEngine>(ForceLayoutOptions{}, seedPositions); };
    const auto layered = [] { return std::make_shared<const LayeredLayoutEngine>(LayeredLayoutOptions{}); };
    const auto radial = [] { return std::make_shared<const RadialLayoutEngine>(RadialLayoutOptions{}); };
    switch (algorithm) {
        case LayoutAlgorithm::tree: return {tree(TreeDirection::vertical), kind, LayoutAlgorithm::tree};
        case LayoutAlgorithm::treeHorizontal: return {tree(TreeDirection::horizontal), kind, LayoutAlgorithm::treeHorizontal};
        case LayoutAlgorithm::layered: return {layered(), kind, LayoutAlgorithm::layered};
        case LayoutAlgorithm::forceDirected: return {force(), kind, LayoutAlgorithm::forceDirected};
        case LayoutAlgorithm::radial: return {radial(), kind, LayoutAlgorithm::radial};
        case LayoutAlgorithm::auto_: break;
    }
    switch (kind) {
        case TopologyKind::empty: return {force(), kind, LayoutAlgorithm::forceDirected};
        case TopologyKind::tree: {
            if (isHubShape(input)) return {radial(), kind, LayoutAlgorithm::radial};
            const TreeDirection direction = detectTreeDirection(input);
            return {tree(direction), kind, direction == TreeDirection::horizontal ? LayoutAlgorithm::treeHorizontal : LayoutAlgorithm::tree};
        }
        case TopologyKind::dag:
        case TopologyKind::cyclic: break;
    }
    return {layered(), kind, LayoutAlgorithm::layered};
}
