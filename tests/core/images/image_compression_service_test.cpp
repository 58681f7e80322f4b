#include "core/images/image_compression_service.h"
#include "support/image_bytes.h"

#include <gtest/gtest.h>

#include <QtCore/QRandomGenerator>
#include <QtGui/QImage>

namespace image_compression_test {

QImage noise(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

TEST(ImageCompression, TheLongerSideIsScaledToTheLimitAndOnlyASmallerJpegIsKept) {
    struct Case {
        QSize in;
        QSize out;
    };
    for (const Case& c : {Case{{400, 300}, {256, 192}}, Case{{300, 400}, {192, 256}}, Case{{300, 300}, {256, 256}},
                          Case{{200, 150}, {200, 150}}, Case{{1000, 3}, {256, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.in.width() << "x" << c.in.height());
        const QByteArray png = test_images::encode(noise(c.in.width(), c.in.height()), "PNG");
        const CompressionResult r = ImageCompressionService::compressNow(png, 256, 85);
        ASSERT_TRUE(r.compressed);
        EXPECT_EQ(r.size, r.bytes.size());
        EXPECT_LT(r.size, png.size());
        EXPECT_TRUE(r.bytes.startsWith("\xff\xd8")) << "a JPEG";
        EXPECT_EQ(QImage::fromData(r.bytes).size(), c.out);
    }

    QImage flat(64, 48, QImage::Format_RGB32);
    flat.fill(Qt::darkGreen);
    const QByteArray tiny = test_images::encode(flat, "PNG");
    const QByteArray text("not a picture, whatever its name says");
    for (const QByteArray& kept : {tiny, text, QByteArray()}) {
        const CompressionResult r = ImageCompressionService::compressNow(kept, 256, 85);
        EXPECT_FALSE(r.compressed);
        EXPECT_EQ(r.bytes, kept) << "the input itself comes back";
        EXPECT_EQ(r.size, kept.size());
    }

    QImage halfClear = noise(300, 200).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 200; ++y) {
        for (int x = 150; x < 300; ++x) halfClear.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    const CompressionResult alpha = ImageCompressionService::compressNow(test_images::encode(halfClear, "PNG"), 100, 80);
    ASSERT_TRUE(alpha.compressed);
    const QImage decoded = QImage::fromData(alpha.bytes);
    EXPECT_EQ(decoded.size(), QSize(100, 67));
    EXPECT_GT(qGray(decoded.pixel(90, 30)), 240) << "transparent parts turn white, not black";
}

TEST(ImageCompression, ImageFilesAreKnownByTheirEnding) {
    for (const char* yes : {"a.JPG", "b.jpeg", "c.png", "d.gif", "e.bmp", "f.webp", "g.TIFF", "h.tif", ".png"}) {
        EXPECT_TRUE(ImageCompressionService::isImageFile(QString::fromLatin1(yes))) << yes;
    }
    for (const char* no : {"a.heic", "b.svg", "jpg", "c.png.txt", ""}) {
        EXPECT_FALSE(ImageCompressionService::isImageFile(QString::fromLatin1(no))) << no;
    }
}

}  // namespace image_compression_test
