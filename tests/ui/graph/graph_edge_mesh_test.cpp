// The edge mesh the scene graph draws: bands placed where the view's zoom
// and pan put the edges, fading towards their target, as much ink as the
// stroke's width at every density, and buffers that keep their room.
#include "ui/graph/graph_edge_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <tuple>

namespace graph_edge_mesh_test {

GraphPaintInput straightEdge() {
    GraphPaintInput in;
    in.data = std::make_shared<GraphData>(std::vector<GraphNode>{GraphNode{"s", "S", 20, 100}, GraphNode{"t", "T", 280, 100}},
                                          std::vector<GraphEdge>{{"s", "t"}});
    in.edgeStyle = GraphEdgeStyle::straight;
    in.labelMode = LabelMode::none;
    return in;
}


// The strip as the scene graph receives it.
struct Drawn {
    QSGGeometry g{GraphEdgeMesh::attributes(), 0};
    int count = 0;
    std::span<const GraphEdgeVertex> vertices() const { return {static_cast<const GraphEdgeVertex*>(g.vertexData()), size_t(count)}; }
};

std::unique_ptr<Drawn> draw(const GraphPaintInput& in, qreal dpr, QSizeF size = QSizeF(300, 220)) {
    GraphEdgeMesh mesh;
    mesh.build(GraphPainter(in), size, dpr);
    auto d = std::make_unique<Drawn>();
    d->count = mesh.upload(d->g, 0);
    EXPECT_EQ(d->count, mesh.vertexCount());
    return d;
}

struct Section {
    QPointF centre;
    double outer;   // half the band, item units
    float across;   // the side's distance from the centre, device pixels
    float half;     // the stroke's half width, device pixels
    int alpha, red;
};

// A single edge's strip: a pair of vertices, one on each side, per point.
std::vector<Section> sections(const Drawn& d) {
    std::vector<Section> out;
    const auto v = d.vertices();
    EXPECT_EQ(v.size() % 2, 0u);
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        const QPointF l(v[i].x, v[i].y), r(v[i + 1].x, v[i + 1].y);
        const QPointF c = (l + r) / 2;
        EXPECT_FLOAT_EQ(v[i].across, -v[i + 1].across) << "the sides lie either way of the centre";
        EXPECT_EQ(v[i].a, v[i + 1].a);
        out.push_back({c, std::hypot(r.x() - c.x(), r.y() - c.y()), v[i + 1].across, v[i].half, v[i].a, v[i].r});
    }
    return out;
}

TEST(GraphEdgeMesh, BandsSitWhereTheViewPutsTheEdgeAndFadeTowardsItsTarget) {
    // Uniform colours: 0x3D4B5C, 0.7 wide, opacity 0.5 fading to 0.35 of it.
    const struct {
        double scale;
        QPointF offset;
        qreal dpr;
        double outer;    // half the band, item units
        float half;      // the stroke's half width the shader feathers, device pixels
        double coverage; // of the colour, by the stroke's share of a pixel
    } cases[] = {
        {1, {0, 0}, 1, 1, 0.5f, 0.7},            // thinner than a pixel: drawn one wide at 0.7
        {2, {-150, -100}, 2, 0.95, 1.4f, 1},     // 2.8 device pixels and a pixel of feather
        {4, {-300, -200}, 1, 1.9, 1.4f, 1},      // 2.8 device pixels at ratio 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " dpr " << c.dpr);
        GraphPaintInput in = straightEdge();
        in.scale = c.scale;
        in.offset = c.offset;
        const auto mesh = draw(in, c.dpr);
        const std::vector<Section> s = sections(*mesh);
        ASSERT_GE(s.size(), 2u);
        // From the source's rim to the target's, in item units.
        const QPointF first = QPointF(25, 100) * c.scale + c.offset, last = QPointF(275, 100) * c.scale + c.offset;
        EXPECT_NEAR(s.front().centre.x(), first.x(), 1e-3);
        EXPECT_NEAR(s.front().centre.y(), first.y(), 1e-3);
        EXPECT_NEAR(s.back().centre.x(), last.x(), 1e-3);
        EXPECT_NEAR(s.back().centre.y(), last.y(), 1e-3);
        double most = 0;
        for (const Section& sec : s) {
            EXPECT_NEAR(sec.outer, c.outer, 1e-3);
            EXPECT_FLOAT_EQ(sec.half, c.half);
            EXPECT_NEAR(sec.across, c.half + 0.5, 1e-5) << "the band ends where the feather does";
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
    EXPECT_EQ(draw(in, 1)->count, 0) << "below the picture";

    in = straightEdge();
    in.data = std::make_shared<GraphData>(std::vector<GraphNode>{GraphNode{"s", "S", 20, 100}, GraphNode{"t", "T", 20, 100}},
                                          std::vector<GraphEdge>{{"s", "t"}, {"s", "gone"}});
    EXPECT_EQ(draw(in, 1)->count, 0) << "coincident ends and a missing end";
}

// The triangles of a strip that cover anything, each as its three vertices
// sorted; a triangle with a repeated vertex has no area.
using Corner = std::tuple<float, float, uchar, uchar, uchar, uchar, float, float>;
using Triangle = std::array<Corner, 3>;
std::vector<Triangle> triangles(std::span<const GraphEdgeVertex> v) {
    std::vector<Triangle> out;
    for (size_t i = 0; i + 2 < v.size(); ++i) {
        if (v[i] == v[i + 1] || v[i + 1] == v[i + 2] || v[i] == v[i + 2]) continue;
        Triangle t;
        for (size_t k = 0; k < 3; ++k) {
            const GraphEdgeVertex& p = v[i + k];
            t[k] = {p.x, p.y, p.r, p.g, p.b, p.a, p.across, p.half};
        }
        std::sort(t.begin(), t.end());
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(GraphEdgeMesh, GeometryKeepsItsRoomAndEmptiesWhatAShorterFrameLeaves) {
    std::vector<GraphNode> nodes;
    std::vector<GraphEdge> edges;
    for (int i = 0; i < 12; ++i) nodes.push_back(GraphNode{QStringLiteral("n%1").arg(i), QString(), 20.0 + 20 * i, 40.0 + 10 * (i % 3)});
    for (int i = 0; i + 1 < 12; ++i) edges.push_back({nodes[size_t(i)].id, nodes[size_t(i + 1)].id});
    GraphPaintInput many = straightEdge();
    many.data = std::make_shared<GraphData>(nodes, edges);
    GraphEdgeMesh mesh;
    QSGGeometry g(GraphEdgeMesh::attributes(), 0);
    mesh.build(GraphPainter(many), QSizeF(300, 220), 1);
    const int longCount = mesh.upload(g, 0);
    ASSERT_GT(longCount, 0);
    const void* room = g.vertexData();
    const int capacity = g.vertexCount();

    mesh.build(GraphPainter(straightEdge()), QSizeF(300, 220), 1);
    const int shortCount = mesh.upload(g, longCount);
    EXPECT_LT(shortCount, longCount);
    EXPECT_EQ(g.vertexData(), room) << "no new buffer for a smaller frame";
    EXPECT_EQ(g.vertexCount(), capacity);
    // The whole buffer, as the scene graph draws it, covers what the short
    // strip alone does: nothing of the longer frame.
    const auto alone = draw(straightEdge(), 1);
    const std::span<const GraphEdgeVertex> whole(static_cast<const GraphEdgeVertex*>(g.vertexData()), size_t(capacity));
    EXPECT_TRUE(std::equal(alone->vertices().begin(), alone->vertices().end(), whole.begin()));
    EXPECT_TRUE(triangles(whole) == triangles(alone->vertices()));
}

// A large graph's mesh is built in parts on several threads and joined:
// the same triangles as its edges drawn one by one.
TEST(GraphEdgeMesh, ALargeGraphBuiltInPartsDrawsEachEdgeAsAloneAtAnyZoom) {
    std::vector<GraphNode> nodes;
    std::vector<GraphEdge> edges;
    for (int i = 0; i < 2500; ++i) {
        nodes.push_back(GraphNode{QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')), QString(), 60.0 * (i % 50), 60.0 * (i / 50)});
    }
    for (int i = 0; i + 1 < 2500; ++i) edges.push_back({nodes[size_t(i)].id, nodes[size_t(i + 1)].id});
    for (const double scale : {0.1, 1.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        GraphPaintInput in = straightEdge();
        in.data = std::make_shared<GraphData>(nodes, edges);
        in.scale = scale;
        const auto whole = draw(in, 1);
        std::vector<Triangle> expected;
        for (const GraphEdge& e : edges) {
            GraphPaintInput one = in;
            const GraphNode& a = nodes[size_t(e.sourceId.mid(1).toInt())];
            const GraphNode& b = nodes[size_t(e.targetId.mid(1).toInt())];
            one.data = std::make_shared<GraphData>(std::vector<GraphNode>{a, b}, std::vector<GraphEdge>{{e.sourceId, e.targetId}});
            const std::vector<Triangle> t = triangles(draw(one, 1)->vertices());
            expected.insert(expected.end(), t.begin(), t.end());
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(triangles(whole->vertices()) == expected);
    }
}

}  // namespace graph_edge_mesh_test
