// Turning and straightening pictures: the inscribed rectangle, the stored
// PNG's size as ImageMagick reads it, exact quarter turns and PNG for the
// clipboard.
#include "core/images/image_rotate_crop.h"
#include "support/missing_package.h"

#include "support/image_bytes.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <cmath>
#include <gtest/gtest.h>

namespace image_rotate_crop_test {

using test_images::encode;

QImage gradient(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return image;
}

TEST(ImageRotateCrop, LargestInscribedRect) {
    struct Case {
        double w, h, degrees, ew, eh;
    };
    const QList<Case> cases = {
        {400, 300, 10, 363.77, 240.49}, {400, 300, 100, 240.49, 363.77}, {400, 400, 45, 282.84, 282.84},
        {400, 300, 0, 400, 300},        {300, 400, 10, 240.49, 363.77},  {400, 100, 30, 100, 57.74},
    };
    for (const auto& c : cases) {
        const QSizeF r = images::largestInscribedRect(c.w, c.h, c.degrees * M_PI / 180);
        EXPECT_NEAR(r.width(), c.ew, 0.01) << c.w << "x" << c.h << " at " << c.degrees;
        EXPECT_NEAR(r.height(), c.eh, 0.01) << c.w << "x" << c.h << " at " << c.degrees;
    }
    EXPECT_EQ(images::largestInscribedRect(0, 300, 0.3), QSizeF(0, 0));
    const QRectF clip = images::inscribedClipRect(QSizeF(400, 300), 10 * M_PI / 180);
    EXPECT_NEAR(clip.center().x(), 200, 1e-9);
    EXPECT_NEAR(clip.center().y(), 150, 1e-9);
    EXPECT_LE(clip.width(), 400);
}

TEST(ImageRotateCrop, TenDegreesStoresA363By240Png) {
    const auto out = images::rotateAndAutoCropImageBytes(encode(gradient(400, 300), "JPG"), 10);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->startsWith("\x89PNG")) << "stored as PNG whatever it was";
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (identify.isEmpty()) GTEST_SKIP() << missingPackage("imagemagick", QStringLiteral("identify is not installed"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("turned.png"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*out);
    f.close();
    QProcess p;
    p.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %m"), path});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("363 240 PNG"));
}

TEST(ImageRotateCrop, QuarterTurnsMovePixelsExactly) {
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));  // top-left marked
    const QByteArray png = encode(image, "PNG");
    struct Case {
        double degrees;
        QSize size;
        QPoint marked;
    };
    // Clockwise: the top-left goes to the top-right, then bottom-right, then bottom-left.
    const QList<Case> cases = {{90, {3, 4}, {2, 0}}, {180, {4, 3}, {3, 2}}, {270, {3, 4}, {0, 3}}, {-90, {3, 4}, {0, 3}}};
    for (const auto& c : cases) {
        const auto out = images::rotateAndAutoCropImageBytes(png, c.degrees);
        ASSERT_TRUE(out);
        QImage turned;
        ASSERT_TRUE(turned.loadFromData(*out));
        EXPECT_EQ(turned.size(), c.size) << c.degrees;
        EXPECT_EQ(turned.pixel(c.marked), qRgb(255, 0, 0)) << c.degrees;
    }
    EXPECT_EQ(*images::rotateAndAutoCropImageBytes(png, 360), png) << "a whole turn changes nothing";
}

TEST(ImageRotateCrop, AFineTurnKeepsAMarkedPixelInPlace) {
    // A red block in the middle stays in the middle; a corner is cut away.
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 45; y < 55; ++y)
        for (int x = 95; x < 105; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    const auto out = images::rotateAndAutoCropImageBytes(encode(image, "PNG"), 5);
    ASSERT_TRUE(out);
    QImage turned;
    ASSERT_TRUE(turned.loadFromData(*out));
    EXPECT_EQ(turned.pixel(turned.width() / 2, turned.height() / 2), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(turned.pixel(0, 0)), 255) << "the crop leaves no empty corner";
}

TEST(ImageRotateCrop, UndecodableBytesStoreNothingAndCopyGivesPng) {
    EXPECT_FALSE(images::rotateAndAutoCropImageBytes("not a picture", 10));
    EXPECT_FALSE(images::encodeImageAsPng("not a picture"));
    for (const char* format : {"JPG", "BMP", "PPM"}) {
        const auto png = images::encodeImageAsPng(encode(gradient(20, 10), format));
        ASSERT_TRUE(png) << format;
        EXPECT_TRUE(png->startsWith("\x89PNG\r\n\x1a\n")) << format;
    }
}

}  // namespace image_rotate_crop_test
