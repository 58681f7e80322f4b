// Every engine over generated graphs of every shape: the same output on a
// second run, no two node boxes overlapping, and each engine's own promise.
#include "core/layout/layered_engine.h"
#include "core/layout/layout_factory.h"
#include "core/layout/topology_detector.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

#include <cmath>
#include <random>

namespace layout_properties_test {

enum class Shape { none, one, tree, dag, cycles, pieces };

struct Generated {
    const char* shape;
    LayoutInput input;
};

// Sizes vary so that spacing by size is exercised; ids are unique.
LayoutInput generate(Shape shape, int n, unsigned seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](int below) { return int(rng() % unsigned(std::max(1, below))); };
    LayoutInput in;
    if (shape == Shape::none) return in;
    if (shape == Shape::one) n = 1;
    for (int i = 0; i < n; ++i) in.nodes << LayoutNode{QStringLiteral("n%1").arg(i), QString(), double(40 + pick(160)), double(20 + pick(80))};
    const auto edge = [&](int a, int b) { in.edges << LayoutRawEdge{in.nodes[a].id, in.nodes[b].id}; };
    switch (shape) {
        case Shape::tree:
            for (int i = 1; i < n; ++i) edge(pick(i), i);
            break;
        case Shape::dag:
            for (int i = 1; i < n; ++i) {
                edge(pick(i), i);
                if (i > 2 && pick(2) == 0) edge(pick(i), i);
            }
            for (int k = 0; k < n / 3; ++k) {
                const int a = pick(n), b = pick(n);
                if (a < b) edge(a, b);
            }
            break;
        case Shape::cycles:
            for (int i = 1; i < n; ++i) edge(pick(i), i);
            for (int k = 0; k < std::max(1, n / 4); ++k) edge(pick(n), pick(n));
            edge(n - 1, 0);
            break;
        case Shape::pieces:
            for (int i = 1; i < n; ++i) {
                if (i % 5 != 0) edge(i - 1 - pick(std::min(i, 3)) % std::max(1, i % 5), i);
            }
            break;
        case Shape::none:
        case Shape::one: break;
    }
    return in;
}

std::vector<Generated> graphs() {
    std::vector<Generated> out{{"none", generate(Shape::none, 0, 1)}, {"one", generate(Shape::one, 1, 2)}};
    const struct {
        const char* name;
        Shape shape;
    } shapes[] = {{"tree", Shape::tree}, {"dag", Shape::dag}, {"cycles", Shape::cycles}, {"pieces", Shape::pieces}};
    unsigned seed = 10;
    for (const auto& s : shapes) {
        for (int n : {2, 7, 25, 60}) out.push_back({s.name, generate(s.shape, n, seed++)});
    }
    return out;
}

const LayoutAlgorithm kAlgorithms[] = {LayoutAlgorithm::auto_, LayoutAlgorithm::tree, LayoutAlgorithm::treeHorizontal,
                                       LayoutAlgorithm::layered, LayoutAlgorithm::forceDirected, LayoutAlgorithm::radial};

QRectF rectOf(const LayoutInput& in, const LayoutResult& r, int i) {
    return nodeRectAt(r.positions.value(in.nodes[i].id), in.nodes[i].width, in.nodes[i].height);
}

TEST(LayoutProperties, EveryEngineIsRepeatableAndPlacesNoBoxOverAnother) {
    for (const Generated& g : graphs()) {
        for (LayoutAlgorithm a : kAlgorithms) {
            const std::string what = std::string(g.shape) + " of " + std::to_string(g.input.nodes.size()) + " by " + layoutTextForm(a).toStdString();
            const LayoutEngineResolution res = LayoutFactory::resolve(a, g.input);
            const LayoutResult r = res.engine->compute(g.input);
            EXPECT_EQ(LayoutFactory::resolve(a, g.input).engine->compute(g.input), r) << what;
            if (res.algorithm != LayoutAlgorithm::tree && res.algorithm != LayoutAlgorithm::treeHorizontal) {
                EXPECT_EQ(r.positions.size(), g.input.nodes.size()) << what;
            }
            std::optional<QRectF> bounds;
            for (int i = 0; i < int(g.input.nodes.size()); ++i) {
                if (!r.positions.contains(g.input.nodes[i].id)) continue;
                const QRectF ri = rectOf(g.input, r, i);
                bounds = uniteLayoutBounds(bounds, ri);
                for (int j = i + 1; j < int(g.input.nodes.size()); ++j) {
                    if (!r.positions.contains(g.input.nodes[j].id)) continue;
                    const QRectF rj = rectOf(g.input, r, j);
                    const double ox = std::min(ri.right(), rj.right()) - std::max(ri.left(), rj.left());
                    const double oy = std::min(ri.bottom(), rj.bottom()) - std::max(ri.top(), rj.top());
                    EXPECT_FALSE(ox > 1e-6 && oy > 1e-6) << what << ": " << i << " over " << j;
                }
            }
            EXPECT_EQ(r.bounds, bounds.value_or(QRectF())) << what;
        }
    }
}

TEST(LayoutProperties, TreeParentsStandCentredOverTheirChildren) {
    for (const Generated& g : graphs()) {
        if (TopologyDetector::analyze(g.input).kind != TopologyKind::tree) continue;
        for (TreeDirection dir : {TreeDirection::vertical, TreeDirection::horizontal}) {
            TreeLayoutOptions o;
            o.direction = dir;
            const LayoutResult r = LayoutFactory::resolve(dir == TreeDirection::vertical ? LayoutAlgorithm::tree : LayoutAlgorithm::treeHorizontal,
                                                          g.input)
                                       .engine->compute(g.input);
            const FirstParentForest f = FirstParentForest::of(g.input);
            const auto across = [&](const QString& id) {
                return dir == TreeDirection::vertical ? r.positions.value(id).x() : r.positions.value(id).y();
            };
            const auto down = [&](const QString& id) {
                return dir == TreeDirection::vertical ? r.positions.value(id).y() : r.positions.value(id).x();
            };
            for (auto it = f.children.constBegin(); it != f.children.constEnd(); ++it) {
                double lo = 1e300, hi = -1e300;
                for (const QString& c : *it) {
                    lo = std::min(lo, across(c));
                    hi = std::max(hi, across(c));
                    EXPECT_GT(down(c), down(it.key())) << g.shape;
                }
                EXPECT_NEAR(across(it.key()), (lo + hi) / 2, 1e-6) << g.shape << " " << it.key().toStdString();
            }
        }
    }
}

TEST(LayoutProperties, LayeredEdgesPointDownAndCrossingsNeverGrow) {
    const LayeredLayoutEngine layered;
    for (const Generated& g : graphs()) {
        const LayoutResult r = layered.compute(g.input);
        const bool acyclic = TopologyDetector::analyze(g.input).kind != TopologyKind::cyclic;
        int down = 0;
        for (const LayoutRoutedEdge& e : r.edges) {
            const double from = r.positions.value(e.from).y(), to = r.positions.value(e.to).y();
            // Bend points step down one layer each, between the two ends.
            double last = from;
            for (const QPointF& p : e.points) {
                EXPECT_GT(p.y(), last) << g.shape;
                last = p.y();
            }
            if (!e.points.isEmpty()) {
                EXPECT_GT(to, last) << g.shape;
            }
            if (to > from) ++down;
            else if (acyclic) ADD_FAILURE() << g.shape << ": " << e.from.toStdString() << " > " << e.to.toStdString() << " does not point down";
        }
        // A cycle loses at least one edge, never all of them.
        if (!acyclic) {
            EXPECT_GT(down, 0) << g.shape;
        }
        const LayeredLayoutEngine::CrossingCounts c = layered.crossings(g.input);
        EXPECT_LE(c.final, c.initial) << g.shape;
    }
}

TEST(LayoutProperties, PinnedNodesKeepTheirPositionInTheForceLayout) {
    for (const Generated& g : graphs()) {
        if (g.input.nodes.size() < 2) continue;
        LayoutInput in = g.input;
        in.nodes[0].pinned = true;
        in.nodes[0].pinnedPosition = QPointF(-3000, 1234.5);
        in.nodes.last().pinned = true;
        in.nodes.last().pinnedPosition = QPointF(3000, -50);
        const LayoutResult r = LayoutFactory::resolve(LayoutAlgorithm::forceDirected, in).engine->compute(in);
        EXPECT_EQ(r.positions.value(in.nodes[0].id), QPointF(-3000, 1234.5)) << g.shape;
        EXPECT_EQ(r.positions.value(in.nodes.last().id), QPointF(3000, -50)) << g.shape;
    }
}

}  // namespace layout_properties_test
