#include "widgets/ink_canvas/ink_color_picker.h"

#include <gtest/gtest.h>

namespace ink_color_picker_test {

TEST(InkColorPicker, HexTextInAndOut) {
    struct Case {
        const char* text;
        std::optional<quint32> argb;
    };
    const Case cases[] = {{"ff0000", 0xFFFF0000}, {"#FF0000", 0xFFFF0000}, {"#ff0000", 0xFFFF0000}, {" #3478f6 ", 0xFF3478F6},
                          {"#80FF0000", 0x80FF0000}, {"#F00", std::nullopt},      {"#FF00000", std::nullopt},
                          {"F#F000", std::nullopt},   {"", std::nullopt},          {"#GG0000", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(InkColorPicker::parseHex(QString::fromLatin1(c.text)), c.argb) << c.text;
    EXPECT_EQ(InkColorPicker::hexString(QColor(0xFF, 0, 0)), QStringLiteral("#FF0000"));
    EXPECT_EQ(InkColorPicker::hexString(QColor(0xFF, 0, 0, 254)), QStringLiteral("#FEFF0000")) << "254/255 is below 0.999";
    EXPECT_EQ(InkColorPicker::hexString(QColor(0x34, 0x78, 0xF6, 128)), QStringLiteral("#803478F6"));

    InkColorPicker p;
    p.setInitialArgb(0xFF111111);
    QList<quint32> live;
    InkColorPicker::liveListener() = [&](quint32 c) { live << c; };
    EXPECT_FALSE(p.applyHex(QStringLiteral("#F00")));
    EXPECT_TRUE(live.isEmpty()) << "an unfinished text reports nothing";
    EXPECT_TRUE(p.applyHex(QStringLiteral("ff0000")));
    EXPECT_EQ(p.hexText(), QStringLiteral("ff0000")) << "the field keeps what was typed";
    EXPECT_TRUE(p.applyHex(QStringLiteral("#80FF0000")));
    EXPECT_EQ(live, (QList<quint32>{0xFFFF0000, 0x80FF0000}));
    InkColorPicker::liveListener() = nullptr;
}

TEST(InkColorPicker, TheSquareAndStripsKeepTheHueThroughGrey) {
    InkColorPicker p;
    p.setInitialArgb(0xFF3478F6);
    const double hue = p.hue();
    EXPECT_NEAR(hue, 219, 1);
    // To the square's left edge (no saturation) and back.
    p.applySv(0, 20, 200, 160);
    EXPECT_EQ(p.saturation(), 0);
    p.applySv(180, 20, 200, 160);
    EXPECT_DOUBLE_EQ(p.hue(), hue);
    p.applySv(-50, 400, 200, 160);
    EXPECT_EQ(p.value(), 0) << "clamped to the box";
    p.applyHue(100, 200);
    EXPECT_DOUBLE_EQ(p.hue(), 180);
    p.applyAlpha(50, 200);
    EXPECT_DOUBLE_EQ(p.alpha(), 0.25);
    EXPECT_EQ(p.hexText().size(), 9) << "with its alpha";
    EXPECT_EQ(qAlpha(p.argb()), 64);
    QList<quint32> live;
    InkColorPicker::liveListener() = [&](quint32 c) { live << c; };
    p.liveApply();
    EXPECT_EQ(live, QList<quint32>{p.argb()});
    InkColorPicker::liveListener() = nullptr;
}

TEST(InkColorPicker, RecentColoursMostRecentFirstAtMostTen) {
    InkColorPicker::resetRecentColorsForTests();
    for (quint32 i = 1; i <= 11; ++i) InkColorPicker::rememberColor(0xFF000000 | i);
    QList<quint32> expected;
    for (quint32 i = 11; i >= 2; --i) expected << (0xFF000000 | i);
    EXPECT_EQ(InkColorPicker::recentColors(), expected) << "the eleventh drops the oldest";
    InkColorPicker::rememberColor(0xFF000005);
    EXPECT_EQ(InkColorPicker::recentColors().first(), 0xFF000005u);
    EXPECT_EQ(InkColorPicker::recentColors().size(), 10) << "moved to the front, not twice";
    EXPECT_EQ(InkColorPicker::recentColors().count(0xFF000005u), 1);
    InkColorPicker::resetRecentColorsForTests();
    EXPECT_EQ(InkColorPicker::presetColors().size(), 24);
}

}  // namespace ink_color_picker_test
