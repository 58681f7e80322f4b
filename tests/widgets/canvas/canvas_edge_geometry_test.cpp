#include "widgets/canvas/canvas_edge_geometry.h"
#include "widgets/canvas/canvas_path_measure.h"

#include <gtest/gtest.h>

namespace canvas_edge_geometry_test {

// The points a path passes through, in order (a cubic gives its end).
QList<QPointF> vertices(const QPainterPath& path) {
    QList<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || e.isLineTo()) out << QPointF(e);
        if (e.isCurveTo()) {
            out << QPointF(path.elementAt(i + 2));
            i += 2;
        }
    }
    return out;
}

QPointF control1(const QPainterPath& path) { return path.elementAt(1); }

TEST(CanvasEdgeGeometry, AutoSideFacesTheOtherCentre) {
    const QRectF a(0, 0, 100, 40);
    const struct {
        QPointF move;
        ConnectionSide side;
    } cases[] = {{{50, 50}, ConnectionSide::bottom}, {{-60, 10}, ConnectionSide::left}, {{0, 0}, ConnectionSide::top},
                 {{300, -299}, ConnectionSide::right}, {{10, -11}, ConnectionSide::top}, {{-5, 5}, ConnectionSide::bottom}};
    for (const auto& c : cases) EXPECT_EQ(autoSide(a, a.translated(c.move)), c.side) << c.move.x() << "," << c.move.y();
    EXPECT_EQ(connectionSideFromName(QStringLiteral("middle")), std::nullopt);
    EXPECT_EQ(effectiveEdgeStyle(std::nullopt, QStringLiteral("bracket")), QStringLiteral("bracket"));
    EXPECT_EQ(effectiveEdgeStyle(QStringLiteral("zigzag"), QStringLiteral("bracket")), QStringLiteral("bezier"));
}

TEST(CanvasEdgeGeometry, CurvesFollowTheirStylesRules) {
    const auto bezier = [](QPointF end) {
        return buildEdgeCurve(QPointF(0, 0), ConnectionSide::right, end, ConnectionSide::left, QStringLiteral("bezier"));
    };
    EXPECT_EQ(control1(bezier({200, 50}).path), QPointF(40, 0)) << "k stops at 40";
    EXPECT_EQ(control1(bezier({60, 50}).path), QPointF(30, 0)) << "k is half of a short distance";
    const EdgeCurve flat = bezier({0, 80});
    EXPECT_EQ(control1(flat.path), QPointF(0, 0));
    EXPECT_EQ(flat.startTangent, QPointF(1, 0));
    EXPECT_EQ(flat.endTangent, QPointF(1, 0));
    EXPECT_EQ(bezier({200, 50}).endTangent, QPointF(1, 0)) << "arrives into the end node";

    const auto ortho = [](QPointF end, ConnectionSide endSide, double channel = 0) {
        return buildEdgeCurve(QPointF(0, 0), ConnectionSide::right, end, endSide, QStringLiteral("orthogonal"), std::nullopt, channel);
    };
    const struct {
        const char* what;
        EdgeCurve curve;
        QList<QPointF> points;
    } shapes[] = {
        {"nearly level: one line", ortho({200, 7}, ConnectionSide::left), {{0, 0}, {200, 7}}},
        {"three segments through the midline", ortho({200, 8}, ConnectionSide::left), {{0, 0}, {100, 0}, {100, 8}, {200, 8}}},
        {"close in x: a diagonal", ortho({55, 100}, ConnectionSide::left), {{0, 0}, {55, 100}}},
        {"the channel moves the middle, 28 short of the far end", ortho({100, 50}, ConnectionSide::left, 40),
         {{0, 0}, {72, 0}, {72, 50}, {100, 50}}},
        {"an x side into a y side: one elbow", ortho({100, 80}, ConnectionSide::top), {{0, 0}, {100, 0}, {100, 80}}},
    };
    for (const auto& s : shapes) EXPECT_EQ(vertices(s.curve.path), s.points) << s.what;
    EXPECT_EQ(ortho({100, 80}, ConnectionSide::top).endTangent, QPointF(0, 1));
    EXPECT_EQ(ortho({-100, 80}, ConnectionSide::right).startTangent, QPointF(1, 0)) << "leaves along its side whatever way it runs";

    const auto bracket = [](double ahead) {
        return vertices(buildEdgeCurve(QPointF(0, 0), ConnectionSide::bottom, QPointF(120, ahead), ConnectionSide::top,
                                       QStringLiteral("bracket"))
                            .path)[1];
    };
    EXPECT_EQ(bracket(500), QPointF(0, 100));
    EXPECT_EQ(bracket(30), QPointF(0, 20));
    EXPECT_EQ(bracket(200), QPointF(0, 60));

    // Through waypoints, whatever the style: an orthogonal route drops an
    // inner point whose legs both run within 16 of one axis, (100, 6) here.
    const EdgeCurve routed = buildEdgeCurve(QPointF(0, 0), ConnectionSide::right, QPointF(300, 200), ConnectionSide::left,
                                            QStringLiteral("orthogonal"), QList<QPointF>{{100, 6}, {200, 12}, {200, 200}});
    // (A line to where the path already is adds nothing.)
    EXPECT_EQ(vertices(routed.path), (QList<QPointF>{{0, 0}, {200, 0}, {200, 12}, {200, 200}, {300, 200}}));
    EXPECT_EQ(routed.startTangent, QPointF(1, 0));
    EXPECT_EQ(routed.endTangent, QPointF(1, 0));
    const EdgeCurve spline = buildEdgeCurve(QPointF(0, 0), ConnectionSide::bottom, QPointF(200, 200), ConnectionSide::top,
                                            QStringLiteral("bezier"), QList<QPointF>{{100, 100}});
    EXPECT_EQ(spline.startTangent, QPointF(0, 1));
    EXPECT_EQ(spline.endTangent, QPointF(0, 1));
    EXPECT_EQ(vertices(spline.path).last(), QPointF(200, 200));
    EXPECT_NEAR(control1(spline.path).x(), 0, 1e-9) << "the spline leaves along the start side";
    EXPECT_EQ(vertices(buildEdgeCurve(QPointF(0, 0), ConnectionSide::bottom, QPointF(200, 200), ConnectionSide::top,
                                      QStringLiteral("straight"), QList<QPointF>{{100, 100}})
                           .path),
              (QList<QPointF>{{0, 0}, {100, 100}, {200, 200}}));
}

TEST(CanvasEdgeGeometry, NearMeansWithinTheToleranceOfASample) {
    QPainterPath shortPath(QPointF(0, 0));
    shortPath.lineTo(2, 0);
    // Five samples, half a unit apart.
    EXPECT_TRUE(isPointNearEdgePath(shortPath, {0.5, 0}, 0.1));
    EXPECT_FALSE(isPointNearEdgePath(shortPath, {0.25, 0}, 0.2));
    QPainterPath longPath(QPointF(0, 0));
    longPath.lineTo(2000, 0);
    // 201 samples, ten apart.
    EXPECT_TRUE(isPointNearEdgePath(longPath, {10, 0}, 0.1));
    EXPECT_FALSE(isPointNearEdgePath(longPath, {5, 0}, 4.9));
    EXPECT_TRUE(isPointNearEdgePath(longPath, {0, 3}, 3)) << "exactly at the tolerance";
    EXPECT_FALSE(isPointNearEdgePath(longPath, {0, 3}, 2.99));
}

CanvasNode node(const char* id, double x, double y, double w = 100, double h = 100) {
    CanvasNode n;
    n.id = QLatin1String(id);
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    return n;
}

CanvasEdge edge(const char* id, const char* from, const char* to, const char* style = nullptr, const char* fromSide = nullptr) {
    CanvasEdge e;
    e.id = QLatin1String(id);
    e.fromNode = QLatin1String(from);
    e.toNode = QLatin1String(to);
    if (style) e.style = QLatin1String(style);
    if (fromSide) e.fromSide = QLatin1String(fromSide);
    return e;
}

struct Board {
    QList<CanvasNode> nodes;
    QList<CanvasEdge> edges;
    CanvasEdgeLayout layout(double zoom = 1, QPointF offset = {}) const {
        return CanvasEdgeLayout(edges, [this](const QString& id) -> const CanvasNode* {
            for (const CanvasNode& n : nodes)
                if (n.id == id) return &n;
            return nullptr;
        }, zoom, offset, std::nullopt);
    }
};

TEST(CanvasEdgeGeometry, EdgesSharingASideSpreadInTheOrderOfTheirOtherEnds) {
    Board b;
    // Node ids may hold underscores.
    b.nodes = {node("hub_1", 0, 0, 100, 200), node("low", 300, 250), node("high", 300, -300), node("mid", 300, 50), node("lone", -400, 0)};
    b.edges = {edge("to low", "hub_1", "low", "orthogonal"), edge("to high", "hub_1", "high", "bezier", "right"),
               edge("to mid", "mid", "hub_1", "straight", nullptr), edge("away", "hub_1", "lone", "orthogonal"),
               edge("gone", "hub_1", "nobody")};
    b.edges[2].toSide = QStringLiteral("right");
    const CanvasEdgeLayout layout = b.layout(2, {10, 20});
    EXPECT_EQ(layout.portMap().value(QStringLiteral("hub_1_right")), (QStringList{"to high", "to mid", "to low"}));
    EXPECT_FALSE(layout.resolve(4)) << "a missing node draws nothing";
    // In screen pixels: 35 %, 50 % and 65 % down the right side.
    const auto startOf = [&](int i) { return layout.resolve(i)->start; };
    EXPECT_EQ(startOf(1), QPointF(210, 20 + 400 * 0.35));
    EXPECT_EQ(layout.resolve(2)->end, QPointF(210, 20 + 400 * 0.5));
    EXPECT_EQ(startOf(0), QPointF(210, 20 + 400 * 0.65));
    EXPECT_EQ(startOf(3), QPointF(10, 220)) << "alone on its side: the middle";

    // Without a named side a straight or bezier edge takes the centre line,
    // clipped to both rectangles, even where others share the side.
    Board clipped;
    clipped.nodes = {node("a", 0, 0), node("b", 300, 0), node("c", 300, 300), node("same", 0, 0)};
    clipped.edges = {edge("plain", "a", "b", "bezier"), edge("other", "a", "c", "orthogonal"), edge("diagonal", "a", "c", "straight"),
                     edge("centred", "a", "same", "straight")};
    const CanvasEdgeLayout l = clipped.layout();
    EXPECT_EQ(l.resolve(0)->start, QPointF(100, 50));
    EXPECT_EQ(l.resolve(0)->end, QPointF(300, 50));
    EXPECT_EQ(l.resolve(2)->start, QPointF(100, 100)) << "through the corner: the right side";
    EXPECT_EQ(l.resolve(2)->startSide, ConnectionSide::right);
    EXPECT_EQ(l.resolve(3)->start, QPointF(100, 50)) << "equal centres attach at the right middles";
    EXPECT_EQ(l.resolve(3)->end, QPointF(100, 50));
}

TEST(CanvasEdgeGeometry, ParallelOrthogonalEdgesFanOutInOrderOfTheirStarts) {
    Board b;
    b.nodes = {node("s1", 0, 0, 100, 40), node("s2", 0, 60, 100, 40), node("s3", 0, 120, 100, 40), node("t1", 300, 300, 100, 40),
               node("t2", 300, 360, 100, 40), node("t3", 300, 420, 100, 40)};
    b.edges = {edge("middle", "s2", "t2", "orthogonal"), edge("top", "s1", "t1", "orthogonal"), edge("bottom", "s3", "t3", "orthogonal")};
    // Below 300 the targets are still to the right: x sides on both ends.
    b.nodes[3].x = b.nodes[4].x = b.nodes[5].x = 600;
    QHash<QString, double> expected{{"top", -24}, {"middle", 0}, {"bottom", 24}};
    EXPECT_EQ(b.layout().channelMap(), expected);
    const EdgeCurve fanned = b.layout().resolve(1)->curve;
    EXPECT_EQ(vertices(fanned.path)[1].x(), 350 - 24);

    b.edges.removeLast();
    expected = {{"top", -12}, {"middle", 12}};
    EXPECT_EQ(b.layout().channelMap(), expected);
    b.edges[0].waypoints = QList<QPointF>{{400, 100}};
    EXPECT_TRUE(b.layout().channelMap().isEmpty()) << "a routed edge takes no channel";
}

}  // namespace canvas_edge_geometry_test
