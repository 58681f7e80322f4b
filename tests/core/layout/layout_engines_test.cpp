#include "core/layout/force_engine.h"
#include "core/layout/force_simulation.h"
#include "core/layout/layered_engine.h"
#include "core/layout/radial_engine.h"
#include "core/layout/tree_engine.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include <cmath>

namespace layout_engines_test {

LayoutNode box(const QString& id, double w = 100, double h = 40) { return LayoutNode{id, QString(), w, h}; }

LayoutInput input(const QList<LayoutNode>& nodes, const QStringList& edges) {
    LayoutInput in;
    in.nodes = nodes;
    for (const QString& e : edges) {
        const QStringList ends = e.split(QLatin1Char('>'));
        in.edges << LayoutRawEdge{ends[0], ends[1]};
    }
    return in;
}

void expectNear(const QPointF& got, const QPointF& want, const char* what, double tolerance = 0.01) {
    EXPECT_NEAR(got.x(), want.x(), tolerance) << what;
    EXPECT_NEAR(got.y(), want.y(), tolerance) << what;
}

TEST(TreeLayoutEngine, TidyTreeSpacing) {
    const TreeLayoutEngine tree;
    {
        const LayoutResult r = tree.compute(input({box("A")}, {}));
        EXPECT_EQ(r.positions.value("A"), QPointF(50, 20));
        EXPECT_EQ(r.bounds, QRectF(0, 0, 100, 40));
        EXPECT_TRUE(r.edges.isEmpty());
    }
    {
        const LayoutResult r = tree.compute(input({box("R"), box("A"), box("B")}, {"R>A", "R>B"}));
        EXPECT_EQ(r.positions.value("B").x() - r.positions.value("A").x(), 130);
        EXPECT_EQ(r.positions.value("A").y(), 140);
        EXPECT_EQ(r.positions.value("R").x(), (r.positions.value("A").x() + r.positions.value("B").x()) / 2);
        EXPECT_EQ(r.bounds.left(), 0) << "the tree starts at the cursor";
    }
    {
        // A level of 40 and 60 high nodes is 60 thick; the next begins 80 below it.
        const LayoutResult r = tree.compute(input({box("R"), box("A", 100, 40), box("B", 100, 60), box("C")}, {"R>A", "R>B", "A>C"}));
        EXPECT_EQ(r.positions.value("A").y(), r.positions.value("B").y());
        EXPECT_EQ(r.positions.value("A").y(), 40 + 80 + 30);
        EXPECT_EQ(r.positions.value("C").y() - 20, 40 + 80 + 60 + 80);
    }
    {
        // Subtrees keep the mean width of their facing nodes plus 72 apart.
        const LayoutResult r = tree.compute(
            input({box("R"), box("a", 20), box("b", 20), box("ca", 100), box("cb", 100)}, {"R>a", "R>b", "a>ca", "b>cb"}));
        EXPECT_EQ(r.positions.value("cb").x() - r.positions.value("ca").x(), 172);
        EXPECT_EQ(r.positions.value("b").x() - r.positions.value("a").x(), 172);
    }
    {
        const LayoutResult r = tree.compute(input({box("A"), box("B"), box("C", 60)}, {"A>B"}));
        EXPECT_EQ(r.positions.value("C").x() - 30, 100 + 72) << "the second tree starts 72 right of the first";
        EXPECT_EQ(r.positions.value("C").y(), 20);
    }
    {
        const LayoutResult r = tree.compute(input({box("R"), box("A"), box("B")}, {"A>B", "B>A"}));
        EXPECT_EQ(r.positions.keys(), QList<QString>{"R"}) << "a loop of first parents has no root to start from";
    }
    {
        // Only a loop: the first node is the root and every node is placed once.
        const LayoutResult r = tree.compute(input({box("A"), box("B")}, {"A>B", "B>A"}));
        EXPECT_EQ(r.positions.size(), 2);
        EXPECT_EQ(r.positions.value("B").y(), 140);
    }
}

TEST(TreeLayoutEngine, CrossLinksPullSiblingsTowardsWhatTheyReach) {
    const LayoutInput in = input({box("A"), box("B"), box("C"), box("D")}, {"A>B", "A>C", "C>D", "D>B"});
    const LayoutResult down = TreeLayoutEngine().compute(in);
    EXPECT_LT(down.positions.value("C").x(), down.positions.value("B").x()) << "C and B changed places";
    EXPECT_EQ(down.positions.value("D").x(), down.positions.value("C").x());

    TreeLayoutOptions across;
    across.direction = TreeDirection::horizontal;
    LayoutInput swapped = in;
    for (LayoutNode& n : swapped.nodes) std::swap(n.width, n.height);
    const LayoutResult lr = TreeLayoutEngine(across).compute(in);
    const LayoutResult reference = TreeLayoutEngine().compute(swapped);
    for (const char* id : {"A", "B", "C", "D"}) {
        EXPECT_EQ(lr.positions.value(id), QPointF(reference.positions.value(id).y(), reference.positions.value(id).x()));
    }
    EXPECT_EQ(lr.bounds, QRectF(QPointF(reference.bounds.top(), reference.bounds.left()), QPointF(reference.bounds.bottom(), reference.bounds.right())));
}

TEST(RadialLayoutEngine, RingsAndWedges) {
    const RadialLayoutEngine radial;
    {
        const LayoutResult r = radial.compute(input({box("A")}, {}));
        EXPECT_EQ(r.positions.value("A"), QPointF(0, 0));
        EXPECT_EQ(r.bounds, QRectF(-50, -20, 100, 40));
    }
    {
        const LayoutResult r = radial.compute(input({box("H"), box("a"), box("b"), box("c")}, {"H>a", "H>b", "H>c"}));
        EXPECT_EQ(r.positions.value("H"), QPointF(0, 0));
        expectNear(r.positions.value("a"), {110.08, 190.67}, "60 degrees");
        expectNear(r.positions.value("b"), {-220.17, 0}, "180 degrees");
        expectNear(r.positions.value("c"), {110.08, -190.67}, "300 degrees");
        EXPECT_TRUE(r.edges.isEmpty());
    }
    {
        // b's two children fan out at its own angle ± 56.25°; a single child goes straight out.
        const LayoutResult r = radial.compute(input({box("H"), box("a"), box("b"), box("c"), box("d"), box("e")}, {"H>a", "a>c", "H>b", "b>d", "b>e"}));
        const auto angle = [&](const QString& from, const QString& to) {
            const QPointF d = r.positions.value(to) - r.positions.value(from);
            return std::atan2(d.y(), d.x()) * 180 / M_PI;
        };
        EXPECT_NEAR(angle("a", "c"), angle("H", "a"), 1e-9);
        EXPECT_NEAR(angle("b", "d"), angle("H", "b") - 56.25, 1e-9);
        EXPECT_NEAR(angle("b", "e"), angle("H", "b") + 56.25, 1e-9);
    }
    {
        // No single source: the most edge ends, ties to the smaller id.
        const LayoutResult r = radial.compute(input({box("B"), box("A")}, {"A>B", "B>A"}));
        EXPECT_EQ(r.positions.value("A"), QPointF(0, 0));
        const LayoutResult pairs = radial.compute(input({box("A"), box("B"), box("C"), box("D")}, {"A>B", "C>D"}));
        EXPECT_EQ(pairs.positions.value("A"), QPointF(0, 0));
        const double ring = std::hypot(pairs.positions.value("B").x(), pairs.positions.value("B").y());
        for (const char* id : {"C", "D"}) {
            EXPECT_NEAR(std::hypot(pairs.positions.value(id).x(), pairs.positions.value(id).y()), ring, 1e-9) << "unreached on the centre's ring";
        }
    }
}

TEST(LayeredLayoutEngine, LayersBandsAndBendPoints) {
    const LayeredLayoutEngine layered;
    {
        const LayoutResult r = layered.compute(input({box("A", 120, 60)}, {}));
        EXPECT_EQ(r.positions.value("A"), QPointF(60, 30));
        EXPECT_EQ(r.bounds, QRectF(0, 0, 120, 60));
        EXPECT_EQ(layered.compute(input({box("Z", 10, 0)}, {})).positions.value("Z").y(), 4) << "a flat band is 8 high";
    }
    {
        const LayoutResult r = layered.compute(input({box("A"), box("B")}, {"A>B", "B>A"}));
        EXPECT_EQ(r.positions.value("A").y(), 20);
        EXPECT_EQ(r.positions.value("B").y(), 40 + 100 + 20);
        ASSERT_EQ(r.edges.size(), 2);
        EXPECT_TRUE(r.edges[0].points.isEmpty());
        EXPECT_TRUE(r.edges[1].points.isEmpty()) << "a dropped back edge is still emitted";
    }
    {
        const LayoutResult r = layered.compute(input({box("A"), box("B"), box("C"), box("X")}, {"A>B", "B>C", "A>C", "A>A", "A>Q"}));
        ASSERT_EQ(r.edges.size(), 3) << "no routed edge for a self-loop or an unknown end";
        EXPECT_EQ(r.edges[2].from, QStringLiteral("A"));
        ASSERT_EQ(r.edges[2].points.size(), 1);
        EXPECT_EQ(r.edges[2].points[0].y(), r.positions.value("B").y()) << "the bend lies on layer 1's middle line";
        EXPECT_EQ(r.positions.value("X"), QPointF(100 + 72 + 50, 20)) << "packed from the left, 72 apart";
    }
    EXPECT_EQ(layered.compute(LayoutInput{{}, {{"A", "B"}}}), LayoutResult());
}

TEST(ForceLayoutEngine, StressLayoutCases) {
    const ForceLayoutEngine force;
    {
        const LayoutResult r = force.compute(input({box("A"), box("A", 30, 10)}, {"A>A"}));
        EXPECT_EQ(r.positions.value("A"), QPointF(0, 0));
        EXPECT_EQ(r.bounds, QRectF(-15, -5, 30, 10)) << "the later node of an id gives the size";
        ASSERT_EQ(r.edges.size(), 1) << "a self-loop is emitted";
    }
    {
        const LayoutResult r = force.compute(input({box("A"), box("B")}, {}));
        const QPointF d = r.positions.value("A") - r.positions.value("B");
        EXPECT_NEAR(std::hypot(d.x(), d.y()), 320, 1e-6);
    }
    {
        LayoutInput in = input({box("A"), box("B"), box("C")}, {"A>B", "B>C"});
        in.nodes[1].pinned = true;
        in.nodes[1].pinnedPosition = QPointF(1000, -500);
        const LayoutResult r = force.compute(in);
        EXPECT_EQ(r.positions.value("B"), QPointF(1000, -500));
    }
    {
        LayoutResult seeds;
        seeds.positions.insert(QStringLiteral("A"), QPointF(0, 0));
        const LayoutInput in = input({box("A", 10, 10), box("B", 10, 10)}, {});
        const ForceLayoutEngine seeded(ForceLayoutOptions{}, seeds);
        const LayoutResult r = seeded.compute(in);
        EXPECT_NEAR(std::hypot(r.positions.value("B").x() - r.positions.value("A").x(), r.positions.value("B").y() - r.positions.value("A").y()),
                    320, 1e-6);
        EXPECT_EQ(seeded.compute(in), r);
    }
}

TEST(ForceSimulation, EmptyCoincidentDraggedAndPinned) {
    {
        ForceSimulation empty(LayoutInput(), false, std::nullopt);
        EXPECT_FALSE(empty.isSettled());
        empty.tick();
        EXPECT_TRUE(empty.isSettled());
        EXPECT_EQ(empty.currentResult(), LayoutResult());
    }
    LayoutResult same;
    same.positions = {{"A", {0, 0}}, {"B", {0, 0}}};
    const LayoutInput pair = input({box("A"), box("B")}, {"A>B", "A>B", "B>B", "A>Q"});
    const auto run = [&] {
        ForceSimulation sim(pair, false, same);
        sim.tick();
        return sim.currentResult();
    };
    const LayoutResult first = run();
    EXPECT_NE(first.positions.value("A"), first.positions.value("B"));
    EXPECT_EQ(run(), first);
    EXPECT_EQ(first.edges.size(), 3) << "parallel edges and self-loops are listed, a missing end is not";

    ForceSimulation sim(pair, false, same);
    sim.startDrag(QStringLiteral("A"));
    sim.updateDrag(QStringLiteral("A"), QPointF(400, 400));
    sim.endDrag();
    EXPECT_FALSE(sim.draggedNodeId);
    EXPECT_EQ(sim.pinnedNodeIds(), QList<QString>{"A"});
    for (int i = 0; i < 30; ++i) sim.tick();
    EXPECT_EQ(sim.currentResult().positions.value("A"), QPointF(400, 400));
    sim.unpinNode(QStringLiteral("A"));
    EXPECT_TRUE(sim.pinnedNodeIds().isEmpty());

    // A pinned node overlapped by a free one keeps its place.
    LayoutResult stacked;
    stacked.positions = {{"P", {0, 0}}, {"F", {0, 0}}};
    ForceSimulation overlap(input({box("P"), box("F")}, {}), false, stacked);
    overlap.pinNode(QStringLiteral("P"), QPointF(0, 0));
    overlap.tick();
    EXPECT_EQ(overlap.currentResult().positions.value("P"), QPointF(0, 0));
    const QPointF f = overlap.currentResult().positions.value("F");
    EXPECT_TRUE(std::abs(f.x()) >= 108 - 1e-9 || std::abs(f.y()) >= 48 - 1e-9) << "pushed out by the whole overlap";
}

TEST(ForceSimulation, HierarchyKeepsChildrenBelowParents) {
    LayoutResult seed;
    seed.positions = {{"P", {0, 0}}, {"C", {0, 54}}};
    const LayoutInput in = input({box("P"), box("C")}, {"P>C"});
    const auto quiet = [](ForceSimulation& sim) {
        sim.repulsionStrength = sim.springStrength = sim.centerGravity = sim.edgeNodeRepulsion = 0;
    };
    ForceSimulation free(in, true, seed);
    quiet(free);
    free.tick();
    EXPECT_DOUBLE_EQ(free.currentResult().positions.value("P").y(), -2.5);
    EXPECT_DOUBLE_EQ(free.currentResult().positions.value("C").y(), 56.5);

    ForceSimulation pinned(in, true, seed);
    quiet(pinned);
    pinned.pinNode(QStringLiteral("P"), QPointF(0, 0));
    pinned.tick();
    EXPECT_DOUBLE_EQ(pinned.currentResult().positions.value("C").y(), 59);
}

TEST(ForceSimulation, GridCellsTruncateTowardsZero) {
    EXPECT_EQ(SpatialHashGrid::cellOf(-99), 0);
    EXPECT_EQ(SpatialHashGrid::cellOf(99), 0);
    EXPECT_EQ(SpatialHashGrid::cellOf(-100), -1);
    EXPECT_EQ(SpatialHashGrid::cellOf(1e300), 32767);
    EXPECT_EQ(SpatialHashGrid::cellKey(0, 0), (32767u << 16) | 32767u);
    std::vector<SimNode> nodes(3);
    nodes[0].x = 50;
    nodes[1].x = 250;
    nodes[2].x = 10000;
    nodes[2].width = 1e6;  // covers thousands of cells: offered to every query
    SpatialHashGrid grid;
    grid.rebuild(nodes);
    EXPECT_EQ(grid.getNeighbors(0, 0), (std::vector<int>{0, 2}));
    EXPECT_EQ(grid.getNeighbors(150, 0), (std::vector<int>{0, 1, 2}));
}

// The push of nodes away from springs looks only at the nodes near each
// spring, and a large graph sums it on several threads: it must give what
// testing every node against every spring gives, wherever the springs run
// (long, steep, flat, a pinned node, ends sharing an id with no node). All
// other forces are off and the boxes have no size, so a node's velocity
// after one tick is the damped sum of its pushes.
TEST(ForceSimulation, SpringsPushTheNodesEveryPairTestWouldPush) {
    for (const int count : {300, 2000}) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> coord(-1500, 1500);
        std::uniform_int_distribution<int> pick(0, count - 1);
        std::uniform_real_distribution<double> size(0, 60);
        LayoutInput in;
        LayoutResult seed;
        for (int i = 0; i < count; ++i) {
            const double w = size(rng);
            in.nodes << LayoutNode{QStringLiteral("n%1").arg(i), QString(), w, w};
            seed.positions.insert(QStringLiteral("n%1").arg(i), QPointF(coord(rng), coord(rng)));
        }
        for (int i = 0; i < count * 3 / 2; ++i) in.edges << LayoutRawEdge{QStringLiteral("n%1").arg(pick(rng)), QStringLiteral("n%1").arg(pick(rng))};
        ForceSimulation sim(in, false, seed);
        sim.repulsionStrength = sim.springStrength = sim.centerGravity = 0;
        sim.collisionPadding = -1000;
        sim.pinNode(QStringLiteral("n7"), seed.positions.value(QStringLiteral("n7")));

        // The reference: every spring against every node, in spring order.
        // Ids and places looked up once: per pair they were most of the
        // test's time under the sanitisers.
        std::vector<QString> ids;
        std::vector<QPointF> places;
        for (const LayoutNode& n : in.nodes) {
            ids.push_back(n.id);
            places.push_back(seed.positions.value(n.id));
        }
        std::vector<double> wantX(static_cast<size_t>(count)), wantY(static_cast<size_t>(count));
        for (const LayoutRawEdge& e : in.edges) {
            const QPointF S = seed.positions.value(e.from), E = seed.positions.value(e.to);
            const QPointF d = E - S;
            const double q = QPointF::dotProduct(d, d);
            if (q < 1) continue;
            const QPointF normal = QPointF(-d.y(), d.x()) / std::sqrt(q);
            for (int k = 0; k < count; ++k) {
                const QString& id = ids[size_t(k)];
                if (id == e.from || id == e.to || k == 7) continue;
                const QPointF P = places[size_t(k)];
                const double t = std::clamp(QPointF::dotProduct(P - S, d) / q, 0.0, 1.0);
                const QPointF r = P - (S + t * d);
                const double delta = std::sqrt(r.x() * r.x() + r.y() * r.y());
                const double w = in.nodes[k].width;
                const double m = std::sqrt(w * w + w * w) / 2 + sim.edgeNodeMargin;
                if (delta >= m) continue;
                const double g = (1 - delta / m) * sim.edgeNodeRepulsion;
                const QPointF push = delta >= 0.5 ? r / delta * g : normal * g;
                wantX[size_t(k)] += push.x();
                wantY[size_t(k)] += push.y();
            }
        }
        sim.tick();
        int pushed = 0;
        for (int k = 0; k < count; ++k) {
            const SimNode& n = sim.nodes()[size_t(k)];
            const double wx = std::clamp(wantX[size_t(k)] * 0.85, -50.0, 50.0), wy = std::clamp(wantY[size_t(k)] * 0.85, -50.0, 50.0);
            if (k == 7) {
                EXPECT_EQ(QPointF(n.x, n.y), seed.positions.value(QStringLiteral("n7"))) << "a pinned node is not pushed";
                continue;
            }
            if (wx != 0 || wy != 0) ++pushed;
            if (count < ForceSimulation::kParallelEdgeNodes) {
                // One thread adds the pushes in spring order, as the reference does.
                EXPECT_EQ(n.vx, wx) << k;
                EXPECT_EQ(n.vy, wy) << k;
            } else {
                EXPECT_NEAR(n.vx, wx, 1e-9) << k;
                EXPECT_NEAR(n.vy, wy, 1e-9) << k;
            }
        }
        EXPECT_GT(pushed, count / 20) << count;

        // The threads' share changes nothing from one run to the next.
        ForceSimulation again(in, false, seed);
        again.repulsionStrength = again.springStrength = again.centerGravity = 0;
        again.collisionPadding = -1000;
        again.pinNode(QStringLiteral("n7"), seed.positions.value(QStringLiteral("n7")));
        again.tick();
        EXPECT_EQ(again.currentResult(), sim.currentResult()) << count;
    }
}


// The collision pass handles a pair once per pass, at the turn of whichever
// node has the other among its grid neighbours first. Against that rule
// written out with a list of the pairs met so far, on boxes of many sizes
// (some across several cells) crowded together: the same positions.
TEST(ForceSimulation, CollisionsHandleEachPairOnceAsTheNeighboursMeetIt) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(-300, 300);
    std::uniform_real_distribution<double> size(10, 250);
    LayoutInput in;
    LayoutResult seed;
    std::vector<SimNode> want;
    for (int i = 0; i < 300; ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        SimNode n;
        n.id = id;
        n.width = size(rng);
        n.height = size(rng) / 2;
        n.x = coord(rng);
        n.y = coord(rng);
        in.nodes << LayoutNode{id, QString(), n.width, n.height};
        seed.positions.insert(id, QPointF(n.x, n.y));
        want.push_back(n);
    }
    want[3].pinned = true;
    ForceSimulation sim(in, false, seed);
    sim.repulsionStrength = sim.centerGravity = 0;
    sim.pinNode(QStringLiteral("n3"), QPointF(want[3].x, want[3].y));
    sim.tick();

    const double p = sim.collisionPadding / 2;
    SpatialHashGrid grid;
    for (int pass = 0; pass < 4; ++pass) {
        grid.rebuild(want);
        bool collided = false;
        std::set<std::pair<int, int>> met;
        for (int ai = 0; ai < int(want.size()); ++ai) {
            for (int bi : grid.getNeighbors(want[ai].x, want[ai].y)) {
                if (bi == ai || !met.insert({std::min(ai, bi), std::max(ai, bi)}).second) continue;
                SimNode& a = want[ai];
                SimNode& b = want[bi];
                const double ox = a.width / 2 + p + b.width / 2 + p - std::abs(a.x - b.x);
                const double oy = a.height / 2 + p + b.height / 2 + p - std::abs(a.y - b.y);
                if (ox <= 0 || oy <= 0) continue;
                collided = true;
                if (a.pinned && b.pinned) continue;
                const bool vertical = ox >= oy;
                const double sign = (vertical ? a.y >= b.y : a.x >= b.x) ? 1.0 : -1.0;
                const double shareA = a.pinned ? 0.0 : b.pinned ? 1.0 : 0.5;
                (vertical ? a.y : a.x) += sign * (vertical ? oy : ox) * shareA;
                (vertical ? b.y : b.x) -= sign * (vertical ? oy : ox) * (1 - shareA);
            }
        }
        if (!collided) break;
    }
    for (int i = 0; i < int(want.size()); ++i) {
        EXPECT_EQ(QPointF(sim.nodes()[size_t(i)].x, sim.nodes()[size_t(i)].y), QPointF(want[i].x, want[i].y)) << i;
    }
}

}  // namespace layout_engines_test
