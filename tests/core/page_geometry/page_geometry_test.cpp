#include "core/page_geometry/page_geometry.h"

#include <gtest/gtest.h>

namespace page_geometry_test {

using namespace page_geometry;

TEST(PageGeometry, PresetSizesInPixels) {
    struct Case {
        const char* preset;
        const char* orientation;
        double w;
        double h;
    };
    const Case cases[] = {
        {"A4", "portrait", 793.7007874015749, 1122.5196850393702},
        {"A4", "landscape", 1122.5196850393702, 793.7007874015749},
        {"Letter", "portrait", 816, 1056},
        {"Legal", "portrait", 816, 1344},
        {"A5", "portrait", 559.3700787401575, 793.7007874015749},
        // Custom and unknown ids both take the own size.
        {"Custom", "portrait", 100 * kPxPerMm, 150 * kPxPerMm},
        {"B5", "portrait", 100 * kPxPerMm, 150 * kPxPerMm},
        {"", "landscape", 150 * kPxPerMm, 100 * kPxPerMm},
    };
    for (const Case& c : cases) {
        PageSetup s;
        s.paperPreset = QString::fromLatin1(c.preset);
        s.orientation = QString::fromLatin1(c.orientation);
        s.widthMm = 100;
        s.heightMm = 150;
        const QSizeF size = pageSizePx(s);
        EXPECT_NEAR(size.width(), c.w, 1e-9) << c.preset << " " << c.orientation;
        EXPECT_NEAR(size.height(), c.h, 1e-9) << c.preset << " " << c.orientation;
    }
    EXPECT_FALSE(PaperPreset::byId(std::nullopt));
    EXPECT_FALSE(PaperPreset::byId(QStringLiteral("a4")));
    ASSERT_EQ(PaperPreset::all().size(), 5);
    EXPECT_EQ(PaperPreset::all().first().id, QStringLiteral("A4"));
}

TEST(PageGeometry, MarginsAndFlowOffsets) {
    PageSetup s;
    s.marginTopMm = 25.4;
    s.marginLeftMm = 10;
    s.marginRightMm = 0;
    s.marginBottomMm = 50.8;
    const QMarginsF m = marginsPx(s);
    EXPECT_DOUBLE_EQ(m.top(), 96);
    EXPECT_DOUBLE_EQ(m.left(), 10 * 96 / 25.4);
    EXPECT_DOUBLE_EQ(m.right(), 0);
    EXPECT_DOUBLE_EQ(m.bottom(), 192);

    const std::pair<double, double> offsets[] = {{0, 14}, {599, 14}, {600, 28}, {959, 28}, {960, 60}, {2000, 60}};
    for (const auto& [width, left] : offsets) EXPECT_EQ(flowLeftOffset(width), left) << width;
    EXPECT_EQ(flowTopOffset(), 20);
}

TEST(PageGeometry, ZoomLimitsWheelAndPinch) {
    EXPECT_EQ(clampZoom(5), 4.0);
    EXPECT_EQ(clampZoom(0.1), 0.25);
    EXPECT_EQ(clampZoom(1.3), 1.3);
    EXPECT_FALSE(zoomDiffers(1.0, 1.0005));
    EXPECT_TRUE(zoomDiffers(1.0, 1.002));
    EXPECT_EQ(wheelZoomStep(0), -0.1);
    EXPECT_EQ(wheelZoomStep(120), -0.1);
    EXPECT_EQ(wheelZoomStep(-1), 0.1);

    struct Pinch {
        std::optional<double> start;
        double scale;
        std::optional<double> zoom;
    };
    const Pinch pinches[] = {
        {1.0, 1.004, std::nullopt},  // within the dead zone
        {1.0, 0.996, std::nullopt},
        {std::nullopt, 1.5, std::nullopt},  // no start
        {1.0, 1.26, 1.25},
        {1.0, 1.275, 1.3},  // halves round away from zero
        {2.0, 10, 4.0},
        {0.5, 0.1, 0.25},
    };
    for (const Pinch& p : pinches) {
        const std::optional<double> z = pinchZoom(p.start, p.scale);
        ASSERT_EQ(z.has_value(), p.zoom.has_value()) << p.scale;
        if (z) {
            EXPECT_NEAR(*z, *p.zoom, 1e-12) << p.scale;
        }
    }
}

TEST(PageGeometry, InkTailPadding) {
    struct Case {
        double inkBottom, content, pad, viewport;
        bool pen;
        double expected;
    };
    const Case cases[] = {
        {1000, 900, 0, 800, false, 128},     // need 124
        {1000, 1028, 128, 800, false, 128},  // stable once the editor grew by the pad
        {1000, 900, 0, 800, true, 384},      // pen mode margin is a quarter viewport: need 300
        {0, 900, 0, 800, true, 0},           // no ink
        {500, 900, 0, 800, false, 0},        // ink inside the content
        {1000, 0, 0, 800, false, 0},         // no layout yet
        {1104, 1000, 0, 800, false, 128},    // need exactly 128
    };
    for (const Case& c : cases)
        EXPECT_EQ(inkTailPad(c.inkBottom, c.content, c.pad, c.viewport, c.pen), c.expected)
            << c.inkBottom << "/" << c.content << "/" << c.pen;
}

TEST(PageGeometry, LayoutThresholds) {
    EXPECT_FALSE(showsEdgeHandle(599));
    EXPECT_TRUE(showsEdgeHandle(600));
    EXPECT_FALSE(isWideWindow(900));
    EXPECT_TRUE(isWideWindow(901));
    EXPECT_FALSE(toolboxFitsPane(499));
    EXPECT_TRUE(toolboxFitsPane(500));
}

}  // namespace page_geometry_test
