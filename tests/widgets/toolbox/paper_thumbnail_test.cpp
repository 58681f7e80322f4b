#include "widgets/toolbox/tabs/paper_thumbnail.h"

#include "core/ink/ink_paper.h"

#include "utils/bilingual.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

namespace {

QList<double> xsOfVerticals(const PaperThumbnailShapes& s) {
    QList<double> out;
    for (const auto& st : s.strokes) {
        if (st.line.x1() == st.line.x2()) out << st.line.x1();
    }
    return out;
}

QList<double> ysOfHorizontals(const PaperThumbnailShapes& s) {
    QList<double> out;
    for (const auto& st : s.strokes) {
        if (st.line.y1() == st.line.y2() && !st.ink) out << st.line.y1();
    }
    return out;
}

TEST(PaperThumbnails, TheTabsGridAndCornellOnA100By56Card) {
    const PaperThumbnailShapes grid = tabPaperShapes("grid", {100, 56}, false, false);
    EXPECT_EQ(xsOfVerticals(grid), (QList<double>{20, 40, 60, 80}));
    const QList<double> ys = ysOfHorizontals(grid);
    ASSERT_EQ(ys.size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(ys[i], 56.0 * (i + 1) / 6, 1e-9);
    const PaperThumbnailShapes cornell = tabPaperShapes("cornell", {100, 56}, false, false);
    EXPECT_NEAR(cornell.strokes.first().line.y2(), 45.92, 1e-9);
    EXPECT_EQ(tabPaperShapes("dotgrid", {100, 56}, false, false).dots.size(), 20);
    // Lines off draws only the sketch; blank draws nothing, sketch or not.
    const PaperThumbnailShapes line = tabPaperShapes("line", {100, 56}, false, true);
    EXPECT_EQ(line.strokes.size(), 4);
    EXPECT_TRUE(std::all_of(line.strokes.cbegin(), line.strokes.cend(), [](const auto& s) { return s.ink; }));
    EXPECT_TRUE(tabPaperShapes("blank", {100, 56}, true, true).strokes.isEmpty());
}

TEST(PaperThumbnails, TheDialogsPatternsOnA100By70Thumbnail) {
    EXPECT_EQ(xsOfVerticals(dialogPaperShapes("grid", {100, 70})), (QList<double>{25, 50, 75}));
    EXPECT_EQ(ysOfHorizontals(dialogPaperShapes("grid", {100, 70})), (QList<double>{25, 50}));
    const PaperThumbnailShapes dots = dialogPaperShapes("dotgrid", {100, 70});
    ASSERT_EQ(dots.dots.size(), 12);
    EXPECT_EQ(dots.dots.first(), QPointF(12.5, 12.5));
    EXPECT_EQ(dots.dots.last(), QPointF(87.5, 62.5));
    EXPECT_EQ(ysOfHorizontals(dialogPaperShapes("line", {100, 70})), (QList<double>{17.5, 35, 52.5}));
    const PaperThumbnailShapes cornell = dialogPaperShapes("cornell", {100, 70});
    EXPECT_EQ(xsOfVerticals(cornell), QList<double>{25});
    EXPECT_EQ(ysOfHorizontals(cornell), QList<double>{14});
    const PaperThumbnailShapes todo = dialogPaperShapes("todo", {100, 70});
    EXPECT_EQ(xsOfVerticals(todo), QList<double>{8});
    EXPECT_DOUBLE_EQ(todo.strokes.first().opacity, 0.5);
    EXPECT_EQ(ysOfHorizontals(todo), (QList<double>{17.5, 35, 52.5}));
    EXPECT_DOUBLE_EQ(todo.strokes.last().line.x1(), 13);
}

TEST(LineStyles, NineteenLabelsAndNoneDrawsNothingWhileOthersDraw) {
    setInterfaceChinese(true);
    EXPECT_EQ(getLineStyleLabels().last(), qMakePair(QStringLiteral("sketch"), QStringLiteral("手绘线")));
    setInterfaceChinese(false);
    const QList<QPair<QString, QString>> labels = getLineStyleLabels();
    EXPECT_EQ(labels.size(), 19);
    EXPECT_EQ(labels[5], qMakePair(QStringLiteral("dashdot2"), QStringLiteral("Dash-Dot-Dot")));
    auto inked = [](const QString& style) {
        QImage img(60, 12, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        drawLineByStyle(&p, {0, 6}, {60, 6}, Qt::black, style, 1.5);
        p.end();
        int n = 0;
        for (int x = 0; x < 60; ++x) {
            for (int y = 0; y < 12; ++y) n += qAlpha(img.pixel(x, y)) > 0;
        }
        return n;
    };
    EXPECT_EQ(inked("none"), 0);
    EXPECT_EQ(inked(QStringLiteral("无")), 0);  // a stored Chinese name maps to its key
    EXPECT_GT(inked(" Solid "), 50);
    EXPECT_LT(inked("dashed"), inked("solid"));
    EXPECT_GT(inked("double"), inked("solid"));
}

}  // namespace
