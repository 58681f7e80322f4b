#include "core/tags/tag_graph.h"
#include "support/json_text.h"
#include "ui/tag_center/layout/tag_map_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tag_map_layout_test {

void addTags(TagGraph& g, std::initializer_list<const char*> ids) {
    for (const char* id : ids) g.addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
}

QString edgesText(const QList<LayoutRawEdge>& edges) {
    QStringList out;
    for (const LayoutRawEdge& e : edges) {
        const char* kind = e.kind == EdgeKind::manual ? "m" : e.kind == EdgeKind::inferredPending ? "p" : "a";
        out << QStringLiteral("%1>%2:%3").arg(e.from, e.to, QLatin1String(kind));
    }
    return out.join(QLatin1Char(' '));
}

TEST(TagMapLayout, ManualParentsWinAndEveryPairGivesOneEdge) {
    TagGraph g;
    addTags(g, {"root", "child", "pend", "act", "fade", "gone", "orphaned"});
    g.addParent(QStringLiteral("child"), QStringLiteral("root"));
    g.addParent(QStringLiteral("orphaned"), QStringLiteral("gone"));
    g.softDeleteTag(QStringLiteral("gone"));
    g.importInferenceCache(parseJson(R"({"cache_version":1,"inferred_parents":{
        "child":[{"parent_id":"root","state":"pending"}],
        "pend":[{"parent_id":"root","state":"pending"}],
        "act":[{"parent_id":"root","state":"active"}],
        "fade":[{"parent_id":"root","state":"fading"}]}})"));
    EXPECT_EQ(edgesText(tag_map::collectEdges(g)), QStringLiteral("root>child:m root>pend:p root>act:a"));

    const TagMapLayout layout = tag_map::compute(g, std::nullopt);
    // The fading child and the tag whose parent is deleted sit in the grid
    // 120 below the hierarchy.
    const double gridY = layout.layout.bounds.bottom() - 10;
    EXPECT_EQ(layout.layout.positions.value("fade").y(), gridY);
    EXPECT_EQ(layout.layout.positions.value("orphaned").y(), gridY);
    EXPECT_EQ(layout.layout.positions.value("root").y(), 50);
    EXPECT_EQ(layout.layout.edges.size(), 3);
    EXPECT_EQ(layout.input.nodes.size(), 6);
}

TEST(TagMapLayout, IsolatedTagsFillCentredRowsBelowTheHierarchy) {
    QList<LayoutNode> nodes;
    for (int i = 0; i < 5; ++i) nodes << LayoutNode{QStringLiteral("t%1").arg(i), {}, 100, 20};
    // Without a hierarchy: from y = 60, centred on x = 0; rows of 3 at 400.
    const QHash<QString, QPointF> alone = tag_map::isolatedGrid(nodes, QRectF(), 400);
    EXPECT_EQ(alone.value("t0"), QPointF(-136, 70));
    EXPECT_EQ(alone.value("t2"), QPointF(136, 70));
    EXPECT_EQ(alone.value("t3"), QPointF(-136, 70 + 20 + 56));
    // Below a hierarchy: 120 under its bottom, centred under its centre.
    const QHash<QString, QPointF> below = tag_map::isolatedGrid(nodes, QRectF(100, 0, 200, 300), 10000);
    EXPECT_EQ(below.value("t0").y(), 300 + 120 + 10);
    EXPECT_DOUBLE_EQ((below.value("t0").x() + below.value("t4").x()) / 2, 200);
}

TEST(TagMapLayout, ChipWidthsAndTheDefaultRowWidth) {
    EXPECT_EQ(tag_map::chipWidth(QStringLiteral("a")), 40);
    EXPECT_EQ(tag_map::chipWidth(QString(200, QLatin1Char('W'))), 200);
    const double mid = tag_map::chipWidth(QStringLiteral("reading list"));
    EXPECT_GT(mid, 40);
    EXPECT_LT(mid, 200);

    // Before a width is known rows break at 0.85 × 1200 = 1020.
    TagGraph g;
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("tag%1").arg(i, 2, 10, QLatin1Char('0'));
        g.addTag(TagNode(id, id));
    }
    const TagMapLayout wide = tag_map::compute(g, std::nullopt);
    for (const QPointF& p : wide.layout.positions) EXPECT_LE(std::abs(p.x()), 1020 / 2.0 + 1);
    EXPECT_NEAR(wide.layout.bounds.center().x(), 0, 100);
    const TagMapLayout narrow = tag_map::compute(g, 400);
    EXPECT_GT(narrow.layout.bounds.height(), wide.layout.bounds.height());
}

TEST(TagMapLayout, StatisticsAndHealthCheck) {
    TagGraph g;
    addTags(g, {"a", "b", "c", "d", "big", "edge"});
    g.addParent(QStringLiteral("b"), QStringLiteral("a"));
    g.addParent(QStringLiteral("c"), QStringLiteral("b"));
    const TagMapStats s = tag_map::calculateStats(g, {{"a", 3}, {"big", 50}, {"edge", 49}});
    EXPECT_EQ(s.totalTags, 6);
    EXPECT_EQ(s.rootTags, 4);
    EXPECT_DOUBLE_EQ(s.avgNotesPerTag, 102.0 / 6);
    EXPECT_EQ(s.maxDepth, 2);
    EXPECT_EQ(s.orphanTagNames, (QStringList{"b", "c", "d"}));
    ASSERT_EQ(s.overloadedTags.size(), 1);
    EXPECT_EQ(s.overloadedTags[0].first, QStringLiteral("big"));
    ASSERT_EQ(s.topTags.size(), 5);
    EXPECT_EQ(s.topTags[0], qMakePair(QStringLiteral("big"), 50));
    EXPECT_EQ(s.topTags[4].second, 0);
    EXPECT_EQ(tag_map::orphanDetail({"b", "c", "d"}), QStringLiteral("b, c, d"));
    EXPECT_EQ(tag_map::orphanDetail({"b", "c", "d", "e"}), QStringLiteral("b, c, d..."));
    EXPECT_EQ(tag_map::overloadedDetail({{"x", 60}, {"y", 51}, {"z", 50}}), QStringLiteral("x, y"));
}

TEST(TagMapLayout, RelatedSetReachesInferredNeighboursButNotTheirOwn) {
    TagGraph g;
    addTags(g, {"focus", "parent", "grand", "kid", "kidkid", "near", "nearparent", "far", "unrelated"});
    g.addParent(QStringLiteral("focus"), QStringLiteral("parent"));
    g.addParent(QStringLiteral("parent"), QStringLiteral("grand"));
    g.addParent(QStringLiteral("kid"), QStringLiteral("focus"));
    g.addParent(QStringLiteral("kidkid"), QStringLiteral("kid"));
    g.addParent(QStringLiteral("near"), QStringLiteral("nearparent"));
    g.importInferenceCache(parseJson(R"({"cache_version":1,"inferred_parents":{
        "near":[{"parent_id":"focus","state":"pending"}],
        "far":[{"parent_id":"near","state":"active"}]}})"));
    EXPECT_EQ(tag_map::relatedTags(g, QStringLiteral("focus")),
              (QSet<QString>{"focus", "parent", "grand", "kid", "kidkid", "near", "nearparent"}));
    EXPECT_TRUE(tag_map::relatedTags(g, QStringLiteral("vanished")).isEmpty());
}

TEST(TagMapLayout, SearchAndFreeLayoutEdges) {
    TagGraph g;
    g.addTag(TagNode(QStringLiteral("1"), QStringLiteral("Reading")));
    g.addTag(TagNode(QStringLiteral("2"), QStringLiteral("spreadsheet")));
    g.addTag(TagNode(QStringLiteral("3"), QStringLiteral("read later")));
    EXPECT_EQ(tag_map::searchTags(g, QStringLiteral("READ")), (QStringList{"1", "2", "3"}));
    // Spaces around the query are part of it.
    EXPECT_EQ(tag_map::searchTags(g, QStringLiteral("read ")), QStringList{"3"});
    EXPECT_TRUE(tag_map::searchTags(g, QString()).isEmpty());

    // A before B bows to the right of A → B on screen (y down), its control
    // point 0.16 of the length off the middle; B → A bows to the same side.
    const QHash<QString, QPointF> pos{{"A", QPointF(0, 0)}, {"B", QPointF(100, 0)}, {"C", QPointF(100, 0)}};
    const auto edges = tag_map::forceEdgePoints(
        {LayoutRawEdge{"A", "B"}, LayoutRawEdge{"B", "A"}, LayoutRawEdge{"B", "C"}, LayoutRawEdge{"A", "missing"}}, pos);
    ASSERT_EQ(edges.size(), 2);
    ASSERT_EQ(edges[0].points.size(), 15);
    // The curve's middle lies half the control point's 16 off the chord.
    EXPECT_DOUBLE_EQ(edges[0].points[7].y(), 8);
    EXPECT_DOUBLE_EQ(edges[1].points[7].y(), 8);
    EXPECT_EQ(edges[0].points.first(), QPointF(0, 0));
    EXPECT_EQ(edges[0].points.last(), QPointF(100, 0));
}

TEST(TagMapLayout, FitAndCentreTransforms) {
    EXPECT_FALSE(tag_map::fitTransform(QRectF(), QSizeF(800, 600)));
    const QRectF b(-100, 40, 200, 100);
    const QTransform t = *tag_map::fitTransform(b, QSizeF(800, 600));
    EXPECT_DOUBLE_EQ(t.m11(), 1.5);
    // The layout's centre, moved into the canvas, lands in the middle.
    const QPointF centreOnCanvas = b.center() + tag_map::canvasOffset(b);
    EXPECT_EQ(t.map(centreOnCanvas), QPointF(400, 300));
    const QTransform c = tag_map::centreTransform(QPointF(50, 60), b, QSizeF(), 0.5);
    EXPECT_EQ(c.map(QPointF(50, 60) + tag_map::canvasOffset(b)), QPointF(400, 300));
}

}  // namespace tag_map_layout_test
