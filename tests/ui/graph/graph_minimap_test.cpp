#include "ui/graph/graph_minimap.h"
#include "ui/graph/graph_page.h"
#include "ui/graph/graph_view_controller.h"
#include "ui/graph/graph_view_item.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <chrono>

namespace graph_minimap_test {

using namespace std::chrono_literals;
namespace gm = graph_minimap;

std::shared_ptr<GraphData> graphOf(std::vector<GraphNode> nodes, std::vector<GraphEdge> edges = {}) {
    return std::make_shared<GraphData>(std::move(nodes), std::move(edges));
}

GraphNode node(const char* id, double x, double y, std::optional<QColor> color = std::nullopt) {
    GraphNode n;
    n.id = QString::fromLatin1(id);
    n.x = x;
    n.y = y;
    n.color = color;
    return n;
}

TEST(GraphMinimapGeometry, SizeBoxAndTheMappingBothWays) {
    struct Case {
        double viewport;
        double width;
        double height;
    };
    for (const Case& c : {Case{1000, 150, 100}, Case{500, 100, 200.0 / 3}, Case{1500, 180, 120}, Case{0, 100, 200.0 / 3}}) {
        const QSizeF m = gm::mapSize(QSizeF(c.viewport, 700));
        EXPECT_DOUBLE_EQ(m.width(), c.width) << c.viewport;
        EXPECT_DOUBLE_EQ(m.height(), c.height) << c.viewport;
    }
    EXPECT_TRUE(gm::boundingBox(*graphOf({})).isNull());

    // One node: an 80 × 80 box around it, so it sits in the middle of the map.
    const QRectF one = gm::boundingBox(*graphOf({node("a", 10, -20)}));
    EXPECT_EQ(one, QRectF(-30, -60, 80, 80));
    const QSizeF map(150, 100);
    EXPECT_EQ(gm::toMap({10, -20}, one, map), QPointF(75, 50));

    // A wide graph: fitted by its width, centred down the map.
    const QRectF wide = gm::boundingBox(*graphOf({node("a", 0, 0), node("b", 520, 60)}));
    EXPECT_EQ(wide, QRectF(-40, -40, 600, 140));
    const QPointF corner = gm::toMap({-40, -40}, wide, map);
    EXPECT_DOUBLE_EQ(corner.x(), 0);
    EXPECT_DOUBLE_EQ(corner.y(), (100 - 140 * 0.25) / 2);
    // The map's centre is the box's centre; every map point goes back where it came from.
    EXPECT_EQ(*gm::toWorld({75, 50}, wide, map), wide.center());
    for (const QPointF w : {QPointF(0, 0), QPointF(520, 60), QPointF(133, -7)}) {
        const QPointF back = *gm::toWorld(gm::toMap(w, wide, map), wide, map);
        EXPECT_NEAR(back.x(), w.x(), 1e-9);
        EXPECT_NEAR(back.y(), w.y(), 1e-9);
    }
    EXPECT_FALSE(gm::toWorld({75, 50}, QRectF(), map)) << "no box, nowhere to go";
}

TEST(GraphMinimapGeometry, RepaintsOnlyForAChangeOfWhatItDraws) {
    const auto data = graphOf({node("a", 0, 0)});
    MinimapPaintInput base;
    base.data = data;
    base.viewportSize = QSizeF(800, 600);
    EXPECT_FALSE(base.shouldRepaint(base));
    const auto changedBy = [&](auto change) {
        MinimapPaintInput next = base;
        change(next);
        return next.shouldRepaint(base);
    };
    EXPECT_TRUE(changedBy([&](MinimapPaintInput& in) { in.data = graphOf({node("a", 0, 0)}); })) << "another graph";
    EXPECT_TRUE(changedBy([](MinimapPaintInput& in) { in.scale = 2; }));
    EXPECT_TRUE(changedBy([](MinimapPaintInput& in) { in.offset = QPointF(1, 0); }));
    EXPECT_TRUE(changedBy([](MinimapPaintInput& in) { in.viewportSize = QSizeF(801, 600); }));
    EXPECT_TRUE(changedBy([](MinimapPaintInput& in) { in.isDark = true; }));
    EXPECT_TRUE(changedBy([](MinimapPaintInput& in) { ++in.viewChanges; })) << "nodes moved in a layout step";
    EXPECT_FALSE(changedBy([](MinimapPaintInput& in) { in.outlineColor = Qt::red; }));
}

QImage painted(const MinimapPaintInput& in, QSize size = QSize(150, 100)) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    MinimapPainter(in).paint(p, QSizeF(size));
    p.end();
    return img;
}

TEST(GraphMinimapPainter, DotsInTheirColoursAndTheViewsRectangleOnlyOnceItHasASize) {
    MinimapPaintInput in;
    in.outlineColor = QColor(0x74, 0x79, 0x6E);
    in.outlineVariantColor = QColor(0xC4, 0xC8, 0xBB);
    EXPECT_EQ(painted(in), [] {
        QImage empty(150, 100, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }()) << "no graph, no map";

    // Two nodes across the middle: the red one at the map's left third.
    in.data = graphOf({node("a", 0, 0, QColor(Qt::red)), node("b", 400, 0)});
    const QImage noView = painted(in);
    const QRectF box = gm::boundingBox(*in.data);
    const QPoint red = gm::toMap({0, 0}, box, QSizeF(150, 100)).toPoint();
    const QColor dot = noView.pixelColor(red);
    EXPECT_GT(dot.red(), 150);
    EXPECT_LT(dot.green(), 90);
    // Without a view size there is no rectangle: the rim and the dots are all.
    int strokes = 0;
    for (int x = 20; x < 130; ++x) strokes += noView.pixelColor(x, 20).alpha() > 20;
    EXPECT_EQ(strokes, 0);

    // The view shows world x 50..250, y -20..20 at scale 1: its top edge is
    // drawn across the map between those x.
    in.viewportSize = QSizeF(200, 40);
    in.offset = QPointF(-50, 20);
    const QImage withView = painted(in);
    const QPointF from = gm::toMap({50, -20}, box, QSizeF(150, 100));
    const QPointF to = gm::toMap({250, -20}, box, QSizeF(150, 100));
    const int y = int(std::round(from.y()));
    strokes = 0;
    for (int x = int(from.x()) + 2; x < int(to.x()) - 1; ++x) strokes += withView.pixelColor(x, y).alpha() > noView.pixelColor(x, y).alpha();
    EXPECT_GE(strokes, int(to.x() - from.x()) - 4) << "the view's rectangle at y " << y;
    EXPECT_EQ(withView.pixelColor(int(from.x()) - 4, y), noView.pixelColor(int(from.x()) - 4, y)) << "and only there";

    // Dark theme: the box's fill is black at about 35 %.
    in.isDark = true;
    EXPECT_NEAR(painted(in).pixelColor(75, 90).alphaF(), 0.35, 0.03);
}

// The minimap over a real page's view: a tap flies the view so the tapped
// point comes to its centre, and each step of a drag goes on from there.
TEST(GraphMinimapItem, ATapAndADragMoveTheViewThere) {
    auto timers = std::make_shared<ManualTimerSource>();
    GraphPageSources s;
    for (int i = 0; i < 6; ++i) s.notes << GraphNoteInput{QStringLiteral("n%1").arg(i), QStringLiteral("Note %1").arg(i), {}, 0};
    s.links = [](const QString& id) { return id == QLatin1String("n0") ? QStringList{"n1", "n2", "n3"} : QStringList{}; };
    s.clock = timers->clock();
    s.timers = timers;
    GraphPage page(s);
    GraphViewItem view;
    view.setPage(&page);
    view.setSize(QSizeF(1000, 700));
    GraphMinimapItem map;
    map.setView(&view);
    const auto settle = [&] {
        for (int i = 0; i < 4000 && timers->pendingCount() > 0; ++i) timers->advance(16ms);
    };
    settle();
    ASSERT_TRUE(map.hasMap());
    EXPECT_DOUBLE_EQ(map.mapWidth(), 150);
    map.setSize(QSizeF(map.mapWidth(), map.mapHeight()));

    GraphViewController& g = page.graph();
    const auto centre = [&] {
        return QPointF((500 - g.offset().x()) / g.scale(), (350 - g.offset().y()) / g.scale());
    };
    const QRectF box = gm::boundingBox(*g.graphData());
    const auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent e(type, at, at, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &e);
    };
    send(QEvent::MouseButtonPress, QPointF(75, 50));
    send(QEvent::MouseButtonRelease, QPointF(75, 50));
    settle();
    EXPECT_NEAR(centre().x(), box.center().x(), 0.01);
    EXPECT_NEAR(centre().y(), box.center().y(), 0.01);

    send(QEvent::MouseButtonPress, QPointF(30, 30));
    send(QEvent::MouseMove, QPointF(60, 40));
    timers->advance(16ms);
    send(QEvent::MouseMove, QPointF(120, 70));
    send(QEvent::MouseButtonRelease, QPointF(120, 70));
    settle();
    const QPointF last = *gm::toWorld({120, 70}, box, QSizeF(150, 100));
    EXPECT_NEAR(centre().x(), last.x(), 0.01) << "the drag's last step holds";
    EXPECT_NEAR(centre().y(), last.y(), 0.01);
}

}  // namespace graph_minimap_test
