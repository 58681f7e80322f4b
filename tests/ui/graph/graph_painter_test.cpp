#include "support/helpers.h"
#include "ui/graph/graph_painter.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace graph_painter_test {

// a links b and c; b links c; d stands alone and is pinned.
std::shared_ptr<GraphData> fixture() {
    std::vector<GraphNode> nodes(4);
    const struct {
        const char* id;
        double x, y;
        int in, out;
    } rows[] = {{"a", 60, 60, 0, 2}, {"b", 200, 70, 1, 1}, {"c", 130, 170, 2, 0}, {"d", 250, 170, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        nodes[i].id = QString::fromLatin1(rows[i].id);
        nodes[i].title = QStringLiteral("Note ") + nodes[i].id;
        nodes[i].x = rows[i].x;
        nodes[i].y = rows[i].y;
        nodes[i].inDegree = rows[i].in;
        nodes[i].outDegree = rows[i].out;
    }
    nodes[1].isCurrent = true;
    return std::make_shared<GraphData>(std::move(nodes),
                                       std::vector<GraphEdge>{{"a", "b"}, {"a", "c"}, {"b", "c"}});
}

QImage render(const GraphPaintInput& in) {
    QImage img(300, 220, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    GraphPainter(in).paint(p);
    return img;
}

GraphPaintInput dots() {
    GraphPaintInput in;
    in.data = fixture();
    in.labelMode = LabelMode::none;
    in.pinnedNodeIds = {"d"};
    return in;
}

// Pixels that differ by more than 40 in a channel, as a share of all.
double differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 || std::abs(qBlue(p) - qBlue(q)) > 40) ++n;
        }
    }
    return double(n) / (a.width() * a.height());
}

// The dot picture against its recorded frame (text left out, so fonts do
// not count); regenerate with TESSIK_WRITE_GOLDEN=1 after a deliberate change.
TEST(GraphPainter, DotFrameMatchesItsGolden) {
    const QString path = testSourcePath(QStringLiteral("ui/graph/graph_painter_dots.png"));
    const QImage frame = render(dots());
    if (qEnvironmentVariableIsSet("TESSIK_WRITE_GOLDEN")) ASSERT_TRUE(frame.save(path));
    const QImage golden = QImage(path).convertToFormat(frame.format());
    ASSERT_FALSE(golden.isNull()) << path.toStdString();
    ASSERT_EQ(golden.size(), frame.size());
    EXPECT_LT(differing(frame, golden), 0.005);

    // The same frame with the current note moved does differ: the comparison sees.
    GraphPaintInput moved = dots();
    auto data = fixture();
    data->getNode("b")->x = 150;
    moved.data = data;
    EXPECT_GT(differing(render(moved), golden), 0.005);
}

TEST(GraphPainter, EmphasisShowsInThePixels) {
    const QImage plain = render(dots());
    // The current note (b) is drawn in the current-note colour.
    const QRgb b = plain.pixel(200, 70);
    EXPECT_GT(qBlue(b), qRed(b) + 40);
    // A node dimmed by the tag filter almost vanishes; an edge between two
    // dimmed notes too.
    GraphPaintInput dim = dots();
    dim.dimmedNodeIds = {"a", "c"};
    const QImage dimmed = render(dim);
    EXPECT_GT(qGray(dimmed.pixel(60, 60)), 230);
    EXPECT_LT(qGray(plain.pixel(60, 60)), 150);
    const QPointF mid(95, 115);  // on the line a → c
    EXPECT_GE(qGray(dimmed.pixel(mid.toPoint())), qGray(plain.pixel(mid.toPoint())));
    // Searching fades the nodes that do not match.
    GraphPaintInput search = dots();
    search.searchQuery = QStringLiteral("c");
    search.searchMatchIds = {"c"};
    search.activeMatchId = QStringLiteral("c");
    const QImage searched = render(search);
    EXPECT_GT(qGray(searched.pixel(60, 60)), qGray(plain.pixel(60, 60)) + 40);
    const QRgb match = searched.pixel(130, 170);
    EXPECT_GT(qRed(match), qBlue(match) + 60);
    // An empty graph draws nothing.
    GraphPaintInput empty;
    empty.data = std::make_shared<GraphData>(std::vector<GraphNode>{}, std::vector<GraphEdge>{});
    const QImage blank = render(empty);
    EXPECT_EQ(blank.pixel(150, 110), qRgb(255, 255, 255));
}

TEST(GraphPainter, PillTitlesAndWidths) {
    EXPECT_EQ(graph_painter::pillDisplayTitle(QString(22, QLatin1Char('x'))), QString(22, QLatin1Char('x')));
    EXPECT_EQ(graph_painter::pillDisplayTitle(QString(23, QLatin1Char('x'))), QString(21, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(graph_painter::measurePillWidth(QString()), 24);
    // A long title is cut to the 130-wide box: at most 150 in all.
    EXPECT_LE(graph_painter::measurePillWidth(QString(40, QLatin1Char('W'))), 150);
    EXPECT_GT(graph_painter::measurePillWidth(QString(40, QLatin1Char('W'))), 130);
    // World widths shrink with the zoom so the pill keeps its screen size.
    const double one = graph_painter::measurePillWidth(QStringLiteral("Weekly review"));
    EXPECT_DOUBLE_EQ(graph_painter::measurePillWidth(QStringLiteral("Weekly review"), 2), one / 2);
}

TEST(GraphPainter, LabelPlacesAndInk) {
    GraphNode n;
    n.radius = 10;
    const QPointF c(0, 0);
    EXPECT_EQ(GraphPainter::labelPosition(n, c, {}), QPointF(0, 14));
    // Below taken: above.
    EXPECT_EQ(GraphPainter::labelPosition(n, c, {QRectF(-10, 10, 20, 10)}), QPointF(0, -24));
    // Everything taken: below at r + 8 even though it overlaps.
    EXPECT_EQ(GraphPainter::labelPosition(n, c, {QRectF(-500, -500, 1000, 1000)}), QPointF(0, 18));

    const auto [darkInk, whiteHalo] = GraphPainter::labelInk(QColor(0xE9C46A), 1);
    EXPECT_EQ(darkInk.rgb() & 0xFFFFFF, 0x1A1A1Au);
    EXPECT_EQ(whiteHalo.rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NEAR(whiteHalo.alphaF(), 0.6, 0.01);
    const auto [lightInk, blackHalo] = GraphPainter::labelInk(QColor(0x2C3E6B), 2);
    EXPECT_EQ(lightInk.rgb() & 0xFFFFFF, 0xF5F5F5u);
    EXPECT_EQ(lightInk.alphaF(), 1);
    EXPECT_EQ(blackHalo.rgb() & 0xFFFFFF, 0u);
}

// Labels and dots are drawn from pictures kept between frames: the second
// frame equals the first, labels show their ink and fade with their alpha,
// and a dot half a pixel over is drawn half a pixel over.
TEST(GraphPainter, KeptPicturesDrawLikeTheFirstFrame) {
    GraphPaintInput in = dots();
    in.labelMode = LabelMode::all;
    const QImage first = render(in);
    EXPECT_EQ(render(in), first);

    // The darkest pixel of a's label, below its dot.
    const auto darkestBelow = [](const QImage& img, const QPointF& c, double r) {
        int darkest = 255;
        for (int y = int(c.y() + r + 4); y < int(c.y() + r + 20); ++y) {
            for (int x = int(c.x() - 40); x < int(c.x() + 40); ++x) darkest = std::min(darkest, qGray(img.pixel(x, y)));
        }
        return darkest;
    };
    const GraphNode a = *fixture()->getNode("a");
    const int plainInk = darkestBelow(first, QPointF(a.x, a.y), a.radius);
    EXPECT_LT(plainInk, 90);
    GraphPaintInput search = in;
    search.searchQuery = QStringLiteral("c");
    search.searchMatchIds = {"c"};
    EXPECT_GT(darkestBelow(render(search), QPointF(a.x, a.y), a.radius), plainInk + 60);

    const auto centreOfInk = [](const QImage& img, const QRect& box) {
        double sum = 0, weighted = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const double ink = 255 - qGray(img.pixel(x, y));
                sum += ink;
                weighted += ink * (x + 0.5);
            }
        }
        return weighted / sum;
    };
    GraphPaintInput lone = dots();
    const auto moved = [&](double x) {
        auto data = fixture();
        data->getNode("d")->x = x;
        lone.data = data;
        lone.pinnedNodeIds = {};
        return render(lone);
    };
    const QRect box(225, 150, 50, 40);
    const double at = centreOfInk(moved(250), box), half = centreOfInk(moved(250.5), box);
    EXPECT_NEAR(half - at, 0.5, 0.2);
}

TEST(GraphPainter, RepaintsOnlyWhenWhatItShowsDiffers) {
    const GraphPaintInput in = dots();
    const GraphPainter a(in);
    EXPECT_FALSE(GraphPainter(in).shouldRepaint(a));
    GraphPaintInput other = in;
    other.scale = 2;
    EXPECT_TRUE(GraphPainter(other).shouldRepaint(a));
    other = in;
    other.data = fixture();
    EXPECT_TRUE(GraphPainter(other).shouldRepaint(a));
    other = in;
    other.pinnedNodeIds = {"d", "a"};
    EXPECT_TRUE(GraphPainter(other).shouldRepaint(a));
    other = in;
    other.surface = Qt::black;
    EXPECT_FALSE(GraphPainter(other).shouldRepaint(a));
}


// Edges are set on a layer of their own and laid over the picture: they
// must land where the view's zoom and pan put them, on a high-density
// picture too, and fade from their source towards their target.
TEST(GraphPainter, EdgesLandWhereTheViewPutsThemAndFadeTowardsTheirTarget) {
    GraphPaintInput in = dots();
    in.data = std::make_shared<GraphData>(
        std::vector<GraphNode>{GraphNode{"s", "S", 20, 100}, GraphNode{"t", "T", 280, 100}},
        std::vector<GraphEdge>{{"s", "t"}});
    in.edgeStyle = GraphEdgeStyle::straight;
    in.pinnedNodeIds.clear();
    const auto darkness = [](const QImage& img, const QPointF& at, int reach = 6) {
        int most = 0;
        // The darkest pixel of a short column: the bow moves the line a little.
        for (int dy = -reach; dy <= reach; ++dy) most = std::max(most, 255 - qGray(img.pixel(at.toPoint() + QPoint(0, dy))));
        return most;
    };
    const QImage plain = render(in);
    const int nearSource = darkness(plain, QPointF(50, 100)), nearTarget = darkness(plain, QPointF(250, 100));
    EXPECT_GT(nearSource, 20);
    EXPECT_GT(nearSource, nearTarget + 10) << "fades towards the target";
    EXPECT_LT(darkness(plain, QPointF(150, 40)), 3) << "nothing far off the line";
    GraphPaintInput layered = in;
    layered.withEdges = false;
    EXPECT_LT(darkness(render(layered), QPointF(150, 100), 12), 3) << "the scene graph draws them instead";

    // Twice the pixels: the same line in the same place.
    QImage dense(600, 440, QImage::Format_ARGB32_Premultiplied);
    dense.setDevicePixelRatio(2);
    dense.fill(Qt::white);
    {
        QPainter p(&dense);
        GraphPainter(in).paint(p);
    }
    EXPECT_GT(darkness(dense, QPointF(100, 200), 12), 20);
    EXPECT_LT(darkness(dense, QPointF(300, 80)), 3);

    // Zoomed in two times and panned: the line's middle moves with the view.
    GraphPaintInput zoomed = in;
    zoomed.scale = 2;
    zoomed.offset = QPointF(-150, -100);
    const QImage z = render(zoomed);
    // The middle of the bowed line lies 18 px off the chord at this zoom.
    EXPECT_GT(darkness(z, QPointF(150, 100), 24), 10);
    EXPECT_LT(darkness(z, QPointF(150, 40), 6), 3);
}

TEST(GraphPainter, ALargeGraphsEdgesTracedInRunsOnThePoolDrawAsTracedInOne) {
    // 2,500 edges in a ring of 500 nodes: enough to be traced in runs; no
    // edge has a reverse, so halves of them are drawn as in the whole.
    const auto graph = [](int from, int to) {
        std::vector<GraphNode> nodes(500);
        for (int i = 0; i < 500; ++i) {
            nodes[i].id = QStringLiteral("n%1").arg(i);
            nodes[i].x = 150 + 130 * std::cos(i * 0.01256);
            nodes[i].y = 110 + 100 * std::sin(i * 0.01256);
            nodes[i].radius = 1;
        }
        std::vector<GraphEdge> edges;
        for (int e = from; e < to; ++e) {
            const int i = e / 5, k = e % 5 + 1;
            edges.push_back({QStringLiteral("n%1").arg(i), QStringLiteral("n%1").arg((i + 37 * k) % 500)});
        }
        GraphPaintInput in;
        in.data = std::make_shared<GraphData>(std::move(nodes), std::move(edges));
        in.labelMode = LabelMode::none;
        in.withSprites = false;
        return in;
    };
    const QImage pooled = render(graph(0, 2500));

    // The pool kept busy: every run is traced on this thread.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore hold, started;
    pool->start([&] {
        started.release();
        hold.acquire();
    });
    started.acquire();
    const QImage inline_ = render(graph(0, 2500));
    hold.release();
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    EXPECT_EQ(pooled, inline_);

    // Two halves, each traced in one run, drawn one after the other.
    QImage halves(300, 220, QImage::Format_ARGB32_Premultiplied);
    halves.fill(Qt::white);
    {
        QPainter p(&halves);
        GraphPainter(graph(0, 1250)).paint(p);
        GraphPainter(graph(1250, 2500)).paint(p);
    }
    QImage white(300, 220, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    EXPECT_GT(differing(pooled, white), 0.05) << "edges drawn";
    EXPECT_LT(differing(pooled, halves), 0.001);
}

}  // namespace graph_painter_test
