// Handwriting for export: the blob and anchors read into strokes, strokes
// moved without losing their samples, paged by the editor's pages, and one
// page drawn as a transparent picture of the page's size.
#include "export/renderers/page_ink_export.h"

#include "models/ink/ink_entity_codec.h"
#include "support/json_text.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace page_ink_export_test {

InkStroke stroke(qint64 id, QList<InkPoint> points) {
    InkStroke s;
    s.id = id;
    s.layerId = 2;
    s.color = 0xFF1E40C0;
    s.width = 3;
    s.textured = true;
    s.points = std::move(points);
    return s;
}

TEST(PageInkExport, DecodeReadsTheBlobAndItsAnchorsOrGivesNothing) {
    const Json anchors = parseJson(R"([{"id": 7, "block": "b1", "dy": 12.5}, {"id": "x", "block": "b2", "dy": 1}])");
    EXPECT_TRUE(PageInkExportData::decode(QByteArray(), anchors).isEmpty());
    EXPECT_TRUE(PageInkExportData::decode(QByteArray(), anchors).anchors.isEmpty()) << "no bytes: no anchors either";
    EXPECT_TRUE(PageInkExportData::decode(std::nullopt, anchors).isEmpty());
    EXPECT_TRUE(PageInkExportData::decode(QByteArray("QVINK but not really"), anchors).isEmpty());

    const QByteArray blob = encodeStrokeBlob({stroke(7, {InkPoint(1, 2), InkPoint(3, 4)}), stroke(8, {InkPoint(5, 6)})});
    const PageInkExportData ink = PageInkExportData::decode(blob, anchors);
    ASSERT_TRUE(ink.isNotEmpty());
    ASSERT_EQ(ink.strokes.size(), 2);
    EXPECT_EQ(ink.strokes[0].id, 7);
    EXPECT_EQ(ink.strokes[1].points, QList<InkPoint>{InkPoint(5, 6)});
    ASSERT_EQ(ink.anchors.size(), 1) << "the entry with a text id is skipped";
    EXPECT_EQ(*ink.anchors.find(7), (PageInkAnchor{QStringLiteral("b1"), 12.5}));
    EXPECT_TRUE(PageInkExportData::decode(blob, parseJson(R"({"id": 7})")).anchors.isEmpty()) << "not a list";
}

TEST(PageInkExport, AMoveKeepsEverySampleAndNoMoveCopiesNothing) {
    const InkStroke s = stroke(1, {InkPoint(10, 20, 0.5, 0.1, 0.2, 1000), InkPoint(11, 25)});
    const InkStroke same = translatePageInkStroke(s, 0, 0);
    EXPECT_EQ(same.points.constData(), s.points.constData()) << "the points are shared, not copied";
    EXPECT_EQ(translatePageInkStrokeY(s, 0).points.constData(), s.points.constData());

    const InkStroke lower = translatePageInkStrokeY(s, 5);
    EXPECT_EQ(lower.points[0], InkPoint(10, 25, 0.5, 0.1, 0.2, 1000));
    EXPECT_EQ(lower.points[1], InkPoint(11, 30));
    const InkStroke moved = translatePageInkStroke(s, -4, 5);
    EXPECT_EQ(moved.points[0], InkPoint(6, 25, 0.5, 0.1, 0.2, 1000));
    EXPECT_EQ(moved.id, s.id);
    EXPECT_EQ(moved.layerId, s.layerId);
    EXPECT_EQ(moved.color, s.color);
    EXPECT_EQ(moved.width, s.width);
    EXPECT_EQ(moved.textured, s.textured);
    EXPECT_EQ(s.points[0], InkPoint(10, 20, 0.5, 0.1, 0.2, 1000)) << "the given stroke stays where it was";
}

TEST(PageInkExport, StrokesGoToTheEditorPageTheyStartOn) {
    struct Case {
        double refY, top, height;
        std::optional<int> page;
    } cases[] = {
        {-3, 0, 1100, 0},      // truncated toward zero, not floored
        {0, 50, 1100, 0},
        {1049.9, 50, 1100, 0},
        {1050, 50, 1100, 1},
        {2100, 50, 1100, 1},
        {3000, 50, 1100, 2},
        {100, 50, 0, std::nullopt},  // no editor page height: cannot be paged
    };
    for (const Case& c : cases)
        EXPECT_EQ(pageInkPageIndex(c.refY, c.top, c.height), c.page) << c.refY << " " << c.top << " " << c.height;

    // Editor margins 60 / 50, pages 1100 high, the PDF's content corner at (40, 30).
    const PageInkGeometry g{60, 50, 1100, 40, 30};
    const QMap<int, QList<InkStroke>> pages =
        pageInkStrokesByPage({stroke(1, {InkPoint(10, 2100), InkPoint(12, 2090)}), stroke(2, {}), stroke(3, {InkPoint(0, 10)})}, g);
    ASSERT_EQ(pages.keys(), QList<int>({0, 1})) << "the stroke without points is left out";
    // dx = L − left, dy = T − k × H − top.
    EXPECT_EQ(pages[1][0].points[0], InkPoint(10 + 60 - 40, 2100 + 50 - 1100 - 30));
    EXPECT_EQ(pages[0][0].points[0], InkPoint(0 + 20, 10 + 20));
}

TEST(PageInkExport, APageIsOneTransparentPictureOfItsSizeTimesTheRatio) {
    const QList<InkStroke> strokes{stroke(1, {InkPoint(10, 10), InkPoint(90, 40)})};
    EXPECT_FALSE(rasterizePageInkStrokes(QSizeF(0, 50), strokes, 3));
    EXPECT_FALSE(rasterizePageInkStrokes(QSizeF(100, 50), {}, 3));
    const std::optional<QByteArray> png = rasterizePageInkStrokes(QSizeF(100, 50), strokes, 3);
    ASSERT_TRUE(png);
    const QImage image = QImage::fromData(*png, "PNG");
    EXPECT_EQ(image.size(), QSize(300, 150));
    EXPECT_EQ(qAlpha(image.pixel(290, 10)), 0) << "transparent away from the stroke";
    EXPECT_GT(qAlpha(image.pixel(150, 75)), 100) << "the stroke at its own coordinates, three pixels a unit";
    EXPECT_EQ(QImage::fromData(*rasterizePageInkStrokes(QSizeF(100, 50), strokes), "PNG").size(), QSize(200, 100)) << "ratio 2 by default";
}

}  // namespace page_ink_export_test
