// Where a page's decorations go on the image PDF's pages: free ones by their
// measure or anchor down pages of the editor's or the content's height,
// the others beside the block they hang on when it is on the page.
#include "export/renderers/pdf_decoration_overlay.h"

#include "support/image_bytes.h"
#include "utils/coro.h"

#include <QtGui/QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace decoration_placement_test {

Decoration deco(const char* id, AnchorRelation rel, std::optional<QString> block, double dx, double dy) {
    Decoration d;
    d.id = QString::fromLatin1(id);
    d.kind = DecorationKind::sticker;
    d.anchor.rel = rel;
    d.anchor.blockId = std::move(block);
    d.anchor.dx = dx;
    d.anchor.dy = dy;
    return d;
}

QStringList idsOf(const QList<DecorationPlacement>& placements) {
    QStringList out;
    for (const DecorationPlacement& p : placements) out << p.decoration.id;
    return out;
}

TEST(DecorationPlacement, EachAnchorRelationPutsItBesideItsBlock) {
    const QHash<QString, QRectF> rects{{QStringLiteral("b"), QRectF(20, 100, 600, 40)}};
    struct Case {
        AnchorRelation rel;
        QPointF offset;
    } cases[] = {
        {AnchorRelation::after, QPointF(20 + 5, 140 + 8)},   // dy below the bottom
        {AnchorRelation::before, QPointF(20 + 5, 100 - 8)},  // dy above the top
        {AnchorRelation::overlay, QPointF(20 + 5, 100 - 8)},
    };
    for (const Case& c : cases) {
        const QList<DecorationPlacement> out =
            computeDecorationPlacementsForPage(rects, {deco("d", c.rel, QStringLiteral("b"), 5, 8)}, 0, 1000);
        ASSERT_EQ(out.size(), 1) << int(c.rel);
        EXPECT_EQ(out[0].offset, c.offset) << int(c.rel);
    }
    // Its block elsewhere, or none named: not on this page.
    EXPECT_TRUE(computeDecorationPlacementsForPage(rects, {deco("d", AnchorRelation::after, QStringLiteral("x"), 0, 0)}, 0, 1000).isEmpty());
    EXPECT_TRUE(computeDecorationPlacementsForPage(rects, {deco("d", AnchorRelation::after, std::nullopt, 0, 0)}, 0, 1000).isEmpty());
}

TEST(DecorationPlacement, FreeOnesGoDownThePagesByMeasureOrAnchor) {
    const QList<Decoration> all{deco("top", AnchorRelation::free, std::nullopt, 10, 0),
                                deco("third", AnchorRelation::free, std::nullopt, 10, 2500),
                                deco("measured", AnchorRelation::free, std::nullopt, 0, 0),
                                deco("gone", AnchorRelation::after, QStringLiteral("nowhere"), 0, 0),
                                deco("late", AnchorRelation::free, std::nullopt, 30, 20)};
    // Content 1000 high, no editor pages: 2.5 content heights is page 2.
    const QList<DecorationPlacement> two = computeDecorationPlacementsForPage({}, all, 2, 1000);
    EXPECT_EQ(idsOf(two), QStringList({QStringLiteral("third")}));
    EXPECT_EQ(two[0].offset, QPointF(10, 500));
    EXPECT_EQ(idsOf(computeDecorationPlacementsForPage({}, all, 0, 1000)),
              QStringList({QStringLiteral("top"), QStringLiteral("measured"), QStringLiteral("late")}))
        << "in list order, the one whose block is missing left out";

    // Measured at y 2100 with editor pages 1100 high under a 50 top margin: page 1.
    const QHash<QString, QPointF> measured{{QStringLiteral("measured"), QPointF(30, 2100)}};
    const QList<DecorationPlacement> one = computeDecorationPlacementsForPage({}, all, 1, 1000, measured, 50, 1100);
    ASSERT_EQ(idsOf(one), QStringList({QStringLiteral("measured")}));
    EXPECT_EQ(one[0].offset, QPointF(30, 2100 - 1100));
    EXPECT_EQ(idsOf(computeDecorationPlacementsForPage({}, all, 2, 1000, measured, 50, 1100)), QStringList({QStringLiteral("third")}));
    EXPECT_TRUE(computeDecorationPlacementsForPage({}, all, 0, 0).isEmpty()) << "no page height: nothing free can be paged";
}

TEST(DecorationPlacement, TheLayerGrowsEachAboutItsCentre) {
    Decoration d = deco("d", AnchorRelation::free, std::nullopt, 0, 0);
    d.transform.scale = 1.5;
    const DecorationPlacement at{d, QPointF(100, 200)};
    const OffscreenDecorationLayer layer({at}, QStringLiteral("#FFFFFF"), 2);
    EXPECT_FALSE(layer.isEmpty());
    // s = 1.5 × 2 = 3: a 36-wide box grows by 36 on each side.
    EXPECT_EQ(layer.boxOf(at, QSizeF(36, 20)), QRectF(100 - 36, 200 - 20, 108, 60));
    EXPECT_TRUE(OffscreenDecorationLayer({}, QStringLiteral("#FFFFFF"), 1).isEmpty());
}

// Drawn upright, then turned about its centre: 0.5 rad clockwise on the page
// (y points down).
TEST(DecorationPlacement, TheLayerTurnsEachClockwiseAboutItsCentre) {
    Decoration bar = deco("bar", AnchorRelation::free, std::nullopt, 0, 0);
    bar.transform.rotation = 0.5;
    const OffscreenDecorationLayer layer({DecorationPlacement{bar, QPointF(100, 100)}}, QStringLiteral("#FFFFFF"), 1);
    QStringList asked;
    QImage page(200, 200, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    PdfDecorationImageCache pictures([&](const Decoration& d, const QString& paper, double scale)
                                         -> std::optional<export_decorations::DecorationImageEntry> {
        asked << d.id;
        EXPECT_EQ(paper, QStringLiteral("#FFFFFF"));
        EXPECT_EQ(scale, 1);
        export_decorations::DecorationImageEntry e;
        e.png = test_images::solid(QSize(80, 20), Qt::red);
        e.displayWidth = e.baseWidth = 40;
        e.displayHeight = e.baseHeight = 10;
        e.rotation = 0.5;
        return e;
    });
    coro::waitFor(pictures.preRender({bar}, QStringLiteral("#FFFFFF")));
    layer.paintOver(page, 1, pictures);
    EXPECT_EQ(asked, QStringList({QStringLiteral("bar")}));
    // The box (100, 100, 40 × 10) turns about (120, 105): its right end goes down.
    const QPointF centre(120, 105);
    const QPointF down = centre + QPointF(15 * std::cos(0.5), 15 * std::sin(0.5));
    const QPointF up = centre + QPointF(15 * std::cos(0.5), -15 * std::sin(0.5));
    EXPECT_EQ(page.pixelColor(down.toPoint()), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(up.toPoint()), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(centre.toPoint()), QColor(Qt::red));
}

}  // namespace decoration_placement_test
