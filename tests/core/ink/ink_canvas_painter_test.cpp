#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_entity_painter.h"
#include "core/ink/ink_golden.h"

#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace tessik::detail_ink_canvas_painter_test {

InkStroke line(qint64 id, int layer, QPointF a, QPointF b, quint32 color = 0xFF000000, double width = 12,
               InkTool tool = InkTool::pen) {
    InkStroke s;
    s.id = id;
    s.layerId = layer;
    s.tool = tool;
    s.color = color;
    s.width = width;
    for (int i = 0; i <= 20; ++i) s.points.append(InkPoint(a.x() + (b.x() - a.x()) * i / 20, a.y() + (b.y() - a.y()) * i / 20));
    return s;
}

QImage render(const InkCanvasPainter& painter, QSize size, QColor fill = Qt::white) {
    QImage img = ink_golden::blank(size.width(), size.height(), fill);
    QPainter p(&img);
    painter.paint(&p, QSizeF(size));
    return img;
}

}  // namespace tessik::detail_ink_canvas_painter_test

using namespace tessik::detail_ink_canvas_painter_test;

TEST(InkTileCache, TilesOfARectangle) {
    auto cols = [](QRectF r) {
        QList<int> out;
        for (const InkTileRef& t : InkTileCache::tilesIntersecting(r)) out.append(t.col * 100 + t.row);
        return out;
    };
    const struct {
        QRectF rect;
        QList<int> tiles;  // col * 100 + row, in yielded order
    } cases[] = {
        {QRectF(0, 0, 1024, 10), {0}},
        {QRectF(0, 0, 1024.5, 10), {0, 100}},
        {QRectF(1000, 1000, 100, 100), {0, 100, 1, 101}},  // row by row
        {QRectF(-1, 0, 2, 2), {-100, 0}},
        {QRectF(5, 5, 0, 10), {}},
        {QRectF(5, 5, 10, -3), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(cols(c.rect), c.tiles) << c.rect.x() << "," << c.rect.width();
}

TEST(InkTileCache, EvictsTheLeastRecentlyUsedBeyondSixteen) {
    InkTileCache cache;
    for (int i = 0; i < 17; ++i) cache.put(i, 0, InkTileCache::Tile{});
    EXPECT_EQ(cache.size(), 16);
    EXPECT_EQ(cache.touch(0, 0), nullptr);
    // Touching tile 1 makes it the last to go; the next put evicts tile 2.
    EXPECT_NE(cache.touch(1, 0), nullptr);
    cache.put(20, 0, InkTileCache::Tile{});
    EXPECT_EQ(cache.touch(2, 0), nullptr);
    EXPECT_NE(cache.touch(1, 0), nullptr);
    // Replacing a key keeps one entry and makes it the most recent.
    cache.put(3, 0, InkTileCache::Tile{});
    EXPECT_EQ(cache.size(), 16);
    EXPECT_EQ(cache.keys().last(), (InkTileRef{3, 0}));
    cache.invalidateRect(QRectF(3 * 1024, 0, 1024, 1024));
    EXPECT_EQ(cache.touch(3, 0), nullptr);
    EXPECT_TRUE(cache.isNotEmpty());
    cache.clear();
    EXPECT_FALSE(cache.isNotEmpty());
}

TEST(InkTileCache, FarReachingRectanglesFromDamagedDrawings) {
    // A point at float's limit, as a damaged blob may hold, names no tiles
    // and still invalidates the held ones without walking its area.
    InkTileCache cache;
    cache.put(0, 0, InkTileCache::Tile{});
    cache.put(5, 5, InkTileCache::Tile{});
    EXPECT_TRUE(InkTileCache::tilesIntersecting(QRectF(0, 0, 3e38, 3e38)).isEmpty());
    EXPECT_TRUE(InkTileCache::tilesIntersecting(QRectF(qQNaN(), 0, 10, 10)).isEmpty());
    cache.invalidateRect(QRectF(QPointF(4000, 4000), QPointF(3e38, 3e38)));
    EXPECT_EQ(cache.keys(), QList<InkTileRef>{(InkTileRef{0, 0})});

    // A drawing far larger than the view paints the view's tiles only.
    InkCanvasPainter p;
    p.canvasSize = QSizeF(1e12, 1e12);
    p.tileCache = &cache;
    p.strokes = {line(1, 0, {10, 10}, {3e38, 10})};
    QImage img = ink_golden::blank(300, 200, Qt::white);
    QPainter painter(&img);
    p.paint(&painter, QSizeF(300, 200));
    painter.end();
    EXPECT_EQ(cache.size(), 1);
}

TEST(InkCanvasPainter, StrokeBounds) {
    InkStroke one;
    one.width = 4;
    one.points = {InkPoint(10, 10)};
    EXPECT_EQ(InkCanvasPainter::strokeBoundsOf(one), QRectF(QPointF(4, 4), QPointF(16, 16)));
    EXPECT_EQ(InkCanvasPainter::strokeBoundsOf(InkStroke{}), QRectF());
}

TEST(InkCanvasPainter, TiledPaintingEqualsUntiledForAHighlighterAcrossATileBorder) {
    InkCanvasPainter flat;
    flat.strokes = {line(1, 0, {900, 300}, {1150, 340}, 0xFFFFD000, 24, InkTool::highlighter),
                    line(2, 0, {1000, 250}, {1050, 400}, 0xFF2040A0, 6)};
    flat.canvasSize = QSizeF(1300, 500);
    InkTileCache cache;
    InkCanvasPainter tiled = flat;
    tiled.tileCache = &cache;
    const QImage a = render(flat, QSize(1300, 500));
    const QImage b = render(tiled, QSize(1300, 500));
    EXPECT_LE(ink_golden::maxChannelDiff(a, b), 1);
    EXPECT_EQ(cache.size(), 2);
    // A second frame replays the recorded tiles, with the same pixels.
    EXPECT_LE(ink_golden::maxChannelDiff(a, render(tiled, QSize(1300, 500))), 1);
    ink_golden::expectMatches(b.copy(850, 200, 350, 250), "tiled_highlighter");

    // On a high-density view the tiles are painted at its scale.
    auto scaled = [](const InkCanvasPainter& painter) {
        QImage img = ink_golden::blank(1300, 500, Qt::white);
        QPainter p(&img);
        p.scale(2, 2);
        painter.paint(&p, QSizeF(650, 250));
        return img;
    };
    tiled.visibleRect = QRectF(0, 0, 650, 250);
    flat.visibleRect = tiled.visibleRect;
    cache.clear();
    EXPECT_LE(ink_golden::maxChannelDiff(scaled(flat), scaled(tiled)), 1);
    EXPECT_EQ(cache.touch(0, 0)->image.width(), 2048);
}

TEST(InkCanvasPainter, StaleTilesStayUntilInvalidated) {
    InkTileCache cache;
    InkCanvasPainter p;
    p.canvasSize = QSizeF(200, 200);
    p.tileCache = &cache;
    p.strokes = {line(1, 0, {20, 20}, {180, 20})};
    render(p, QSize(200, 200));
    p.strokes = {line(2, 0, {20, 100}, {180, 100})};
    // Not invalidated: the old tile is shown.
    EXPECT_EQ(qRed(render(p, QSize(200, 200)).pixel(100, 20)), 0);
    cache.invalidateRect(InkCanvasPainter::strokeBoundsOf(p.strokes.first()));
    const QImage fresh = render(p, QSize(200, 200));
    EXPECT_EQ(qRed(fresh.pixel(100, 20)), 255);
    EXPECT_EQ(qRed(fresh.pixel(100, 100)), 0);
}

TEST(InkCanvasPainter, EmptyVisibleRectPaintsNoStrokesButTheExtras) {
    InkTileCache cache;
    InkCanvasPainter p;
    p.canvasSize = QSizeF(100, 100);
    p.tileCache = &cache;
    p.visibleRect = QRectF(10, 10, 0, 0);
    p.strokes = {line(1, 0, {10, 50}, {90, 50})};
    p.extraEntities = {std::make_shared<ShapeFillEntity>(2, 0, 0xFFFF0000, QList<InkVertex>{{10, 10}, {30, 10}, {30, 30}})};
    const QImage img = render(p, QSize(100, 100));
    EXPECT_EQ(img.pixel(50, 50), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(27, 13), 0xFFFF0000u);
    EXPECT_FALSE(cache.isNotEmpty());
}

TEST(InkCanvasPainter, LayeredOpacityAndUnlistedLayers) {
    // Two overlapping strokes on a half-transparent layer blend as one
    // surface; a stroke of a layer no list names still shows (as layer 0).
    InkCanvasPainter p;
    p.canvasSize = QSizeF(200, 120);
    p.layerOrder = {0, 5};
    p.layerOpacity = {{0, 1.0}, {5, 0.5}};
    p.strokes = {line(1, 5, {20, 40}, {180, 40}, 0xFF000000, 20), line(2, 5, {100, 10}, {100, 80}, 0xFF000000, 20),
                 line(3, 9, {20, 100}, {180, 100}, 0xFF0000FF, 10)};
    InkTileCache cache;
    p.tileCache = &cache;  // layered painting ignores it
    const QImage img = render(p, QSize(200, 120)).convertToFormat(QImage::Format_ARGB32);
    EXPECT_NEAR(qRed(img.pixel(50, 40)), 128, 1);
    EXPECT_NEAR(qRed(img.pixel(100, 40)), 128, 1);  // the crossing is not darker
    EXPECT_EQ(img.pixel(100, 100), 0xFF0000FFu);
    EXPECT_FALSE(cache.isNotEmpty());
    ink_golden::expectMatches(img, "layered_opacity");

    // All layers opaque: painted flat, and the cache is used.
    p.layerOpacity = {{0, 1.0}, {5, 1.0}};
    const QImage flat = render(p, QSize(200, 120));
    EXPECT_EQ(flat.pixel(50, 40), 0xFF000000u);
    EXPECT_TRUE(cache.isNotEmpty());
}

TEST(InkCanvasPainter, RepaintRule) {
    InkCanvasPainter a;
    a.strokes = {line(1, 0, {0, 0}, {10, 10})};
    a.canvasSize = QSizeF(10, 10);
    a.layerOrder = {1, 2};
    a.layerOpacity = {{1, 0.5}};
    InkCanvasPainter b = a;
    EXPECT_FALSE(b.shouldRepaint(a));
    b.strokes = QList<InkStroke>(a.strokes.begin(), a.strokes.end());  // equal content, another list
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.layerOrder = QList<int>{1, 2};  // equal ids: no repaint
    EXPECT_FALSE(b.shouldRepaint(a));
    b.layerOpacity = {{1, 0.6}};
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.backgroundColor = Qt::red;
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.visibleRect = QRectF(0, 0, 1, 1);
    EXPECT_TRUE(b.shouldRepaint(a));
}

TEST(ActiveStrokePainter, PaintsTheLiveStrokeAtItsOffset) {
    ActiveStrokePainter live;
    live.originOffset = QPointF(50, 0);
    live.liveStroke = std::make_shared<const std::optional<InkStroke>>(line(1, 0, {0, 20}, {40, 20}));
    QImage img = ink_golden::blank(100, 40, Qt::white);
    QPainter p(&img);
    live.paint(&p, QSizeF(100, 40));
    p.end();
    EXPECT_EQ(qRed(img.pixel(70, 20)), 0);
    EXPECT_EQ(qRed(img.pixel(20, 20)), 255);
    ActiveStrokePainter same = live;
    EXPECT_FALSE(same.shouldRepaint(live));
    same.liveStroke = std::make_shared<const std::optional<InkStroke>>(std::nullopt);
    EXPECT_TRUE(same.shouldRepaint(live));
}
