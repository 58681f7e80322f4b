// Shaping a crop in normalised coordinates and cutting the pixels: the
// drag rules with and without a ratio, reshaping to a ratio, whole pixels,
// and the PNG cut (a marked pixel lands where it should).
#include "core/images/image_crop.h"

#include "support/image_bytes.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace image_crop_test {

using test_images::encode;

using images::CropEdges;
using images::CropHandle;

void expectEdges(const CropEdges& got, const CropEdges& want, const char* what) {
    EXPECT_NEAR(got.left, want.left, 1e-3) << what;
    EXPECT_NEAR(got.top, want.top, 1e-3) << what;
    EXPECT_NEAR(got.right, want.right, 1e-3) << what;
    EXPECT_NEAR(got.bottom, want.bottom, 1e-3) << what;
}

TEST(ImageCrop, FitContainCentresTheScaledPictureOrGivesTheBox) {
    EXPECT_EQ(images::fitContainRect({2000, 1000}, {800, 600}), QRectF(0, 100, 800, 400));
    EXPECT_EQ(images::fitContainRect({500, 1000}, {800, 600}), QRectF(250, 0, 300, 600));
    EXPECT_EQ(images::fitContainRect({0, 1000}, {800, 600}), QRectF(0, 0, 800, 600));
}

TEST(ImageCrop, DragStepsTable) {
    const CropEdges start;  // 0.08 .. 0.92
    struct Case {
        const char* what;
        CropEdges from;
        CropHandle handle;
        QPointF delta;
        std::optional<double> aspect;
        CropEdges want;
    };
    const QList<Case> cases = {
        {"left past the right edge keeps 0.06", start, CropHandle::l, {2, 0}, std::nullopt, {0.86, 0.08, 0.92, 0.92}},
        {"left past the picture stops at 0", start, CropHandle::l, {-1, 0}, std::nullopt, {0, 0.08, 0.92, 0.92}},
        {"a corner moves both its sides", start, CropHandle::br, {0.05, -0.1}, std::nullopt, {0.08, 0.08, 0.97, 0.82}},
        {"bottom edge moves only the bottom", start, CropHandle::b, {0.3, 0.5}, std::nullopt, {0.08, 0.08, 0.92, 1}},
        {"move keeps the size inside", start, CropHandle::move, {0.5, -0.5}, std::nullopt, {0.16, 0, 1, 0.84}},
        {"move the other way", start, CropHandle::move, {-0.03, 0.03}, std::nullopt, {0.05, 0.11, 0.89, 0.95}},
        // With a ratio the height follows the width: a vertical drag changes nothing.
        {"ratio ignores vertical", {0.25, 0, 0.75, 1}, CropHandle::br, {0, -0.3}, 0.5, {0.25, 0, 0.75, 1}},
        // 1000 × 500 at 16:9 (aspect 0.889): the top stops at 0, the left is pulled back.
        {"ratio top stops, width follows", {0.08, 0.0275, 0.92, 0.9725}, CropHandle::tl, {-0.5, 0}, 16.0 / 9.0 * 0.5,
         {0.0556, 0, 0.92, 0.9725}},
    };
    for (const Case& c : cases) expectEdges(images::dragCrop(c.from, c.handle, c.delta, c.aspect), c.want, c.what);
}

TEST(ImageCrop, ApplyingARatioReshapesAboutTheCentre) {
    // 2000 × 1000 at 1:1 → aspect 0.5; 0.84 / 0.5 would not fit, so the height is 1.
    const auto square = images::normalisedAspect(1.0, 2000, 1000);
    ASSERT_TRUE(square);
    EXPECT_DOUBLE_EQ(*square, 0.5);
    const CropEdges sq = images::applyCropAspect(CropEdges{}, square);
    expectEdges(sq, {0.25, 0, 0.75, 1}, "1:1");
    EXPECT_EQ(images::cropNormToPixels(sq, 2000, 1000), QRect(500, 0, 1000, 1000));

    const CropEdges wide = images::applyCropAspect(CropEdges{}, images::normalisedAspect(16.0 / 9.0, 1000, 500));
    expectEdges(wide, {0.08, 0.0275, 0.92, 0.9725}, "16:9");
    const CropEdges pulled = images::dragCrop(wide, CropHandle::tl, {-0.5, 0}, images::normalisedAspect(16.0 / 9.0, 1000, 500));
    EXPECT_EQ(images::cropNormToPixels(pulled, 1000, 500), QRect(56, 0, 864, 486));

    // Free, or a size not known yet: unchanged.
    EXPECT_EQ(images::applyCropAspect(CropEdges{}, images::normalisedAspect(std::nullopt, 2000, 1000)), CropEdges{});
    EXPECT_EQ(images::applyCropAspect(CropEdges{}, images::normalisedAspect(1.0, 0, 0)), CropEdges{});
    // A ratio far wider than the picture: the width is held to 1.
    expectEdges(images::applyCropAspect({0, 0, 1, 1}, 4.0), {0, 0.375, 1, 0.625}, "wide");
}

TEST(ImageCrop, NormalisedToWholePixelsStaysOnThePicture) {
    struct Case {
        CropEdges crop;
        int w, h;
        QRect want;
    };
    const QList<Case> cases = {
        {{0, 0, 1, 1}, 400, 300, QRect(0, 0, 400, 300)},
        {{0.25, 0.5, 0.75, 1}, 400, 300, QRect(100, 150, 200, 150)},
        // Halves round away from zero.
        {{0.125, 0, 0.5, 1}, 4, 1, QRect(1, 0, 2, 1)},
        // Out of range and empty cuts still give a pixel on the picture.
        {{-0.5, -1, 2, 3}, 10, 10, QRect(0, 0, 10, 10)},
        {{1, 1, 1, 1}, 10, 10, QRect(9, 9, 1, 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(images::cropNormToPixels(c.crop, c.w, c.h), c.want);
}

TEST(ImageCrop, TheCutIsPngWithTheMarkedPixelMovedAndFailuresStoreNothing) {
    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(Qt::white);
    source.setPixel(12, 7, qRgb(255, 0, 0));
    const QByteArray bmp = encode(source, "BMP");  // not PNG: the cut must be re-encoded
    const std::optional<QByteArray> cut = images::cropImageBytes(bmp, 10, 5, 20, 10);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->startsWith("\x89PNG"));
    const QImage part = QImage::fromData(*cut);
    EXPECT_EQ(part.size(), QSize(20, 10));
    EXPECT_EQ(part.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(part.pixel(3, 2), qRgb(255, 255, 255));

    // Clamped onto the picture; the whole picture gives the bytes back unchanged.
    EXPECT_EQ(QImage::fromData(*images::cropImageBytes(bmp, 35, 25, 100, 100)).size(), QSize(5, 5));
    EXPECT_EQ(images::cropImageBytes(bmp, 0, 0, 40, 30), bmp);
    EXPECT_EQ(images::cropImageBytes(QByteArrayLiteral("not a picture"), 0, 0, 1, 1), std::nullopt);
}

}  // namespace image_crop_test
