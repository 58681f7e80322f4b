#include "widgets/ink_canvas/canvas_ink_renderer.h"

#include "support/coro.h"
#include "support/ink_memory_vault.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPointingDevice>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace canvas_ink_renderer_test {

using namespace std::chrono_literals;

void settle(int ms = 30) {
    QTimer end;
    end.setSingleShot(true);
    end.start(ms);
    while (end.isActive()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// A surface in a window of its own on the offscreen platform, its store on
// memory, the block's attribute reports recorded.
struct Scene {
    ink_memory_vault::Vault vault;
    InkStrokeStore store{vault.vault(), vault.timers->clock(), vault.timers};
    QList<InkCanvasAttrs> reports;
    QQuickWindow window;
    CanvasInkRenderer* canvas = nullptr;

    explicit Scene(InkCanvasAttrs attrs = small(), std::function<void(Scene&)> before = {}) {
        if (before) before(*this);
        CanvasInkRenderer::Inputs in;
        in.noteId = QStringLiteral("n1");
        in.blockId = QStringLiteral("b1");
        in.attrs = attrs;
        in.pagePaperColorHex = QStringLiteral("#FFFFFF");
        in.onAttrsChanged = [this](const InkCanvasAttrs& a) { reports << a; };
        window.resize(420, 320);
        canvas = new CanvasInkRenderer(in, &store, window.contentItem());
        canvas->setPosition(QPointF(10, 10));
        canvas->setSize(QSizeF(400, 300));
        window.show();
        settle();
    }
    ~Scene() { delete canvas; }

    // A canvas that fits the view, so canvas and view pixels are the same.
    static InkCanvasAttrs small() {
        InkCanvasAttrs a;
        a.width = 400;
        a.height = 300;
        a.paperStyle = QStringLiteral("blank");
        return a;
    }
    QList<InkStroke> stored() {
        runSync(store.flushAll());
        if (reports.isEmpty() || !reports.last().strokeBlobId) return {};
        return vault.strokesOf(QStringLiteral("n1"), *reports.last().strokeBlobId);
    }
    void edit() {
        QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(200, 150));
        settle();
        ASSERT_TRUE(canvas->editing());
    }
    // Mouse strokes in window coordinates, moves 10 ms apart.
    void mouseStroke(QList<QPoint> points) {
        QTest::mousePress(&window, Qt::LeftButton, {}, points.first());
        for (int i = 1; i < points.size(); ++i) QTest::mouseMove(&window, points[i], 10);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, points.last(), 10);
        settle();
    }
    QImage frame() {
        canvas->update();
        settle(60);
        return window.grabWindow();
    }
};

QList<QPoint> row(int y, int x0 = 60, int x1 = 360) {
    QList<QPoint> out;
    for (int x = x0; x <= x1; x += 20) out << QPoint(x, y);
    return out;
}

std::unique_ptr<QPointingDevice> stylusDevice() {
    return std::make_unique<QPointingDevice>(
        QStringLiteral("test stylus"), 4242, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure | QInputDevice::Capability::XTilt |
            QInputDevice::Capability::YTilt,
        1, 3);
}

void tablet(QQuickWindow& w, const QPointingDevice* dev, QEvent::Type type, QPointF at, double pressure, double xTilt,
            QPointingDevice::PointerType pointer = QPointingDevice::PointerType::Pen, ulong timeMs = 0) {
    Q_UNUSED(pointer);
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent e(type, dev, at, w.mapToGlobal(at), pressure, xTilt, 0, 0, 0, 0, {}, button, buttons);
    e.setTimestamp(timeMs);
    QCoreApplication::sendEvent(&w, &e);
}

TEST(CanvasInkRendererView, AStylusStrokeLandsInTheAttributesAndTheAttachment) {
    Scene s;
    s.edit();
    auto pen = stylusDevice();
    ulong t = 1000;
    tablet(s.window, pen.get(), QEvent::TabletPress, {60, 100}, 0.2, 30, QPointingDevice::PointerType::Pen, t);
    for (int x = 80; x <= 300; x += 20) tablet(s.window, pen.get(), QEvent::TabletMove, {double(x), 100}, 0.6, 30, {}, t += 10);
    tablet(s.window, pen.get(), QEvent::TabletRelease, {300, 100}, 0.6, 30, {}, t += 10);
    settle();
    ASSERT_EQ(s.reports.size(), 1) << "one report for one stroke";
    EXPECT_EQ(s.reports[0].strokeBlobId, QStringLiteral("res_ink_1"));
    EXPECT_EQ(s.reports[0].strokeCount, 1);
    const QList<InkStroke> stored = s.stored();
    ASSERT_EQ(stored.size(), 1) << "no synthesised mouse press drew it twice";
    const InkStroke& stroke = stored[0];
    EXPECT_EQ(stroke.tool, InkTool::pen);
    EXPECT_GE(stroke.points.size(), 12);
    ASSERT_TRUE(stroke.points[0].pressure());
    EXPECT_NEAR(*stroke.points[0].pressure(), 0.2, 1e-6);
    EXPECT_NEAR(*stroke.points.last().pressure(), 0.6, 1e-6);
    // Tilt comes in degrees and is kept in radians; the blob keeps tilt only
    // with both angles, which capture never gives.
    const InkStroke live = s.canvas->surface().strokes().first();
    ASSERT_TRUE(live.points[0].tiltX());
    EXPECT_NEAR(*live.points[0].tiltX(), M_PI / 6, 1e-6);
    EXPECT_NEAR(stroke.points[0].y(), 90, 1e-6) << "window to canvas coordinates";

    // The eraser end of the pen draws as an inverted stylus, pressure kept.
    auto eraser = std::make_unique<QPointingDevice>(
        QStringLiteral("test stylus eraser"), 4242, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    tablet(s.window, eraser.get(), QEvent::TabletPress, {60, 200}, 0.5, 0, {}, t += 500);
    tablet(s.window, eraser.get(), QEvent::TabletMove, {160, 200}, 0.5, 0, {}, t += 10);
    tablet(s.window, eraser.get(), QEvent::TabletRelease, {200, 200}, 0.5, 0, {}, t += 10);
    settle();
    ASSERT_EQ(s.canvas->surface().strokes().size(), 2);
    EXPECT_TRUE(s.canvas->surface().strokes()[1].points[0].pressure());
}

TEST(CanvasInkRendererView, ThePixelEraserCutsAStrokeAndOneUndoRestoresIt) {
    Scene s;
    s.edit();
    s.mouseStroke(row(110));
    ASSERT_EQ(s.canvas->surface().strokes().size(), 1);
    const QList<InkStroke> drawn = s.canvas->surface().strokes();
    s.canvas->surface().setTool(InkTool::eraserPixel);
    s.mouseStroke({QPoint(210, 60), QPoint(210, 90), QPoint(210, 120), QPoint(210, 150)});
    ASSERT_EQ(s.canvas->surface().strokes().size(), 2) << "cut in two";
    EXPECT_EQ(s.stored().size(), 2);
    QTest::keyClick(&s.window, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(s.canvas->surface().strokes(), drawn);
    // The blob keeps single precision: the same stroke, to a float.
    const QList<InkStroke> stored = s.stored();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, drawn[0].id);
    ASSERT_EQ(stored[0].points.size(), drawn[0].points.size());
    EXPECT_NEAR(stored[0].points[8].x(), drawn[0].points[8].x(), 1e-3);
    EXPECT_EQ(s.reports.last().strokeCount, 1);
}

TEST(CanvasInkRendererView, ALockedNoteShowsItsStateAndTakesNoEditing) {
    InkCanvasAttrs a = Scene::small();
    a.strokeBlobId = QStringLiteral("res_ink_locked");
    Scene s(a, [](Scene& sc) { sc.vault.lockedNotes.insert(QStringLiteral("n1")); });
    settle();
    setInterfaceChinese(false);
    EXPECT_EQ(s.canvas->stateText(), QStringLiteral("Unlock the note to draw here"));
    setInterfaceChinese(true);
    EXPECT_EQ(s.canvas->stateText(), QStringLiteral("请先解锁笔记以开始书写"));
    setInterfaceChinese(false);
    QTest::mouseDClick(&s.window, Qt::LeftButton, {}, QPoint(200, 150));
    settle();
    EXPECT_FALSE(s.canvas->editing());
    // The text is drawn in the middle of an otherwise blank block.
    const QImage img = s.frame();
    int inked = 0;
    for (int x = 60; x < 360; ++x) inked += qGray(img.pixel(x, 160)) < 200;
    EXPECT_GT(inked, 10);
    EXPECT_TRUE(s.reports.isEmpty()) << "nothing is written";
}

// The note's text holds the keyboard; a single tap on the drawing's preview
// takes it away without editing, a read-only drawing leaves it.
TEST(CanvasInkRendererView, ASingleTapOnThePreviewTakesTheKeyboardAway) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        InkCanvasAttrs a = Scene::small();
        QQuickItem* text = nullptr;
        Scene s(a, [&](Scene& sc) {
            text = new QQuickItem(sc.window.contentItem());
            text->setSize(QSizeF(10, 10));
        });
        if (readOnly) {
            CanvasInkRenderer::Inputs in = s.canvas->inputs();
            in.readOnly = true;
            s.canvas->setInputs(in);
        }
        s.window.requestActivate();
        text->forceActiveFocus();
        settle();
        ASSERT_TRUE(text->hasActiveFocus());
        QTest::mouseClick(&s.window, Qt::LeftButton, {}, QPoint(200, 150));
        settle();
        EXPECT_EQ(text->hasActiveFocus(), readOnly);
        EXPECT_FALSE(s.canvas->editing());
        EXPECT_FALSE(s.canvas->hasActiveFocus());
        if (!readOnly) {
            // The double tap after it still starts editing, with the keyboard.
            QTest::mouseDClick(&s.window, Qt::LeftButton, {}, QPoint(200, 150));
            settle();
            EXPECT_TRUE(s.canvas->editing());
            EXPECT_TRUE(s.canvas->hasActiveFocus());
        }
    }
}

TEST(CanvasInkRendererView, AWheelStepZoomsAboutThePointer) {
    InkCanvasAttrs a = Scene::small();
    Scene s(a);
    QWheelEvent before(QPointF(100, 100), s.window.mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton, {},
                       Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&s.window, &before);
    EXPECT_EQ(s.canvas->zoom(), 1) << "not while previewing";
    s.edit();
    const QPointF local(150, 90);  // window (160, 100)
    const QPointF under = *s.canvas->surface().viewport().matrix().unmap(local);
    QWheelEvent up(QPointF(160, 100), s.window.mapToGlobal(QPointF(160, 100)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&s.window, &up);
    EXPECT_NEAR(s.canvas->zoom(), 1.1, 1e-9);
    const QPointF after = s.canvas->surface().viewport().matrix().map(under);
    EXPECT_NEAR(after.x(), local.x(), 1e-6);
    EXPECT_NEAR(after.y(), local.y(), 1e-6);
}

TEST(CanvasInkRendererView, TwoFingersTapToUndoAndOneDraws) {
    // Outlives the window that saw it.
    const std::unique_ptr<QPointingDevice> finger{QTest::createTouchDevice()};
    QPointingDevice* touch = finger.get();
    Scene s;
    s.edit();
    QTest::touchEvent(&s.window, touch).press(0, QPoint(100, 100));
    QTest::touchEvent(&s.window, touch).move(0, QPoint(140, 100));
    QTest::touchEvent(&s.window, touch).move(0, QPoint(200, 100));
    QTest::touchEvent(&s.window, touch).release(0, QPoint(220, 100));
    settle();
    ASSERT_EQ(s.canvas->surface().strokes().size(), 1) << "a finger draws";
    QTest::touchEvent(&s.window, touch).press(1, QPoint(100, 200)).press(2, QPoint(160, 200));
    QTest::touchEvent(&s.window, touch).release(1, QPoint(100, 200)).release(2, QPoint(160, 200));
    settle();
    EXPECT_TRUE(s.canvas->surface().strokes().isEmpty()) << "two fingers undo";
}

TEST(CanvasInkRendererView, TheFrameShowsTheStrokeOnThePaper) {
    Scene s;
    s.edit();
    s.canvas->surface().setPrefs(InkTool::pen, {0xFFD02020, 6});
    // Above the minimap, which sits over the dock of a block this narrow.
    s.mouseStroke(row(100, 80, 340));
    const QImage img = s.frame();
    auto near = [](QRgb a, QColor b, int tol) {
        return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
               std::abs(qBlue(a) - b.blue()) <= tol;
    };
    int red = 0;
    for (int x = 120; x <= 300; x += 10) red += near(img.pixel(x, 100), QColor(0xD0, 0x20, 0x20), 40);
    EXPECT_GE(red, 17) << "the stroke's colour along its path";
    for (int x = 120; x <= 300; x += 30) {
        EXPECT_TRUE(near(img.pixel(x, 70), Qt::white, 6)) << "paper above it at " << x;
        EXPECT_TRUE(near(img.pixel(x, 130), Qt::white, 6)) << "paper below it at " << x;
    }
}

}  // namespace canvas_ink_renderer_test

namespace canvas_ink_renderer_test {

TEST(CanvasInkRendererView, ATapOnTheMinimapCentresTheViewThereAndDrawsNothing) {
    InkCanvasAttrs a = Scene::small();
    a.width = 1200;
    a.height = 900;
    a.embedHeight = 300;
    Scene s(a);
    s.edit();
    settle();
    const double zoom = s.canvas->zoom();
    // The map (140 × 105) sits 10 from the right edge and 10 above the
    // 52-px dock: its centre in the window is (10 + 400 − 80, 10 + 248 − 62.5).
    QTest::mouseClick(&s.window, Qt::LeftButton, {}, QPoint(330, 196));
    settle();
    EXPECT_TRUE(s.canvas->surface().strokes().isEmpty());
    const InkViewMatrix m = s.canvas->surface().viewport().matrix();
    EXPECT_EQ(m.scale, zoom) << "the zoom stays";
    // The canvas point under the map's centre lands in the middle of the
    // block's view, not at the canvas's own middle off screen.
    const QPointF centre = m.map(QPointF(600, 450));
    EXPECT_NEAR(centre.x(), 200, 8);
    EXPECT_NEAR(centre.y(), 150, 8);
}

}  // namespace canvas_ink_renderer_test

namespace canvas_ink_renderer_test {

TEST(CanvasInkRendererView, TheMinimapShowsEachNewStroke) {
    Scene s;
    s.edit();
    s.canvas->surface().setPrefs(InkTool::pen, {0xFF000000, 20});
    // The map (140 × 105 for 400 × 300) covers window x 260..400, y 143..248
    // above the dock; a canvas row y maps to 143 + y × 105 / 300.
    auto darkInMap = [&](int canvasY) {
        const QImage img = s.frame();
        const int y = 143 + canvasY * 105 / 300;
        int dark = 0;
        for (int x = 270; x < 390; ++x) dark += qGray(img.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_EQ(darkInMap(40), 0);
    s.mouseStroke(row(50, 40, 380));
    EXPECT_GT(darkInMap(40), 40) << "the first stroke";
    s.mouseStroke(row(100, 40, 380));
    EXPECT_GT(darkInMap(90), 40) << "a later stroke too, not the map drawn before it";
}

// Qt merges the moves queued behind each other into the last one; a busy
// canvas would keep a drag's ends alone (a lasso as a line). From entering
// edit mode, before any press, it keeps every move; leaving, or going while
// editing, gives the setting back.
TEST(CanvasInkRendererView, EditingKeepsEveryPointerMoveAndLeavingGivesTheSettingBack) {
    const auto merged = [] { return QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents); };
    const bool before = merged();
    const auto restore = qScopeGuard([before] { QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, before); });
    // As the display's platform has it.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
    {
        Scene s;
        EXPECT_TRUE(merged()) << "a preview changes nothing";
        s.edit();
        EXPECT_FALSE(merged());
        QTest::keyClick(&s.window, Qt::Key_Escape);
        settle();
        ASSERT_FALSE(s.canvas->editing());
        EXPECT_TRUE(merged());
        s.edit();
        EXPECT_FALSE(merged());
    }
    EXPECT_TRUE(merged()) << "a canvas that went while editing lets go";
}

}  // namespace canvas_ink_renderer_test
