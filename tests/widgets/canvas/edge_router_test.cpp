#include "widgets/canvas/edge_router.h"

#include <gtest/gtest.h>

#include <random>

namespace edge_router_test {

QList<QPointF> polyline(const QPointF& from, const QList<QPointF>& waypoints, const QPointF& to) {
    QList<QPointF> out{from};
    out << waypoints << to;
    return out;
}

QRectF grown(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

TEST(EdgeRouter, RoutesOnlyWhereTheStraightSegmentIsBlocked) {
    const EdgeRouter router;
    const QRectF a(0, 0, 100, 60), b(400, 0, 100, 60), wall(200, -20, 60, 100);
    const QPointF from(100, 30), to(400, 30);
    EXPECT_TRUE(router.route(QPointF(100.5, 30), {wall}, a, from, b).isEmpty()) << "ends 0.5 apart";
    EXPECT_TRUE(router.route(to, {QRectF(200, 47, 60, 40)}, a, from, b).isEmpty()) << "grazing the enlarged box is no hit";
    EXPECT_TRUE(router.route(to, {a, b}, a, from, b).isEmpty()) << "the end rectangles are never obstacles";

    const QList<QPointF> around = router.route(to, {a, b, wall}, a, from, b);
    ASSERT_FALSE(around.isEmpty());
    EXPECT_FALSE(polylineHitsAnyRect(polyline(from, around, to), {grown(wall, 16)})) << "passes beside the enlarged obstacle";
    EXPECT_LT(around.first().x(), around.last().x()) << "waypoints in order from the source";
    EXPECT_TRUE(around.first().y() < -36 || around.first().y() > 96);
    EXPECT_EQ(router.route(to, {a, b, wall}, a, from, b), around) << "the same input, the same route";

    EXPECT_TRUE(router.route(QPointF(105, 30), {QRectF(101, 20, 2, 2)}, a, from, b).isEmpty()) << "both ends in one cell";
    // The target walled in on every side: no route, not a hang.
    const QRectF target(1000, 1000, 40, 40);
    const QList<QRectF> walls = {QRectF(900, 900, 240, 40), QRectF(900, 1100, 240, 40), QRectF(900, 900, 40, 240), QRectF(1100, 900, 40, 240)};
    EXPECT_TRUE(router.route(QPointF(1020, 1020), walls, a, from, target).isEmpty());
}

TEST(EdgeRouter, SegmentAndPolylineTests) {
    const QRectF r(0, 0, 10, 10);
    const struct {
        QPointF a, b;
        bool hits;
    } cases[] = {
        {{-5, 5}, {15, 5}, true},   {{2, 2}, {3, 3}, true},      {{-5, -1}, {15, -1}, false},
        {{10, 5}, {20, 5}, false},  {{0, 0}, {-5, -5}, true},    {{-5, 0}, {15, 0}, false},
        {{-5, 12}, {12, -5}, true}, {{-50, 50}, {50, 60}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(segmentIntersectsRect(c.a, c.b, r), c.hits) << c.a.x() << "," << c.a.y() << " " << c.b.x() << "," << c.b.y();
    EXPECT_TRUE(segmentsIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0}));
    EXPECT_FALSE(segmentsIntersect({0, 0}, {10, 10}, {5, 5}, {10, 0})) << "touching is no crossing";
    EXPECT_FALSE(segmentsIntersect({0, 0}, {10, 0}, {5, 0}, {15, 0})) << "collinear is no crossing";
    EXPECT_FALSE(polylineHitsAnyRect({{5, 5}}, {r}));
    EXPECT_FALSE(polylineHitsAnyRect({{-5, 5}, {15, 5}}, {}));
    EXPECT_TRUE(polylineHitsAnyRect({{-5, -5}, {-5, 5}, {15, 5}}, {r}));
    EXPECT_EQ(EdgeRouter::heuristic(1, 2, 4, -2), 7);
}

// Random boards of separate boxes: every route found keeps clear of every
// obstacle other than the two ends' own boxes.
TEST(EdgeRouter, RoutesAvoidTheObstacles) {
    std::mt19937 rng(5);
    int routed = 0;
    for (int board = 0; board < 40; ++board) {
        QList<QRectF> boxes;
        for (int i = 0; i < 14; ++i) {
            const QRectF r((rng() % 8) * 150.0 + rng() % 20, (rng() % 6) * 140.0 + rng() % 20, 60 + rng() % 60, 40 + rng() % 50);
            bool apart = true;
            for (const QRectF& o : boxes) apart = apart && !grown(o, 40).intersects(r);
            if (apart) boxes << r;
        }
        if (boxes.size() < 3) continue;
        const QRectF fromRect = boxes[0], toRect = boxes[1];
        const QPointF from = fromRect.center(), to = toRect.center();
        QList<QRectF> others = boxes.mid(2);
        const QList<QPointF> waypoints = EdgeRouter().route(to, boxes, fromRect, from, toRect);
        if (waypoints.isEmpty()) {
            // Only where the straight segment needs no route, or none exists.
            continue;
        }
        ++routed;
        EXPECT_FALSE(polylineHitsAnyRect(polyline(from, waypoints, to), others)) << "board " << board;
    }
    EXPECT_GT(routed, 10);
}

}  // namespace edge_router_test
