#include "core/layout/edge_bundling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace edge_bundling_test {

QList<QPointF> polylineOf(const QList<std::pair<QString, QList<QPointF>>>& map, const QString& id) {
    for (const auto& [key, points] : map) {
        if (key == id) return points;
    }
    return {};
}

TEST(EdgeBundling, ParallelEdgesPullTogetherAndOthersStayStraight) {
    EXPECT_TRUE(bundleEdges({}).isEmpty());
    const QList<QPointF> alone = bundleEdges({{"a", {0, 0}, {330, 0}}}).first().second;
    ASSERT_EQ(alone.size(), 34);
    for (int i = 0; i < 34; ++i) EXPECT_NEAR(alone[i].x(), i * 10.0, 1e-9) << "evenly cut, on the line";

    EXPECT_DOUBLE_EQ(edge_bundling::visibility({0, 0}, {100, 0}, {0, 10}, {100, 10}), 0.8);
    EXPECT_EQ(edge_bundling::visibility({0, 0}, {100, 0}, {100, 0}, {200, 0}), 0) << "end to end shares no projection";

    const auto map = bundleEdges({{"top", {0, 0}, {100, 0}}, {"bottom", {0, 10}, {100, 10}}, {"dot", {5, 5}, {5.0005, 5}},
                                  {"cross", {50, -500}, {50, -300}}, {"next", {200, 0}, {300, 0}}});
    const QList<QPointF> top = polylineOf(map, "top"), bottom = polylineOf(map, "bottom");
    ASSERT_EQ(top.size(), 34);
    EXPECT_GT(top[17].y(), 0.5) << "pulled towards its partner";
    EXPECT_LT(bottom[17].y(), 9.5);
    EXPECT_EQ(top.first(), QPointF(0, 0)) << "ends never move";
    EXPECT_EQ(polylineOf(map, "dot"), (QList<QPointF>{{5, 5}, {5.0005, 5}}));
    for (const QPointF& p : polylineOf(map, "cross")) EXPECT_DOUBLE_EQ(p.x(), 50) << "perpendicular: no pull";
    EXPECT_EQ(map.first().first, QStringLiteral("dot")) << "point-like edges come first";
}

TEST(EdgeBundling, LargeInputsBundleLessOrNotAtAll) {
    QList<BundledEdgeInput> many;
    for (int i = 0; i < 801; ++i) many << BundledEdgeInput{QString::number(i), QPointF(0, i), QPointF(100, i)};
    const auto none = bundleEdges(many);
    ASSERT_EQ(none.size(), 801);
    for (const auto& [id, points] : none) ASSERT_EQ(points.size(), 2) << id.toStdString();
    many.removeLast();
    const auto three = bundleEdges(many);
    EXPECT_EQ(three.first().second.size(), 6) << "800 edges run three cycles: 2^2 + 2 points";

    // A repeated id keeps its first place and takes the later polyline.
    const auto twice = bundleEdges({{"a", {0, 0}, {0, 0}}, {"b", {0, 0}, {0, 0}}, {"a", {1, 1}, {1, 1}}});
    ASSERT_EQ(twice.size(), 2);
    EXPECT_EQ(twice[0].first, QStringLiteral("a"));
    EXPECT_EQ(twice[0].second.first(), QPointF(1, 1));
}

TEST(EdgeBundling, ResamplesByArcLength) {
    EXPECT_EQ(edge_bundling::resample({{0, 0}, {10, 0}, {10, 10}}, 3), (QList<QPointF>{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}}));
    EXPECT_EQ(edge_bundling::resample({{2, 2}, {2, 2}}, 2), (QList<QPointF>{{2, 2}, {2, 2}, {2, 2}, {2, 2}}));
    EXPECT_EQ(edge_bundling::resample({{2, 2}}, 4), (QList<QPointF>{{2, 2}}));
}

}  // namespace edge_bundling_test
