#include "utils/color_utils.h"
#include "widgets/canvas/infinite_canvas_painter.h"

#include <gtest/gtest.h>

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <memory>

namespace infinite_canvas_painter_test {

CanvasNode probe(const QString& id, double x, double y, const QString& type = QStringLiteral("probe")) {
    CanvasNode n;
    n.id = id;
    n.type = type;
    n.x = x;
    n.y = y;
    n.width = 100;
    n.height = 50;
    return n;
}

// Records which nodes the layer asks to draw, in drawing order.
class RecordingRenderer : public CanvasNodeRenderer {
public:
    explicit RecordingRenderer(QStringList* painted) : painted_(painted) {}
    void paint(QPainter&, const CanvasNode& node, const QRectF&, const CanvasContext&) const override {
        painted_->append(node.id);
    }

private:
    QStringList* painted_;
};

class CanvasLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerBuiltInCanvasRenderers();
        CanvasNodeRendererRegistry::instance().registerRenderer(QStringLiteral("probe"),
                                                                std::make_shared<RecordingRenderer>(&painted));
    }
    void TearDown() override {
        CanvasNodeRendererRegistry::instance().registerRenderer(QStringLiteral("probe"),
                                                                std::make_shared<UnknownNodeRenderer>());
    }
    QImage paint(InfiniteCanvasWidgetState& s, const QSizeF& size = QSizeF(400, 300)) {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        paintInfiniteCanvas(p, s, size);
        return image;
    }
    QStringList painted;
};

TEST_F(CanvasLayerTest, NodesNearTheViewAreDrawnInZOrder) {
    CanvasData data;
    // The view spans canvas (0, 0) to (400, 300).
    data.nodes = {probe(QStringLiteral("near"), 400 + 40, 0), probe(QStringLiteral("far"), 400 + 60, 0),
                  probe(QStringLiteral("top"), 10, 10), probe(QStringLiteral("under"), 20, 20),
                  probe(QStringLiteral("above"), 30, 30)};
    data.nodes[2].zIndex = 2;
    InfiniteCanvasSettings w;
    w.data = &data;
    InfiniteCanvasWidgetState s(w);
    s.setViewSize(QSizeF(400, 300));
    paint(s);
    EXPECT_EQ(painted, (QStringList{QStringLiteral("near"), QStringLiteral("under"), QStringLiteral("above"),
                                    QStringLiteral("top")}))
        << "40 units outside is drawn, 60 is not; equal zIndex keeps document order, higher comes last";
}

TEST_F(CanvasLayerTest, HandlesGridAndMinimapOnlyInAnEditableView) {
    CanvasData data;
    data.viewport.snapToGrid = true;
    data.nodes = {probe(QStringLiteral("a"), 100, 100)};
    const QColor paper = Qt::white;
    for (const bool readOnly : {false, true}) {
        InfiniteCanvasSettings w;
        w.data = &data;
        w.readOnly = readOnly;
        InfiniteCanvasWidgetState s(w);
        s.setViewSize(QSizeF(400, 300));
        s.selectAll();
        const QImage image = paint(s);
        const QColor corner = image.pixelColor(95, 100);  // the top left handle's border
        const QColor dot = image.pixelColor(24, 24);        // a grid dot
        const QColor map = image.pixelColor(400 - 8 - 80, 300 - 8 - 50);
        EXPECT_EQ(corner != paper, !readOnly) << (readOnly ? "read-only" : "editable");
        EXPECT_EQ(dot != paper, !readOnly);
        EXPECT_EQ(map != paper, !readOnly);
    }
}

// Pixels of the middle band that are not the paper: the hint's text.
int inkedInMiddle(const QImage& image) {
    int n = 0;
    for (int y = image.height() / 2 - 20; y < image.height() / 2 + 20; ++y)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white)) ++n;
    return n;
}

TEST_F(CanvasLayerTest, TheHintCardShowsOnAnEmptyEditableBoardOnly) {
    CanvasData data;
    for (const bool readOnly : {false, true}) {
        InfiniteCanvasSettings w;
        w.data = &data;
        w.readOnly = readOnly;
        InfiniteCanvasWidgetState s(w);
        s.setViewSize(QSizeF(400, 300));
        EXPECT_EQ(inkedInMiddle(paint(s)) > 50, !readOnly) << (readOnly ? "read-only" : "editable");
        if (readOnly) continue;
        s.setExporting(true);
        EXPECT_EQ(inkedInMiddle(paint(s)), 0) << "none in a picture";
        s.setExporting(false);
        data.nodes = {probe(QStringLiteral("far"), 2000, 2000)};
        EXPECT_EQ(inkedInMiddle(paint(s)), 0) << "gone with the first node";
        data.nodes.clear();
    }
}

TEST_F(CanvasLayerTest, TheMarqueeIsInkOverTheSameAreaWhicheverWayItWasDragged) {
    CanvasData data;
    data.nodes = {probe(QStringLiteral("far"), 2000, 2000)};
    InfiniteCanvasSettings w;
    w.data = &data;
    InfiniteCanvasWidgetState s(w);
    s.setViewSize(QSizeF(400, 300));
    s.setModifiers(Qt::ShiftModifier);
    s.onScaleStart(QPointF(300, 200));
    s.onScaleUpdate(QPointF(100, 50));
    const QImage image = paint(s);
    EXPECT_NE(image.pixelColor(200, 120), QColor(Qt::white)) << "filled inside";
    EXPECT_LT(image.pixelColor(200, 120).lightness(), 255);
    EXPECT_GT(image.pixelColor(200, 120).lightness(), 235) << "a faint fill";
    EXPECT_EQ(image.pixelColor(50, 120), QColor(Qt::white)) << "nothing left of it";
    EXPECT_EQ(image.pixelColor(350, 120), QColor(Qt::white)) << "nothing right of it";
    EXPECT_LT(image.pixelColor(100, 120).lightness(), image.pixelColor(200, 120).lightness()) << "a darker border";
}

TEST(CanvasReadableLabel, SizesKeptAtEveryZoom) {
    QFont f;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    const QFontMetricsF fm(f);
    const auto width = [&](const char* text) { return fm.horizontalAdvance(QLatin1String(text)) + 22.4; };
    const struct {
        const char* name;
        QString type;
        std::optional<QString> text;
        std::optional<QString> title;
        std::optional<QString> shape;
        std::optional<double> expected;
    } cases[] = {
        {"one word", QStringLiteral("text"), QStringLiteral("Plan"), {}, {}, width("Plan")},
        {"first line without blanks", QStringLiteral("text"), QStringLiteral("  Plan\nmore"), {}, {}, width("Plan")},
        {"empty text", QStringLiteral("text"), QString(), {}, {}, std::nullopt},
        {"a circle", QStringLiteral("text"), QStringLiteral("Plan"), {}, QStringLiteral("circle"), std::nullopt},
        {"a rect", QStringLiteral("text"), QStringLiteral("Plan"), {}, QStringLiteral("rect"), width("Plan")},
        {"note title", QStringLiteral("note_ref"), {}, QStringLiteral("Notes"), {}, width("Notes")},
        {"note without title or id", QStringLiteral("note_ref"), {}, {}, {}, std::nullopt},
        {"a group", QStringLiteral("group"), QStringLiteral("Plan"), {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        CanvasNode n = probe(QStringLiteral("n"), 0, 0, c.type);
        n.text = c.text;
        n.targetTitle = c.title;
        n.shape = c.shape;
        const auto min = canvasReadableLabelMinimum(n, std::nullopt);
        ASSERT_EQ(min.has_value(), c.expected.has_value()) << c.name;
        if (min) {
            EXPECT_NEAR(min->width(), *c.expected, 1e-6) << c.name;
            EXPECT_EQ(min->height(), 20) << c.name;
        }
    }
    CanvasData data;
    data.nodes = {probe(QStringLiteral("t"), 0, 0, QStringLiteral("text"))};
    data.nodes[0].width = 140;
    data.nodes[0].height = 44;
    data.nodes[0].text = QStringLiteral("Plan");
    InfiniteCanvasSettings w;
    w.data = &data;
    w.initialViewport = CanvasViewport{0, 0, 0.1};
    InfiniteCanvasWidgetState s(w);
    const QRectF box = canvasNodeScreenBox(s, data.nodes[0]);
    EXPECT_EQ(box.height(), 20) << "14 × 4.4 at zoom 0.1, kept readable";
    EXPECT_NEAR(box.width(), width("Plan"), 1e-6);
}

}  // namespace infinite_canvas_painter_test
