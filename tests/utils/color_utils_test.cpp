#include "utils/color_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
QRgb argb(const QColor& c) { return c.rgba(); }
QColor c(QRgb v) { return QColor::fromRgba(v); }
}  // namespace

TEST(ColorUtils, ColorFromHex) {
    struct {
        std::optional<QString> text;
        QRgb expected;
    } cases[] = {
        {QStringLiteral("#abc"), 0xFFAABBCC},
        {QStringLiteral("  #12345678 "), 0x12345678},
        {QStringLiteral("##5B7553"), 0xFF5B7553},
        {QStringLiteral("5b7553"), 0xFF5B7553},
        {QStringLiteral("#12345"), 0xFF000000},
        {QStringLiteral("#GGHHII"), 0xFF000000},
        {QStringLiteral("#00000000"), 0x00000000},
        {QStringLiteral(""), 0xFF000000},
        {std::nullopt, 0xFF000000},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(argb(QVcolorFromHex(k.text)), k.expected) << k.text.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(ColorUtils, ParseHexColor) {
    struct {
        QString text;
        QRgb expected;
    } cases[] = {
        {QStringLiteral("5B7553"), 0xFF5B7553},
        {QStringLiteral("#5B7553"), 0xFF5B7553},
        {QStringLiteral(" #805B7553 "), 0x805B7553},
        {QStringLiteral("#ABC"), 0x00000ABC},  // no three-digit form: a transparent number
        {QStringLiteral("#XYZXYZ"), 0xFF000000},
    };
    for (const auto& k : cases) EXPECT_EQ(argb(QVparseHexColor(k.text)), k.expected) << k.text.toStdString();
}

TEST(ColorUtils, ColorWithFallback) {
    const QColor fallback = c(0xFF123456);
    EXPECT_EQ(argb(QVcolorWithFallback(QStringLiteral("#FFFFFF"), fallback)), 0xFFFFFFFFu);
    EXPECT_EQ(QVcolorWithFallback(QStringLiteral("   "), fallback), fallback);
    EXPECT_EQ(QVcolorWithFallback(std::nullopt, fallback), fallback);
    // A bad text that is not blank still reads as black, not the fallback.
    EXPECT_EQ(argb(QVcolorWithFallback(QStringLiteral("#12"), fallback)), 0xFF000000u);
}

TEST(ColorUtils, LuminanceContrastAndLightness) {
    EXPECT_NEAR(QVcontrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(QVcontrastRatio(c(0xFF777777), Qt::white), 4.4784, 1e-3);
    EXPECT_NEAR(QVrelativeLuminance(c(0x00FFFFFF)), 1.0, 1e-12);  // alpha ignored
    EXPECT_TRUE(QVisLightColor(Qt::white));
    EXPECT_FALSE(QVisLightColor(c(0xFFBBBBBB)));  // luminance 0.497
    EXPECT_TRUE(QVisLightColor(c(0xFFBCBCBC)));   // luminance 0.503
}

TEST(ColorUtils, InkColoursFromPaper) {
    struct {
        QRgb paper;
        QRgb high, subtle, muted;
    } cases[] = {
        {0xFFFFFFFF, 0xDD000000, 0xA6000000, 0x66000000},
        {0xFFF5EEDC, 0xDD000000, 0xA6000000, 0x66000000},
        {0xFF1B1C18, 0xF2FFFFFF, 0xBFFFFFFF, 0x80FFFFFF},
        {0xFF3366CC, 0xF2FFFFFF, 0xBFFFFFFF, 0x80FFFFFF},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(argb(QVgetHighContrastInkColor(c(k.paper))), k.high) << std::hex << k.paper;
        EXPECT_EQ(argb(QVgetSubtleInkColor(c(k.paper))), k.subtle) << std::hex << k.paper;
        EXPECT_EQ(argb(QVgetMutedInkColor(c(k.paper))), k.muted) << std::hex << k.paper;
    }
}

TEST(ColorUtils, HslRoundTrip) {
    struct {
        double h, s, l;
        QRgb expected;
    } fromHsl[] = {
        {0, 1, 0.5, 0xFFFF0000},   {-30, 1, 0.5, 0xFFFF0080}, {330, 1, 0.5, 0xFFFF0080},
        {120, 1.7, 0.5, 0xFF00FF00}, {240, 1, 0.25, 0xFF000080}, {720, 0.5, 0.5, 0xFFBF4040},
        {200, 0, 0.5, 0xFF808080}, {90, 0.5, -1, 0xFF000000},  {90, 0.5, 2, 0xFFFFFFFF},
    };
    for (const auto& k : fromHsl) EXPECT_EQ(argb(QVcolorFromHSL(k.h, k.s, k.l)), k.expected) << k.h << " " << k.s << " " << k.l;

    struct {
        QRgb colour;
        double h, s, l;
    } toHsl[] = {
        {0xFFFF0000, 0, 1, 0.5},
        {0xFF808080, 0, 0, 128 / 255.0},
        {0xFFFF0080, 329.882, 1, 0.5},  // red max with blue above green: hue wraps below 360
        {0xFF00FF00, 120, 1, 0.5},
        {0xFF000080, 240, 1, 64 / 255.0 + 0.0 / 255},
    };
    for (const auto& k : toHsl) {
        const QVHsl hsl = QVcolorToHSL(c(k.colour));
        EXPECT_NEAR(hsl.hue, k.h, 1e-3) << std::hex << k.colour;
        EXPECT_NEAR(hsl.saturation, k.s, 1e-9) << std::hex << k.colour;
        EXPECT_NEAR(hsl.lightness, k.l, 1e-2) << std::hex << k.colour;
    }
    for (QRgb grey : {0xFF000000u, 0xFF7F7F7Fu, 0xFFFFFFFFu}) {
        const QVHsl hsl = QVcolorToHSL(c(grey));
        EXPECT_EQ(hsl.hue, 0);
        EXPECT_EQ(hsl.saturation, 0);
    }
}

TEST(ColorUtils, AdaptiveLinkColourReadsOnThePage) {
    struct {
        QRgb text, background;
    } pages[] = {
        {0xFF000000, 0xFFFFFFFF}, {0xFF202020, 0xFFF5EEDC}, {0xFFE0E0E0, 0xFF1B1C18}, {0xFFFFFFFF, 0xFF000000},
        {0xFF2050A0, 0xFFFFFFFF},
    };
    for (const auto& p : pages) {
        const QColor link = QVcomputeAdaptiveLinkColor(c(p.text), c(p.background));
        EXPECT_GE(QVcontrastRatio(link, c(p.background)), 4.5) << std::hex << p.text << " on " << p.background;
        EXPECT_EQ(link.alpha(), 255);
        EXPECT_NE(link, c(p.text));
    }
}

TEST(ColorUtils, AdaptiveLinkColourFallsBackToTheComplement) {
    // Mid grey: nothing in either lightness range reaches 4.5:1.
    const QColor text = c(0xFF3366CC);
    const QVHsl base = QVcolorToHSL(text);
    const QColor link = QVcomputeAdaptiveLinkColor(text, c(0xFF777777));
    EXPECT_EQ(link, QVcolorFromHSL(std::fmod(base.hue + 180.0, 360.0), 0.5, 0.75));
}

TEST(ColorUtils, AdaptiveHighlightBackground) {
    // Light paper: the highlight at half opacity.
    EXPECT_EQ(argb(QVadaptiveHighlightBg(c(0xFFFFEB3B), Qt::white)), 0x80FFEB3Bu);
    // Dark paper: saturation times 0.8 (hsl 220/0.6/0.5 becomes 220/0.48/0.5), at 0.35.
    EXPECT_EQ(argb(QVadaptiveHighlightBg(c(0xFF3366CC), c(0xFF141414))), 0x59426BBDu);
}
