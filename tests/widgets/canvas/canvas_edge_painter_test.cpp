#include "widgets/canvas/canvas_edge_painter.h"
#include "widgets/canvas/canvas_grid_painter.h"
#include "widgets/canvas/canvas_smart_guide_painter.h"

#include <gtest/gtest.h>

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>

#include <cmath>

namespace canvas_edge_painter_test {

CanvasNode node(const char* id, double x, double y, double w = 40, double h = 40) {
    CanvasNode n;
    n.id = QLatin1String(id);
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    return n;
}

CanvasEdge edge(const char* id, const char* from, const char* to) {
    CanvasEdge e;
    e.id = QLatin1String(id);
    e.fromNode = QLatin1String(from);
    e.toNode = QLatin1String(to);
    e.style = QStringLiteral("straight");
    e.arrowMode = QStringLiteral("none");
    return e;
}

// Two rows of nodes with a straight edge each: "a"->"b" along y = 20.5 and
// "c"->"d" along y = 80.5 (pixel centres), from x = 40 to x = 260.
struct Scene {
    QList<CanvasNode> nodes{node("a", 0, 0.5), node("b", 260, 0.5), node("c", 0, 60.5), node("d", 260, 60.5)};
    CanvasEdgePainter::Inputs inputs() const {
        CanvasEdgePainter::Inputs in;
        in.edges = {edge("ab", "a", "b"), edge("cd", "c", "d")};
        in.getNode = [this](const QString& id) -> const CanvasNode* {
            for (const CanvasNode& n : nodes)
                if (n.id == id) return &n;
            return nullptr;
        };
        in.edgeColor = QColor(0, 0, 0);
        return in;
    }
};

QImage draw(const CanvasEdgePainter& painter, QSize size = {300, 100}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, QSizeF(size));
    p.end();
    return image;
}

// How much of the column is covered, in pixels.
double coverage(const QImage& image, int x) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum;
}

// How many pixels of the column are drawn (alpha above a half).
int inkHeight(const QImage& image, int x, int fromY, int toY) {
    int n = 0;
    for (int y = fromY; y < toY; ++y) n += qAlpha(image.pixel(x, y)) > 127;
    return n;
}

QColor solid(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }

TEST(CanvasEdgePainter, ColoursWidthsAndFadingFollowTheState) {
    Scene s;
    s.nodes[0].color = QStringLiteral("#FF0000");
    s.nodes[2].color = QStringLiteral("not a colour");
    CanvasEdgePainter::Inputs in = s.inputs();
    in.edges[0].strokeWidth = 6;
    in.edges[1].strokeWidth = 6;
    QImage plain = draw(CanvasEdgePainter(in));
    // An edge without a colour takes a darker shade of its start node's.
    const QColor shade = solid(plain, 150, 20);
    EXPECT_NEAR(shade.lightnessF(), 0.36, 0.01);
    EXPECT_EQ(shade.hslHue(), 0);
    EXPECT_EQ(solid(plain, 150, 80), QColor(0, 0, 0)) << "an unreadable node colour gives the edge colour";
    in.edges[1].color = QStringLiteral("#80FF0000");
    EXPECT_EQ(qAlpha(draw(CanvasEdgePainter(in)).pixel(150, 80)), 255) << "drawn at the edge's alpha, which is 1 here";

    // A hovered node: the edge touching it goes at least 2.5 wide, the other fades.
    in = s.inputs();
    in.hoveredNodeId = QStringLiteral("a");
    QImage hover = draw(CanvasEdgePainter(in));
    EXPECT_NEAR(inkHeight(hover, 150, 10, 30), 2.5, 1);
    EXPECT_NEAR(qAlpha(hover.pixel(150, 80)), 0.18 * 255, 12);
    in.selectedEdgeIds = {QStringLiteral("cd")};
    QImage selected = draw(CanvasEdgePainter(in));
    EXPECT_EQ(solid(selected, 150, 80), CanvasEdgePainter::selectedColor()) << "selected stays emphasised whatever is hovered";
    EXPECT_GE(inkHeight(selected, 150, 70, 90), 3);
    in.selectedEdgeIds.clear();
    in.hoveredEdgeId = QStringLiteral("cd");
    EXPECT_EQ(solid(draw(CanvasEdgePainter(in)), 150, 80), CanvasEdgePainter::hoveredColor());

    // Exporting: 3 wide by default, nothing emphasised or faded.
    in.exportMode = true;
    QImage exported = draw(CanvasEdgePainter(in));
    EXPECT_EQ(inkHeight(exported, 150, 10, 30), 3);
    EXPECT_EQ(solid(exported, 150, 80), QColor(0, 0, 0));
    EXPECT_EQ(qAlpha(exported.pixel(150, 80)), 255);
}

TEST(CanvasEdgePainter, ArrowsAndDashesKeepTheirBounds) {
    EXPECT_EQ(CanvasEdgePainter::arrowSize(0.5), 5);
    EXPECT_EQ(CanvasEdgePainter::arrowSize(1), 8);
    EXPECT_EQ(CanvasEdgePainter::arrowSize(2), 11);
    EXPECT_EQ(CanvasEdgePainter::labelFontSize(0.5), 6);
    EXPECT_EQ(CanvasEdgePainter::labelFontSize(2), 14);

    // The arrowhead is 0.76 of its size across at its base: at zoom 4 the size
    // stops at 11, at zoom 0.25 at 5.
    for (const auto& [zoom, across] : {std::pair{4.0, 8.36}, std::pair{0.25, 3.8}}) {
        Scene s;
        // Nodes placed so that the edge runs across the image at this zoom.
        for (CanvasNode& n : s.nodes) {
            n.x /= zoom;
            n.y /= zoom;
            n.width /= zoom;
            n.height /= zoom;
        }
        CanvasEdgePainter::Inputs in = s.inputs();
        in.edges.removeLast();
        in.zoom = zoom;
        in.edges[0].arrowMode = QStringLiteral("forward");
        in.edges[0].strokeWidth = 0.25;
        const QImage image = draw(CanvasEdgePainter(in));
        double widest = 0;
        for (int x = 230; x < 262; ++x) widest = std::max(widest, coverage(image, x));
        EXPECT_NEAR(widest, across, 0.6) << zoom;
    }

    // An edge shorter than its two arrowheads draws no line, only the heads.
    const QPainterPath stub = [] {
        QPainterPath p(QPointF(0, 0));
        p.lineTo(10, 0);
        return p;
    }();
    EXPECT_TRUE(CanvasEdgePainter::shortenPath(stub, 8, 8).isEmpty());
    EXPECT_EQ(CanvasEdgePainter::shortenPath(stub, 0, 0), stub);
    Scene close;
    close.nodes[1].x = 50;  // the edge runs from x = 40 to x = 50
    CanvasEdgePainter::Inputs both = close.inputs();
    both.edges[0].arrowMode = QStringLiteral("both");
    const QImage heads = draw(CanvasEdgePainter(both));
    EXPECT_GT(qAlpha(heads.pixel(41, 20)), 0);
    EXPECT_GT(qAlpha(heads.pixel(49, 20)), 0);

    // Dashes of 15 and gaps of 9 at width 3 (round caps add 1.5 at each end).
    Scene dashed;
    CanvasEdgePainter::Inputs in = dashed.inputs();
    in.edges[0].dashed = true;
    in.edges[0].strokeWidth = 3;
    const QImage image = draw(CanvasEdgePainter(in));
    QList<int> starts;
    QList<int> runs;
    bool inside = false;
    for (int x = 30; x < 270; ++x) {
        const bool ink = qAlpha(image.pixel(x, 20)) > 127;
        if (ink && !inside) starts << x, runs << 0;
        if (ink) ++runs.last();
        inside = ink;
    }
    ASSERT_GE(starts.size(), 5);
    for (qsizetype i = 1; i + 1 < starts.size(); ++i) {
        EXPECT_NEAR(starts[i] - starts[i - 1], 24, 1);
        EXPECT_NEAR(runs[i], 18, 1);
    }
}

TEST(CanvasEdgePainter, ColourTextsAndLabelsRead) {
    EXPECT_EQ(CanvasEdgePainter::parseHexColor(QStringLiteral("80FF0000")), QColor(255, 0, 0, 0x80));
    EXPECT_EQ(CanvasEdgePainter::parseHexColor(QStringLiteral("#1E88E5")), QColor(0x1E, 0x88, 0xE5));
    for (const char* bad : {"#12345", "#GGGGGG", "", "#1E88E5FF00"}) EXPECT_FALSE(CanvasEdgePainter::parseHexColor(QLatin1String(bad))) << bad;
    EXPECT_NEAR(CanvasEdgePainter::shadeOfNodeColor(QColor(128, 128, 128)).lightnessF(), 0.72 * 128 / 255, 0.005);

    // A label on an edge drawn from right to left still reads left to right,
    // its letters upright.
    QPainterPath leftward(QPointF(300, 50));
    leftward.lineTo(0, 50);
    QFont font;
    font.setPixelSize(14);
    const QList<CanvasEdgePainter::LabelGlyph> glyphs = CanvasEdgePainter::labelGlyphsOnPath(PathContour::measure(leftward).first(),
                                                                                            QStringLiteral("abc"), font);
    ASSERT_EQ(glyphs.size(), 3);
    for (const auto& g : glyphs) EXPECT_NEAR(g.angle, 0, 1e-6);
    EXPECT_LT(glyphs[0].origin.x(), glyphs[1].origin.x());
    EXPECT_LT(glyphs[1].origin.x(), glyphs[2].origin.x());
    EXPECT_GT(glyphs[0].origin.y(), 50) << "below the line";
    QPainterPath rightward(QPointF(0, 50));
    rightward.lineTo(300, 50);
    const auto forward = CanvasEdgePainter::labelGlyphsOnPath(PathContour::measure(rightward).first(), QStringLiteral("abc"), font);
    ASSERT_EQ(forward.size(), 3);
    EXPECT_LT(forward[0].origin.x(), forward[2].origin.x());
    EXPECT_NEAR(forward[0].origin.y(), glyphs[0].origin.y(), 1e-6);

    // At zoom 0.5 the label is 6 px, too small to set along the edge: it sits
    // flat in a box of the paper colour, 8 below the point 40 % along.
    Scene s;
    CanvasEdgePainter::Inputs in = s.inputs();
    in.edges.removeLast();
    in.zoom = 0.5;
    in.edges[0].label = QStringLiteral("packs with");
    in.labelBackground = QColor(0, 0, 255);
    const QImage flat = draw(CanvasEdgePainter(in));
    QFont six;
    six.setPixelSize(6);
    const double w = QFontMetricsF(six).horizontalAdvance(*in.edges[0].label);
    // The edge runs from x = 20 to 130 at y = 10.25 on screen.
    const QPointF centre(20 + 0.4 * 110, 10.25 + 8);
    EXPECT_EQ(solid(flat, int(centre.x() - w / 2 - 2), int(centre.y())), QColor(0, 0, 255));
    EXPECT_EQ(solid(flat, int(centre.x() + w / 2 + 2), int(centre.y())), QColor(0, 0, 255));
    EXPECT_EQ(qAlpha(flat.pixel(int(centre.x() + w / 2 + 8), int(centre.y()))), 0) << "the box is the text's width and 8";
}

QPainterPath polylinePath(std::initializer_list<QPointF> points) {
    QPainterPath path(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it) path.lineTo(*it);
    return path;
}

TEST(CanvasEdgePainter, LabelsAlongAnEdgeKeepEveryLetterOnOneStretch) {
    QFont font;
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    QPainterPath curve(QPointF(0, 50));
    curve.cubicTo(QPointF(40, 50), QPointF(60, 110), QPointF(100, 110));
    struct Case {
        const char* name;
        QPainterPath path;
        const char* label;
        bool alongPath;
        bool atFortyPercent;  // centred at 40 % of the path
    };
    const Case cases[] = {
        // The elbow at 50 falls inside a label centred at 44: its last
        // letter went round it, under the one before.
        {"short orthogonal", polylinePath({{0, 50}, {50, 50}, {50, 110}}), "next", true, false},
        {"short orthogonal, leftward", polylinePath({{100, 50}, {50, 50}, {50, 110}}), "next", true, false},
        {"short orthogonal, upward", polylinePath({{0, 110}, {50, 110}, {50, 50}}), "next", true, false},
        {"longer label, orthogonal", polylinePath({{0, 50}, {100, 50}, {100, 170}}), "depends on", true, false},
        {"elbow clear of the label", polylinePath({{0, 50}, {200, 50}, {200, 80}}), "next", true, true},
        // Three legs of 30: none holds the label, which is then drawn flat.
        {"short orthogonal step", polylinePath({{0, 50}, {30, 50}, {30, 80}, {60, 80}}), "next", false, false},
        {"straight", polylinePath({{0, 50}, {100, 50}}), "next", true, true},
        {"straight, just long enough", polylinePath({{0, 50}, {42, 50}}), "next", true, false},
        {"curved", curve, "next", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PathContour contour = PathContour::measure(c.path).first();
        const QString text = QLatin1String(c.label);
        const QList<CanvasEdgePainter::LabelGlyph> glyphs = CanvasEdgePainter::labelGlyphsOnPath(contour, text, font);
        if (!c.alongPath) {
            EXPECT_TRUE(glyphs.isEmpty());
            continue;
        }
        ASSERT_EQ(glyphs.size(), text.size());
        QString read;
        for (const auto& g : glyphs) read += g.text;
        EXPECT_EQ(read, text);
        // Neighbours sit one half width plus the other apart, turned alike:
        // letters bent around an elbow land on one another.
        for (qsizetype i = 1; i < glyphs.size(); ++i) {
            const QPointF d = glyphs[i].origin - glyphs[i - 1].origin;
            EXPECT_NEAR(std::hypot(d.x(), d.y()), (glyphs[i].width + glyphs[i - 1].width) / 2, 1.0) << i;
            EXPECT_LT(std::abs(glyphs[i].angle - glyphs[i - 1].angle), 30) << i;
        }
        if (c.atFortyPercent) {
            // The middle of the row of letters, moved back onto the path.
            const QPointF mid = (glyphs.first().origin + glyphs.last().origin) / 2;
            const QPointF expected = *contour.pointAt(0.4 * contour.length());
            EXPECT_NEAR(std::hypot(mid.x() - expected.x(), mid.y() - expected.y()), 0.55 * 12, 2.0);
        }
    }

    // Drawn by the painter, the step's label lies flat in a box of the paper
    // colour beside the point at 40 %, its first and last letters inside.
    Scene s;
    s.nodes = {node("a", 0, 0.5), node("b", 100, 30.5)};
    CanvasEdgePainter::Inputs in = s.inputs();
    in.edges = {edge("ab", "a", "b")};
    in.edges[0].style = QStringLiteral("orthogonal");
    in.edges[0].label = QStringLiteral("next");
    in.labelBackground = QColor(0, 0, 255);
    const QImage flat = draw(CanvasEdgePainter(in));
    // (40, 20.5) to (70, 20.5), down to 50.5, on to (100, 50.5): 40 % of 90
    // is 6 down the middle leg, and the box 8 to its left.
    const QPointF centre(62, 26.5);
    const double w = metrics.horizontalAdvance(*in.edges[0].label);
    EXPECT_EQ(solid(flat, int(centre.x() - w / 2 - 2), int(centre.y())), QColor(0, 0, 255));
    EXPECT_EQ(solid(flat, int(centre.x() + w / 2 + 2), int(centre.y())), QColor(0, 0, 255));
    const auto inkBetween = [&](double x0, double x1) {
        int n = 0;
        for (int x = int(x0); x <= int(x1); ++x)
            for (int y = int(centre.y()) - 8; y <= int(centre.y()) + 8; ++y) n += solid(flat, x, y).blue() < 128;
        return n;
    };
    EXPECT_GT(inkBetween(centre.x() - w / 2, centre.x() - w / 2 + 4), 3) << "the first letter";
    EXPECT_GT(inkBetween(centre.x() + w / 2 - 4, centre.x() + w / 2), 3) << "the last letter";
}

TEST(CanvasEdgePainter, TheDragPreviewAndRepaints) {
    Scene s;
    CanvasEdgePainter::Inputs in = s.inputs();
    in.edges.clear();
    in.dragPreview = EdgeDragPreview{ConnectionSide::right, {40, 20}, {200, 60}, QStringLiteral("d"), ConnectionSide::left};
    const QImage target = draw(CanvasEdgePainter(in));
    EXPECT_EQ(solid(target, 200, 60), CanvasEdgePainter::previewColor());
    EXPECT_NEAR(qAlpha(target.pixel(205, 60)), 0.35 * 255, 15) << "the halo of radius 7";
    in.dragPreview->targetNodeId.reset();
    in.dragPreview->targetSide.reset();
    const QImage free = draw(CanvasEdgePainter(in));
    EXPECT_EQ(qAlpha(free.pixel(205, 60)), 0) << "no halo without a target";
    EXPECT_GT(qAlpha(free.pixel(197, 60)), 0) << "an arrowhead at the pointer";

    // The whiteboard changes its lists in place; its revision says so.
    const CanvasEdgePainter before(s.inputs());
    CanvasEdgePainter::Inputs moved = s.inputs();
    EXPECT_FALSE(CanvasEdgePainter(moved).shouldRepaint(before));
    moved.edges[0].style = QStringLiteral("orthogonal");
    EXPECT_FALSE(CanvasEdgePainter(moved).shouldRepaint(before)) << "what tells is the revision";
    moved.revision = 1;
    EXPECT_TRUE(CanvasEdgePainter(moved).shouldRepaint(before));
    CanvasEdgePainter::Inputs zoomed = s.inputs();
    zoomed.zoom = 1.5;
    EXPECT_TRUE(CanvasEdgePainter(zoomed).shouldRepaint(before));
    CanvasEdgePainter::Inputs hovered = s.inputs();
    hovered.hoveredNodeId = QStringLiteral("a");
    EXPECT_TRUE(CanvasEdgePainter(hovered).shouldRepaint(before));
}

TEST(CanvasGridPainter, DotsFollowThePanAndFadeWithTheZoom) {
    const auto drawGrid = [](const CanvasGridPainter& g) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        g.paint(p, QSizeF(100, 100));
        return image;
    };
    const QImage one = drawGrid(CanvasGridPainter({0.5, 0.5}, 1, 24, 1, Qt::black));
    EXPECT_NEAR(qAlpha(one.pixel(24, 24)), 0.6 * 255, 20);
    EXPECT_NEAR(qAlpha(one.pixel(48, 72)), 0.6 * 255, 20);
    EXPECT_EQ(qAlpha(one.pixel(36, 36)), 0);
    EXPECT_EQ(qAlpha(one.pixel(26, 24)), 0) << "radius 1";
    // Panned by a negative offset the dots stay on the canvas's grid.
    const QImage panned = drawGrid(CanvasGridPainter({-47.5, 0.5}, 1, 24, 1, Qt::black));
    EXPECT_GT(qAlpha(panned.pixel(0, 24)), 100);
    const QImage tiny = drawGrid(CanvasGridPainter({0, 0}, 0.2, 24, 1, Qt::black));
    EXPECT_EQ(tiny, [] {
        QImage empty(100, 100, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }());
    EXPECT_TRUE(CanvasGridPainter({1, 0}, 1).shouldRepaint(CanvasGridPainter({0, 0}, 1)));
    EXPECT_FALSE(CanvasGridPainter({0, 0}, 1, 24, 1, Qt::red).shouldRepaint(CanvasGridPainter({0, 0}, 1)));
}

TEST(SmartGuidePainter, LinesAreCrispAndInViewCoordinates) {
    SmartGuideHit hit;
    hit.dx = 2;
    hit.lines = {SmartGuideLine{SmartGuideAxis::vertical, 10, 0, 20}, SmartGuideLine{SmartGuideAxis::horizontal, 5, 0, 30}};
    const SmartGuidePainter painter(hit, {20, 10}, 2, Qt::black);
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, QSizeF(100, 100));
    p.end();
    // x = 10 * 2 + 20, from y = 10 to 50; y = 5 * 2 + 10 from x = 20 to 80.
    EXPECT_EQ(qAlpha(image.pixel(40, 30)), 255);
    EXPECT_EQ(qAlpha(image.pixel(41, 30)), 0);
    EXPECT_EQ(qAlpha(image.pixel(60, 20)), 255);
    EXPECT_EQ(qAlpha(image.pixel(40, 60)), 0);
    EXPECT_FALSE(SmartGuidePainter(hit, {20, 10}, 2, Qt::black).shouldRepaint(painter));
    EXPECT_TRUE(SmartGuidePainter(SmartGuideHit(), {20, 10}, 2, Qt::black).shouldRepaint(painter));
    EXPECT_TRUE(SmartGuidePainter(hit, {20, 10}, 2, Qt::red).shouldRepaint(painter));
}

}  // namespace canvas_edge_painter_test

namespace canvas_edge_painter_cull_test {

TEST(CanvasEdgePainterCulling, EdgesCrossingTheViewAreDrawnThoseOutsideAreNot) {
    // One level edge runs through the view with both ends far outside it; a
    // second one lies wholly below it.
    const QList<CanvasNode> nodes{canvas_edge_painter_test::node("l", -900, 0.5), canvas_edge_painter_test::node("r", 900, 0.5),
                                  canvas_edge_painter_test::node("p", -900, 400), canvas_edge_painter_test::node("q", 900, 400)};
    CanvasEdgePainter::Inputs in;
    in.edges = {canvas_edge_painter_test::edge("lr", "l", "r"), canvas_edge_painter_test::edge("pq", "p", "q")};
    in.getNode = [&nodes](const QString& id) -> const CanvasNode* {
        for (const CanvasNode& n : nodes)
            if (n.id == id) return &n;
        return nullptr;
    };
    in.edgeColor = QColor(0, 0, 0);
    const QImage image = canvas_edge_painter_test::draw(CanvasEdgePainter(in));
    EXPECT_GT(canvas_edge_painter_test::coverage(image, 150), 0.9);
    in.offset = QPointF(0, -360);  // the lower edge now at y 60
    const QImage moved = canvas_edge_painter_test::draw(CanvasEdgePainter(in));
    EXPECT_GT(canvas_edge_painter_test::inkHeight(moved, 150, 50, 70), 0) << "the lower edge, once in view";
}

}  // namespace canvas_edge_painter_cull_test
