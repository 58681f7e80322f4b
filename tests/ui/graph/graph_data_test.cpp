#include "core/tags/tag_graph.h"
#include "ui/graph/graph_data.h"
#include "ui/graph/graph_settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace graph_data_test {

GraphNoteInput note(const char* id, QStringList tags = {}, qint64 created = 0) {
    return {QString::fromLatin1(id), QStringLiteral("Title %1").arg(QLatin1String(id)), std::move(tags), created};
}

// Links as the index would answer them, in the order given.
GraphOutgoingLinks links(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    QHash<QString, QStringList> out;
    for (const auto& [a, b] : pairs) out[QString::fromLatin1(a)] << QString::fromLatin1(b);
    return [out](const QString& id) { return out.value(id); };
}

QString edgesOf(const GraphData& g) {
    QStringList s;
    for (const GraphEdge& e : g.edges()) s << e.key();
    return s.join(QLatin1Char(' '));
}

TEST(GraphData, OneEdgePerPairInTheDirectionOfTheFirstLinkFound) {
    // A links to B twice, B back to A, a link leaves the shown notes, C links itself.
    const auto l = links({{"a", "b"}, {"a", "b"}, {"b", "a"}, {"b", "gone"}, {"c", "c"}});
    auto g = graph_data::build({note("a"), note("b"), note("c")}, l, {});
    EXPECT_EQ(edgesOf(*g), QStringLiteral("a->b c->c"));
    EXPECT_EQ(g->getNode("a")->outDegree, 1);
    EXPECT_EQ(g->getNode("a")->inDegree, 0);
    EXPECT_EQ(g->getNode("b")->inDegree, 1);
    EXPECT_EQ(g->getNode("b")->outDegree, 0);
    EXPECT_EQ(g->getNode("c")->inDegree, 1);
    EXPECT_EQ(g->getNode("c")->outDegree, 1);
    EXPECT_EQ(g->getConnectedNodeIds("c"), QSet<QString>{"c"});
    EXPECT_EQ(g->getConnectedNodeIds("b"), QSet<QString>{"a"});

    // Listed the other way round, the single edge runs b -> a.
    auto reversed = graph_data::build({note("b"), note("a")}, l, {});
    EXPECT_EQ(edgesOf(*reversed), QStringLiteral("b->a"));
}

TEST(GraphData, WithoutTheIndexEveryNoteIsAnUnlinkedNode) {
    auto g = graph_data::build({note("a"), note("b")}, {}, {});
    EXPECT_EQ(g->nodes().size(), 2u);
    EXPECT_TRUE(g->edges().empty());
    for (const GraphNode& n : g->nodes()) EXPECT_EQ(n.radius, 5);

    auto orphansHidden = graph_data::build({note("a"), note("b")}, {}, {QStringLiteral("b"), true});
    ASSERT_EQ(orphansHidden->nodes().size(), 1u);
    EXPECT_EQ(orphansHidden->nodes()[0].id, QStringLiteral("b"));
    EXPECT_TRUE(orphansHidden->nodes()[0].isCurrent);
    EXPECT_TRUE(graph_data::build({note("a")}, {}, {std::nullopt, true})->isEmpty());
}

TEST(GraphData, HidingOrphansKeepsLinkedNotesSelfLinksAndTheCurrentNote) {
    const auto l = links({{"a", "b"}, {"s", "s"}});
    auto g = graph_data::build({note("a"), note("lone"), note("b"), note("s"), note("cur")}, l, {QStringLiteral("cur"), true});
    QStringList ids;
    for (const GraphNode& n : g->nodes()) ids << n.id;
    EXPECT_EQ(ids, (QStringList{"a", "b", "s", "cur"}));
}

// Radii at the node counts where the largest radius steps: the hub has R, an
// unlinked node 3, the node with a quarter of the hub's links 3 + (R - 3) / 2.
TEST(GraphData, RadiiFollowTheLinkCountAndTheNodeCount) {
    struct Case {
        int n;
        double largest;
    };
    for (const Case c : {Case{29, 18}, Case{30, 26}, Case{149, 26}, Case{150, 34}}) {
        QList<GraphNoteInput> notes;
        QHash<QString, QStringList> out;
        for (int i = 0; i < c.n; ++i) notes << GraphNoteInput{QStringLiteral("n%1").arg(i), QString(), {}, 0};
        // n0 links to n1..n4; n5 links to n6.
        for (int i = 1; i <= 4; ++i) out["n0"] << QStringLiteral("n%1").arg(i);
        out["n5"] << QStringLiteral("n6");
        auto g = graph_data::build(notes, [out](const QString& id) { return out.value(id); }, {});
        EXPECT_DOUBLE_EQ(g->getNode("n0")->radius, c.largest) << c.n;
        EXPECT_DOUBLE_EQ(g->getNode("n5")->radius, 3 + (c.largest - 3) / 2) << c.n;
        EXPECT_DOUBLE_EQ(g->getNode("n9")->radius, 3) << c.n;
    }
}

TEST(GraphData, DegreeColourStops) {
    struct Case {
        int degree;
        int max;
        QRgb rgb;
    };
    const Case cases[] = {
        {0, 8, 0x2C3E6B}, {2, 8, 0x1B6B7A}, {4, 8, 0x2A9D8F}, {6, 8, 0x8AB17D}, {8, 8, 0xE9C46A},
        {9, 8, 0xE9C46A}, {0, 0, 0x2C3E6B},
        // Half way from the first stop to the second: each channel blended.
        {1, 8, qRgb((0x2C + 0x1B + 1) / 2, (0x3E + 0x6B + 1) / 2, (0x6B + 0x7A + 1) / 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graph_data::degreeColor(c.degree, c.max).rgb() & 0xFFFFFF, c.rgb & 0xFFFFFF)
            << c.degree << "/" << c.max;
    }
}

TEST(GraphData, ColourModes) {
    const QList<GraphNoteInput> notes{note("old", {"work"}, 1000), note("mid", {"home", "work"}, 1500),
                                      note("new", {}, 2000), note("undated", {"work"}, 0)};
    const auto l = links({{"old", "mid"}, {"old", "new"}, {"mid", "new"}});
    auto g = graph_data::build(notes, l, {});

    graph_data::assignColors(*g, NodeColorMode::uniform, notes);
    for (const GraphNode& n : g->nodes()) EXPECT_FALSE(n.color);

    graph_data::assignColors(*g, NodeColorMode::byAge, notes);
    // Oldest blue, newest orange; a note without a date counts as the oldest.
    EXPECT_EQ(g->getNode("old")->color->hslHue(), 240);
    EXPECT_EQ(g->getNode("mid")->color->hslHue(), 135);
    EXPECT_EQ(g->getNode("new")->color->hslHue(), 30);
    EXPECT_EQ(g->getNode("undated")->color->hslHue(), 240);

    graph_data::assignColors(*g, NodeColorMode::byDegree, notes);
    EXPECT_EQ(g->getNode("old")->color->rgb() & 0xFFFFFF, 0xE9C46Au);
    EXPECT_EQ(g->getNode("undated")->color->rgb() & 0xFFFFFF, 0x2C3E6Bu);

    graph_data::assignColors(*g, NodeColorMode::byTag, notes);
    EXPECT_EQ(g->getNode("old")->color, g->getNode("undated")->color);
    EXPECT_EQ(g->getNode("old")->color->hslHue(), graph_data::tagHue(QStringLiteral("work")));
    EXPECT_NE(g->getNode("mid")->color, g->getNode("old")->color);
    EXPECT_FALSE(g->getNode("new")->color);
}

TEST(GraphData, AgeHuesWithoutAnyDateAreAllBlue) {
    const QList<GraphNoteInput> notes{note("a"), note("b")};
    auto g = graph_data::build(notes, {}, {});
    graph_data::assignColors(*g, NodeColorMode::byAge, notes);
    for (const GraphNode& n : g->nodes()) EXPECT_EQ(n.color->hslHue(), 240);
    auto degrees = graph_data::build(notes, {}, {});
    graph_data::assignColors(*degrees, NodeColorMode::byDegree, notes);
    for (const GraphNode& n : degrees->nodes()) EXPECT_EQ(n.color->rgb() & 0xFFFFFF, 0x2C3E6Bu);
}

// The hue of a tag is fixed by its text alone: the same in every run and for
// every caller, known values pinned so a changed hash shows.
TEST(GraphData, TagHueIsStable) {
    struct Case {
        const char* tag;
        int hue;
    };
    // 31-based string hash modulo 360: "a" = 97; "ab" = 97·31 + 98 = 3105 → 225.
    for (const Case c : {Case{"a", 97}, Case{"ab", 225}, Case{"", 0}}) {
        EXPECT_EQ(graph_data::tagHue(QString::fromLatin1(c.tag)), c.hue) << c.tag;
    }
    const QString chinese = QStringLiteral("读书笔记");
    EXPECT_EQ(graph_data::tagHue(chinese), graph_data::tagHue(QString(chinese)));
    for (const char* t : {"work", "a much longer tag name that wraps the hash", "读书"}) {
        const int h = graph_data::tagHue(QString::fromUtf8(t));
        EXPECT_GE(h, 0);
        EXPECT_LT(h, 360);
    }
}

TEST(GraphData, GroupsByRootTagAlongEffectiveAncestors) {
    TagGraph tags;
    for (const char* id : {"area", "project", "task", "solo"}) tags.addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
    tags.addParent(QStringLiteral("project"), QStringLiteral("area"));
    tags.addParent(QStringLiteral("task"), QStringLiteral("project"));
    const QList<GraphNoteInput> notes{note("a", {"task"}), note("b", {"unknown", "area"}), note("c", {"solo"}),
                                      note("d", {"unknown"}), note("e")};
    const auto l = links({{"a", "b"}, {"b", "c"}});
    auto g = graph_data::build(notes, l, {});
    graph_data::assignGroups(*g, notes, &tags);
    EXPECT_EQ(g->getNode("a")->groupId, QStringLiteral("area"));
    EXPECT_EQ(g->getNode("b")->groupId, QStringLiteral("area"));
    EXPECT_EQ(g->getNode("c")->groupId, QStringLiteral("solo"));
    EXPECT_FALSE(g->getNode("d")->groupId);
    EXPECT_FALSE(g->getNode("e")->groupId);
    EXPECT_TRUE(g->edges()[0].sameGroup);
    EXPECT_FALSE(g->edges()[1].sameGroup);

    // Without loaded tags the groups stay as they were.
    graph_data::assignGroups(*g, notes, nullptr);
    EXPECT_EQ(g->getNode("a")->groupId, QStringLiteral("area"));
}

TEST(GraphData, AnUnchangedTopologyKeepsTheGraphAndRefreshesTitlesInPlace) {
    QList<GraphNoteInput> notes{note("a"), note("b")};
    const auto l = links({{"a", "b"}});
    std::shared_ptr<GraphData> g;
    EXPECT_TRUE(graph_data::rebuild(g, notes, l, {}, nullptr, NodeColorMode::uniform));
    const GraphData* first = g.get();
    g->getNode("a")->x = 40;

    // A renamed note and a new current note: the same graph, placed as it was.
    notes[0].title = QStringLiteral("Renamed");
    EXPECT_FALSE(graph_data::rebuild(g, notes, l, {QStringLiteral("b"), false}, nullptr, NodeColorMode::byDegree));
    EXPECT_EQ(g.get(), first);
    EXPECT_EQ(g->getNode("a")->title, QStringLiteral("Renamed"));
    EXPECT_EQ(g->getNode("a")->x, 40);
    EXPECT_TRUE(g->getNode("b")->isCurrent);
    EXPECT_TRUE(g->getNode("a")->color);

    // A new link makes a new graph.
    notes << note("c");
    EXPECT_TRUE(graph_data::rebuild(g, notes, links({{"a", "b"}, {"b", "c"}}), {}, nullptr, NodeColorMode::uniform));
    EXPECT_EQ(g->edges().size(), 2u);
    EXPECT_EQ(g->getNode("a")->x, 0);
}

TEST(GraphDisplaySettings, DefaultsAndReportedValues) {
    const GraphDisplaySettings d;
    EXPECT_EQ(d.labelMode, LabelMode::important);
    EXPECT_EQ(d.hubThreshold, 3);
    EXPECT_EQ(d.colorMode, NodeColorMode::uniform);
    EXPECT_EQ(d.nodeShape, GraphNodeShape::dot);
    EXPECT_EQ(d.edgeStyle, GraphEdgeStyle::followShape);
    EXPECT_FALSE(d.edgeBundling);

    GraphDisplaySettings s;
    for (const char* v : {"label_all", "threshold_5", "color_by_age", "shape_pill", "edge_curved"}) {
        EXPECT_TRUE(s.apply(QString::fromLatin1(v))) << v;
    }
    EXPECT_EQ(s.labelValue(), QStringLiteral("label_all"));
    EXPECT_EQ(s.thresholdValue(), QStringLiteral("threshold_5"));
    EXPECT_EQ(s.colorValue(), QStringLiteral("color_by_age"));
    EXPECT_EQ(s.shapeValue(), QStringLiteral("shape_pill"));
    EXPECT_EQ(s.edgeValue(), QStringLiteral("edge_curved"));

    // The switch only inverts; an unknown value changes nothing.
    const GraphDisplaySettings before = s;
    EXPECT_TRUE(s.apply(QStringLiteral("edge_bundling")));
    EXPECT_TRUE(s.edgeBundling);
    EXPECT_TRUE(s.apply(QStringLiteral("edge_bundling")));
    EXPECT_EQ(s, before);
    EXPECT_FALSE(s.apply(QStringLiteral("threshold_4")));
    EXPECT_EQ(s, before);
}

}  // namespace graph_data_test
