#include "support/helpers.h"
#include "support/json_text.h"
#include "ui/tag_center/layout/hierarchy_engine.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace hierarchy_engine_test {

LayoutInput graph(const QStringList& ids, std::initializer_list<std::pair<const char*, const char*>> edges,
                  double w = 80, double h = 20) {
    LayoutInput in;
    for (const QString& id : ids) in.nodes << LayoutNode{id, id, w, h};
    for (const auto& [a, b] : edges) in.edges << LayoutRawEdge{QString::fromLatin1(a), QString::fromLatin1(b)};
    return in;
}

TEST(HierarchyEngine, EmptyAndSingleNode) {
    const HierarchyEngine engine;
    const LayoutResult empty = engine.compute({});
    EXPECT_TRUE(empty.positions.isEmpty());
    EXPECT_EQ(empty.bounds, QRectF());

    const LayoutResult one = engine.compute(graph({"a"}, {}, 100, 20));
    EXPECT_EQ(one.positions.value("a"), QPointF(0, 50));
    EXPECT_EQ(one.bounds, QRectF(-50, 40, 100, 20));
}

TEST(HierarchyEngine, LayersAndRoutes) {
    const HierarchyEngine engine;
    // A chain: one layer per generation, 120 between layers.
    const LayoutResult chain = engine.compute(graph({"a", "b", "c"}, {{"a", "b"}, {"b", "c"}}, 80, 20));
    EXPECT_EQ(chain.positions.value("a").y(), 50);
    EXPECT_EQ(chain.positions.value("b").y(), 50 + 20 + 120);
    EXPECT_EQ(chain.positions.value("c").y(), 50 + 2 * 140);

    // a -> c beside a -> b -> c: one dummy carries a -> c through layer 1.
    const LayoutInput skip = graph({"a", "b", "c"}, {{"a", "b"}, {"b", "c"}, {"a", "c"}});
    const LayoutResult r = engine.compute(skip);
    ASSERT_EQ(r.edges.size(), 3);
    EXPECT_EQ(r.edges[2].points.size(), 3);
    EXPECT_EQ(r.edges[2].points[0], r.positions.value("a") + QPointF(0, 10));
    EXPECT_EQ(r.edges[2].points[1].y(), r.positions.value("b").y());
    EXPECT_EQ(r.edges[2].points[2], r.positions.value("c") - QPointF(0, 10));
    EXPECT_EQ(r.edges[0].points.size(), 2);
    EXPECT_TRUE(engine.orderedLayersOf(skip)[1].contains(QStringLiteral("__dummy_0")));
    EXPECT_FALSE(r.positions.contains(QStringLiteral("__dummy_0")));

    // Two parents on different layers: one below the lower one.
    EXPECT_EQ(engine.layersOf(graph({"a", "b", "c"}, {{"a", "b"}, {"b", "c"}, {"a", "c"}})).value("c"), 2);

    // Edges naming missing nodes are neither laid out nor routed.
    const LayoutResult missing = engine.compute(graph({"a"}, {{"a", "ghost"}, {"ghost", "a"}}));
    EXPECT_TRUE(missing.edges.isEmpty());
    EXPECT_EQ(missing.positions.size(), 1);
}

TEST(HierarchyEngine, CyclesAndSelfLinksFallBack) {
    const HierarchyEngine engine;
    // a -> b -> a: the root is revisited through the cycle; layers 0 and 1 stay
    // empty but keep their spacing.
    const LayoutResult cycle = engine.compute(graph({"a", "b"}, {{"a", "b"}, {"b", "a"}}, 80, 20));
    const QHash<QString, int> layers = engine.layersOf(graph({"a", "b"}, {{"a", "b"}, {"b", "a"}}));
    EXPECT_EQ(layers.value("a"), 2);
    EXPECT_EQ(layers.value("b"), 3);
    EXPECT_EQ(cycle.positions.value("a").y() - 10, 280);
    ASSERT_EQ(cycle.edges.size(), 2);
    for (const LayoutRoutedEdge& e : cycle.edges) EXPECT_EQ(e.points.size(), 2);
    // The upward edge runs from the lower node's bottom to the upper one's top.
    EXPECT_EQ(cycle.edges[1].points[0].y(), cycle.positions.value("b").y() + 10);
    EXPECT_EQ(cycle.edges[1].points[1].y(), cycle.positions.value("a").y() - 10);

    EXPECT_EQ(engine.layersOf(graph({"s"}, {{"s", "s"}})).value("s"), 2);
    EXPECT_EQ(engine.layersOf(graph({"p", "s"}, {{"p", "s"}, {"s", "s"}})).value("s"), 1);
    const LayoutResult self = engine.compute(graph({"s"}, {{"s", "s"}}));
    ASSERT_EQ(self.edges.size(), 1);
    EXPECT_LT(self.edges[0].points[1].y(), self.edges[0].points[0].y());
}

TEST(HierarchyEngine, WideLayersSplitIntoRowsAtTheWidth) {
    HierarchyEngineOptions o;
    o.maxRowWidth = 1000;
    QStringList ids{"root"};
    LayoutInput in = graph({"root"}, {}, 100, 20);
    for (int i = 0; i < 30; ++i) {
        const QString id = QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
        in.nodes << LayoutNode{id, id, 100, 20};
        in.edges << LayoutRawEdge{QStringLiteral("root"), id};
    }
    const LayoutResult r = HierarchyEngine(o).compute(in);
    QMap<double, int> perRow;
    for (int i = 0; i < 30; ++i) ++perRow[r.positions.value(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'))).y()];
    // 7 × 100 + 6 × 36 = 916 fits; an eighth would make 1052.
    EXPECT_EQ(perRow.values(), (QList<int>{7, 7, 7, 7, 2}));
    // Rows 56 apart, the first 120 below the root's layer.
    const QList<double> ys = perRow.keys();
    EXPECT_EQ(ys[0], 50 + 20 + 120);
    EXPECT_EQ(ys[1] - ys[0], 20 + 56);
    // No two chips of a row overlap, and the drawing is centred on x = 0.
    for (double y : ys) {
        QList<double> xs;
        for (const QPointF& p : r.positions) {
            if (p.y() == y) xs << p.x();
        }
        std::sort(xs.begin(), xs.end());
        for (int i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i] - xs[i - 1], 136 - 1e-9);
    }
    EXPECT_NEAR(r.bounds.center().x(), 0, 1);
}

// A layer's order as x positions, for counting its crossings.
LayoutResult orderAsPositions(const QList<QStringList>& layers) {
    LayoutResult r;
    for (int l = 0; l < layers.size(); ++l) {
        for (int i = 0; i < layers[l].size(); ++i) r.positions.insert(layers[l][i], QPointF(i, l));
    }
    return r;
}

int crossings(const LayoutResult& r, const QHash<QString, int>& layer, const QList<LayoutRawEdge>& edges) {
    int count = 0;
    for (int i = 0; i < edges.size(); ++i) {
        for (int j = i + 1; j < edges.size(); ++j) {
            const LayoutRawEdge& a = edges[i];
            const LayoutRawEdge& b = edges[j];
            if (layer.value(a.from) != layer.value(b.from)) continue;
            const double top = r.positions.value(a.from).x() - r.positions.value(b.from).x();
            const double bottom = r.positions.value(a.to).x() - r.positions.value(b.to).x();
            if (top * bottom < 0) ++count;
        }
    }
    return count;
}

// Fixture DAGs of hierarchy_oracle.py: our layers must be networkx's
// topological generations, and our drawing may cross at most 1.75 times as
// often as Graphviz dot's, plus 2 (dot's median heuristic with transposition
// against 16 barycentre sweeps: about 1.65 times on these); the sweeps alone
// take out at least a quarter of the crossings of the layers as first met.
TEST(HierarchyEngine, MatchesNetworkxLayersAndStaysNearDotsCrossings) {
    QFile f(testSourcePath(QStringLiteral("ui/tag_center/hierarchy_oracle.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Json oracle = parseJson(f.readAll().toStdString());
    ASSERT_GE(oracle["fixtures"].size(), 5u);
    HierarchyEngineOptions o;
    o.maxRowWidth = 1e9;
    const HierarchyEngine engine(o);
    HierarchyEngineOptions unsorted = o;
    unsorted.crossingSweeps = 0;
    for (const Json& fx : oracle["fixtures"]) {
        const std::string name = fx["name"].get<std::string>();
        LayoutInput in;
        for (const Json& n : fx["nodes"]) in.nodes << LayoutNode{QString::fromStdString(n.get<std::string>()), {}, 80, 20};
        for (const Json& e : fx["edges"]) {
            in.edges << LayoutRawEdge{QString::fromStdString(e[0].get<std::string>()), QString::fromStdString(e[1].get<std::string>())};
        }
        const QHash<QString, int> layers = engine.layersOf(in);
        int g = 0;
        for (const Json& gen : fx["generations"]) {
            for (const Json& id : gen) EXPECT_EQ(layers.value(QString::fromStdString(id.get<std::string>()), -1), g) << name;
            ++g;
        }
        const LayoutResult r = engine.compute(in);
        const int ours = crossings(r, layers, in.edges);
        const int dot = fx["dot_crossings"].get<int>();
        EXPECT_LE(ours, dot * 1.75 + 2) << name << ": ours " << ours << ", dot " << dot;
        const int swept = crossings(orderAsPositions(engine.orderedLayersOf(in)), layers, in.edges);
        const int before = crossings(orderAsPositions(HierarchyEngine(unsorted).orderedLayersOf(in)), layers, in.edges);
        if (dot > 0) EXPECT_LE(swept * 4, before * 3) << name << ": swept " << swept << ", as met " << before;
    }
}

}  // namespace hierarchy_engine_test
