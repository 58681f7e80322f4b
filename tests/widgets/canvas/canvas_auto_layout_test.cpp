#include "widgets/canvas/canvas_auto_layout.h"
#include "widgets/canvas/canvas_edge_geometry.h"
#include "widgets/canvas/canvas_path_measure.h"
#include "widgets/canvas/canvas_shape.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QLineF>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <random>

namespace canvas_auto_layout_test {

using namespace canvas_auto_layout;

// Untexted text cards are not measured again, so their sizes stay put.
CanvasNode card(const QString& id, double x, double y, double w = 120, double h = 60) {
    CanvasNode n;
    n.id = id;
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    return n;
}

CanvasNode group(const QString& id, const QStringList& children) {
    CanvasNode g = card(id, -5000, -5000, 10, 10);
    g.type = QStringLiteral("group");
    g.children = children;
    return g;
}

CanvasEdge edge(const QString& id, const QString& from, const QString& to, std::optional<QString> style = std::nullopt) {
    CanvasEdge e;
    e.id = id;
    e.fromNode = from;
    e.toNode = to;
    e.style = std::move(style);
    return e;
}

QPointF centre(const CanvasNode& n) { return QPointF(n.x + n.width / 2, n.y + n.height / 2); }

NodeMap mapOf(const QList<CanvasNode>& nodes) {
    NodeMap m;
    for (const CanvasNode& n : nodes) m.insert(n.id, n);
    return m;
}

// Distance from a point to an outline: the nearest of samples 2 apart,
// then refined around it in steps of a twentieth.
double distanceToOutline(const QPainterPath& outline, const QPointF& p) {
    double best = 1e300;
    for (const PathContour& c : PathContour::measure(outline)) {
        double nearest = 0, coarse = 1e300;
        for (double at = 0; at <= c.length(); at += 2) {
            const double d = QLineF(*c.pointAt(at), p).length();
            if (d < coarse) {
                coarse = d;
                nearest = at;
            }
        }
        for (double at = nearest - 2; at <= nearest + 2; at += 0.05) best = std::min(best, QLineF(*c.pointAt(at), p).length());
    }
    return best;
}

const char* const kKeys[] = {"tree", "tree-lr", "layered", "force", "radial", "auto"};

TEST(CanvasAutoLayout, KeysAndMessages) {
    const struct {
        const char* key;
        LayoutAlgorithm algorithm;
    } cases[] = {{"tree", LayoutAlgorithm::tree},       {"tree-tb", LayoutAlgorithm::tree},         {"tree-lr", LayoutAlgorithm::treeHorizontal},
                 {"layered", LayoutAlgorithm::layered}, {"force", LayoutAlgorithm::forceDirected}, {"radial", LayoutAlgorithm::radial},
                 {"auto", LayoutAlgorithm::auto_},      {"Tree", LayoutAlgorithm::auto_},           {"", LayoutAlgorithm::auto_}};
    for (const auto& c : cases) EXPECT_EQ(algorithmForKey(QString::fromUtf8(c.key)), c.algorithm) << c.key;
    const bool was = interfaceIsChinese();
    setInterfaceChinese(false);
    EXPECT_EQ(appliedMessage(LayoutAlgorithm::treeHorizontal), QStringLiteral("Applied tree layout (Ctrl+Z to undo)"));
    EXPECT_EQ(manyNodesWarning(), QStringLiteral("Many nodes; layout may take a moment"));
    setInterfaceChinese(true);
    EXPECT_EQ(appliedMessage(LayoutAlgorithm::forceDirected), QStringLiteral("已应用力导向布局（按 Ctrl+Z 可撤销）"));
    EXPECT_EQ(appliedMessage(LayoutAlgorithm::radial), QStringLiteral("已应用放射布局（按 Ctrl+Z 可撤销）"));
    EXPECT_EQ(manyNodesWarning(), QStringLiteral("节点较多，布局可能稍慢"));
    setInterfaceChinese(was);
}

TEST(CanvasAutoLayout, SilentStopsChangeNothingOrOnlyTheMeasuredSizes) {
    CanvasData one;
    one.nodes << card("a", 10, 10);
    const CanvasData before = one;
    EXPECT_FALSE(run(one, LayoutAlgorithm::auto_, QString(), 14).applied);
    EXPECT_EQ(one, before);

    CanvasData grouped;
    CanvasNode text = card("t", 100, 100, 400, 300);
    text.text = QStringLiteral("Hello");
    grouped.nodes << group("g", {"t", "u"}) << text << card("u", 0, 0);
    const Outcome o = run(grouped, LayoutAlgorithm::auto_, QString(), 14);
    EXPECT_FALSE(o.applied) << "two members of one group make one block";
    EXPECT_NE(grouped.nodes[1].width, 400) << "the text card was measured again";
    EXPECT_EQ(centre(grouped.nodes[1]), QPointF(300, 250)) << "resized about its centre";
    EXPECT_EQ(grouped.nodes[0].x, -5000) << "the group itself did not move";
}

TEST(CanvasAutoLayout, GroupsMoveAsBlocksAndEdgesFoldOntoThem) {
    CanvasData data;
    data.nodes << group("g", {"m1", "m2", "ghost"}) << group("h", {"m1", "x"}) << group("empty", {}) << card("m1", 0, 0) << card("m2", 200, 100)
               << card("x", 900, 900) << card("y", 1500, 0);
    data.edges << edge("e1", "m1", "y") << edge("e2", "m2", "y") << edge("e3", "y", "empty") << edge("e4", "m1", "m2");
    const Outcome o = run(data, LayoutAlgorithm::layered, QString(), 14);
    ASSERT_TRUE(o.applied);
    EXPECT_EQ(o.layoutNodeCount, 3) << "blocks g and h (x alone), and y";
    const CanvasNode& g = *data.nodeById("g");
    EXPECT_EQ(g.width, 320 + 40);
    EXPECT_EQ(g.height, 160 + 40);
    // m1 is also listed by h, but belongs to g, the first group: only g's block holds and moves it.
    EXPECT_EQ(data.nodeById("m1")->x - g.x, 20) << "members keep their arrangement inside the block";
    EXPECT_EQ(data.nodeById("h")->width, 120 + 40) << "h's block is x alone";
    EXPECT_EQ(data.nodeById("m2")->x - data.nodeById("m1")->x, 200);
    EXPECT_EQ(data.nodeById("empty")->x, -5000) << "an empty group is no block and does not move";
    EXPECT_EQ(data.nodeById("empty")->width, 10);
    // m1 and m2 fold onto g: g → y is one raw edge, so y sits one layer below g.
    EXPECT_GT(centre(*data.nodeById("y")).y(), g.y + g.height);
    EXPECT_EQ(data.edges[0].fromSide, QStringLiteral("bottom"));
    EXPECT_EQ(data.edges[1].toSide, QStringLiteral("top"));
}

TEST(CanvasAutoLayout, PinnedNodesAnchorEveryLayout) {
    for (const char* key : kKeys) {
        CanvasData data;
        for (int i = 0; i < 7; ++i) data.nodes << card(QStringLiteral("n%1").arg(i), i * 37.0, i * 11.0);
        for (int i = 1; i < 7; ++i) data.edges << edge(QStringLiteral("e%1").arg(i), QStringLiteral("n%1").arg((i - 1) / 2), QStringLiteral("n%1").arg(i));
        data.nodes[3].pinned = true;
        data.nodes[3].x = 5000;
        data.nodes[3].y = -700;
        const QPointF kept = centre(data.nodes[3]);
        ASSERT_TRUE(run(data, algorithmForKey(QString::fromUtf8(key)), QString(), 14).applied) << key;
        EXPECT_EQ(centre(data.nodes[3]), kept) << key << ": one pinned node keeps its centre exactly";

        CanvasData two;
        for (int i = 0; i < 5; ++i) two.nodes << card(QStringLiteral("n%1").arg(i), i * 300.0, 0);
        for (int i = 1; i < 5; ++i) two.edges << edge(QStringLiteral("e%1").arg(i), QStringLiteral("n0"), QStringLiteral("n%1").arg(i));
        two.nodes[1].pinned = two.nodes[4].pinned = true;
        const QPointF mean = (centre(two.nodes[1]) + centre(two.nodes[4])) / 2;
        ASSERT_TRUE(run(two, algorithmForKey(QString::fromUtf8(key)), QString(), 14).applied);
        const QPointF after = (centre(two.nodes[1]) + centre(two.nodes[4])) / 2;
        EXPECT_NEAR(after.x(), mean.x(), 1e-6) << key << ": two keep the mean of their centres";
        EXPECT_NEAR(after.y(), mean.y(), 1e-6) << key;
    }
}

TEST(CanvasAutoLayout, FoldedEdgesShareTheirBendPointsAndRadialEdgesFollowTheNodes) {
    CanvasData data;
    data.nodes << card("a", 0, 0) << card("b", 0, 0) << card("c", 0, 0);
    data.edges << edge("ab", "a", "b") << edge("bc", "b", "c");
    for (int i = 0; i < 3; ++i) data.edges << edge(QStringLiteral("ac%1").arg(i), "a", "c", QStringLiteral("orthogonal"));
    data.edges[0].waypoints = QList<QPointF>{{1, 1}};
    ASSERT_TRUE(run(data, LayoutAlgorithm::layered, QString(), 14).applied);
    EXPECT_FALSE(data.edges[0].waypoints) << "waypoints are cleared first";
    ASSERT_TRUE(data.edges[2].waypoints && data.edges[3].waypoints && data.edges[4].waypoints);
    // One shared route, then spread 18 apart along the normal of a → c.
    const QList<QPointF>& w0 = *data.edges[2].waypoints;
    const QList<QPointF>& w1 = *data.edges[3].waypoints;
    const QList<QPointF>& w2 = *data.edges[4].waypoints;
    ASSERT_FALSE(w0.isEmpty());
    ASSERT_EQ(w1.size(), w0.size());
    ASSERT_EQ(w2.size(), w0.size());
    const QPointF d1 = w1.first() - w0.first();
    EXPECT_NEAR(std::hypot(d1.x(), d1.y()), 18, 1e-9);
    for (qsizetype k = 0; k < w0.size(); ++k) {
        EXPECT_LT(QLineF(w1[k] - w0[k], d1).length(), 1e-9);
        EXPECT_LT(QLineF(w2[k] - w1[k], d1).length(), 1e-9);
    }

    CanvasData radial = data;
    for (CanvasEdge& e : radial.edges) e.fromSide = QStringLiteral("left");
    ASSERT_TRUE(run(radial, LayoutAlgorithm::radial, QString(), 14).applied);
    for (const CanvasEdge& e : radial.edges) {
        EXPECT_FALSE(e.fromSide) << e.id.toStdString();
        EXPECT_FALSE(e.waypoints) << e.id.toStdString();
    }
}

TEST(CanvasAutoLayout, ManyNodesWarnGetSidesAndNoRouting) {
    CanvasData data;
    for (int i = 0; i < 1000; ++i) data.nodes << card(QStringLiteral("n%1").arg(i), 0, 0, 80, 30);
    for (int i = 1; i < 1000; ++i) data.edges << edge(QStringLiteral("e%1").arg(i), QStringLiteral("n%1").arg((i - 1) / 3), QStringLiteral("n%1").arg(i));
    data.edges << edge("long", "n0", "n999", QStringLiteral("straight"));
    const Outcome o = run(data, LayoutAlgorithm::layered, QString(), 14);
    EXPECT_TRUE(o.applied);
    EXPECT_TRUE(o.warnManyNodes);
    EXPECT_EQ(data.edges.last().fromSide, QStringLiteral("bottom"));
    EXPECT_EQ(data.edges.last().waypoints->size(), 5) << "the engine's bend points, neither re-routed nor spread";
}

// Generated boards, laid out by every key: the same board twice gives the
// same document, no two nodes overlap, and every edge leaves and enters on
// its nodes' outlines.
TEST(CanvasAutoLayout, EveryEdgeStartsAndEndsOnItsNodesOutlines) {
    std::mt19937 rng(3);
    const QStringList shapes = {"rect", "rounded", "circle", "diamond", "capsule", "hexagon"};
    for (int board = 0; board < 6; ++board) {
        CanvasData data;
        const int n = 3 + board * 4;
        for (int i = 0; i < n; ++i) {
            CanvasNode c = card(QStringLiteral("n%1").arg(i), double(rng() % 800), double(rng() % 800), 60 + rng() % 120, 40 + rng() % 60);
            c.shape = shapes[int(rng() % shapes.size())];
            data.nodes << c;
        }
        for (int i = 1; i < n; ++i) data.edges << edge(QStringLiteral("e%1").arg(i), QStringLiteral("n%1").arg(rng() % i), QStringLiteral("n%1").arg(i));
        data.edges << edge("back", QStringLiteral("n%1").arg(n - 1), "n0", QStringLiteral("straight"));
        for (const char* key : kKeys) {
            CanvasData laid = data, again = data;
            ASSERT_TRUE(run(laid, algorithmForKey(QString::fromUtf8(key)), QString(), 14).applied);
            run(again, algorithmForKey(QString::fromUtf8(key)), QString(), 14);
            EXPECT_EQ(laid, again) << key;
            for (qsizetype i = 0; i < laid.nodes.size(); ++i) {
                const QRectF a(laid.nodes[i].x, laid.nodes[i].y, laid.nodes[i].width, laid.nodes[i].height);
                for (qsizetype j = i + 1; j < laid.nodes.size(); ++j) {
                    const QRectF b(laid.nodes[j].x, laid.nodes[j].y, laid.nodes[j].width, laid.nodes[j].height);
                    EXPECT_FALSE(a.intersects(b)) << key << " board " << board << ": " << i << " over " << j;
                }
            }
            for (const CanvasEdge& e : laid.edges) {
                const CanvasNode& from = *laid.nodeById(e.fromNode);
                const CanvasNode& to = *laid.nodeById(e.toNode);
                const QRectF fr(from.x, from.y, from.width, from.height), tr(to.x, to.y, to.width, to.height);
                const ConnectionSide fs = connectionSideFromName(e.fromSide).value_or(autoSide(fr, tr));
                const ConnectionSide ts = connectionSideFromName(e.toSide).value_or(autoSide(tr, fr));
                const QPointF start = CanvasShapePath::connectionPointOnShape(from.shape, fr, fs);
                const QPointF end = CanvasShapePath::connectionPointOnShape(to.shape, tr, ts);
                EXPECT_LT(distanceToOutline(CanvasShapePath::getPath(from.shape, fr), start), 0.5) << key << " " << e.id.toStdString();
                EXPECT_LT(distanceToOutline(CanvasShapePath::getPath(to.shape, tr), end), 0.5) << key << " " << e.id.toStdString();
                const EdgeCurve curve = buildEdgeCurve(start, fs, end, ts, e.style.value_or(QStringLiteral("bezier")), e.waypoints);
                EXPECT_LT(QLineF(curve.path.pointAtPercent(0), start).length(), 0.5) << key << " " << e.id.toStdString();
                EXPECT_LT(QLineF(curve.path.pointAtPercent(1), end).length(), 0.5) << key << " " << e.id.toStdString();
            }
        }
    }
}

TEST(CanvasEdgeSides, FacingAndCrowdedSides) {
    CanvasNode wide = card("w", 0, 0, 200, 40);
    EXPECT_EQ(facingSide(wide, card("o", 60 + 100 - 60, 30 + 20 - 30)), QStringLiteral("bottom")) << "dx 0.6, dy 1.5";
    EXPECT_EQ(secondBestSide(wide, card("o", 500, 30), QStringLiteral("right")), QStringLiteral("bottom"));
    EXPECT_EQ(perpCoord(QStringLiteral("left"), wide), 20);
    EXPECT_EQ(perpCoord(QStringLiteral("top"), wide), 100);

    // A tree child below its parent leaves at the bottom; side by side, facing sides.
    QList<CanvasNode> nodes = {card("p", 0, 0), card("c", 0, 200), card("s", 400, 0)};
    QList<CanvasEdge> edges = {edge("pc", "p", "c"), edge("ps", "p", "s"), edge("cp", "c", "p")};
    assignEdgeSides(edges, mapOf(nodes), LayoutAlgorithm::tree);
    EXPECT_EQ(edges[0].fromSide, QStringLiteral("bottom"));
    EXPECT_EQ(edges[0].toSide, QStringLiteral("top"));
    EXPECT_EQ(edges[1].fromSide, QStringLiteral("right"));
    EXPECT_EQ(edges[1].toSide, QStringLiteral("left"));
    EXPECT_EQ(edges[2].fromSide, QStringLiteral("top"));

    // Five edges from a hub to nodes on its right: two keep "right", the three
    // whose far nodes come last from top to bottom move to the best other side.
    QList<CanvasNode> star = {card("hub", 0, 0, 100, 100)};
    QList<CanvasEdge> spokes;
    for (int i = 0; i < 5; ++i) {
        star << card(QStringLiteral("s%1").arg(i), 600, -200 + i * 100);
        spokes << edge(QStringLiteral("e%1").arg(i), QStringLiteral("hub"), QStringLiteral("s%1").arg(i));
    }
    assignEdgeSides(spokes, mapOf(star), LayoutAlgorithm::forceDirected);
    EXPECT_EQ(spokes[0].fromSide, QStringLiteral("right"));
    EXPECT_EQ(spokes[1].fromSide, QStringLiteral("right"));
    EXPECT_EQ(spokes[2].fromSide, QStringLiteral("top")) << "its far centre lies a little above the hub's";
    EXPECT_EQ(spokes[3].fromSide, QStringLiteral("bottom"));
    EXPECT_EQ(spokes[4].fromSide, QStringLiteral("bottom"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(spokes[i].toSide, QStringLiteral("left")) << i;
}

TEST(CanvasEdgeRoutes, RefinementAndSpreading) {
    QList<CanvasNode> nodes = {card("a", 0, 0), card("b", 600, 0), card("block", 270, -20, 60, 100), card("far", 270, 600)};
    const NodeMap map = mapOf(nodes);
    QList<CanvasEdge> edges = {edge("through", "a", "b"), edge("clear", "a", "far", QStringLiteral("straight")),
                               edge("bracket", "a", "b", QStringLiteral("bracket")), edge("ortho", "a", "b", QStringLiteral("orthogonal"))};
    edges[1].waypoints = QList<QPointF>{{100, 500}};
    edges[2].waypoints = QList<QPointF>{{5, 5}};
    routeOrRefineEdges(edges, map, std::nullopt);
    ASSERT_TRUE(edges[0].waypoints);
    EXPECT_EQ(edges[0].waypoints->size(), 1) << "a bezier detour becomes one point";
    EXPECT_TRUE(std::abs(edges[0].waypoints->first().y() - 30) > 50) << "beside the block";
    EXPECT_EQ(edges[1].waypoints, (QList<QPointF>{{100, 500}})) << "a clear straight edge keeps its waypoints";
    EXPECT_FALSE(edges[2].waypoints);
    ASSERT_TRUE(edges[3].waypoints);
    EXPECT_FALSE(polylineHitsAnyRect(QList<QPointF>{{120, 30}} + *edges[3].waypoints + QList<QPointF>{{600, 30}}, {QRectF(270, -20, 60, 100)}));
    EXPECT_EQ(polylineArcMidpoint({{0, 0}, {10, 0}, {10, 30}}), QPointF(10, 10));
    EXPECT_EQ(polylineArcMidpoint({}), QPointF(0, 0));

    QList<CanvasEdge> missing = {edge("m", "a", "b")};
    routeOrRefineEdges(missing, mapOf({card("a", 0, 0), card("b", 600, 0)}), std::nullopt);
    EXPECT_FALSE(missing[0].waypoints) << "a curve that misses every node keeps no waypoints";

    QList<CanvasEdge> three = {edge("x2", "b", "a"), edge("x0", "a", "b"), edge("x1", "a", "b"), edge("br", "a", "b", QStringLiteral("bracket"))};
    separateParallelEdges(three, mapOf({card("a", 0, 0), card("b", 600, 0)}), std::nullopt);
    EXPECT_EQ(three[1].waypoints, (QList<QPointF>{{360, 30 - 18}}));
    EXPECT_EQ(three[2].waypoints, (QList<QPointF>{{360, 30}}));
    EXPECT_EQ(three[0].waypoints, (QList<QPointF>{{360, 30 + 18}})) << "b → a sorts last and shares the normal";
    EXPECT_FALSE(three[3].waypoints) << "bracket edges are never spread";

    QList<CanvasEdge> stacked = {edge("s1", "a", "b"), edge("s2", "a", "b")};
    separateParallelEdges(stacked, mapOf({card("a", 0, 0), card("b", 0, 0)}), std::nullopt);
    EXPECT_FALSE(stacked[0].waypoints) << "coinciding centres are not spread";
}

}  // namespace canvas_auto_layout_test
