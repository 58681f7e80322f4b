#include "core/sticker/image_normalisation.h"

#include "support/image_bytes.h"
#include "support/qt_printers.h"

#include <QtCore/QRandomGenerator>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace image_normalisation_test {

QImage plain(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(0xFF336699);
    return image;
}

QSize sizeOf(const QByteArray& bytes) { return QImage::fromData(bytes).size(); }

TEST(StickerImageNormalisation, SmallPngsPassAsTheyAreAndOthersAreScaledToSixteenHundred) {
    const QByteArray small = test_images::encode(plain(1600, 1600), "PNG");
    ASSERT_LE(small.size(), sticker_images::kPassThroughBytes);
    EXPECT_EQ(sticker_images::normalizeImageToPng(small), small);
    // Padding to exactly 2 MiB still passes unread; one byte more is decoded and written anew.
    QByteArray padded = small;
    padded.append(QByteArray(sticker_images::kPassThroughBytes - small.size(), '\0'));
    EXPECT_EQ(sticker_images::normalizeImageToPng(padded), padded);
    const std::optional<QByteArray> over = sticker_images::normalizeImageToPng(padded + QByteArray(1, '\0'));
    ASSERT_TRUE(over);
    EXPECT_NE(*over, padded);
    EXPECT_EQ(sizeOf(*over), QSize(1600, 1600));
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"1601 × 1 PNG", test_images::encode(plain(1601, 1), "PNG"), QSize(1600, 1)},
        {"3200 × 800 JPEG", test_images::encode(plain(3200, 800), "JPG"), QSize(1600, 400)},
        {"1000 × 500 JPEG", test_images::encode(plain(1000, 500), "JPG"), QSize(1000, 500)},
        {"20000 × 1 PNG", test_images::encode(plain(20000, 1), "PNG"), QSize(1600, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> out = sticker_images::normalizeImageToPng(c.bytes);
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->startsWith("\x89PNG"));
        EXPECT_EQ(sizeOf(*out), c.size);
    }
}

TEST(StickerImageNormalisation, APhotoTooLargeAsPngBecomesAJpegOverWhite) {
    QImage noise(1700, 1700, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(noise.scanLine(y));
        // A transparent band at the left comes out white.
        for (int x = 0; x < noise.width(); ++x) row[x] = x < 40 ? 0u : (random.generate() | 0xFF000000u);
    }
    const std::optional<QByteArray> out = sticker_images::normalizeImageToPng(test_images::encode(noise, "PNG"));
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->startsWith(QByteArray("\xff\xd8\xff", 3)));
    const QImage back = QImage::fromData(*out);
    EXPECT_EQ(back.size(), QSize(1600, 1600));
    EXPECT_GT(qGray(back.pixel(5, 800)), 245);
}

TEST(StickerImageNormalisation, UndecodableBytesGiveNothingAndHeicIsToldByItsBrand) {
    // A cut PNG whose header is whole passes here unread; the library's own check decodes it.
    for (const QByteArray& bad : {QByteArray("plain words"), QByteArray(), test_images::encode(plain(300, 300), "JPG").left(200)}) {
        EXPECT_FALSE(sticker_images::normalizeImageToPng(bad).has_value());
    }
    const struct {
        QByteArray bytes;
        bool heic;
    } brands[] = {
        {QByteArray("\0\0\0\x18" "ftypheic", 12), true}, {QByteArray("\0\0\0\x18" "ftyphevc", 12), true},
        {QByteArray("\0\0\0\x18" "ftypmif1", 12), true}, {QByteArray("\0\0\0\x18" "ftypmsf1", 12), true},
        {QByteArray("\0\0\0\x18" "ftypisom", 12), false}, {QByteArray("\0\0\0\x18" "ftyphe", 10), false},
    };
    for (const auto& b : brands) EXPECT_EQ(sticker_images::isLikelyHeic(b.bytes), b.heic) << b.bytes.toHex().toStdString();
    QByteArray zeroWide = test_images::encode(plain(4, 4), "PNG");
    zeroWide.replace(16, 4, QByteArray(4, '\0'));
    EXPECT_FALSE(sticker_images::pngDimensions(zeroWide));
    EXPECT_EQ(sticker_images::pngDimensions(test_images::encode(plain(7, 3), "PNG")), QSize(7, 3));
}

}  // namespace image_normalisation_test
