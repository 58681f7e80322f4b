#include "core/ink/ink_paper.h"
#include "core/ink/ink_golden.h"
#include "utils/bilingual.h"

#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace tessik::detail_ink_paper_test {

QImage paper(const QString& kind, const QString& style = QStringLiteral("solid"), double lineHeight = 28,
             QSize size = QSize(200, 200), const QString& lineHex = QStringLiteral("#3050A0")) {
    QImage img = ink_golden::blank(size.width(), size.height());
    QPainter p(&img);
    paintInkCanvasPaper(&p, QSizeF(size), lineHex, style, QColor(0xFF, 0xFF, 0xFF), kind, lineHeight);
    return img;
}

// Rows whose middle pixel differs from the paper at x.
QList<int> inkedRows(const QImage& img, int x, QRgb paper) {
    QList<int> out;
    for (int y = 0; y < img.height(); ++y) {
        if (img.pixel(x, y) != paper && (out.isEmpty() || out.last() != y - 1)) out.append(y);
    }
    return out;
}

}  // namespace tessik::detail_ink_paper_test

using namespace tessik::detail_ink_paper_test;

TEST(InkPaper, EachPaperKindMatchesItsExpectedImage) {
    for (const auto& [key, label] : getPaperLabels()) {
        SCOPED_TRACE(key.toStdString());
        ink_golden::expectMatches(paper(key), QStringLiteral("paper_") + key);
    }
    // An unknown kind paints like a blank one.
    EXPECT_EQ(paper("papyrus"), paper("blank"));
}

TEST(InkPaper, SheetOfAllLineStylesMatchesItsExpectedImage) {
    const QList<QPair<QString, QString>> styles = getLineStyleLabels();
    QImage img = ink_golden::blank(260, 20 * int(styles.size()), Qt::white);
    QPainter p(&img);
    for (int i = 0; i < styles.size(); ++i) {
        drawLineByStyle(&p, QPointF(10, 10 + 20 * i), QPointF(250, 10 + 20 * i), QColor(0x20, 0x30, 0x80),
                        styles[i].first, 1.5);
    }
    p.end();
    ink_golden::expectMatches(img, "line_styles");
}

TEST(InkPaper, RowSpacingPaperColoursAndRows) {
    const QRgb white = 0xFFFFFFFF;
    // Line height 12 gives rows every 20, 32 every 32.
    EXPECT_EQ(inkedRows(paper("line", "solid", 12).convertToFormat(QImage::Format_ARGB32), 100, white).mid(0, 3),
              (QList<int>{19, 39, 59}));
    EXPECT_EQ(inkedRows(paper("line", "solid", 32).convertToFormat(QImage::Format_ARGB32), 100, white).mid(0, 2),
              (QList<int>{31, 63}));
    // Cream and kraft keep their own colour and draw no rows.
    EXPECT_EQ(paper("cream").pixel(100, 28), 0xFFFFFBF2u);
    EXPECT_EQ(paper("kraft").pixel(100, 27), 0xFFFAE7CFu);
    // A grid in "none" shows paper only; a dot grid ignores the style.
    EXPECT_EQ(paper("grid", "none"), paper("blank"));
    EXPECT_EQ(paper("dotgrid", "none"), paper("dotgrid", "wavy"));
    // A Cornell page under 5 spacings shows only its cue column and rows.
    const QImage shortCornell = paper("cornell", "none", 28, QSize(200, 100));
    EXPECT_NE(shortCornell.pixel(50, 50), white);
    EXPECT_EQ(shortCornell.pixel(100, 56), white);
}

TEST(InkPaper, PaperViewRowsOnlyWhenAskedAndTransparentWithoutColour) {
    PaperBackground view;
    view.paperStyle = "line";
    view.paperColorHex = "";
    view.lineColor = "#000000";
    view.lineHeight = 20;
    auto draw = [&] {
        QImage img = ink_golden::blank(50, 50);
        QPainter p(&img);
        view.paint(&p, QSizeF(50, 50));
        return img;
    };
    EXPECT_EQ(draw(), ink_golden::blank(50, 50));
    view.showRows = true;
    const QImage rows = draw();
    EXPECT_EQ(qAlpha(rows.pixel(25, 10)), 0);
    EXPECT_GT(qAlpha(rows.pixel(25, 20)), 100);
}

TEST(InkPaper, EditorRowsSnapToDevicePixels) {
    LinedBgPainter rows;
    rows.lineHeight = 24;
    rows.baselineOffset = 18.3;
    rows.topPadding = 10;
    rows.scrollOffset = 100;
    rows.devicePixelRatio = 1;
    // First row 28.3 − 100 = −71.7, moved down two whole rows to −23.7, skipped.
    EXPECT_EQ(rows.rowYs(80), (QList<double>{0.5, 24.5, 48.5, 72.5}));
    // At ratio 2 whole device pixels: 0.3 → 1 px, 24.3 → 49 px.
    rows.devicePixelRatio = 2;
    EXPECT_EQ(rows.rowYs(30), (QList<double>{0.5, 24.5}));
    rows.baselineOffset = 18.1;
    EXPECT_EQ(rows.rowYs(30), (QList<double>{0.0, 24.0}));
    rows.lineHeight = 0;
    EXPECT_TRUE(rows.rowYs(80).isEmpty());
}

TEST(InkPaper, LineStyleNamesColoursAndLabels) {
    const struct {
        const char* in;
        const char* key;
    } names[] = {{"  Dashed ", "dashed"}, {"浮雕线", "embossed"}, {"双点划", "dashdot2"}, {"横格纸", "ruled"},
                 {"规则线", "规则线"},    {"sketch", "sketch"}};
    for (const auto& n : names) EXPECT_EQ(normalizeLineStyle(QString::fromUtf8(n.in)), QString::fromUtf8(n.key));
    // The unlisted label draws as a plain line.
    auto sample = [](const QString& style) {
        QImage img = ink_golden::blank(60, 20);
        QPainter p(&img);
        drawLineByStyle(&p, {0, 10}, {60, 10}, Qt::black, style, 1.5);
        return img;
    };
    EXPECT_EQ(sample(QStringLiteral("规则线")), sample("solid"));
    EXPECT_EQ(sample("sketch"), sample("sketch"));
    QImage moved = ink_golden::blank(60, 20);
    {
        QPainter p(&moved);
        drawLineByStyle(&p, {1, 10}, {60, 10}, Qt::black, "sketch", 1.5);
    }
    EXPECT_NE(moved, sample("sketch"));

    EXPECT_EQ(inkPaperHexColor("#A1B2C3").rgba(), 0xFFA1B2C3u);
    EXPECT_EQ(inkPaperHexColor("80A1B2C3").alpha(), 0x80);
    EXPECT_EQ(inkPaperHexColor("").alpha(), 0);
    EXPECT_EQ(inkPaperHexColor("12345").rgba(), 0xFFFFFFFFu);

    setInterfaceChinese(true);
    EXPECT_EQ(getPaperLabels()[5], qMakePair(QStringLiteral("todo"), QStringLiteral("清单")));
    EXPECT_EQ(getLineStyleLabels()[9].second, QStringLiteral("规则线"));
    setInterfaceChinese(false);
    EXPECT_EQ(getPaperLabels()[3].second, QStringLiteral("Dot Grid"));
    EXPECT_EQ(getLineStyleLabels()[17].second, QStringLiteral("Fading Dash"));
}

TEST(InkPaper, OuterEmbedHeight) {
    InkCanvasAttrs a;
    a.embedHeight = 100;
    EXPECT_EQ(inkCanvasOuterEmbedHeight(a), 200);
    a.embedHeight.reset();
    EXPECT_EQ(inkCanvasOuterEmbedHeight(a), 400);
    a.embedHeight = 5000;
    EXPECT_EQ(inkCanvasOuterEmbedHeight(a), 1600);
    a.pageMode = "auto";
    a.height = 30000;
    EXPECT_EQ(inkCanvasOuterEmbedHeight(a), 20000);
}
