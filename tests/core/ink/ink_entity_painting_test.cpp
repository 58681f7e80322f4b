#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_entity_painter.h"
#include "core/ink/ink_golden.h"

#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace tessik::detail_ink_entity_painting_test {

InkStroke wave(qint64 id, InkTool tool, quint32 color, double width, bool pressure, double y0 = 40) {
    InkStroke s;
    s.id = id;
    s.tool = tool;
    s.color = color;
    s.width = width;
    for (int i = 0; i <= 40; ++i) {
        const double x = 20 + i * 5;
        const double y = y0 + 18 * std::sin(i / 6.0);
        s.points.append(pressure ? InkPoint(x, y, 0.2 + 0.8 * i / 40.0) : InkPoint(x, y));
    }
    return s;
}

QImage paintStrokes(const QList<InkStroke>& strokes, int w = 240, int h = 80, bool live = false) {
    QImage img = ink_golden::blank(w, h, Qt::white);
    QPainter p(&img);
    for (const InkStroke& s : strokes) paintInkStroke(&p, s, live);
    return img;
}

int inkedPixels(const QImage& img, QRgb background) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != background;
    }
    return n;
}

// The alpha a colour got on a transparent canvas at a pixel well inside a stroke.
int alphaAtCentre(const InkStroke& s, QPointF at) {
    QImage img = ink_golden::blank(240, 80);
    QPainter p(&img);
    paintInkStroke(&p, s, false);
    p.end();
    return qAlpha(img.convertToFormat(QImage::Format_ARGB32).pixel(at.toPoint()));
}

}  // namespace tessik::detail_ink_entity_painting_test

using namespace tessik::detail_ink_entity_painting_test;

TEST(InkEntityPainting, EachToolProfileMatchesItsExpectedImage) {
    const struct {
        const char* name;
        InkTool tool;
        bool pressure;
    } cases[] = {{"tool_pen_pressure", InkTool::pen, true},
                 {"tool_pen_simulated", InkTool::pen, false},
                 {"tool_pencil", InkTool::pencil, true},
                 {"tool_marker", InkTool::marker, false},
                 {"tool_highlighter", InkTool::highlighter, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ink_golden::expectMatches(paintStrokes({wave(7, c.tool, 0xFF1E40C0, 10, c.pressure)}), c.name);
    }
}

TEST(InkEntityPainting, ProfileOpacityMultipliesTheColoursAlpha) {
    const QPointF centre(20 + 20 * 5, 40 + 18 * std::sin(20 / 6.0));
    const struct {
        InkTool tool;
        quint32 color;
        double alpha;
    } cases[] = {{InkTool::highlighter, 0xFFFF0000, 0.45},
                 {InkTool::pencil, 0xFFFF0000, 0.85},
                 {InkTool::marker, 0xFFFF0000, 1.0},
                 {InkTool::highlighter, 0x80FF0000, 128 / 255.0 * 0.45}};
    for (const auto& c : cases) {
        EXPECT_NEAR(alphaAtCentre(wave(1, c.tool, c.color, 16, false), centre), c.alpha * 255, 1.5);
    }
}

TEST(InkEntityPainting, ErasersAndEmptyStrokesDrawNothingAndHaveNoOutline) {
    for (InkTool t : {InkTool::eraserVector, InkTool::eraserPixel}) {
        const InkStroke s = wave(1, t, 0xFF000000, 10, false);
        EXPECT_FALSE(strokeOutlinePath(s, true).has_value());
        EXPECT_EQ(inkedPixels(paintStrokes({s}), 0xFFFFFFFF), 0);
    }
    InkStroke empty;
    EXPECT_FALSE(strokeOutlinePath(empty, true).has_value());
    EXPECT_EQ(inkedPixels(paintStrokes({empty}), 0xFFFFFFFF), 0);
}

TEST(InkEntityPainting, OutlineFollowsWidthAndPressure) {
    // One point gives a dot of about the width; a stroke's outline holds its
    // centre line and stays within its width of it.
    InkStroke dot;
    dot.width = 10;
    dot.points = {InkPoint(50, 50, 0.5)};
    const QRectF b = strokeOutlinePath(dot, true)->boundingRect();
    EXPECT_NEAR(b.width(), 10, 0.5);
    EXPECT_NEAR(b.center().x(), 50, 0.5);

    const InkStroke s = wave(1, InkTool::pen, 0xFF000000, 10, true);
    const QPainterPath outline = *strokeOutlinePath(s, true);
    for (const InkPoint& p : s.points) EXPECT_TRUE(outline.contains(QPointF(p.x(), p.y() + 0.01)) || p.x() < 25);
    EXPECT_TRUE(outline.contains(QPointF(s.points.last().x(), s.points.last().y())));
    const QRectF all = outline.boundingRect();
    EXPECT_LE(all.right(), s.points.last().x() + 10);
    // Pressure rises along the stroke: the end is wider than the start.
    auto widthAt = [&](double x) {
        double top = 1e9, bottom = -1e9;
        for (double y = 0; y < 80; y += 0.25) {
            if (outline.contains(QPointF(x, y))) top = std::min(top, y), bottom = std::max(bottom, y);
        }
        return bottom - top;
    };
    EXPECT_GT(widthAt(200), widthAt(35) * 1.5);
}

TEST(InkEntityPainting, LiveAndCommittedOutlinesDifferOnlyAtTheEnd) {
    InkStroke s = wave(1, InkTool::pen, 0xFF000000, 8, true);
    const QRectF committed = strokeOutlinePath(s, true)->boundingRect();
    const QRectF live = strokeOutlinePath(s, false)->boundingRect();
    EXPECT_NEAR(committed.left(), live.left(), 0.01);
    // The committed stroke reaches its last sample; the live one trails it.
    EXPECT_GT(committed.right(), live.right());
}

TEST(InkEntityPainting, PencilGrainIsDeterministicAndDependsOnTheId) {
    InkStroke a = wave(41, InkTool::pencil, 0xFF303030, 12, true);
    a.textured = true;
    const QImage first = paintStrokes({a});
    EXPECT_EQ(first, paintStrokes({a}));
    ink_golden::expectMatches(first, "pencil_textured");
    InkStroke b = a;
    b.id = 42;
    EXPECT_NE(first, paintStrokes({b}));
    // Without grain the stroke is one fill; the grain changes pixels inside it.
    InkStroke plain = a;
    plain.textured = false;
    EXPECT_NE(first, paintStrokes({plain}));
}

TEST(InkEntityPainting, TexturedSinglePointIsOnlyItsBaseFill) {
    InkStroke s;
    s.id = 3;
    s.tool = InkTool::pen;
    s.color = 0xFF000000;
    s.width = 20;
    s.textured = true;
    s.points = {InkPoint(50, 40)};
    QImage img = ink_golden::blank(100, 80);
    QPainter p(&img);
    paintInkStroke(&p, s, false);
    p.end();
    EXPECT_NEAR(qAlpha(img.pixel(50, 40)), 0.55 * 255, 1.5);
}

TEST(InkEntityPainting, ShapeFillsHaveTheirSixUnitEdgeAndOneUniformAlpha) {
    const QList<InkVertex> square{{20, 20}, {60, 20}, {60, 60}, {20, 60}};
    QImage img = ink_golden::blank(180, 80);
    QPainter p(&img);
    const ShapeFillEntity opaque(1, 0, 0xFF2080FF, square);
    entityPainterFor(InkEntityKind::shapeFill)->paintEntity(&p, opaque, {});
    QList<InkVertex> moved;
    for (const InkVertex& v : square) moved.append({v.x + 80, v.y});
    const ShapeFillEntity half(2, 0, 0x80FF2000, moved);
    entityPainterFor(InkEntityKind::shapeFill)->paintEntity(&p, half, {});
    const ShapeFillEntity two(3, 0, 0xFF000000, QList<InkVertex>{{0, 0}, {100, 100}});
    entityPainterFor(InkEntityKind::shapeFill)->paintEntity(&p, two, {});
    p.end();
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    // The edge reaches 3 units beyond the polygon: pixel 17.5 inside it, 16.5 not.
    EXPECT_EQ(qAlpha(argb.pixel(17, 40)), 255);
    EXPECT_EQ(qAlpha(argb.pixel(16, 40)), 0);
    // Fill and edge of the translucent one share one alpha, with no seam.
    EXPECT_EQ(qAlpha(argb.pixel(120, 40)), 128);
    EXPECT_EQ(qAlpha(argb.pixel(140, 20)), 128);
    EXPECT_EQ(qAlpha(argb.pixel(140, 18)), 128);
    // Two vertices draw nothing (the line would cross the first square).
    EXPECT_EQ(qAlpha(argb.pixel(5, 5)), 0);
    ink_golden::expectMatches(img, "shape_fills");
}

TEST(InkEntityPainting, FontWeightsAndKindsWithoutPainters) {
    const struct {
        int in;
        QFont::Weight out;
    } weights[] = {{849, QFont::ExtraBold}, {850, QFont::Black},  {149, QFont::Thin},  {150, QFont::ExtraLight},
                   {50, QFont::Thin},       {1000, QFont::Black}, {400, QFont::Normal}, {650, QFont::Bold}};
    for (const auto& w : weights) EXPECT_EQ(resolveInkFontWeight(w.in), w.out) << w.in;
    for (InkEntityKind k : {InkEntityKind::shapeRect, InkEntityKind::shapeEllipse, InkEntityKind::shapeLine,
                            InkEntityKind::shapeArrow, InkEntityKind::bezierStroke}) {
        EXPECT_EQ(entityPainterFor(k), nullptr);
    }
    // A painter handed another class draws nothing.
    QImage img = ink_golden::blank(40, 40);
    QPainter p(&img);
    const ShapeFillEntity fill(1, 0, 0xFF000000, {{0, 0}, {40, 0}, {40, 40}});
    entityPainterFor(InkEntityKind::stroke)->paintEntity(&p, fill, {});
    entityPainterFor(InkEntityKind::textBox)->paintEntity(&p, fill, {});
    p.end();
    EXPECT_EQ(img, ink_golden::blank(40, 40));
}
