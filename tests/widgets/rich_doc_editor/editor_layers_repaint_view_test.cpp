// The painted layers around the editing surface repaint only for a change:
// the editor hands them their paper, colours and extent again at every edit
// and scroll, and a repaint of the paper redrew the editor's whole area.
#include "widgets/rich_doc_editor/rich_doc_editor_layers.h"

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace editor_layers_repaint_view_test {

template <typename Layer>
class Counted : public Layer {
public:
    using Layer::Layer;
    void paint(QPainter* p) override {
        ++paints;
        Layer::paint(p);
    }
    int paints = 0;
};

// Draws a frame and hands back how many paints it took.
template <typename Layer>
int paintsInAFrame(QQuickWindow& window, Counted<Layer>& layer) {
    const int before = layer.paints;
    bool swapped = false;
    auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window.update();
    const bool drawn = QTest::qWaitFor([&swapped] { return swapped; }, 5000);
    QObject::disconnect(c);
    EXPECT_TRUE(drawn) << "no frame was drawn";
    return layer.paints - before;
}

// A grid: plain paper is a rectangle, never painted.
PaperBackgroundSpec paper(double scroll) {
    PaperBackgroundSpec s;
    s.paperStyle = QStringLiteral("grid");
    s.paper = QColor(0xFAF7EE);
    s.lineColor = QColor(0x8899AA);
    s.lineSpacing = 24;
    s.scrollOffset = scroll;
    return s;
}

LinedBackgroundSpec lines(double scroll) {
    LinedBackgroundSpec s;
    s.scrollOffset = scroll;
    s.top = 40;
    s.color = QColor(0x8899AA);
    return s;
}

template <typename Layer>
struct Case {
    const char* name;
    // Sets what the layer shows; `changed` differs from what it showed before.
    std::function<void(Layer&, bool changed)> set;
};

template <typename Layer>
void checkRepaintsOnlyForAChange(const Case<Layer>& c) {
    SCOPED_TRACE(c.name);
    QQuickWindow window;
    window.resize(300, 200);
    auto* layer = new Counted<Layer>(window.contentItem());
    layer->setSize(QSizeF(300, 200));
    c.set(*layer, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    paintsInAFrame(window, *layer);
    ASSERT_GT(layer->paints, 0) << "the layer never painted";

    c.set(*layer, false);
    EXPECT_EQ(paintsInAFrame(window, *layer), 0) << "the same look painted again";
    c.set(*layer, true);
    EXPECT_EQ(paintsInAFrame(window, *layer), 1) << "a new look did not paint";
    delete layer;
}

// Paper of one colour shows as a rectangle of it: a painted node would keep
// pictures the size of the page for it. A pattern or rules are painted.
TEST(EditorLayersRepaint, PlainPaperIsARectangleOfItsColour) {
    QQuickWindow window;
    window.resize(300, 200);
    auto* layer = new Counted<EditorBackdropItem>(window.contentItem());
    layer->setSize(QSizeF(300, 200));
    PaperBackgroundSpec plain = paper(0);
    plain.paperStyle = QStringLiteral("plain");
    layer->setPaper(plain);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto shownAt = [&](QPoint at) {
        paintsInAFrame(window, *layer);
        return QColor(window.grabWindow().pixel(at));
    };
    struct Step {
        const char* name;
        std::function<void()> set;
        QColor shown;  // at the middle, between the grid's lines; invalid: not checked
        bool painted;
    };
    PaperBackgroundSpec cream = plain;
    cream.paperStyle = QStringLiteral("cream");
    const Step steps[] = {
        {"plain", [] {}, QColor(0xFAF7EE), false},
        {"a grid", [&] { layer->setPaper(paper(0)); }, QColor(), true},
        {"cream", [&] { layer->setPaper(cream); }, QColor(0xFFFBF2), false},
        {"rules over plain paper", [&] { layer->setLines(lines(0)); }, QColor(), true},
        {"the rules taken away", [&] { layer->setLines(std::nullopt); }, QColor(0xFFFBF2), false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int before = layer->paints;
        s.set();
        const QColor shown = shownAt(QPoint(150, 100));
        if (s.shown.isValid()) EXPECT_EQ(shown.name(), s.shown.name());
        EXPECT_EQ(layer->paints > before, s.painted);
    }
    delete layer;
}

TEST(EditorLayersRepaint, EachLayerPaintsAgainOnlyWhenWhatItShowsChanged) {
    const Case<EditorBackdropItem> backdrops[] = {
        {"the paper", [](EditorBackdropItem& l, bool changed) { l.setPaper(paper(changed ? 30 : 0)); }},
        {"the rules",
         [](EditorBackdropItem& l, bool changed) {
             l.setPaper(paper(0));
             l.setLines(lines(changed ? 30 : 0));
         }},
        {"the rules taken away",
         [](EditorBackdropItem& l, bool changed) {
             l.setPaper(paper(0));
             l.setLines(changed ? std::nullopt : std::optional<LinedBackgroundSpec>(lines(0)));
         }},
    };
    for (const auto& c : backdrops) checkRepaintsOnlyForAChange(c);

    const Case<EditorLoadingOverlayItem> overlays[] = {
        {"the loading card's colours",
         [](EditorLoadingOverlayItem& l, bool changed) { l.setColors(Qt::black, changed ? QColor(0x202020) : Qt::white); }},
        {"the loading card's size",
         [](EditorLoadingOverlayItem& l, bool changed) {
             l.setLoadingText(QString(changed ? 4096 : 2048, QLatin1Char('x')));
         }},
    };
    for (const auto& c : overlays) checkRepaintsOnlyForAChange(c);

    const Case<EditorScrollBarItem> bars[] = {
        {"the scroll bar's ink",
         [](EditorScrollBarItem& l, bool changed) {
             l.setExtent(0, 800, 200);
             l.setInk(changed ? QColor(0x336699) : Qt::black, false);
         }},
    };
    for (const auto& c : bars) checkRepaintsOnlyForAChange(c);
}

}  // namespace editor_layers_repaint_view_test
