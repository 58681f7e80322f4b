#include "core/images/image_compression_service.h"
#include "support/missing_package.h"
#include "support/image_bytes.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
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
    // Transparency in use keeps the original bytes; an alpha channel that is
    // opaque everywhere does not stop the compression.
    const QByteArray clearPng = test_images::encode(halfClear, "PNG");
    const CompressionResult alpha = ImageCompressionService::compressNow(clearPng, 100, 80);
    EXPECT_FALSE(alpha.compressed);
    EXPECT_EQ(alpha.bytes, clearPng);
    EXPECT_EQ(alpha.size, clearPng.size());
    const QImage opaqueArgb = noise(300, 200).convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(ImageCompressionService::compressNow(test_images::encode(opaqueArgb, "PNG"), 100, 80).compressed);
}

TEST(ImageCompression, ImageFilesAreKnownByTheirEnding) {
    for (const char* yes : {"a.JPG", "b.jpeg", "c.png", "d.gif", "e.bmp", "f.webp", "g.TIFF", "h.tif", ".png"}) {
        EXPECT_TRUE(ImageCompressionService::isImageFile(QString::fromLatin1(yes))) << yes;
    }
    for (const char* no : {"a.heic", "b.svg", "jpg", "c.png.txt", ""}) {
        EXPECT_FALSE(ImageCompressionService::isImageFile(QString::fromLatin1(no))) << no;
    }
}

// What another program reads of the result: a JPEG within 2048 pixels, and
// an alpha PNG as it was.
TEST(ImageCompression, AnotherReaderSeesAJpegWithin2048AndTheAlphaPngKept) {
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (identify.isEmpty()) GTEST_SKIP() << missingPackage("imagemagick", QStringLiteral("identify is not installed"));
    QTemporaryDir dir;
    const auto describe = [&](const QByteArray& bytes, const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QProcess p;
        p.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %m %A"), path});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const CompressionResult big = ImageCompressionService::compressNow(test_images::encode(noise(3000, 1000), "PNG"), 2048, 80);
    ASSERT_TRUE(big.compressed);
    EXPECT_EQ(describe(big.bytes, QStringLiteral("big.jpg")), QStringLiteral("2048 683 JPEG False"));
    QImage clear = noise(600, 400).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 400; ++y) clear.setPixel(10, y, qRgba(0, 0, 0, 0));
    const QByteArray clearPng = test_images::encode(clear, "PNG");
    const CompressionResult kept = ImageCompressionService::compressNow(clearPng, 2048, 80);
    EXPECT_FALSE(kept.compressed);
    EXPECT_EQ(describe(kept.bytes, QStringLiteral("clear.png")), QStringLiteral("600 400 PNG True"));
}

QByteArray jpegOf(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return out;
}

// Photographs as a camera gives them, checked by another reader: the size a
// caller asks for, the quality asked for and the picture upright; a moving
// picture comes back as it was.
TEST(ImageCompression, PhotosAreScaledUprightAtTheQualityAndMovingPicturesKept) {
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (identify.isEmpty() || convert.isEmpty()) {
        GTEST_SKIP() << missingPackage("imagemagick", QStringLiteral("identify or convert is not installed"));
    }
    QTemporaryDir dir;
    const auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const auto write = [&](const QByteArray& bytes, const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const auto read = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray photo = jpegOf(noise(4000, 3000));
    struct Case {
        int maxDimension, quality;
        QString seen;
    };
    for (const Case& c : {Case{2048, 80, QStringLiteral("2048 1536 JPEG 80")}, Case{1920, 85, QStringLiteral("1920 1440 JPEG 85")}}) {
        const CompressionResult r = ImageCompressionService::compressNow(photo, c.maxDimension, c.quality);
        ASSERT_TRUE(r.compressed);
        EXPECT_EQ(run(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %m %Q"), write(r.bytes, QStringLiteral("out.jpg"))}), c.seen);
    }

    // Stored sideways with the camera's turn in its EXIF: upright afterwards.
    // An EXIF block holding only the orientation "turn 90° clockwise" (6).
    QByteArray sideways = jpegOf(noise(400, 300));
    sideways.insert(2, QByteArray("\xff\xe1\x00\x22"
                                  "Exif\0\0"
                                  "MM\x00\x2a\x00\x00\x00\x08"
                                  "\x00\x01"
                                  "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                                  "\x00\x00\x00\x00",
                                  36));
    const QString turned = write(sideways, QStringLiteral("turned.jpg"));
    ASSERT_EQ(run(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %[orientation]"), turned}), QStringLiteral("400 300 RightTop"));
    const CompressionResult upright = ImageCompressionService::compressNow(read(turned), 200, 60);
    ASSERT_TRUE(upright.compressed);
    EXPECT_EQ(run(identify, {QStringLiteral("-format"), QStringLiteral("%w %h"), write(upright.bytes, QStringLiteral("upright.jpg"))}),
              QStringLiteral("150 200"));

    const QString frame1 = write(test_images::encode(noise(300, 300), "PNG"), QStringLiteral("f1.png"));
    const QString frame2 = write(test_images::encode(noise(300, 300).mirrored(), "PNG"), QStringLiteral("f2.png"));
    const QString moving = dir.filePath(QStringLiteral("moving.gif"));
    run(convert, {QStringLiteral("-delay"), QStringLiteral("20"), frame1, frame2, moving});
    const QByteArray gif = read(moving);
    const CompressionResult kept = ImageCompressionService::compressNow(gif, 100, 60);
    EXPECT_FALSE(kept.compressed) << "a JPEG would keep one frame";
    EXPECT_EQ(kept.bytes, gif);
    const QString still = dir.filePath(QStringLiteral("still.gif"));
    run(convert, {frame1, still});
    EXPECT_TRUE(ImageCompressionService::compressNow(read(still), 100, 60).compressed) << "a still GIF is compressed";
}

}  // namespace image_compression_test
