#include "utils/bilingual.h"
#include "widgets/canvas/canvas_node_sizing.h"
#include "widgets/canvas/canvas_path_measure.h"
#include "widgets/canvas/canvas_shape.h"

#include <gtest/gtest.h>

#include <QtGui/QFontMetricsF>

#include <cmath>

namespace canvas_shape_test {

const QRectF kBox(0, 0, 200, 100);

std::optional<QString> shape(const char* name) {
    if (!name) return std::nullopt;
    return QLatin1String(name);
}

TEST(CanvasShapePath, OutlinesPointsAndInsetsOfEachShape) {
    const QPainterPath rounded = CanvasShapePath::getPath(std::nullopt, kBox);
    EXPECT_EQ(CanvasShapePath::getPath(shape("rounded"), kBox), rounded);
    EXPECT_EQ(CanvasShapePath::getPath(shape("blob"), kBox), rounded) << "an unknown shape is rounded";
    // The corner at (3, 3) is cut away by a radius of 12, not by one of 2.
    EXPECT_FALSE(rounded.contains(QPointF(3, 3)));
    EXPECT_TRUE(CanvasShapePath::getPath(shape("rect"), kBox).contains(QPointF(3, 3)));
    EXPECT_FALSE(CanvasShapePath::getPath(shape("capsule"), kBox).contains(QPointF(20, 5)));
    EXPECT_EQ(CanvasShapePath::getPath(shape("hexagon"), kBox).boundingRect().top(), 0);

    const struct {
        const char* shape;
        ConnectionSide side;
        QPointF point;
    } points[] = {
        {"hexagon", ConnectionSide::right, {100 + 100 * std::cos(M_PI / 6), 50}},
        {"hexagon", ConnectionSide::left, {100 - 100 * std::cos(M_PI / 6), 50}},
        {"hexagon", ConnectionSide::top, {100, 0}},
        {"diamond", ConnectionSide::right, {200, 50}},
        {"circle", ConnectionSide::bottom, {100, 100}},
        {nullptr, ConnectionSide::left, {0, 50}},
    };
    for (const auto& p : points) {
        const QPointF at = CanvasShapePath::connectionPointOnShape(shape(p.shape), kBox, p.side);
        EXPECT_NEAR(at.x(), p.point.x(), 1e-9) << (p.shape ? p.shape : "none") << int(p.side);
        EXPECT_NEAR(at.y(), p.point.y(), 1e-9) << (p.shape ? p.shape : "none") << int(p.side);
    }
    EXPECT_NEAR(CanvasShapePath::connectionPointOnShape(shape("hexagon"), kBox, ConnectionSide::right).x(), 186.6, 0.01);

    const struct {
        const char* shape;
        QPointF point;
        bool inside;
    } hits[] = {
        {"circle", {5, 5}, false},    {"circle", {100, 50}, true},  {"circle", {200, 50}, false},
        {"circle", {199.9, 50}, true}, {"capsule", {1, 1}, true},   {"rounded", {0, 0}, true},
        {"diamond", {10, 10}, false}, {"diamond", {100, 50}, true}, {"hexagon", {5, 50}, false},
        {"hexagon", {20, 50}, true},  {"rect", {200, 99}, false},   {"rect", {0, 99.9}, true},
    };
    for (const auto& h : hits) EXPECT_EQ(CanvasShapePath::hitTest(shape(h.shape), kBox, h.point), h.inside) << h.shape << h.point.x();

    EXPECT_EQ(CanvasShapePath::shapeInset(shape("diamond")), QMarginsF(54, 32.4, 54, 32.4));
    EXPECT_EQ(CanvasShapePath::shapeInset(shape("hexagon")), QMarginsF(24, 7.2, 24, 7.2));
    EXPECT_EQ(CanvasShapePath::shapeInset(shape("circle")), QMarginsF(24, 14.4, 24, 14.4));
    EXPECT_EQ(CanvasShapePath::shapeInset(shape("capsule")), QMarginsF(24, 0, 24, 0));
    for (const char* none : {"rect", "rounded", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(CanvasShapePath::shapeInset(shape(none)), QMarginsF());
    }
}

TEST(CanvasShapePath, DashesStartEveryContourWithADash) {
    // A closed square 30 round.
    QPainterPath square;
    square.addRect(QRectF(0, 0, 7.5, 7.5));
    const QList<PathContour> dashes = PathContour::measure(dashPath(square));
    ASSERT_EQ(dashes.size(), 3);
    for (const PathContour& d : dashes) EXPECT_NEAR(d.length(), 6, 1e-6);
    EXPECT_EQ(*dashes[0].pointAt(0), QPointF(0, 0));
    EXPECT_EQ(*dashes[1].pointAt(0), QPointF(7.5, 2.5)) << "the second dash starts 10 along";
    EXPECT_EQ(*dashes[2].pointAt(0), QPointF(2.5, 7.5));

    QPainterPath two(QPointF(0, 0));
    two.lineTo(8, 0);
    two.moveTo(0, 10);
    two.lineTo(13, 10);
    const QList<PathContour> cut = PathContour::measure(dashPath(two));
    ASSERT_EQ(cut.size(), 3);
    EXPECT_NEAR(cut[0].length(), 6, 1e-9) << "8 long: one dash";
    EXPECT_EQ(*cut[1].pointAt(0), QPointF(0, 10)) << "a new contour starts with a dash";
    EXPECT_NEAR(cut[2].length(), 3, 1e-9) << "the last dash is cut at the end";

    // Curves are measured along their arc: a circle of radius 10.
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), 10, 10);
    EXPECT_NEAR(PathContour::measure(circle).first().length(), 2 * M_PI * 10, 0.05);
}

TEST(CanvasNodeSizing, TextAndNoteCardsAreMeasuredWithinTheirBounds) {
    const QString family = QFont().family();
    CanvasNode text;
    text.type = QStringLiteral("text");
    for (const char* blank : {"   ", "\n\t"}) {
        text.text = QLatin1String(blank);
        EXPECT_FALSE(estimateCanvasNodeContentSize(text, family, std::nullopt, 13)) << "only white space";
    }
    text.text.reset();
    EXPECT_FALSE(estimateCanvasNodeContentSize(text, family, std::nullopt, 13));
    text.text = QStringLiteral("Hi");
    EXPECT_EQ(estimateCanvasNodeContentSize(text, family, std::nullopt, 13), QSizeF(100, 48));

    text.text = QString(400, u'w');
    const QSizeF wide = *estimateCanvasNodeContentSize(text, family, std::nullopt, 13);
    EXPECT_EQ(wide.width(), 320);
    EXPECT_LE(wide.height(), 120);
    EXPECT_GT(wide.height(), 48) << "the line wraps";
    EXPECT_EQ(estimateCanvasNodeContentSize(text, family, 520, 13)->width(), 520);

    // A width between the bounds is the measured line and its padding.
    text.text = QStringLiteral("Packing list for the weekend");
    QFont font(family);
    font.setPixelSize(13);
    const double line = QFontMetricsF(font).horizontalAdvance(*text.text);
    ASSERT_GT(line + 16, 100);
    EXPECT_NEAR(estimateCanvasNodeContentSize(text, family, std::nullopt, 13)->width(), line + 16, 1);

    CanvasNode ref;
    ref.type = QStringLiteral("note_ref");
    QFont bold(family);
    bold.setPixelSize(13);
    bold.setWeight(QFont::DemiBold);
    const auto width = [&](const QString& title) { return std::clamp(QFontMetricsF(bold).horizontalAdvance(title) + 46, 100.0, 320.0); };
    setInterfaceChinese(false);
    EXPECT_NEAR(estimateCanvasNodeContentSize(ref, family, std::nullopt, 13)->width(), width(QStringLiteral("Untitled")), 1);
    ref.targetNoteId = QStringLiteral("a-rather-long-note-identifier-0001");
    EXPECT_NEAR(estimateCanvasNodeContentSize(ref, family, std::nullopt, 13)->width(), width(*ref.targetNoteId), 1);
    ref.targetTitle = QStringLiteral("Mountain trip equipment");
    ref.emojiBadge = QStringLiteral("🏕");
    const QSizeF badged = *estimateCanvasNodeContentSize(ref, family, std::nullopt, 13);
    EXPECT_EQ(badged.height(), 48);
    EXPECT_NEAR(badged.width(), width(QStringLiteral("🏕 Mountain trip equipment")), 1);
    EXPECT_GT(badged.width(), width(*ref.targetTitle));

    CanvasNode group;
    group.type = QStringLiteral("group");
    group.text = QStringLiteral("Labelled");
    EXPECT_FALSE(estimateCanvasNodeContentSize(group, family, std::nullopt, 13));
}

}  // namespace canvas_shape_test
