// The note graph's edges, dots, pins and labels as the OpenGL scene graph
// draws them: the view
// tests run on the software renderer, which draws no such geometry, so this
// runs under an X display with OpenGL (Mesa's llvmpipe on machines without a
// GPU) and checks the pixels. A shader that fails to load draws nothing and
// only warns, which only pixels show. Started by CTest on an X server.
#include "graph_sprite_scene.h"
#include "ui/graph/graph_edge_layer.h"
#include "ui/graph/graph_painter.h"
#include "ui/graph/graph_sprite_layer.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

GraphPaintInput straightEdge() {
    GraphPaintInput in;
    in.data = std::make_shared<GraphData>(std::vector<GraphNode>{GraphNode{"s", "S", 20, 100}, GraphNode{"t", "T", 280, 100}},
                                          std::vector<GraphEdge>{{"s", "t"}});
    in.edgeStyle = GraphEdgeStyle::straight;
    in.labelMode = LabelMode::none;
    return in;
}

// A white window with an edge layer of `layerWidth` over its left part.
class EdgeWindow {
public:
    EdgeWindow(const GraphPaintInput& in, double layerWidth) : in_(in) {
        window_.resize(300, 220);
        window_.setColor(Qt::white);
        layer_ = new GraphEdgeLayer(window_.contentItem());
        layer_->setSize(QSizeF(layerWidth, 220));
        layer_->setClip(true);
        layer_->setSource([this]() -> std::optional<GraphPaintInput> { return in_; });
        window_.show();
    }
    QQuickWindow& window() { return window_; }
    GraphEdgeLayer& layer() { return *layer_; }

    // The window once it has drawn a frame with the layer in it.
    QImage grab() {
        bool swapped = false;
        QObject::connect(&window_, &QQuickWindow::frameSwapped, &window_, [&] { swapped = true; });
        layer_->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return swapped; }, 20000));
        return window_.grabWindow();
    }

private:
    GraphPaintInput in_;
    QQuickWindow window_;
    GraphEdgeLayer* layer_;
};

int darkness(const QImage& img, int x, int y, int reach) {
    int most = 0;
    for (int dy = -reach; dy <= reach; ++dy) most = std::max(most, 255 - qGray(img.pixel(x, y + dy)));
    return most;
}

// The ink of a column of pixels around y: how much darker than white.
int ink(const QImage& img, int x, int y, int reach) {
    int sum = 0;
    for (int dy = -reach; dy <= reach; ++dy) sum += 255 - qGray(img.pixel(x, y + dy));
    return sum;
}

TEST(GraphEdgeGl, TheEdgeIsDrawnWhereTheViewPutsItFadingAsThePainterDrawsIt) {
    EdgeWindow w(straightEdge(), 300);
    ASSERT_NE(w.window().rendererInterface()->graphicsApi(), QSGRendererInterface::Software) << "needs OpenGL";
    ASSERT_TRUE(w.layer().drawsEdges());
    const QImage gl = w.grab().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(gl.size(), QSize(300, 220));

    // The same edge rastered by the painter, as the software scene graph shows it.
    QImage raster(300, 220, QImage::Format_RGB32);
    raster.fill(Qt::white);
    {
        QPainter p(&raster);
        GraphPainter(straightEdge()).paint(p);
    }
    EXPECT_GT(darkness(gl, 50, 100, 12), 15);
    EXPECT_GT(darkness(gl, 50, 100, 12), darkness(gl, 250, 100, 12) + 5) << "fades towards the target";
    EXPECT_LT(darkness(gl, 150, 40, 6), 3) << "nothing far off the line";
    for (const int x : {40, 100, 150, 200, 260}) {
        SCOPED_TRACE(x);
        const int a = ink(gl, x, 104, 14), b = ink(raster, x, 104, 14);
        EXPECT_NEAR(a, b, 0.3 * b + 10) << "as much ink as the painter lays down";
    }
}

TEST(GraphEdgeGl, ZoomedAndPannedTheBandMovesWithTheViewAndEndsAtTheLayer) {
    GraphPaintInput zoomed = straightEdge();
    zoomed.scale = 2;
    zoomed.offset = QPointF(-150, -100);
    // The layer covers the left half of the window only.
    EdgeWindow w(zoomed, 150);
    const QImage img = w.grab().convertToFormat(QImage::Format_RGB32);
    // The middle of the bowed line lies 18 px off the chord at this zoom.
    EXPECT_GT(darkness(img, 100, 118, 8), 10);
    EXPECT_LT(darkness(img, 100, 40, 6), 3);
    EXPECT_LT(darkness(img, 200, 118, 12), 3) << "the band ends at the layer's side";
}

TEST(GraphSpriteGl, DotsPinsAndLabelsAreDrawnAsThePainterDrawsThem) {
    GraphPaintInput in = graph_sprite_scene::scene();
    QQuickWindow window;
    window.resize(260, 220);
    window.setColor(Qt::white);
    auto* layer = new GraphSpriteLayer(window.contentItem());
    layer->setSize(QSizeF(260, 220));
    layer->setSource([&in]() -> std::optional<GraphPaintInput> { return in; });
    window.show();
    const auto grab = [&] {
        bool swapped = false;
        const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
        layer->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return swapped; }, 20000));
        QObject::disconnect(c);
        return window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage gl = grab();
    ASSERT_NE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software) << "needs OpenGL";
    ASSERT_EQ(gl.size(), QSize(260, 220));
    const auto d = graph_sprite_scene::compare(gl, graph_sprite_scene::painted(in, gl.size()));
    EXPECT_GT(d.marked, 2000) << "drawn (a shader that does not load draws nothing)";
    EXPECT_LT(d.meanInk, 6) << d.far;
    EXPECT_LT(d.far, d.marked / 100);

    // Moved by whole pixels: the same pictures, none drawn again.
    const int made = layer->texturesMade();
    in.offset += QPointF(-9, 4);
    const QImage moved = grab();
    EXPECT_EQ(layer->texturesMade(), made);
    const auto m = graph_sprite_scene::compare(moved, graph_sprite_scene::painted(in, moved.size()));
    EXPECT_LT(m.meanInk, 6) << m.far;
    EXPECT_LT(m.far, m.marked / 100);
}

}  // namespace

int main(int argc, char** argv) {
    // A real window system and the default (GPU) scene graph.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_QUICK_BACKEND");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
