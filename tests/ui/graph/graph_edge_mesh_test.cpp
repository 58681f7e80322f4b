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

struct Section {
    QPointF centre;
    double inner, outer;  // half widths, item units
    int alpha;            // of the band's core
    int red;
};

// The mesh as the scene graph receives it.
struct Drawn {
    QSGGeometry g{QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType};
    int vertexCount = 0, indexCount = 0;
    std::span<const QSGGeometry::ColoredPoint2D> vertices() const {
        return {g.vertexDataAsColoredPoint2D(), size_t(vertexCount)};
    }
};

std::unique_ptr<Drawn> draw(const GraphPaintInput& in, qreal dpr, QSizeF size = QSizeF(300, 220)) {
    GraphEdgeMesh mesh;
    mesh.build(GraphPainter(in), size, dpr);
    auto d = std::make_unique<Drawn>();
    d->indexCount = mesh.upload(d->g, 0);
    d->vertexCount = mesh.vertexCount();
    return d;
}

// A section of a band: four vertices across (clear, core, core, clear), or
// three for a stroke thinner than a pixel (clear, peak, clear).
std::vector<Section> sections(const Drawn& mesh, int across) {
    std::vector<Section> out;
    const auto v = mesh.vertices();
    EXPECT_EQ(v.size() % size_t(across), 0u);
    for (size_t i = 0; i + size_t(across) <= v.size(); i += size_t(across)) {
        const auto at = [&](size_t k) { return QPointF(v[i + k].x, v[i + k].y); };
        EXPECT_EQ(v[i].a, 0) << "the feather's outer side is clear";
        EXPECT_EQ(v[i + size_t(across) - 1].a, 0);
        const QPointF c = across == 4 ? (at(1) + at(2)) / 2 : at(1);
        const QPointF in = across == 4 ? at(2) : at(1), out2 = at(size_t(across) - 1);
        out.push_back({c, std::hypot(in.x() - c.x(), in.y() - c.y()), std::hypot(out2.x() - c.x(), out2.y() - c.y()),
                       v[i + 1].a, v[i + 1].r});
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
        const auto mesh = draw(in, c.dpr);
        const int across = c.inner > 0 ? 4 : 3;
        const std::vector<Section> s = sections(*mesh, across);
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(size_t(mesh->indexCount), (s.size() - 1) * size_t(across - 1) * 6) << "a quad between neighbours across";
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
    EXPECT_EQ(draw(in, 1)->indexCount, 0) << "below the picture";

    in = straightEdge();
    in.data = std::make_shared<GraphData>(std::vector<GraphNode>{GraphNode{"s", "S", 20, 100}, GraphNode{"t", "T", 20, 100}},
                                          std::vector<GraphEdge>{{"s", "t"}, {"s", "gone"}});
    EXPECT_EQ(draw(in, 1)->indexCount, 0) << "coincident ends and a missing end";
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
    ASSERT_EQ(longCount, mesh.indexCount());
    ASSERT_GT(longCount, 0);
    const void* room = g.vertexData();
    const int capacity = g.indexCount();

    mesh.build(GraphPainter(straightEdge()), QSizeF(300, 220), 1);
    const int shortCount = mesh.upload(g, longCount);
    EXPECT_LT(shortCount, longCount);
    EXPECT_EQ(g.vertexData(), room) << "no new buffer for a smaller frame";
    EXPECT_EQ(g.indexCount(), capacity);
    const auto alone = draw(straightEdge(), 1);
    const quint32* idx = g.indexDataAsUInt();
    for (int i = 0; i < shortCount; ++i) ASSERT_EQ(idx[i], alone->g.indexDataAsUInt()[i]);
    for (int i = shortCount; i < capacity; ++i) ASSERT_EQ(idx[i], 0u) << "index " << i << " still draws the last frame";
}

// The triangles of a mesh, each as its three vertices in order, sorted.
using Triangle = std::array<std::tuple<float, float, uchar, uchar, uchar, uchar>, 3>;
std::vector<Triangle> triangles(const Drawn& d) {
    std::vector<Triangle> out;
    const quint32* idx = d.g.indexDataAsUInt();
    const auto* v = d.g.vertexDataAsColoredPoint2D();
    for (int i = 0; i + 2 < d.indexCount; i += 3) {
        Triangle t;
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(idx[i + k], quint32(d.vertexCount));
            const auto& p = v[idx[i + k]];
            t[size_t(k)] = {p.x, p.y, p.r, p.g, p.b, p.a};
        }
        std::sort(t.begin(), t.end());
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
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
            const std::vector<Triangle> t = triangles(*draw(one, 1));
            expected.insert(expected.end(), t.begin(), t.end());
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(triangles(*whole) == expected);
    }
}

}  // namespace graph_edge_mesh_test
