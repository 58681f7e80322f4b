#include "utils/bilingual.h"
#include "widgets/canvas/canvas_minimap.h"
#include "widgets/canvas/canvas_node_renderers.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace canvas_renderers_test {

CanvasNode box(const QString& id, double x, double y, double w, double h) {
    CanvasNode n;
    n.id = id;
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    return n;
}

TEST(CanvasNodeColours, HexRuleAccentAndCardFill) {
    const struct {
        std::optional<QString> text;
        std::optional<QRgb> rgba;
    } hex[] = {
        {QStringLiteral("#1E88E5"), 0xFF1E88E5},
        {QStringLiteral("80FF0000"), 0x80FF0000},
        {QStringLiteral("#FFF"), std::nullopt},
        {QStringLiteral("#GG0000"), std::nullopt},
        {QStringLiteral("red"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : hex) {
        const auto parsed = canvasParseHex(c.text);
        ASSERT_EQ(parsed.has_value(), c.rgba.has_value()) << c.text.value_or(QStringLiteral("<none>")).toStdString();
        if (parsed) EXPECT_EQ(parsed->rgba(), *c.rgba);
    }
    EXPECT_NEAR(canvasPaperCardBg(Qt::white).lightnessF(), 0.95, 0.005);
    EXPECT_NEAR(canvasPaperCardBg(Qt::black).lightnessF(), 0.08, 0.005);
    EXPECT_NEAR(canvasAccentFor(QColor::fromHslF(210 / 360.0, 0.6, 0.5)).hslSaturationF(), 0.35, 0.01);
    EXPECT_NEAR(canvasAccentFor(QColor(128, 128, 128)).hslSaturationF(), 0.85, 0.01);
    EXPECT_EQ(canvasTextColorFor(Qt::black), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(canvasTextColorFor(Qt::white), QColor(0x1A, 0x1A, 0x1A));
    EXPECT_EQ(canvasBorderInk(Qt::white, true, true).alphaF(), 1) << "selected wins over hovered";
    EXPECT_NEAR(canvasBorderInk(Qt::white, true, false).alphaF(), 0.3, 0.01);
    EXPECT_NEAR(canvasBorderInk(Qt::white, false, false).alphaF(), 0.12, 0.01);
}

TEST(CanvasNodeRendererRegistry, BuiltInsSizesAndTheFallback) {
    auto& registry = CanvasNodeRendererRegistry::instance();
    registry.clear();
    // A "text" renderer registered first stops the built-ins.
    registry.registerRenderer(QStringLiteral("text"), std::make_shared<UnknownNodeRenderer>());
    registerBuiltInCanvasRenderers();
    EXPECT_EQ(registry.get(QStringLiteral("group")).minSize(), QSizeF(60, 40)) << "the fallback's";
    registry.clear();
    registerBuiltInCanvasRenderers();
    const struct {
        const char* type;
        QSizeF defaults;
        QSizeF minimum;
    } sizes[] = {
        {"text", {140, 44}, {60, 40}},     {"note_ref", {220, 140}, {100, 40}}, {"group", {400, 300}, {120, 80}},
        {"image", {240, 180}, {80, 40}},   {"web_embed", {300, 180}, {180, 90}}, {"mind_map", {200, 120}, {60, 40}},
    };
    for (const auto& s : sizes) {
        const CanvasNodeRenderer& r = registry.get(QLatin1String(s.type));
        EXPECT_EQ(r.defaultSize(), s.defaults) << s.type;
        EXPECT_EQ(r.minSize(), s.minimum) << s.type;
    }
    EXPECT_NE(dynamic_cast<const UnknownNodeRenderer*>(&registry.get(QStringLiteral("mind_map"))), nullptr);
    EXPECT_EQ(UnknownNodeRenderer::text(), bilingual(QStringLiteral("Unsupported node type"), QStringLiteral("不支持的节点类型")));
}

TEST(CanvasNodeViews, TextFitsAtItsBaseSizeOrShrinksNoLowerThanTen) {
    QFont base;
    base.setPixelSize(13);
    const CanvasTextFit fits = fitCanvasText(QStringLiteral("Short"), base, QSizeF(124, 32));
    EXPECT_EQ(fits.size, 13);
    const CanvasTextFit shrunk = fitCanvasText(QString(400, u'w'), base, QSizeF(124, 58));
    EXPECT_GE(shrunk.size, 10);
    EXPECT_LT(shrunk.size, 13);
    EXPECT_EQ(fitCanvasText(QString(4000, u'w'), base, QSizeF(124, 58)).maxLines, 4) << "58 / 14.5 at size 10";
}

TEST(CanvasNodeViews, WebEmbedCardLaysOutBySize) {
    EXPECT_TRUE(webEmbedCardLayout(300, 47, 13, true, true).compact);
    EXPECT_TRUE(webEmbedCardLayout(109, 180, 13, true, true).compact);
    const WebEmbedCardLayout card = webEmbedCardLayout(300, 180, 13, true, true);
    EXPECT_FALSE(card.compact);
    EXPECT_TRUE(card.showThumbnail);
    EXPECT_EQ(card.thumbnailHeight, 90);
    EXPECT_EQ(card.textHeight, 78);
    EXPECT_TRUE(card.showFooter);
    EXPECT_EQ(card.titleLines, 2);
    EXPECT_TRUE(card.showDescription) << "78 - 1.3 × 13 × 2 - 22 = 22.2";
    EXPECT_FALSE(webEmbedCardLayout(300, 180, 13, false, true).showThumbnail);
    CanvasNode web = box(QStringLiteral("w"), 0, 0, 300, 180);
    web.type = QStringLiteral("web_embed");
    EXPECT_TRUE(webEmbedOpenButtonRect(web, QRectF(0, 0, 300, 180), 13, false));
    EXPECT_FALSE(webEmbedOpenButtonRect(web, QRectF(0, 0, 300, 40), 13, false)) << "the compact row has no button";
}

TEST(CanvasNodeViews, ImagesLoadOnceThroughTheLoaderAndFailWithAMessage) {
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    CanvasNodeViewCache cache;
    int repaints = 0;
    cache.setOnLoaded([&] { ++repaints; });
    QList<std::pair<QString, CanvasNodeViewCache::BytesAnswer>> pending;
    const CanvasNodeViewCache::Loader loader = [&](const QString& id, CanvasNodeViewCache::BytesAnswer answer) {
        pending.append({id, std::move(answer)});
    };
    CanvasNode image = box(QStringLiteral("i"), 0, 0, 240, 180);
    image.type = QStringLiteral("image");
    image.resourceId = QStringLiteral("pic.png");
    EXPECT_TRUE(cache.image(image, loader).loading);
    cache.image(image, loader);
    ASSERT_EQ(pending.size(), 1) << "a paint while loading starts no second load";
    pending.takeFirst().second(png);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(cache.image(image, loader).image.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_TRUE(pending.isEmpty()) << "the same resource is not loaded again";
    image.resourceId = QStringLiteral("gone.png");
    cache.image(image, loader);
    ASSERT_EQ(pending.size(), 1) << "a new resource id loads again";
    pending.takeFirst().second(std::nullopt);
    EXPECT_EQ(cache.image(image, loader).error,
              bilingual(QStringLiteral("Failed to load image"), QStringLiteral("图片加载失败")));

    // An answer that arrives after the view is gone changes nothing.
    CanvasNodeViewCache::BytesAnswer late;
    {
        CanvasNodeViewCache shortLived;
        shortLived.image(image, [&](const QString&, CanvasNodeViewCache::BytesAnswer a) { late = std::move(a); });
    }
    ASSERT_TRUE(late);
    late(png);
}

TEST(CanvasMinimapGeometry, BoxScaleTapAndViewportFrame) {
    CanvasData data;
    data.nodes = {box(QStringLiteral("a"), 0, 0, 100, 100)};
    EXPECT_EQ(CanvasMinimap::boundingBox(data), QRectF(-80, -80, 260, 260));
    const auto centre = CanvasMinimap::canvasPointAt(data, QPointF(80, 50));
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x(), 50, 1e-9) << "the map's centre is the box's centre";
    EXPECT_NEAR(centre->y(), 50, 1e-9);
    CanvasMinimap::Inputs in;
    in.data = &data;
    in.zoom = 2;
    in.offset = QPointF(-200, -100);
    in.viewSize = QSizeF(800, 600);
    const auto frame = CanvasMinimap::viewportFrame(in);
    ASSERT_TRUE(frame);
    const double scale = 100.0 / 260;
    EXPECT_NEAR(frame->left(), (100 + 80) * scale + 30, 1e-9) << "the canvas rectangle from (100, 50), 400 × 300";
    EXPECT_NEAR(frame->width(), 400 * scale, 1e-9);
    EXPECT_FALSE(CanvasMinimap::canvasPointAt(CanvasData{}, QPointF(80, 50)));

    // An uncoloured node in ink at 0.12, a "#FF0000" node red.
    data.nodes.append(box(QStringLiteral("r"), 90, 90, 10, 10));
    data.nodes[1].color = QStringLiteral("#FF0000");
    QImage img(160, 100, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        in.hover = 1;
        in.offset = QPointF(10000, 10000);  // frame out of the map
        CanvasMinimap::paint(p, in);
    }
    // The box is 260 wide at 100 / 260: a spans x 60.8..99.2 and y 30.8..69.2,
    // r sits at (95.4, 65.4) over a's corner.
    EXPECT_EQ(img.pixelColor(97, 67).red(), 255);
    EXPECT_LT(img.pixelColor(97, 67).green(), 40) << "the red node";
    const QColor plain = img.pixelColor(70, 40);
    EXPECT_LT(plain.red(), 240) << "an uncoloured node is shaded";
    EXPECT_GT(plain.red(), 200);
    EXPECT_GT(img.pixelColor(20, 50).red(), 240) << "outside the node: paper";
}

}  // namespace canvas_renderers_test
