#include "core/layout/canvas_layout_preset.h"
#include "core/layout/intent_layout_router.h"
#include "core/layout/layout_factory.h"
#include "core/layout/topology_detector.h"
#include "utils/bilingual.h"
#include "utils/json.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

namespace layout_contracts_test {

// "A>B C>D" style edges over nodes named by the letters given.
LayoutInput graph(const QStringList& nodes, const QStringList& edges) {
    LayoutInput in;
    for (const QString& id : nodes) in.nodes << LayoutNode{id, QString(), 100, 40};
    for (const QString& e : edges) {
        const QStringList ends = e.split(QLatin1Char('>'));
        in.edges << LayoutRawEdge{ends[0], ends[1]};
    }
    return in;
}

TEST(TopologyDetector, ClassifiesByRootsComponentsParentsAndCycles) {
    const struct {
        const char* what;
        QStringList nodes;
        QStringList edges;
        TopologyKind kind;
        QStringList roots;
        int components;
        bool cycle;
    } cases[] = {
        {"no nodes", {}, {"A>B"}, TopologyKind::empty, {}, 0, false},
        {"one node", {"A"}, {}, TopologyKind::tree, {"A"}, 1, false},
        {"two loose nodes", {"A", "B"}, {}, TopologyKind::dag, {"A", "B"}, 2, false},
        {"two-cycle", {"A", "B"}, {"A>B", "B>A"}, TopologyKind::cyclic, {}, 1, true},
        {"self-loop beside a tree edge", {"A", "B"}, {"A>A", "A>B"}, TopologyKind::cyclic, {"A"}, 1, true},
        {"a repeated edge is two parents", {"A", "B"}, {"A>B", "A>B"}, TopologyKind::dag, {"A"}, 1, false},
        {"an edge to an unknown id is ignored", {"A", "B"}, {"A>B", "B>Z", "Z>A"}, TopologyKind::tree, {"A"}, 1, false},
        {"diamond", {"A", "B", "C", "D"}, {"A>B", "A>C", "B>D", "C>D"}, TopologyKind::dag, {"A"}, 1, false},
        {"long cycle found late", {"X", "A", "B", "C"}, {"X>A", "A>B", "B>C", "C>A"}, TopologyKind::cyclic, {"X"}, 1, true},
    };
    for (const auto& c : cases) {
        const TopologyAnalysis a = TopologyDetector::analyze(graph(c.nodes, c.edges));
        EXPECT_EQ(a.kind, c.kind) << c.what;
        EXPECT_EQ(a.roots, c.roots) << c.what;
        EXPECT_EQ(a.componentCount, c.components) << c.what;
        EXPECT_EQ(a.hasCycle, c.cycle) << c.what;
    }
}

TEST(TopologyDetector, ALongChainDoesNotExhaustTheStack) {
    LayoutInput in;
    for (int i = 0; i < 200000; ++i) {
        in.nodes << LayoutNode{QString::number(i), QString(), 1, 1};
        if (i > 0) in.edges << LayoutRawEdge{QString::number(i - 1), QString::number(i)};
    }
    in.edges << LayoutRawEdge{QStringLiteral("199999"), QStringLiteral("0")};
    EXPECT_EQ(TopologyDetector::analyze(in).kind, TopologyKind::cyclic);
}

TEST(IntentLayoutRouter, ParsesDeclaredKindsByFoldedWords) {
    using intent_layout_router::parseIntent;
    const struct {
        std::optional<QString> text;
        CanvasIntent intent;
    } cases[] = {
        {QStringLiteral("  Mind-Map "), CanvasIntent::mindmap}, {QStringLiteral("Org Chart"), CanvasIntent::orgChart},
        {QStringLiteral("flow - chart"), CanvasIntent::flowchart}, {QStringLiteral("Concept map"), CanvasIntent::conceptMap},
        {QStringLiteral("relationship"), CanvasIntent::relationships}, {QStringLiteral("hierarchies"), CanvasIntent::unknown},
        {QStringLiteral("思维导图"), CanvasIntent::unknown}, {std::nullopt, CanvasIntent::unknown},
        {QStringLiteral("TIMELINE"), CanvasIntent::timeline}, {QStringLiteral("diagram"), CanvasIntent::diagram},
    };
    for (const auto& c : cases) EXPECT_EQ(parseIntent(c.text), c.intent) << c.text.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(IntentLayoutRouter, TheGraphsShapeOverrulesTheIntent) {
    using intent_layout_router::pick;
    const LayoutInput tree = graph({"A", "B", "C"}, {"A>B", "A>C"});
    const LayoutInput twoRoots = graph({"A", "B", "C"}, {"A>C", "B>C"});
    const LayoutInput cycle = graph({"A", "B"}, {"A>B", "B>A"});
    const struct {
        CanvasIntent intent;
        const LayoutInput* input;
        LayoutAlgorithm algorithm;
        const char* reason;
    } cases[] = {
        {CanvasIntent::mindmap, nullptr, LayoutAlgorithm::auto_, "empty graph → auto"},
        {CanvasIntent::flowchart, &cycle, LayoutAlgorithm::forceDirected,
         "intent=flowchart, topology=cyclic → forceDirected (topology override)"},
        {CanvasIntent::hierarchy, &twoRoots, LayoutAlgorithm::layered,
         "intent=hierarchy, topology=dag → layered (topology override: tree engine requires pure tree)"},
        {CanvasIntent::hierarchy, &tree, LayoutAlgorithm::tree, "intent=hierarchy, topology=tree → tree"},
        {CanvasIntent::mindmap, &tree, LayoutAlgorithm::tree, "intent=mindmap, topology=tree → tree"},
        {CanvasIntent::timeline, &tree, LayoutAlgorithm::layered, "intent=timeline, topology=tree → layered"},
        {CanvasIntent::conceptMap, &twoRoots, LayoutAlgorithm::forceDirected, "intent=conceptMap, topology=dag → forceDirected"},
        {CanvasIntent::diagram, &tree, LayoutAlgorithm::auto_, "intent=diagram, topology=tree → auto"},
        {CanvasIntent::unknown, &twoRoots, LayoutAlgorithm::auto_, "intent=unknown, topology=dag → auto"},
    };
    for (const auto& c : cases) {
        const IntentLayoutDecision d = pick(c.intent, c.input ? *c.input : LayoutInput());
        EXPECT_EQ(d.algorithm, c.algorithm) << c.reason;
        EXPECT_EQ(d.layoutReason, QString::fromUtf8(c.reason));
    }
}

TEST(IntentLayoutRouter, TopDownLayoutsTurnUpwardEdgesDown) {
    const QHash<QString, QPointF> at = {{"A", {0, 0}}, {"B", {0, 100}}, {"C", {300, 100}}};
    const auto edges = [] {
        return parseJson(R"([{"from":"B","to":"A"},{"from":"A","to":"B","from_side":"left"},{"from":"B","to":"C"},
                                {"from":"B","to":"Z"},{"to":"A"},{"from":"C","to":"A"}])");
    };
    Json laid = edges();
    EXPECT_EQ(intent_layout_router::normalizeEdgeOrientation(laid, at, LayoutAlgorithm::layered), 2);
    EXPECT_EQ(laid, parseJson(R"([{"from":"A","to":"B","from_side":"bottom","to_side":"top"},
                                     {"from":"A","to":"B","from_side":"bottom","to_side":"top"},
                                     {"from":"B","to":"C"},{"from":"B","to":"Z"},{"to":"A"},
                                     {"from":"A","to":"C","from_side":"bottom","to_side":"top"}])"));
    for (LayoutAlgorithm other : {LayoutAlgorithm::treeHorizontal, LayoutAlgorithm::radial, LayoutAlgorithm::forceDirected, LayoutAlgorithm::auto_}) {
        Json untouched = edges();
        EXPECT_EQ(intent_layout_router::normalizeEdgeOrientation(untouched, at, other), 0);
        EXPECT_EQ(untouched, edges()) << layoutTextForm(other).toStdString();
    }
    Json tree = edges();
    EXPECT_EQ(intent_layout_router::normalizeEdgeOrientation(tree, at, LayoutAlgorithm::tree), 2);
}

TEST(LayoutFactory, AutoChoosesByTopologyAndTreeShape) {
    QStringList six = {"R"}, sixEdges, five = {"R"}, fiveEdges;
    for (int i = 0; i < 6; ++i) {
        six << QStringLiteral("c%1").arg(i);
        sixEdges << QStringLiteral("R>c%1").arg(i);
        if (i < 5) {
            five << QStringLiteral("c%1").arg(i);
            fiveEdges << QStringLiteral("R>c%1").arg(i);
        }
    }
    // Depth 4 with a level of 10: R > a > b > c > d0..d9.
    QStringList deep = {"R", "a", "b", "c"}, deepEdges = {"R>a", "a>b", "b>c"};
    for (int i = 0; i < 10; ++i) {
        deep << QStringLiteral("d%1").arg(i);
        deepEdges << QStringLiteral("c>d%1").arg(i);
    }
    const struct {
        const char* what;
        LayoutAlgorithm asked;
        LayoutInput input;
        TopologyKind topology;
        LayoutAlgorithm chosen;
    } cases[] = {
        {"no nodes", LayoutAlgorithm::auto_, LayoutInput(), TopologyKind::empty, LayoutAlgorithm::forceDirected},
        {"one node", LayoutAlgorithm::auto_, graph({"A"}, {}), TopologyKind::tree, LayoutAlgorithm::tree},
        {"two loose nodes", LayoutAlgorithm::auto_, graph({"A", "B"}, {}), TopologyKind::dag, LayoutAlgorithm::layered},
        {"two-cycle", LayoutAlgorithm::auto_, graph({"A", "B"}, {"A>B", "B>A"}), TopologyKind::cyclic, LayoutAlgorithm::layered},
        {"six children: hub", LayoutAlgorithm::auto_, graph(six, sixEdges), TopologyKind::tree, LayoutAlgorithm::radial},
        {"five children", LayoutAlgorithm::auto_, graph(five, fiveEdges), TopologyKind::tree, LayoutAlgorithm::tree},
        {"chain of four", LayoutAlgorithm::auto_, graph({"A", "B", "C", "D"}, {"A>B", "B>C", "C>D"}), TopologyKind::tree,
         LayoutAlgorithm::treeHorizontal},
        {"deep and wide", LayoutAlgorithm::auto_, graph(deep, deepEdges), TopologyKind::tree, LayoutAlgorithm::tree},
        {"explicit tree on a cycle", LayoutAlgorithm::tree, graph({"A", "B"}, {"A>B", "B>A"}), TopologyKind::cyclic, LayoutAlgorithm::tree},
        {"explicit radial", LayoutAlgorithm::radial, graph({"A", "B"}, {}), TopologyKind::dag, LayoutAlgorithm::radial},
        {"explicit horizontal", LayoutAlgorithm::treeHorizontal, graph({"A"}, {}), TopologyKind::tree, LayoutAlgorithm::treeHorizontal},
        {"explicit force", LayoutAlgorithm::forceDirected, graph({"A"}, {}), TopologyKind::tree, LayoutAlgorithm::forceDirected},
        {"explicit layered", LayoutAlgorithm::layered, graph({"A"}, {}), TopologyKind::tree, LayoutAlgorithm::layered},
    };
    for (const auto& c : cases) {
        const LayoutEngineResolution r = LayoutFactory::resolve(c.asked, c.input);
        EXPECT_EQ(r.topology, c.topology) << c.what;
        EXPECT_EQ(r.algorithm, c.chosen) << c.what;
        ASSERT_TRUE(r.engine) << c.what;
        EXPECT_EQ(r.engine->compute(c.input).positions.size(), c.input.nodes.size()) << c.what;
    }
    EXPECT_EQ(LayoutFactory::resolve(LayoutAlgorithm::auto_, LayoutInput()).engine->compute(LayoutInput()), LayoutResult());
}

TEST(LayoutFactory, OnlyTheForceEngineReadsTheSeeds) {
    LayoutResult seeds;
    seeds.positions.insert(QStringLiteral("A"), QPointF(500, 700));
    const LayoutInput one = graph({"A"}, {});
    EXPECT_EQ(LayoutFactory::resolve(LayoutAlgorithm::forceDirected, one, seeds).engine->compute(one).positions.value("A"), QPointF(500, 700));
    EXPECT_EQ(LayoutFactory::resolve(LayoutAlgorithm::tree, one, seeds).engine->compute(one).positions.value("A"), QPointF(50, 20));
}

TEST(CanvasLayoutPresets, FiveNamedLayoutsInBothLanguages) {
    const QList<CanvasLayoutPreset> presets = kCanvasLayoutPresets();
    ASSERT_EQ(presets.size(), 5);
    QStringList ids, layouts, styles;
    for (const CanvasLayoutPreset& p : presets) {
        ids << p.id;
        layouts << p.layout;
        styles << p.edgeStyle;
    }
    EXPECT_EQ(ids, (QStringList{"mindmap", "logic_tree", "org_chart", "flowchart", "network"}));
    EXPECT_EQ(layouts, (QStringList{"radial", "tree-lr", "tree-tb", "layered", "force"}));
    EXPECT_EQ(styles, (QStringList{"bezier", "bracket", "orthogonal", "orthogonal", "bezier"}));
    // The texts follow the language at the moment they are read.
    const bool was = interfaceIsChinese();
    setInterfaceChinese(false);
    EXPECT_EQ(presets[1].label(), QStringLiteral("Logic Tree"));
    EXPECT_EQ(presets[4].description(), QStringLiteral("Free-floating nodes grouped by relationship"));
    setInterfaceChinese(true);
    EXPECT_EQ(presets[1].label(), QStringLiteral("逻辑树"));
    EXPECT_EQ(presets[4].description(), QStringLiteral("按关系亲疏自由分布的节点"));
    setInterfaceChinese(was);
    EXPECT_FALSE(canvasLayoutPresetById(QStringLiteral("nope")));
    EXPECT_EQ(canvasLayoutPresetById(QStringLiteral("logic_tree"))->edgeStyle, QStringLiteral("bracket"));
}

}  // namespace layout_contracts_test
