#include "core/app_settings/settings_service.h"
#include "platform/haptics.h"
#include "platform/url_launcher.h"
#include "utils/bilingual.h"
#include "utils/timer_source.h"
#include "widgets/canvas/canvas_minimap.h"
#include "widgets/canvas/infinite_canvas_painter.h"
#include "widgets/canvas/infinite_canvas_widget.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtGui/QPointingDevice>
#include <QtGui/QWheelEvent>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace infinite_canvas_widget_test {

CanvasNode card(const QString& id, double x, double y, double w, double h, const QString& type = QStringLiteral("text")) {
    CanvasNode n;
    n.id = id;
    n.type = type;
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    n.text = id.toUpper();
    return n;
}

// A small board in an 800 × 600 window, driven with Qt Test's pointer and
// key events; every report of the view is counted.
class InfiniteCanvasWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsService::smartGuidesEnabled = true;
        Haptics::setInstance(std::make_unique<MemoryHaptics>());
        data.nodes = {card(QStringLiteral("a"), 100, 100, 140, 60), card(QStringLiteral("b"), 420, 300, 140, 60),
                      card(QStringLiteral("c"), 100, 420, 140, 60)};
        CanvasNode web = card(QStringLiteral("w"), 420, 60, 300, 180, QStringLiteral("web_embed"));
        web.text.reset();
        web.url = QStringLiteral("https://example.org/page");
        web.embedTitle = QStringLiteral("Example page");
        data.nodes.append(web);
        window.resize(800, 600);
        view = new InfiniteCanvasWidget(window.contentItem());
        view->setSize(QSizeF(800, 600));
        InfiniteCanvasSettings w;
        w.data = &data;
        w.onChanged = [this](CanvasData&) { ++changes; };
        w.onViewportChanged = [this](const CanvasViewport&) { ++viewports; };
        w.onExit = [this] { ++exits; };
        view->setWidget(w, clock, timers);
        window.show();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        frames();
    }
    void TearDown() override {
        Haptics::setInstance(std::make_unique<DesktopHaptics>());
        SettingsService::smartGuidesEnabled = true;
    }

    void frames() {
        for (int i = 0; i < 3; ++i) {
            QSignalSpy drawn(&window, &QQuickWindow::afterFrameEnd);
            window.update();
            drawn.wait(2000);
        }
    }
    InfiniteCanvasWidgetState& state() { return *view->state(); }
    QPoint screen(double x, double y) { return state().canvasToScreen(QPointF(x, y)).toPoint(); }
    // Press, move in steps and release, as a hand on a mouse would.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(&window, Qt::LeftButton, mods, from);
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(&window, from + (to - from) * i / 4);
        QTest::mouseRelease(&window, Qt::LeftButton, mods, to);
        clock->advanceMs(1000);
    }
    void click(QPoint at, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(&window, Qt::LeftButton, mods, at);
        clock->advanceMs(1000);
    }
    void wheel(QPoint at, int angleY) {
        QWheelEvent e(at, window.mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
        QCoreApplication::sendEvent(&window, &e);
    }
    const CanvasNode& at(const char* id) { return *data.nodeById(QLatin1String(id)); }

    CanvasData data;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>(clock);
    QQuickWindow window;
    InfiniteCanvasWidget* view = nullptr;
    int changes = 0;
    int viewports = 0;
    int exits = 0;
};

TEST_F(InfiniteCanvasWidgetTest, MoveSnapsOntoAGuideWithOneReport) {
    // c dragged 5 right of a's left edge lands on it.
    drag(screen(170, 450), screen(175, 350));
    EXPECT_EQ(at("c").x, 100);
    EXPECT_EQ(at("c").y, 320);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state().selectedNodeIds().list(), QStringList{QStringLiteral("c")});
}

TEST_F(InfiniteCanvasWidgetTest, ResizeStopsAtTheMinimum) {
    click(screen(170, 130));
    ASSERT_EQ(view->selectedNodeCount(), 1);
    drag(screen(240, 160), screen(20, 20));
    EXPECT_EQ(at("a").width, 60);
    EXPECT_EQ(at("a").height, 40);
    EXPECT_EQ(QPointF(at("a").x, at("a").y), QPointF(100, 100)) << "the top left corner stays";
    EXPECT_EQ(changes, 1);
}

TEST_F(InfiniteCanvasWidgetTest, DragFromAConnectionPointConnectsTwoNodes) {
    click(screen(170, 130));
    drag(screen(240, 130), screen(430, 330));
    ASSERT_EQ(data.edges.size(), 1);
    EXPECT_EQ(data.edges[0].fromNode, QStringLiteral("a"));
    EXPECT_EQ(data.edges[0].toNode, QStringLiteral("b"));
    EXPECT_EQ(data.edges[0].fromSide, QStringLiteral("right"));
    EXPECT_EQ(data.edges[0].toSide, QStringLiteral("left"));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(state().edgeDragPreview());
}

TEST_F(InfiniteCanvasWidgetTest, ShiftDragOnEmptyCanvasSelectsByMarquee) {
    drag(screen(50, 50), screen(300, 500), Qt::ShiftModifier);
    EXPECT_EQ(state().selectedNodeIds().list(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(state().marqueeRect());
}

TEST_F(InfiniteCanvasWidgetTest, WheelAndPinchZoomStopAtTheirBounds) {
    for (int i = 0; i < 60; ++i) wheel(QPoint(400, 300), 120);
    EXPECT_EQ(view->zoom(), 5);
    for (int i = 0; i < 80; ++i) wheel(QPoint(400, 300), -120);
    EXPECT_EQ(view->zoom(), 0.1);
    EXPECT_EQ(viewports, 140) << "every step is reported";

    // The window hands touch moves on at its next frame.
    // Two fingers 4 apart, spread to 44: eleven times the zoom at the start.
    const std::unique_ptr<QPointingDevice> fingers{QTest::createTouchDevice()};
    QTest::touchEvent(&window, fingers.get()).press(0, QPoint(700, 550)).press(1, QPoint(704, 550));
    frames();
    QTest::touchEvent(&window, fingers.get()).move(0, QPoint(680, 550)).move(1, QPoint(724, 550));
    frames();
    EXPECT_NEAR(view->zoom(), 0.1 * 11, 1e-6);
    QTest::touchEvent(&window, fingers.get()).move(0, QPoint(500, 550)).move(1, QPoint(780, 550));
    frames();
    EXPECT_EQ(view->zoom(), 5) << "70 times is held at 5";
    QTest::touchEvent(&window, fingers.get()).move(0, QPoint(639, 550)).move(1, QPoint(641, 550));
    frames();
    EXPECT_EQ(view->zoom(), 0.1) << "half the start is held at 0.1";
    QTest::touchEvent(&window, fingers.get()).release(0, QPoint(639, 550)).release(1, QPoint(641, 550));
    frames();
    EXPECT_EQ(changes, 0);
}

TEST_F(InfiniteCanvasWidgetTest, CopyPasteDeleteAndEscapeFromTheKeyboard) {
    click(screen(170, 130));
    click(screen(490, 330), Qt::ShiftModifier);
    ASSERT_TRUE(view->hasActiveFocus()) << "a press gives the board the keyboard";
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(view->nodeCount(), 6);
    EXPECT_EQ(QPointF(data.nodes[4].x, data.nodes[4].y), QPointF(130, 130));
    EXPECT_EQ(changes, 1);
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(view->nodeCount(), 4) << "the pasted pair is deleted";
    EXPECT_EQ(changes, 2);
    click(screen(170, 130));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(view->selectedNodeCount(), 0);
    EXPECT_EQ(exits, 0);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(changes, 2);
}

TEST_F(InfiniteCanvasWidgetTest, DoubleClickEditsTextTypedInPlace) {
    QTest::mouseDClick(&window, Qt::LeftButton, {}, screen(170, 130));
    ASSERT_EQ(state().editingNodeId(), QStringLiteral("a"));
    for (const char c : {'x', ' ', 'y'}) QTest::keyClick(&window, c);
    QTest::keyClick(&window, Qt::Key_Backspace);
    EXPECT_EQ(at("a").text, QStringLiteral("Ax "));
    EXPECT_EQ(changes, 4) << "every change of the text is one report";
    QTest::keyClick(&window, Qt::Key_Home);
    QTest::keyClick(&window, 'z');
    QTest::keyClick(&window, Qt::Key_Delete);
    QTest::keyClick(&window, Qt::Key_End);
    QTest::keyClick(&window, Qt::Key_Left);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(at("a").text, QStringLiteral("zx\n ")) << "typed at the caret, which the arrows and Home and End move";
    EXPECT_EQ(view->nodeCount(), 4) << "Delete while typing deletes no node";
    EXPECT_EQ(changes, 7);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(state().editingNodeId());
}

// Two presses are a double click by when the user made them, not by when a
// busy board got to them: a board just shown over the whole window on a loaded
// machine handled the second press of a quick double click most of a second
// after the first, and no card was made.
TEST_F(InfiniteCanvasWidgetTest, DoubleClicksAreTimedByTheInputNotByWhenTheyAreHandled) {
    const auto press = [&](QPoint at, ulong timestamp, qint64 handledLaterMs) {
        clock->advanceMs(handledLaterMs);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, window.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
            e.setTimestamp(timestamp);
            QCoreApplication::sendEvent(&window, &e);
        }
    };
    const struct {
        const char* name;
        ulong apart;        // between the two presses, as the input system saw them
        qint64 handledMs;   // between the board handling them
        bool makesACard;
        QPointF at;         // on empty canvas
    } cases[] = {
        {"quick presses handled late", 80, 900, true, {320, 200}},
        {"slow presses handled at once", 600, 0, false, {320, 290}},
        {"quick presses handled at once", 80, 0, true, {320, 380}},
    };
    ulong now = 100000;
    for (const auto& c : cases) {
        const qsizetype before = data.nodes.size();
        const QPoint empty = screen(c.at.x(), c.at.y());
        press(empty, now, 0);
        press(empty, now + c.apart, c.handledMs);
        EXPECT_EQ(data.nodes.size(), before + (c.makesACard ? 1 : 0)) << c.name;
        if (c.makesACard) EXPECT_EQ(state().editingNodeId(), data.nodes.last().id) << c.name;
        QTest::keyClick(&window, Qt::Key_Escape);
        now += 10000;
        clock->advanceMs(1000);
    }
}

TEST_F(InfiniteCanvasWidgetTest, MinimapClickCentresThatPointAndIdleBoardsDrawNothing) {
    const QRectF frame = CanvasMinimap::frameIn(QSizeF(800, 600));
    const auto target = CanvasMinimap::canvasPointAt(data, QPointF(20, 20));
    ASSERT_TRUE(target);
    click((frame.topLeft() + QPointF(20, 20)).toPoint());
    const QPointF centre = state().screenToCanvas(QPointF(400, 300));
    EXPECT_NEAR(centre.x(), target->x(), 1e-6);
    EXPECT_NEAR(centre.y(), target->y(), 1e-6);
    EXPECT_EQ(viewports, 1);
    EXPECT_EQ(state().selectedNodeIds().size(), 0) << "the map's click selects nothing beneath";

    frames();
    const int painted = view->paintCount();
    QTest::mouseMove(&window, screen(150, 130));
    frames();
    const int hovered = view->paintCount();
    EXPECT_GT(hovered, painted) << "hovering a node shows its connection points";
    QTest::mouseMove(&window, screen(160, 135));
    QTest::qWait(50);
    frames();
    EXPECT_EQ(view->paintCount(), hovered + 0) << "moving within the same node draws nothing new";
}

TEST_F(InfiniteCanvasWidgetTest, TheWebCardOpensOnlyWebAddresses) {
    auto launcher = std::make_unique<MemoryUrlLauncher>();
    MemoryUrlLauncher* memory = launcher.get();
    UrlLauncher::setInstance(std::move(launcher));
    const auto button = webEmbedOpenButtonRect(at("w"), canvasNodeScreenBox(state(), at("w")), 13, false);
    ASSERT_TRUE(button);
    click(button->center().toPoint());
    ASSERT_EQ(memory->opened().size(), 1);
    EXPECT_EQ(memory->opened()[0], QUrl(QStringLiteral("https://example.org/page")));
    data.nodeById(QStringLiteral("w"))->url = QStringLiteral("file:///home/user/.ssh/id_rsa");
    click(button->center().toPoint());
    EXPECT_EQ(memory->opened().size(), 1) << "a stored file link opens nothing";
    EXPECT_EQ(changes, 0);
    UrlLauncher::setInstance(nullptr);
}

// Every node type, shape, border and edge style on one board, drawn in the
// window with the minimap, in both languages.
TEST_F(InfiniteCanvasWidgetTest, EveryNodeTypeShapeAndEdgeStyleIsDrawn) {
    QImage photo(40, 30, QImage::Format_ARGB32);
    photo.fill(QColor(0x22, 0x88, 0x22));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
    }
    CanvasData board;
    const QStringList shapes{QStringLiteral("rect"), QStringLiteral("rounded"), QStringLiteral("circle"),
                             QStringLiteral("diamond"), QStringLiteral("capsule"), QStringLiteral("hexagon")};
    for (int i = 0; i < shapes.size(); ++i) {
        CanvasNode n = card(QStringLiteral("s%1").arg(i), 20 + i * 125, 20, 110, 60);
        n.text = shapes[i];
        n.shape = shapes[i];
        if (i == 1) n.borderStyle = QStringLiteral("dashed");
        if (i == 4) n.borderStyle = QStringLiteral("none");
        if (i % 2 == 0) n.color = QStringLiteral("#BBDEFB");
        board.nodes.append(n);
    }
    CanvasNode group = card(QStringLiteral("g"), 20, 110, 330, 200, QStringLiteral("group"));
    group.label = QStringLiteral("Group");
    group.children = QStringList{QStringLiteral("r"), QStringLiteral("i")};
    CanvasNode ref = card(QStringLiteral("r"), 40, 150, 150, 90, QStringLiteral("note_ref"));
    ref.targetTitle = QStringLiteral("Meeting notes");
    CanvasNode untitled = card(QStringLiteral("r2"), 400, 110, 150, 60, QStringLiteral("note_ref"));
    CanvasNode image = card(QStringLiteral("i"), 210, 150, 120, 90, QStringLiteral("image"));
    image.resourceId = QStringLiteral("photo.png");
    CanvasNode file = card(QStringLiteral("f"), 400, 190, 150, 120, QStringLiteral("image"));
    file.resourceId = QStringLiteral("report.pdf");
    file.mime = QStringLiteral("application/pdf");
    CanvasNode web = card(QStringLiteral("w"), 570, 110, 200, 120, QStringLiteral("web_embed"));
    web.url = QStringLiteral("https://example.org/article");
    web.text.reset();
    CanvasNode odd = card(QStringLiteral("u"), 570, 250, 200, 60, QStringLiteral("mind_map"));
    CanvasNode pinned = card(QStringLiteral("p"), 20, 340, 120, 44);
    pinned.pinned = true;
    pinned.emojiBadge = QStringLiteral("★");
    pinned.text = QStringLiteral("Two\nlines");
    board.nodes.append({group, ref, image, untitled, file, web, odd, pinned});
    const QStringList styles{QStringLiteral("bezier"), QStringLiteral("straight"), QStringLiteral("orthogonal"),
                             QStringLiteral("bracket")};
    for (int i = 0; i < styles.size(); ++i) {
        CanvasEdge e;
        e.id = QStringLiteral("e%1").arg(i);
        e.fromNode = QStringLiteral("p");
        e.toNode = QStringLiteral("s%1").arg(i + 1) == QStringLiteral("s1") ? QStringLiteral("r") : QStringLiteral("u");
        e.style = styles[i];
        board.edges.append(e);
    }
    board.edges[0].toNode = QStringLiteral("r");
    board.edges[1].toNode = QStringLiteral("f");
    board.edges[1].dashed = true;
    board.edges[2].toNode = QStringLiteral("u");
    board.edges[2].label = QStringLiteral("next");
    board.edges[3].toNode = QStringLiteral("w");
    board.edges[3].arrowMode = QStringLiteral("both");
    InfiniteCanvasSettings w = state().widget();
    w.data = &board;
    w.loadResource = [&](const QString& id, CanvasNodeViewCache::BytesAnswer answer) {
        answer(id == QStringLiteral("photo.png") ? std::optional<QByteArray>(png) : std::nullopt);
    };
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        view->setWidget(w);
        click(screen(80, 50));
        QTest::mouseMove(&window, screen(450, 140));
        frames();
        const QImage shot = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
        if (const QByteArray dir = qgetenv("TESSIK_SAVE_GRABS"); !dir.isEmpty())
            shot.save(QString::fromLocal8Bit(dir) + (chinese ? QStringLiteral("/board_zh.png") : QStringLiteral("/board_en.png")));
        const auto px = [&](double x, double y) { return shot.pixelColor(screen(x, y)); };
        EXPECT_EQ(px(270, 195), QColor(0x22, 0x88, 0x22)) << "the image loaded through the host";
        EXPECT_EQ(px(25, 25), QColor(0xBB, 0xDE, 0xFB)) << "a rect keeps its corner";
        EXPECT_NE(px(271, 23), QColor(0xBB, 0xDE, 0xFB)) << "a circle does not";
        EXPECT_EQ(px(580, 255), QColor(0xF5, 0xF5, 0xF5)) << "the unknown type's box";
        const QRectF map = CanvasMinimap::frameIn(QSizeF(800, 600));
        EXPECT_NE(shot.pixelColor(map.center().toPoint()), QColor(Qt::white)) << "the minimap";
        EXPECT_EQ(state().selectedNodeIds().list(), QStringList{QStringLiteral("s0")});
    }
    setInterfaceChinese(false);
}

TEST_F(InfiniteCanvasWidgetTest, KeptCardPicturesFollowTheDocument) {
    const auto shot = [&] {
        frames();
        return window.grabWindow().convertToFormat(QImage::Format_ARGB32);
    };
    const QPoint inside = screen(110, 110);
    const QColor before = shot().pixelColor(inside);
    data.nodes[0].color = QStringLiteral("#FF0000");
    view->setWidget(state().widget());  // the host's rebuild after its own change
    EXPECT_EQ(shot().pixelColor(inside), QColor(Qt::red)) << "a recoloured card is drawn anew";
    EXPECT_NE(before, QColor(Qt::red));
    drag(screen(170, 130), screen(170, 230));
    ASSERT_EQ(at("a").y, 200);
    EXPECT_EQ(shot().pixelColor(screen(110, 210)), QColor(Qt::red)) << "a moved card keeps its picture, in its new place";
    EXPECT_NE(shot().pixelColor(inside), QColor(Qt::red));
}

TEST_F(InfiniteCanvasWidgetTest, TheMinimapFadesInOverAHundredAndFiftyMillisecondsThenDrawsNoMore) {
    const QPoint over = CanvasMinimap::frameIn(QSizeF(800, 600)).center().toPoint();
    QTest::mouseMove(&window, over);
    frames();
    EXPECT_EQ(view->minimapHover(), 0);
    timers->advance(std::chrono::milliseconds(75));
    EXPECT_NEAR(view->minimapHover(), 0.5, 0.01);
    timers->advance(std::chrono::milliseconds(100));
    EXPECT_EQ(view->minimapHover(), 1);
    // The frame that shows the fade's end falls on the next step at most.
    timers->advance(std::chrono::milliseconds(ambient_steps::kStepMs));
    EXPECT_EQ(timers->pendingCount(), 0) << "no step once the fade has arrived";
    frames();
    const int painted = view->paintCount();
    timers->advance(std::chrono::milliseconds(500));
    frames();
    EXPECT_EQ(view->paintCount(), painted);
    QTest::mouseMove(&window, QPoint(100, 400));
    timers->advance(std::chrono::milliseconds(150));
    EXPECT_EQ(view->minimapHover(), 0) << "and fades back when the pointer leaves";
    timers->advance(std::chrono::milliseconds(ambient_steps::kStepMs));
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST(InfiniteCanvasOffscreen, AReadOnlyViewRendersIntoAnImageWithoutChrome) {
    CanvasData data;
    CanvasNode red = card(QStringLiteral("r"), 0, 0, 200, 100);
    red.color = QStringLiteral("#FF0000");
    red.text = QString();
    red.shape = QStringLiteral("rect");
    CanvasNode odd = card(QStringLiteral("u"), 300, 0, 200, 100, QStringLiteral("mind_map"));
    CanvasNode photo = card(QStringLiteral("i"), 0, 110, 100, 40, QStringLiteral("image"));
    photo.resourceId = QStringLiteral("blue.png");
    data.nodes = {red, odd, photo};
    QImage blue(8, 8, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    blue.save(&buffer, "PNG");
    InfiniteCanvasImageOptions options;
    options.viewport = CanvasViewport{50, 50, 1};
    options.paperColorHex = QStringLiteral("#202020");
    options.loadResource = [&](const QString& id, CanvasNodeViewCache::BytesAnswer answer) {
        answer(id == QStringLiteral("blue.png") ? std::optional<QByteArray>(png) : std::nullopt);
    };
    const QImage image = renderInfiniteCanvasImage(data, QSizeF(600, 200), 3, options);
    ASSERT_EQ(image.size(), QSize(1800, 600));
    const auto px = [&](double x, double y) { return image.pixelColor(int(x * 3), int(y * 3)); };
    EXPECT_EQ(px(10, 10), QColor(0x20, 0x20, 0x20)) << "the paper";
    EXPECT_EQ(px(150, 100), QColor(Qt::red)) << "the node's own colour";
    EXPECT_EQ(px(360, 60), QColor(0xF5, 0xF5, 0xF5)) << "an unknown type draws the fallback box";
    EXPECT_EQ(px(560, 180), QColor(0x20, 0x20, 0x20)) << "no minimap in a read-only view";
    EXPECT_EQ(px(100, 180), QColor(Qt::blue)) << "the image, from the loader";
}

}  // namespace infinite_canvas_widget_test
