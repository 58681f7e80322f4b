#include "core/ink/ink_eraser.h"
#include "core/ink/ink_fill_detection.h"
#include "core/ink/ink_selection_transform.h"
#include "core/ink/ink_shape_recognizer.h"

#include <QtGui/QPolygonF>

#include <gtest/gtest.h>

#include <cmath>

namespace tessik::detail_ink_geometry_test {

InkStroke strokeOf(const QList<QPointF>& pts, double width = 4, InkTool tool = InkTool::pen, qint64 id = 1) {
    InkStroke s;
    s.id = id;
    s.layerId = 2;
    s.tool = tool;
    s.color = 0xFF112233;
    s.width = width;
    s.textured = true;
    for (QPointF p : pts) s.points.append(InkPoint(p.x(), p.y(), 0.5, 0.1, 0.2, 99));
    return s;
}

// A polyline through the corners with `per` samples per side (closed when
// the last corner repeats the first).
QList<QPointF> polyline(const QList<QPointF>& corners, int per) {
    QList<QPointF> out;
    for (qsizetype i = 0; i + 1 < corners.size(); ++i) {
        for (int j = 0; j < per; ++j) out.append(corners[i] + (corners[i + 1] - corners[i]) * (double(j) / per));
    }
    out.append(corners.last());
    return out;
}

QList<QPointF> ellipsePts(QPointF c, double a, double b, int n, double sweep = 2 * M_PI, double a0 = 0) {
    QList<QPointF> out;
    for (int i = 0; i <= n; ++i) out.append(c + QPointF(a * std::cos(a0 + sweep * i / n), b * std::sin(a0 + sweep * i / n)));
    return out;
}

QList<QPointF> ptsOf(const InkStroke& s) {
    QList<QPointF> out;
    for (const InkPoint& p : s.points) out.append(QPointF(p.x(), p.y()));
    return out;
}

std::function<qint64()> counter(qint64 from) {
    auto next = std::make_shared<qint64>(from);
    return [next] { return (*next)++; };
}

}  // namespace tessik::detail_ink_geometry_test

using namespace tessik::detail_ink_geometry_test;

TEST(InkShapeRecognizer, ShapesAndTheirLimits) {
    const struct {
        const char* name;
        QList<QPointF> pts;
        int points;  // of the result; 0 for none
    } cases[] = {
        {"line", polyline({{0, 0}, {200, 10}}, 20), 25},
        {"nine points", polyline({{0, 0}, {200, 10}}, 8), 0},
        {"too small", polyline({{0, 0}, {20, 20}}, 20), 0},
        {"doubling back", polyline({{0, 0}, {200, 0}, {20, 1}}, 20), 0},
        {"arc 1.2 × chord", ellipsePts({100, 0}, 100, 52, 40, M_PI), 0},
        {"square", polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, 10), 53},
        {"triangle", polyline({{0, 100}, {60, 0}, {120, 100}, {0, 100}}, 20), 37},
        {"tiny triangle", polyline({{0, 0}, {30, 1}, {30, 14}, {0, 0}}, 10), 0},
        {"hexagon", [] {
             QList<QPointF> c;
             for (int i = 0; i <= 6; ++i) c.append(QPointF(100 + 80 * std::cos(i * M_PI / 3), 100 + 80 * std::sin(i * M_PI / 3)));
             return polyline(c, 10);
         }(), 73},
        {"circle", ellipsePts({100, 100}, 60, 60, 60), 49},
        {"ellipse 0.65", ellipsePts({100, 100}, 100, 65, 60), 49},
        {"oval 100 × 20", ellipsePts({100, 100}, 50, 10, 60), 0},
    };
    for (const auto& c : cases) {
        const InkStroke s = strokeOf(c.pts);
        const std::optional<InkStroke> r = InkShapeRecognizer::recognize(s);
        EXPECT_EQ(r ? int(r->points.size()) : 0, c.points) << c.name;
        if (!r) continue;
        EXPECT_EQ(r->id, s.id);
        EXPECT_EQ(r->layerId, 2);
        EXPECT_TRUE(r->textured);
        EXPECT_FALSE(r->points.first().hasPressure()) << c.name;
    }
}

TEST(InkShapeRecognizer, RectangleCornersFollowTheDrawingDirection) {
    auto cornersOf = [](const InkStroke& r) {
        QList<QPointF> out;
        for (int i = 0; i <= 52; i += 13) out.append(QPointF(r.points[i].x(), r.points[i].y()));
        return out;
    };
    // Clockwise on screen from the bottom-left: up first.
    const auto cw = InkShapeRecognizer::recognize(strokeOf(polyline({{0, 100}, {0, 0}, {100, 0}, {100, 100}, {0, 100}}, 10)));
    ASSERT_TRUE(cw);
    EXPECT_EQ(cornersOf(*cw), (QList<QPointF>{{0, 100}, {0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    const auto ccw = InkShapeRecognizer::recognize(strokeOf(polyline({{0, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}}, 10)));
    ASSERT_TRUE(ccw);
    EXPECT_EQ(cornersOf(*ccw), (QList<QPointF>{{0, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}}));
}

TEST(InkFillDetection, Results) {
    const InkStroke ring = strokeOf(ellipsePts({100, 100}, 50, 50, 80));
    const InkStroke open = strokeOf(ellipsePts({100, 100}, 50, 50, 80, 2 * M_PI - 0.6));
    const struct {
        const char* name;
        QList<InkStroke> strokes;
        QPointF tap;
        FillDetectionStatus status;
    } cases[] = {
        {"only erasers", {strokeOf({{0, 0}, {50, 50}}, 4, InkTool::eraserPixel)}, {10, 10}, FillDetectionStatus::noStrokes},
        {"nothing", {}, {10, 10}, FillDetectionStatus::noStrokes},
        {"on the line", {ring}, {150, 100}, FillDetectionStatus::tapOnBarrier},
        {"inside", {ring}, {100, 100}, FillDetectionStatus::success},
        {"gap", {open}, {100, 100}, FillDetectionStatus::openRegion},
        {"outside", {ring}, {100, 45}, FillDetectionStatus::openRegion},
        {"3000 × 2100", {strokeOf({{0, 0}, {3000 - 12, 2100 - 12}})}, {5, 5}, FillDetectionStatus::tooLarge},
    };
    for (const auto& c : cases) EXPECT_EQ(detectFillRegion(c.strokes, c.tap).status, c.status) << c.name;
}

TEST(InkFillDetection, PointsThatAreNotNumbers) {
    const InkStroke ring = strokeOf(ellipsePts({100, 100}, 50, 50, 80));
    InkStroke broken = ring;
    broken.points.insert(3, InkPoint(qQNaN(), 100));
    // A point that is not a number is left out; the rest of the ring holds.
    EXPECT_EQ(detectFillRegion({broken}, QPointF(100, 100)).status, FillDetectionStatus::success);
    EXPECT_EQ(detectFillRegion({ring}, QPointF(qQNaN(), 100)).status, FillDetectionStatus::openRegion);
    InkStroke far = ring;
    far.points.append(InkPoint(qInf(), 0));
    EXPECT_EQ(detectFillRegion({far}, QPointF(100, 100)).status, FillDetectionStatus::tooLarge);
}

TEST(InkFillDetection, RingInsideASquareAndTheOutlineOfTheArea) {
    const InkStroke square = strokeOf(polyline({{0, 0}, {300, 0}, {300, 300}, {0, 300}, {0, 0}}, 30));
    const InkStroke ring = strokeOf(ellipsePts({150, 150}, 50, 50, 80));
    // Between them: the outline follows the inside of the square only.
    const FillDetectionResult between = detectFillRegion({square, ring}, QPointF(50, 50));
    ASSERT_EQ(between.status, FillDetectionStatus::success);
    QPolygonF poly(between.outline);
    EXPECT_TRUE(poly.containsPoint(QPointF(150, 150), Qt::OddEvenFill));
    EXPECT_FALSE(poly.containsPoint(QPointF(2, 150), Qt::OddEvenFill));
    EXPECT_TRUE(poly.boundingRect().contains(QRectF(10, 10, 280, 280)));
    // Inside the ring: its inner area.
    const FillDetectionResult inner = detectFillRegion({square, ring}, QPointF(150, 150));
    ASSERT_EQ(inner.status, FillDetectionStatus::success);
    EXPECT_NEAR(QPolygonF(inner.outline).boundingRect().width(), 2 * (50 - 2.75), 3);
}

TEST(InkFillDetection, TracingSmoothingAndSimplifying) {
    // A 10 × 10 square of filled cells: 40 unit steps back to its corner.
    QList<quint8> grid(20 * 20, 0);
    for (int y = 5; y < 15; ++y) {
        for (int x = 3; x < 13; ++x) grid[x + 20 * y] = 2;
    }
    const QList<QPointF> outline = traceFillOutline(grid, 20, 20);
    ASSERT_EQ(outline.size(), 41);
    EXPECT_EQ(outline.first(), QPointF(3, 5));
    EXPECT_EQ(outline[1], QPointF(4, 5));  // clockwise on screen: right first
    EXPECT_EQ(outline.last(), QPointF(3, 5));
    EXPECT_EQ(chaikinClosed({{0, 0}, {4, 0}, {4, 4}}, 1),
              (QList<QPointF>{{1, 0}, {3, 0}, {4, 1}, {4, 3}, {3, 3}, {1, 1}}));
    EXPECT_EQ(douglasPeucker({{0, 0}, {5, 1.4}, {10, 0}, {15, 3}, {20, 0}}, 1.5),
              (QList<QPointF>{{0, 0}, {10, 0}, {15, 3}, {20, 0}}));  // (10, 0) is 1.96 off (0,0)–(15,3)
}

TEST(InkSelectionTransform, HandlesPivotsAndScale) {
    const QRectF frame(100, 100, 200, 100);
    EXPECT_EQ(handlePosition(SelectionHandle::rotate, frame), QPointF(200, 76));
    EXPECT_EQ(pivotForHandle(SelectionHandle::scaleTopRight, frame), QPointF(100, 200));
    EXPECT_EQ(hitHandle(QPointF(300, 150), frame, 12), SelectionHandle::scaleRightEdge);
    EXPECT_EQ(hitHandle(QPointF(250, 150), frame, 12), SelectionHandle::none);
    // A tiny frame: 12 from both the rotate and the top-left handles hits rotate.
    const QRectF tiny(0, 0, 0, 0);
    EXPECT_EQ(hitHandle(QPointF(0, -12), tiny, 12), SelectionHandle::rotate);

    const struct {
        SelectionHandle handle;
        QPointF pointer;
        bool lock;
        double sx, sy;
    } cases[] = {
        {SelectionHandle::scaleRightEdge, {100, 150}, false, 0, 1},
        {SelectionHandle::scaleRightEdge, {0, 150}, false, -0.5, 1},
        {SelectionHandle::scaleBottomRight, {500, 250}, false, 2, 1.5},
        {SelectionHandle::scaleBottomRight, {500, 250}, true, 2, 2},
        {SelectionHandle::scaleTopEdge, {999, 0}, true, 1, 2},
        {SelectionHandle::rotate, {0, 0}, false, 1, 1},
    };
    for (const auto& c : cases) {
        const auto [sx, sy] = scaleForHandle(c.handle, pivotForHandle(c.handle, frame), c.pointer, c.lock, frame);
        EXPECT_DOUBLE_EQ(sx, c.sx) << int(c.handle);
        EXPECT_DOUBLE_EQ(sy, c.sy) << int(c.handle);
    }
    const QRectF flat(10, 10, 0, 50);
    EXPECT_EQ(scaleForHandle(SelectionHandle::scaleBottomRight, pivotForHandle(SelectionHandle::scaleBottomRight, flat),
                             QPointF(40, 70), false, flat).first, 1.0);
    EXPECT_EQ(lockAspectRatio(-2, 0.5), qMakePair(-2.0, 2.0));
    EXPECT_EQ(lockAspectRatio(0.3, -0.4), qMakePair(0.4, -0.4));
    EXPECT_DOUBLE_EQ(snapRotation(true, 0.30), M_PI / 12);
    EXPECT_DOUBLE_EQ(snapRotation(true, 0.40), M_PI / 6);
    EXPECT_DOUBLE_EQ(snapRotation(false, 0.40), 0.40);
}

TEST(InkSelectionTransform, EntitiesTransformedAndPasted) {
    // Scale first, then rotate, both about the pivot.
    const QPointF q = transformPoint(QPointF(10, 10), QPointF(20, 10), M_PI / 2, 2, 1);
    EXPECT_NEAR(q.x(), 10, 1e-9);
    EXPECT_NEAR(q.y(), 30, 1e-9);
    const QList<InkPoint> moved = transformStrokePoints(QPointF(0, 0), strokeOf({{1, 2}}).points, 0, 3, 3);
    EXPECT_EQ(moved[0], InkPoint(3, 6, 0.5, 0.1, 0.2, 99));

    TextBoxEntity::Fields f;
    f.bbox = InkRect{0, 0, 100, 50};
    f.fontSize = 300;
    f.rotation = 0.1;
    f.text = "x";
    const TextBoxEntity big(1, 0, 0xFF000000, f);
    // About its own centre: the centre stays, the frame stays axis-aligned.
    const auto scaled = transformTextBox(big, QPointF(50, 25), 0.2, 2, 3);
    EXPECT_EQ(scaled->fontSize(), 512);
    EXPECT_EQ(scaled->bbox(), (InkRect{-50, -50, 150, 100}));
    EXPECT_NEAR(scaled->rotation(), 0.3, 1e-12);
    f.fontSize = 4;
    EXPECT_EQ(transformTextBox(TextBoxEntity(1, 0, 0, f), QPointF(0, 0), 0, 0.25, 1)->fontSize(), 2);

    const auto fill = std::make_shared<const ShapeFillEntity>(5, 3, 0xFF00FF00, QList<InkVertex>{{0, 0}, {10, 0}, {0, 10}});
    EXPECT_EQ(translateShapeFill(fill, QPointF()), fill);
    EXPECT_EQ(translateShapeFill(fill, QPointF(1, 2))->vertices()[1], (InkVertex{11, 2}));
    EXPECT_EQ(transformShapeFill(*fill, QPointF(0, 0), 0, -1, 1)->vertices()[1], (InkVertex{-10, 0}));
    const auto box = std::make_shared<const TextBoxEntity>(big);
    EXPECT_EQ(translateTextBox(box, QPointF()), box);
    EXPECT_EQ(translateTextBox(box, QPointF(5, 5))->bbox(), (InkRect{5, 5, 105, 55}));
    EXPECT_EQ(baseWidthScaleFactor(-0.5, 2), 0.5);

    const QList<InkStroke> pasted = remapStrokesForPaste(counter(100), {strokeOf({{1, 1}}), strokeOf({{2, 2}})}, 7);
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_EQ(pasted[0].id, 100);
    EXPECT_EQ(pasted[1].id, 101);
    EXPECT_EQ(pasted[1].layerId, 7);
    EXPECT_FALSE(pasted[0].textured);
    EXPECT_EQ(pasted[1].points[0], InkPoint(18, 18, 0.5, 0.1, 0.2, 99));
}

TEST(InkEraser, ReachAndStoredErasers) {
    // Width 8: reach 4 + 12 = 16.
    const InkStroke s = strokeOf({{0, 0}, {100, 0}}, 8);
    EXPECT_EQ(InkEraserHitTester::hitStrokes({InkPoint(50, 15.9)}, {s}), QSet<qint64>{1});
    EXPECT_TRUE(InkEraserHitTester::hitStrokes({InkPoint(50, 16.1)}, {s}).isEmpty());
    EXPECT_TRUE(InkEraserHitTester::hitStrokes({}, {s}).isEmpty());
    const InkStroke stored = strokeOf({{0, 0}, {100, 0}}, 8, InkTool::eraserVector, 2);
    EXPECT_TRUE(InkEraserHitTester::hitStrokes({InkPoint(50, 0)}, {stored}).isEmpty());
    // A one-point stroke is measured to its point.
    EXPECT_EQ(InkEraserHitTester::hitStrokes({InkPoint(10, 10)}, {strokeOf({{10, 25.9}}, 8, InkTool::pen, 3)}),
              QSet<qint64>{3});
    // Along the path, not only at its samples: two far apart on either side
    // of the stroke (a fast hand, a busy view that kept few moves) crossed it.
    EXPECT_EQ(InkEraserHitTester::hitStrokes({InkPoint(50, -40), InkPoint(50, 40)}, {s}), QSet<qint64>{1});
    EXPECT_EQ(InkEraserHitTester::hitStrokes({InkPoint(-30, 0), InkPoint(-10, 30), InkPoint(130, -30)}, {s}),
              QSet<qint64>{1});
    EXPECT_TRUE(InkEraserHitTester::hitStrokes({InkPoint(50, -40), InkPoint(50, -16.1)}, {s}).isEmpty());
    EXPECT_TRUE(InkEraserHitTester::hitStrokes({InkPoint(-50, 16.1), InkPoint(150, 16.1)}, {s}).isEmpty());
}

TEST(InkEraser, Splitting) {
    QList<QPointF> thirty;
    for (int i = 0; i < 30; ++i) thirty.append(QPointF(i * 10, 0));
    const InkStroke s = strokeOf(thirty, 4);
    // Through the middle: two pieces with new ids and the same style.
    const QList<InkStroke> two = InkStrokeSplitter::split({InkPoint(145, -50), InkPoint(145, 50)}, counter(10), s);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].id, 10);
    EXPECT_EQ(two[1].id, 11);
    EXPECT_EQ(two[0].layerId, s.layerId);
    EXPECT_EQ(two[0].color, s.color);
    EXPECT_TRUE(two[1].textured);
    EXPECT_EQ(two[0].points.last().x(), 130);  // reach 2 + 12: 130 and 160 lie 15 away
    EXPECT_EQ(two[1].points.first().x(), 160);
    EXPECT_EQ(two[0].points.first(), s.points.first());
    // Untouched: the stroke itself; all erased: nothing.
    EXPECT_EQ(InkStrokeSplitter::split({InkPoint(0, 500)}, counter(1), s), QList<InkStroke>{s});
    EXPECT_TRUE(InkStrokeSplitter::split({InkPoint(0, 0), InkPoint(290, 0)}, counter(1), s).isEmpty());
    // Only the first point survives: it is dropped.
    const InkStroke three = strokeOf({{0, 0}, {40, 0}, {50, 0}}, 4);
    EXPECT_TRUE(InkStrokeSplitter::split({InkPoint(45, 0)}, counter(1), three).isEmpty());
    EXPECT_EQ(InkStrokeSplitter::split({}, counter(1), three), QList<InkStroke>{three});
    // Two samples far apart, crossed between them: the vector eraser's hit,
    // but the cut falls on the stroke's points only, so it stays whole.
    const InkStroke sparse = strokeOf({{0, 0}, {300, 0}}, 4);
    const QList<InkPoint> across{InkPoint(150, -50), InkPoint(150, 50)};
    EXPECT_EQ(InkEraserHitTester::hitStrokes(across, {sparse}), QSet<qint64>{sparse.id});
    EXPECT_EQ(InkStrokeSplitter::split(across, counter(20), sparse), QList<InkStroke>{sparse});
}
