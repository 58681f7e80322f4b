#include "quick_fixture.h"
#include "widgets/tes_leaf_icon.h"

namespace {

int opaqueCount(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 128;
    return n;
}

}  // namespace

class TesLeafIconImage : public QuickFixture {};

TEST_F(TesLeafIconImage, ALeafInItsOwnGreens) {
    const QImage img = TesLeafIcon::render(96);
    keep(img, QStringLiteral("leaf"));
    ASSERT_EQ(img.size(), QSize(96, 96));
    // The corners off the leaf's diagonal are empty; the blade between
    // midrib and edge is opaque and green.
    for (QPoint corner : {QPoint(2, 2), QPoint(93, 93), QPoint(93, 60), QPoint(8, 30), QPoint(60, 80)})
        EXPECT_EQ(qAlpha(img.pixel(corner)), 0) << corner.x() << "," << corner.y();
    for (QPoint inside : {QPoint(28, 56), QPoint(72, 32)}) {
        const QRgb blade = img.pixel(inside);
        EXPECT_EQ(qAlpha(blade), 255) << inside.x() << "," << inside.y();
        EXPECT_GT(qGreen(blade), qRed(blade));
        EXPECT_GT(qGreen(blade), qBlue(blade));
    }
    // Darker at the stem end than at the tip.
    EXPECT_LT(qGray(img.pixel(28, 60)), qGray(img.pixel(64, 20)));
    // A mark, not a filled square: between a fifth and a half of the area.
    const int opaque = opaqueCount(img);
    EXPECT_GT(opaque, 96 * 96 / 5);
    EXPECT_LT(opaque, 96 * 96 / 2);
}

TEST_F(TesLeafIconImage, TintReplacesTheColoursAndKeepsTheShape) {
    const QImage plain = TesLeafIcon::render(64);
    const QColor tint = QColor::fromRgb(0x5B7553);
    const QImage tinted = TesLeafIcon::render(64, tint);
    keep(tinted, QStringLiteral("leaf-tinted"));
    int shown = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb a = plain.pixel(x, y);
            const QRgb b = tinted.pixel(x, y);
            ASSERT_EQ(qAlpha(a), qAlpha(b)) << x << "," << y;
            if (qAlpha(b) == 255) {
                ++shown;
                ASSERT_EQ(b, tint.rgba()) << x << "," << y;
            }
        }
    }
    EXPECT_GT(shown, 64 * 64 / 5);
    // The veins stay cut out in the tinted mark: along the midrib the leaf is see-through.
    EXPECT_LT(qAlpha(TesLeafIcon::render(96, tint).pixel(52, 40)), 64);
}

class TesLeafIconView : public QuickFixture {};

TEST_F(TesLeafIconView, SizedByItsSizeAndTintedOnlyWhenAColourIsGiven) {
    ASSERT_TRUE(load(R"(
import QtQuick
import Tessik
Window {
    width: 120; height: 60; color: "white"
    TesLeafIcon { objectName: "plain"; x: 10; y: 10; size: 36 }
    TesLeafIcon { id: tinted; objectName: "tinted"; x: 60; y: 10; size: 36; color: "#ff0000" }
    function clearTint() { tinted.color = undefined }
}
)"));
    auto* plain = find(QStringLiteral("plain"));
    auto* tinted = find(QStringLiteral("tinted"));
    EXPECT_EQ(plain->width(), 36);
    EXPECT_EQ(plain->height(), 36);
    EXPECT_FALSE(plain->property("color").value<QColor>().isValid());
    QImage img = grab();
    keep(img, QStringLiteral("leaf-items"));
    const QRgb plainBlade = img.pixel(itemPoint(plain, 10.5, 21));
    const QRgb tintedBlade = img.pixel(itemPoint(tinted, 10.5, 21));
    EXPECT_GT(qGreen(plainBlade), qRed(plainBlade));
    EXPECT_TRUE(near(tintedBlade, qRgb(255, 0, 0), 2)) << std::hex << tintedBlade;
    EXPECT_TRUE(near(img.pixel(itemPoint(tinted, 1, 1)), qRgb(255, 255, 255), 0));

    // Back to the leaf's own colours.
    QMetaObject::invokeMethod(window(), "clearTint");
    EXPECT_FALSE(tinted->property("color").value<QColor>().isValid());
    img = grab();
    EXPECT_TRUE(near(img.pixel(itemPoint(tinted, 10.5, 21)), plainBlade, 2));
}
