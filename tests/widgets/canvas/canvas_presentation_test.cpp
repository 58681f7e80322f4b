// The slides of a presented whiteboard: which groups are slides and in what
// order, what each slide holds, the bar's title and the keys.
#include "widgets/canvas/canvas_presentation.h"

#include <gtest/gtest.h>

namespace tessik::test_canvas_presentation {

CanvasNode node(const QString& id, const QString& type, double y = 0, int z = 0, bool frame = false,
                std::optional<QStringList> children = std::nullopt) {
    CanvasNode n;
    n.id = id;
    n.type = type;
    n.y = y;
    n.zIndex = z;
    n.isFrame = frame;
    n.children = std::move(children);
    return n;
}

CanvasEdge edge(const QString& id, const QString& from, const QString& to) {
    CanvasEdge e;
    e.id = id;
    e.fromNode = from;
    e.toNode = to;
    return e;
}

QStringList ids(const QList<CanvasNode>& nodes) {
    QStringList out;
    for (const CanvasNode& n : nodes) out << n.id;
    return out;
}

TEST(CanvasPresentationFrames, FramedGroupsByZIndexThenHigherFirst) {
    CanvasData d;
    d.nodes << node("low", "group", 300, 0, true) << node("plain", "group", 0, -5) << node("high", "group", 100, 0, true)
            << node("back", "group", 900, -1, true) << node("text", "text", 0, -9, true);
    EXPECT_EQ(ids(canvasPresentationFrames(d)), (QStringList{"back", "high", "low"}))
        << "groups not marked and other nodes are no slides";
    EXPECT_TRUE(canvasPresentationFrames(CanvasData{}).isEmpty());
}

TEST(CanvasPresentationSlides, TheFrameItsListedNodesAndTheEdgesBetweenThem) {
    CanvasData d;
    d.version = 7;
    d.viewport.x = 50;
    d.viewport.zoom = 2;
    d.viewport.snapToGrid = true;
    d.nodes << node("b", "text") << node("inner", "group", 0, 0, false, QStringList{"deep"}) << node("deep", "text")
            << node("a", "text") << node("out", "text")
            << node("f", "group", 0, 0, true, QStringList{"a", "b", "inner", "gone"});
    d.edges << edge("ab", "a", "b") << edge("fa", "f", "a") << edge("a-out", "a", "out") << edge("deep-a", "deep", "a");
    Decoration deco;
    d.decorations << deco;
    const CanvasData slide = canvasSlideDataForFrame(d, d.nodes.last());
    EXPECT_EQ(ids(slide.nodes), (QStringList{"f", "b", "inner", "a"}))
        << "the frame, then its listed nodes in board order; a child group's own nodes and missing ids left out";
    QStringList edges;
    for (const CanvasEdge& e : slide.edges) edges << e.id;
    EXPECT_EQ(edges, (QStringList{"ab", "fa"})) << "no edge leaves the slide";
    EXPECT_EQ(slide.version, 7);
    EXPECT_EQ(slide.viewport, CanvasViewport{}) << "at the origin, zoom 1, no snapping, before the fit";
    EXPECT_TRUE(slide.decorations.isEmpty());

    const CanvasData alone = canvasSlideDataForFrame(d, node("empty", "group", 0, 0, true));
    EXPECT_EQ(ids(alone.nodes), QStringList{"empty"}) << "a frame without children is a slide of itself";
}

TEST(CanvasPresentationController, TheTitleThePageKeysAndOneExit) {
    CanvasPresentationController::Inputs in;
    in.data.nodes << node("f1", "group", 0, 0, true) << node("f2", "group", 100, 0, true) << node("f3", "group", 200, 0, true);
    in.frames = canvasPresentationFrames(in.data);
    int exits = 0;
    CanvasPresentationController show(in, [&] { ++exits; });
    QList<int> pages;
    QObject::connect(&show, &CanvasPresentationController::pageRequested, [&](int i) { pages << i; });
    EXPECT_EQ(show.count(), 3);
    EXPECT_EQ(show.title(), QStringLiteral("Start Presentation  ·  1 / 3"));
    EXPECT_FALSE(show.canPrev());

    struct Press {
        int key;
        bool taken;
        QList<int> pages;
    };
    const QList<Press> first{{Qt::Key_Left, true, {}}, {Qt::Key_PageUp, true, {}}, {Qt::Key_A, false, {}},
                             {Qt::Key_Right, true, {1}}, {Qt::Key_Down, true, {1}}, {Qt::Key_Space, true, {1}},
                             {Qt::Key_PageDown, true, {1}}};
    for (const Press& p : first) {
        pages.clear();
        EXPECT_EQ(show.key(p.key), p.taken) << p.key;
        EXPECT_EQ(pages, p.pages) << p.key;
    }
    show.setIndex(2);
    EXPECT_EQ(show.position(), QStringLiteral("3 / 3"));
    pages.clear();
    EXPECT_TRUE(show.key(Qt::Key_PageDown)) << "taken on the last slide too";
    EXPECT_TRUE(pages.isEmpty()) << "but nothing moves";
    EXPECT_TRUE(show.key(Qt::Key_Up));
    EXPECT_EQ(pages, QList<int>{1});
    show.setIndex(5);
    EXPECT_EQ(show.index(), 2) << "no page outside the slides";

    EXPECT_TRUE(show.key(Qt::Key_Escape));
    show.exit();
    EXPECT_EQ(exits, 1) << "left once";
}

TEST(CanvasPresentationController, AMissingPaperIsBlackWithWhiteInk) {
    CanvasPresentationController::Inputs in;
    CanvasPresentationController show(in, [] {});
    EXPECT_EQ(show.paperColor(), QColor(Qt::black));
    EXPECT_EQ(show.inkColor().red(), 255);
    in.paperHex = QStringLiteral("#FFFFFF");
    CanvasPresentationController white(in, [] {});
    EXPECT_EQ(white.paperColor(), QColor(Qt::white));
}

}  // namespace tessik::test_canvas_presentation
