#include "widgets/ink_canvas/ink_size_picker.h"

#include "utils/bilingual.h"

#include <gtest/gtest.h>

namespace ink_size_picker_test {

using Choice = std::optional<InkSizeChoice>;

InkSizeChoice fixed(double w, double h) { return {w, h, QStringLiteral("fixed")}; }

QStringList selected(const InkSizePicker& p) {
    QStringList out;
    for (const char* g : {"paper", "device", "drawing"})
        for (const InkSizeChip& c : p.chips(QString::fromLatin1(g)))
            if (c.selected) out << c.key;
    return out;
}

TEST(InkSizePicker, OpeningOrientationSelectionAndTheTurn) {
    struct Case {
        double w, h;
        const char* mode;
        bool landscape;
        QStringList selected;
        bool turnTo;
        Choice turned;
    };
    const QList<Case> cases = {
        {1240, 1754, "fixed", false, {"a4"}, true, fixed(1754, 1240)},
        {1754, 1240, "fixed", true, {"a4"}, false, fixed(1240, 1754)},
        // A square starts upright; turning it matches the square preset,
        // which closes as a fixed sheet even from an auto page.
        {2048, 2048, "auto", false, {"square"}, true, fixed(2048, 2048)},
        // Matched as "wide" in either orientation, the table's order.
        {1800, 3200, "fixed", false, {"wide", "tall"}, true, fixed(3200, 1800)},
        {2000, 1500, "auto", true, {"sketchpad"}, false, fixed(1500, 2000)},
        // A device preset turns with the grids.
        {820, 1100, "fixed", false, {"ipad"}, true, fixed(1100, 820)},
        // No preset: only the grids turn.
        {1000, 1000, "fixed", false, {}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(c.w).arg(c.h).toStdString());
        InkSizePicker p;
        p.open(c.w, c.h, QString::fromLatin1(c.mode));
        EXPECT_EQ(p.landscape(), c.landscape);
        EXPECT_EQ(selected(p), c.selected);
        EXPECT_EQ(p.autoSelected(), QString::fromLatin1(c.mode) == u"auto");
        EXPECT_EQ(p.toggleOrientation(c.landscape), std::nullopt) << "the orientation shown changes nothing";
        EXPECT_EQ(p.toggleOrientation(c.turnTo), c.turned);
        EXPECT_EQ(p.landscape(), c.turnTo) << "the grids turn either way";
    }
}

TEST(InkSizePicker, ChipsAutoAndCustomSizes) {
    InkSizePicker p;
    p.open(1754, 1240, QStringLiteral("fixed"));
    // In landscape every paper chip reads turned; A4 is the drawing's.
    const QList<InkSizeChip> paper = p.chips(QStringLiteral("paper"));
    ASSERT_EQ(paper.size(), 4);
    EXPECT_EQ(paper[0].label, QStringLiteral("A4"));
    EXPECT_EQ(paper[0].width, 1754);
    EXPECT_EQ(paper[0].height, 1240);
    EXPECT_EQ(p.chooseChip(QStringLiteral("paper"), QStringLiteral("letter")), fixed(1650, 1275));
    EXPECT_EQ(p.chooseAuto(), (InkSizeChoice{1754, 1240, QStringLiteral("auto")}));
    // Drawing chips: Wide and Tall read alike in each orientation, the
    // square always the same.
    for (const bool landscape : {false, true}) {
        p.toggleOrientation(landscape);
        double ww = 0, wh = 0, tw = 0, th = 0, sq = 0;
        for (const InkSizeChip& c : p.chips(QStringLiteral("drawing"))) {
            if (c.key == u"wide") ww = c.width, wh = c.height;
            if (c.key == u"tall") tw = c.width, th = c.height;
            if (c.key == u"square") sq = c.width * 10000 + c.height;
        }
        EXPECT_EQ(ww, landscape ? 3200 : 1800);
        EXPECT_EQ(wh, landscape ? 1800 : 3200);
        EXPECT_EQ(tw, ww);
        EXPECT_EQ(th, wh);
        EXPECT_EQ(sq, 2048 * 10000 + 2048);
    }
    setInterfaceChinese(true);
    EXPECT_EQ(InkSizePicker::labelForKey(QStringLiteral("phone")), QStringLiteral("手机"));
    EXPECT_EQ(InkSizePicker::labelForKey(QStringLiteral("ipad_pro")), QStringLiteral("iPad Pro"));
    setInterfaceChinese(false);
    EXPECT_EQ(InkSizePicker::labelForKey(QStringLiteral("poster")), QStringLiteral("poster")) << "a key without a label";

    struct Custom {
        const char* w;
        const char* h;
        Choice out;
    };
    for (const Custom& c : {Custom{"150", "20000", fixed(200, 10000)}, Custom{" 800 ", "600", fixed(800, 600)},
                            Custom{"800", "", std::nullopt}, Custom{"", "600", std::nullopt}})
        EXPECT_EQ(InkSizePicker::chooseCustom(QString::fromLatin1(c.w), QString::fromLatin1(c.h)), c.out) << c.w << "×" << c.h;
    EXPECT_EQ(InkSizePicker::format(1239.6), QStringLiteral("1240"));
}

}  // namespace ink_size_picker_test
