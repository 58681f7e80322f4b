// Text boxes of a drawing need the font system, which the view tests have.
#include "core/ink/ink_entity_painter.h"
#include "core/ink/ink_golden.h"
#include "support/missing_package.h"

#include <QtGui/QFontInfo>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace tessik::detail_ink_text_box_paint_test {

const QString kFamily = QStringLiteral("DejaVu Sans");

TextBoxEntity box(const QString& text, InkRect r, int align = 0, double rotation = 0, int weight = 400,
                  bool italic = false) {
    TextBoxEntity::Fields f;
    f.text = text;
    f.bbox = r;
    f.fontSize = 20;
    f.fontFamily = kFamily;
    f.textAlign = align;
    f.rotation = rotation;
    f.fontWeight = weight;
    f.italic = italic;
    return TextBoxEntity(1, 0, 0xFF202060, f);
}

QImage paint(const QList<TextBoxEntity>& boxes, QSize size = QSize(320, 240)) {
    QImage img = ink_golden::blank(size.width(), size.height(), Qt::white);
    QPainter p(&img);
    for (const TextBoxEntity& b : boxes) entityPainterFor(InkEntityKind::textBox)->paintEntity(&p, b, {});
    return img;
}

// The inked columns' mean x, or -1 when nothing is inked.
double inkCentreX(const QImage& img) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) != 0xFFFFFFFFu) sum += x, ++n;
        }
    }
    return n ? sum / n : -1;
}

bool inkOutside(const QImage& img, QRect r) {
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (!r.contains(x, y) && img.pixel(x, y) != 0xFFFFFFFFu) return true;
        }
    }
    return false;
}

}  // namespace tessik::detail_ink_text_box_paint_test

using namespace tessik::detail_ink_text_box_paint_test;

TEST(InkTextBoxPainting, TextBoxesMatchTheirExpectedImage) {
    if (QFontInfo(QFont(kFamily)).family() != kFamily) {
        GTEST_SKIP() << missingPackage("fonts-dejavu-core", kFamily + QStringLiteral(" is not installed"));
    }
    const QImage img = paint({box("Left aligned words wrap in the box", {10, 10, 150, 90}),
                              box("Centre", {170, 10, 310, 50}, 1, 0, 700),
                              box("Right", {170, 60, 310, 100}, 2, 0, 400, true),
                              box("Turned an eighth", {60, 120, 260, 160}, 0, M_PI / 8),
                              box("第二行\n中文", {10, 170, 150, 235})});
    ink_golden::expectMatches(img, "text_boxes");
}

TEST(InkTextBoxPainting, AlignmentClippingAndEmptyBoxes) {
    const QRect r(20, 20, 200, 40);
    const InkRect ir{20, 20, 220, 60};
    const double left = inkCentreX(paint({box("abc", ir, 0)}));
    const double centre = inkCentreX(paint({box("abc", ir, 1)}));
    const double right = inkCentreX(paint({box("abc", ir, 2)}));
    EXPECT_LT(left, 60);
    EXPECT_NEAR(centre, 120, 6);
    EXPECT_GT(right, 180);
    // An unknown alignment lays out as left.
    EXPECT_EQ(paint({box("abc", ir, 7)}), paint({box("abc", ir, 0)}));
    // Text beyond the box is cut off at its edges.
    const QImage crowded = paint({box("many words that do not fit into two lines of this box at all", ir)});
    EXPECT_FALSE(inkOutside(crowded, r));
    EXPECT_NE(crowded, paint({}));
    // Nothing for an empty text or a box without width.
    EXPECT_EQ(paint({box("", ir)}), paint({}));
    EXPECT_EQ(paint({box("abc", {20, 20, 20, 60})}), paint({}));
}
