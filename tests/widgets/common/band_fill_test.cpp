// Banded fills must draw what one QPainter fill draws: no seam where two
// bands meet, at any fractional offset the editor's block tops give.
#include "widgets/common/band_fill.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace band_fill_test {

using Paint = std::function<void(QPainter&)>;

QImage draw(const QPointF& offset, const Paint& paint) {
    QImage img(120, 400, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0xFB, 0xF8, 0xF1));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(offset);
    paint(p);
    return img;
}

// The largest difference of any channel of any pixel not skipped.
int maxDifference(const QImage& a, const QImage& b, const std::function<bool(int, int)>& skip = {}) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (skip && skip(x, y)) continue;
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

TEST(BandFill, ATallTranslucentFillMatchesOneFillAtEveryOffset) {
    const QColor tint(0, 0, 0, 77);
    const struct {
        QPointF offset;
        QRectF rect;
    } cases[] = {
        {{0, 0}, {10, 0, 50, 300}},          // whole rows, several bands
        {{0.3, 0.25}, {10.5, 3.6, 40, 333}},  // fractional ends and offset
        {{0, 17.75}, {2, 0.5, 1, 250}},       // a one-pixel line, like a table rule
        {{0, 0.5}, {0, 10, 100, 24.5}},       // just over one band
        {{0.5, 0.2}, {40.3, 100.2, 140, 44}},  // a table cell, both axes fractional
        {{0, 0}, {0, 10, 100, 20}},           // short: one fill
    };
    for (const auto& c : cases) {
        const QImage one = draw(c.offset, [&](QPainter& p) { p.fillRect(c.rect, tint); });
        const QImage banded = draw(c.offset, [&](QPainter& p) { band_fill::fillRect(&p, c.rect, tint); });
        EXPECT_LE(maxDifference(one, banded), 1) << c.rect.y() << " at " << c.offset.y();
    }
}

TEST(BandFill, AFrameMatchesARectStrokedWithAOnePixelPen) {
    const QColor ink(0, 0, 0, 90);
    for (const QPointF offset : {QPointF(0, 0), QPointF(0, 0.5), QPointF(0.25, 31.4)}) {
        const QRectF box(8, 12, 96, 168);
        const QRect device = box.translated(offset).toAlignedRect();
        // A corner pixel of a fractional frame is blended once by the stroke
        // and twice (by two edges) here: a few levels, where nobody looks.
        auto corner = [&](int x, int y) {
            const bool side = x <= device.left() + 1 || x >= device.right() - 1;
            const bool end = y <= device.top() + 1 || y >= device.bottom() - 1;
            return side && end;
        };
        const QImage stroked = draw(offset, [&](QPainter& p) {
            p.setPen(ink);
            p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        });
        const QImage framed = draw(offset, [&](QPainter& p) { band_fill::frameRect(&p, box, ink); });
        EXPECT_LE(maxDifference(stroked, framed, corner), 1) << offset.y();
        EXPECT_LE(maxDifference(stroked, framed), 24) << offset.y();
        EXPECT_EQ(stroked.pixel(60, 100), framed.pixel(60, 100)) << "inside stays untouched";
        EXPECT_NE(framed.pixel(8, 100), framed.pixel(60, 100)) << "the left edge is drawn";
    }
}

}  // namespace band_fill_test
