// The edge mesh the scene graph draws: bands placed where the view's zoom
// and pan put the edges, fading towards their target, as much ink as the
// stroke's width at every density, and buffers that keep their room.
#include "ui/graph/graph_edge_layer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace graph_edge_mesh_test {

GraphPaintInput straightEdge() {
    GraphPaintInput in;
    in.data = std::make_shared<GraphData>(std::vector<GraphNode>{GraphNode{"s", "S", 20, 100}, GraphNode{"t", "T", 280, 100}},
                                          std::vector<GraphEdge>{{"s", "t"}});
    in.edgeStyle = GraphEdgeStyle::straight;
    in.labelMode = LabelMode::none;
    return in;
}

struct Section {
    QPointF centre;
    double inner, outer;  // half widths, item units
    int alpha;            // of the band's core
    int red;
};

std::vector<Section> sections(const GraphEdgeMesh& mesh) {
    std::vector<Section> out;
    const auto& v = mesh.vertices();
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
        const QPointF p0(v[i].x, v[i].y), p1(v[i + 1].x, v[i + 1].y), p2(v[i + 2].x, v[i + 2].y), p3(v[i + 3].x, v[i + 3].y);
        EXPECT_EQ(v[i].a, 0) << "the feather's outer side is clear";
        EXPECT_EQ(v[i + 3].a, 0);
        const QPointF c = (p1 + p2) / 2;
        out.push_back({c, std::hypot(p2.x() - c.x(), p2.y() - c.y()), std::hypot(p3.x() - c.x(), p3.y() - c.y()), v[i + 1].a,
                       v[i + 1].r});
    }
    return out;
}

TEST(GraphEdgeMesh, BandsSitWhereTheViewPutsTheEdgeAndFadeTowardsItsTarget) {
    // Uniform colours: 0x3D4B5C, 0.7 wide, opacity 0.5 fading to 0.35 of it.
    const struct {
        double scale;
        QPointF offset;
        qreal dpr;
        double inner, outer;  // expected half widths
        double coverage;      // of the core, by the stroke's share of a pixel
    } cases[] = {
        {1, {0, 0}, 1, 0, 1, 0.7},             // thinner than a pixel: a two-pixel tent
        {2, {-150, -100}, 2, 0.45, 0.95, 1},   // 2.8 device pixels
        {4, {-300, -200}, 1, 0.9, 1.9, 1},     // 2.8 device pixels at ratio 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " dpr " << c.dpr);
        GraphPaintInput in = straightEdge();
        in.scale = c.scale;
        in.offset = c.offset;
        GraphEdgeMesh mesh;
        mesh.build(GraphPainter(in), QSizeF(300, 220), c.dpr);
        const std::vector<Section> s = sections(mesh);
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(mesh.indices().size(), (s.size() - 1) * 18) << "three quads between two sections";
        // From the source's rim to the target's, in item units.
        const QPointF first = QPointF(25, 100) * c.scale + c.offset, last = QPointF(275, 100) * c.scale + c.offset;
        EXPECT_NEAR(s.front().centre.x(), first.x(), 1e-3);
        EXPECT_NEAR(s.front().centre.y(), first.y(), 1e-3);
        EXPECT_NEAR(s.back().centre.x(), last.x(), 1e-3);
        EXPECT_NEAR(s.back().centre.y(), last.y(), 1e-3);
        double most = 0;
        for (const Section& sec : s) {
            EXPECT_NEAR(sec.inner, c.inner, 1e-3);
            EXPECT_NEAR(sec.outer, c.outer, 1e-3);
            most = std::max(most, (sec.centre.y() - c.offset.y()) / c.scale - 100);
        }
        // The straight style bows by half of d × bow: 260 × 0.07 / 2.
        EXPECT_NEAR(most, 9.1, 0.3);
        // 128 and 45 of 255 at the ends, times the coverage; premultiplied.
        EXPECT_NEAR(s.front().alpha, 128 * c.coverage, 1);
        EXPECT_NEAR(s.back().alpha, 45 * c.coverage, 1);
        EXPECT_NEAR(s.front().red, 0x3D * 128 * c.coverage / 255, 1);
        for (size_t i = 1; i < s.size(); ++i) EXPECT_LE(s[i].alpha, s[i - 1].alpha) << "fades along the edge";
    }
}

TEST(GraphEdgeMesh, EdgesOffThePictureAndWithoutEndsAddNothing) {
    GraphPaintInput in = straightEdge();
    in.offset = QPointF(0, 500);
    GraphEdgeMesh mesh;
    mesh.build(GraphPainter(in), QSizeF(300, 220), 1);
    EXPECT_TRUE(mesh.vertices().empty()) << "below the picture";

    in = straightEdge();
    in.data = std::make_shared<GraphData>(std::vector<GraphNode>{GraphNode{"s", "S", 20, 100}, GraphNode{"t", "T", 20, 100}},
                                          std::vector<GraphEdge>{{"s", "t"}, {"s", "gone"}});
    mesh.build(GraphPainter(in), QSizeF(300, 220), 1);
    EXPECT_TRUE(mesh.vertices().empty()) << "coincident ends and a missing end";
}

TEST(GraphEdgeMesh, GeometryKeepsItsRoomAndEmptiesWhatAShorterFrameLeaves) {
    std::vector<GraphNode> nodes;
    std::vector<GraphEdge> edges;
    for (int i = 0; i < 12; ++i) nodes.push_back(GraphNode{QStringLiteral("n%1").arg(i), QString(), 20.0 + 20 * i, 40.0 + 10 * (i % 3)});
    for (int i = 0; i + 1 < 12; ++i) edges.push_back({nodes[size_t(i)].id, nodes[size_t(i + 1)].id});
    GraphPaintInput many = straightEdge();
    many.data = std::make_shared<GraphData>(nodes, edges);
    GraphEdgeMesh mesh;
    QSGGeometry g(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    mesh.build(GraphPainter(many), QSizeF(300, 220), 1);
    const int longCount = mesh.upload(g, 0);
    ASSERT_EQ(longCount, int(mesh.indices().size()));
    ASSERT_GT(longCount, 0);
    const void* room = g.vertexData();
    const int capacity = g.indexCount();

    mesh.build(GraphPainter(straightEdge()), QSizeF(300, 220), 1);
    const int shortCount = mesh.upload(g, longCount);
    EXPECT_LT(shortCount, longCount);
    EXPECT_EQ(g.vertexData(), room) << "no new buffer for a smaller frame";
    EXPECT_EQ(g.indexCount(), capacity);
    const quint32* idx = g.indexDataAsUInt();
    for (int i = 0; i < shortCount; ++i) ASSERT_EQ(idx[i], mesh.indices()[size_t(i)]);
    for (int i = shortCount; i < capacity; ++i) ASSERT_EQ(idx[i], 0u) << "index " << i << " still draws the last frame";
}

}  // namespace graph_edge_mesh_test
