// The graph's dots, pins and labels as the scene graph draws them: the atlas
// packing their pictures, and the sprites placed as the painter paints them
// (the OpenGL scene graph's own pixels are checked by the GL helper).
#include "graph_sprite_scene.h"
#include "ui/graph/graph_sprite_layer.h"


#include <gtest/gtest.h>

namespace graph_sprite_layer_test {

GraphSpriteKey dotKey(int radiusQuarters, QRgb fill) {
    GraphSpriteKey k;
    k.kind = GraphSpriteKey::dot;
    k.first = fill | 0xff000000u;
    k.second = 0xff202020u;
    k.share = 100;
    k.size = radiusQuarters;
    k.stroke = 4;
    return k;
}

TEST(GraphSpriteAtlas, PlacesEachPictureOnceApartFromTheOthersUntilItIsFull) {
    GraphSpriteAtlas atlas(128, 2);
    QList<QRect> rects;
    int pages = 0;
    for (int i = 0; i < 40; ++i) {
        const auto at = atlas.place(dotKey(80 + 4 * (i % 10), 0x336699 + i));
        if (!at) break;
        EXPECT_TRUE(QRect(0, 0, 128, 128).contains(at->rect)) << i;
        for (const QRect& r : rects) {
            if (at->page == pages) EXPECT_FALSE(r.intersects(at->rect)) << i;
        }
        if (at->page != pages) rects.clear(), pages = at->page;
        rects << at->rect;
        // Its pixels are the picture's.
        const QImage picture = GraphPainter::spritePicture(dotKey(80 + 4 * (i % 10), 0x336699 + i));
        EXPECT_EQ(atlas.pageImage(at->page).copy(at->rect), picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)) << i;
    }
    EXPECT_EQ(atlas.pageCount(), 2);
    const int made = atlas.made();
    EXPECT_LT(made, 40) << "two pages of 128 hold fewer than 40 of these";
    // Known pictures are found, not drawn again; a new one does not fit.
    const auto again = atlas.place(dotKey(80, 0x336699));
    ASSERT_TRUE(again);
    EXPECT_EQ(atlas.made(), made);
    EXPECT_FALSE(atlas.place(dotKey(80, 0x000001)));
    atlas.clear();
    EXPECT_TRUE(atlas.place(dotKey(80, 0x000001)));
    EXPECT_EQ(atlas.pageCount(), 1);
    // Larger than a page: never placed.
    EXPECT_FALSE(atlas.place(dotKey(4 * 80, 0x123456)));
}

TEST(GraphSpriteAtlas, SpritesOfTheScenePlaceTheirPicturesAtTheirPixels) {
    // Each sprite's rectangle, drawn at its opacity, gives the painter's picture.
    const GraphPaintInput in = graph_sprite_scene::scene();
    const QSize size(260, 220);
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    int count = 0;
    {
        QPainter p(&drawn);
        GraphPainter(in).forEachSprite(size, 1.0, [&](const GraphSprite& s) {
            ++count;
            EXPECT_EQ(s.topLeft, QPointF(std::round(s.topLeft.x()), std::round(s.topLeft.y()))) << "on a pixel";
            p.setOpacity(s.opacity);
            p.drawImage(s.topLeft, GraphPainter::spritePicture(s.key));
        });
    }
    // Six dots, a pin, six labels and two backings.
    EXPECT_EQ(count, 6 + 1 + 6 + 2);
    const auto d = graph_sprite_scene::compare(drawn, graph_sprite_scene::painted(in, size));
    EXPECT_GT(d.marked, 2000);
    EXPECT_LT(d.meanInk, 6) << d.far;
    EXPECT_LT(d.far, d.marked / 100);
}

}  // namespace graph_sprite_layer_test
