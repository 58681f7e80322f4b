#include "core/ink/ink_multi_finger_gesture.h"
#include "core/ink/ink_stroke_collector.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <cmath>
#include <numbers>

namespace ink_capture_test {

InkPointerEvent ev(int id, InkPointerKind kind, qint64 tUs, double x, double y, double pressure = 0, double tilt = 0) {
    InkPointerEvent e;
    e.pointerId = id;
    e.kind = kind;
    e.timeUs = tUs;
    e.position = QPointF(x, y);
    e.pressure = pressure;
    e.tilt = tilt;
    return e;
}

// A collector on a driven wall clock that records what it reports.
struct Rig {
    qint64 wallUs = 1'000'000;
    qint64 nextId = 1;
    QList<InkStroke> updates;
    QList<InkStroke> completed;
    int cancels = 0;
    InkStrokeCollectorController controller;
    InkStrokeCollector collector{config(), &controller};

    InkStrokeCollector::Config config() {
        InkStrokeCollector::Config c;
        c.tool = InkTool::pencil;
        c.color = 0xFF2C2C2C;
        c.width = 2;
        c.layerId = 3;
        c.nextStrokeId = [this] { return nextId++; };
        c.onUpdate = [this](const InkStroke& s) { updates << s; };
        c.onComplete = [this](const InkStroke& s) { completed << s; };
        c.onCancel = [this] { ++cancels; };
        c.nowUs = [this] { return wallUs; };
        return c;
    }
};

TEST(OneEuroFilter, FollowsTheStepsAndPassesRepeatedTimesThrough) {
    OneEuroFilter f(2.5, 0.03);
    EXPECT_EQ(f.filter(0, 10), 10) << "the first value passes unchanged";
    // 8 ms later, x = 20: te = 0.008, derivative cutoff 1 Hz.
    const double te = 0.008;
    const double ad = 1 / (1 + (1 / (2 * std::numbers::pi)) / te);
    const double edx = ad * (20 - 10) / te;
    const double cutoff = 2.5 + 0.03 * std::abs(edx);
    const double a = 1 / (1 + (1 / (2 * std::numbers::pi * cutoff)) / te);
    const double expected = a * 20 + (1 - a) * 10;
    EXPECT_NEAR(f.filter(8000, 20), expected, 1e-12);
    EXPECT_GT(expected, 10);
    EXPECT_LT(expected, 20);
    EXPECT_EQ(f.filter(8000, 35), 35) << "the same time returns the value unfiltered";
    EXPECT_EQ(f.filter(4000, 40), 40) << "a time going back also passes it through";
}

TEST(InkStrokeCollector, KeepsOneSampleEvery8msAndAlwaysTheFirstAndLast) {
    Rig r;
    ASSERT_TRUE(r.collector.pointerDown(ev(1, InkPointerKind::mouse, 0, 0, 0)));
    // Moves 5 ms apart: 5 and 15 are under 8 ms after the last kept one.
    const qint64 times[] = {5000, 10000, 15000, 20000};
    for (qint64 t : times) r.collector.pointerMove(ev(1, InkPointerKind::mouse, t, t / 1000.0, 0));
    r.collector.pointerUp(ev(1, InkPointerKind::mouse, 23000, 23, 0));
    ASSERT_EQ(r.completed.size(), 1);
    // Down, 10 ms, 20 ms and the up 3 ms later, kept though it is close.
    EXPECT_EQ(r.completed[0].points.size(), 4);
    EXPECT_EQ(r.updates.size(), 3) << "the down and the two kept moves";
    const InkStroke& s = r.completed[0];
    EXPECT_EQ(s.id, 1);
    EXPECT_EQ(s.layerId, 3);
    EXPECT_EQ(s.tool, InkTool::pencil);
    EXPECT_EQ(s.color, 0xFF2C2C2Cu);
    EXPECT_FALSE(s.textured);
    EXPECT_EQ(s.points[0].x(), 0) << "the down sample is not smoothed";
    EXPECT_EQ(s.points[1].x(), 10) << "the first move starts the filter, unchanged";
    EXPECT_LT(s.points[2].x(), 20) << "later moves are smoothed";
    EXPECT_GT(s.points[2].x(), 10);
    EXPECT_FALSE(r.collector.isDrawing());
}

TEST(InkStrokeCollector, ChoosesWhichPointerMayDraw) {
    struct Case {
        const char* name;
        InkPointerEvent down;
        qint64 lastStylusLiftUs;  // < 0: no stylus stroke first
        bool draws;
    };
    InkPointerEvent secondary = ev(1, InkPointerKind::mouse, 0, 0, 0);
    secondary.primaryButton = false;
    const Case cases[] = {
        {"primary mouse", ev(1, InkPointerKind::mouse, 1'000'000, 0, 0), -1, true},
        {"secondary mouse alone", secondary, -1, false},
        {"touch 300 ms after a stylus lift", ev(5, InkPointerKind::touch, 1'300'000, 0, 0), 1'000'000, false},
        {"touch 500 ms after a stylus lift", ev(5, InkPointerKind::touch, 1'500'000, 0, 0), 1'000'000, true},
        {"stylus right after a stylus lift", ev(2, InkPointerKind::stylus, 1'100'000, 0, 0), 1'000'000, true},
        {"touch without any stylus", ev(5, InkPointerKind::touch, 10, 0, 0), -1, true},
    };
    for (const Case& c : cases) {
        Rig r;
        if (c.lastStylusLiftUs >= 0) {
            r.collector.pointerDown(ev(2, InkPointerKind::stylus, c.lastStylusLiftUs - 20000, 0, 0, 0.5));
            r.collector.pointerUp(ev(2, InkPointerKind::stylus, c.lastStylusLiftUs, 1, 1, 0.5));
            r.completed.clear();
        }
        const bool took = r.collector.pointerDown(c.down);
        EXPECT_EQ(took, c.draws) << c.name;
        EXPECT_EQ(r.collector.isDrawing(), c.draws) << c.name;
    }
}

TEST(InkStrokeCollector, FollowsOnePointerAndIgnoresASecondFinger) {
    Rig r;
    r.collector.pointerDown(ev(1, InkPointerKind::touch, 0, 0, 0));
    EXPECT_FALSE(r.collector.pointerDown(ev(2, InkPointerKind::touch, 1000, 50, 50)));
    EXPECT_FALSE(r.collector.pointerMove(ev(2, InkPointerKind::touch, 20000, 60, 60)));
    EXPECT_FALSE(r.collector.pointerUp(ev(2, InkPointerKind::touch, 30000, 60, 60)));
    EXPECT_TRUE(r.completed.isEmpty());
    r.collector.pointerUp(ev(1, InkPointerKind::touch, 40000, 5, 5));
    ASSERT_EQ(r.completed.size(), 1);
    EXPECT_EQ(r.completed[0].points.size(), 2);
    EXPECT_EQ(r.nextId, 2) << "the ignored finger took no id";
}

TEST(InkStrokeCollector, ATapIsTwoPointsAtTheRawPosition) {
    Rig r;
    r.collector.pointerDown(ev(1, InkPointerKind::mouse, 0, 7, 9));
    r.wallUs += 4000;
    r.collector.pointerUp(ev(1, InkPointerKind::mouse, 4000, 8, 9));
    ASSERT_EQ(r.completed.size(), 1);
    const QList<InkPoint>& p = r.completed[0].points;
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(QPointF(p[1].x(), p[1].y()), QPointF(8, 9)) << "a fresh filter passes the first value";
    EXPECT_EQ(p[0].timestamp(), 0);
    EXPECT_EQ(p[1].timestamp(), 4000) << "wall time since the stroke began";
}

TEST(InkStrokeCollector, StylusPointsCarryPressureAndOneTiltTouchPointsNeither) {
    Rig r;
    r.collector.pointerDown(ev(1, InkPointerKind::invertedStylus, 0, 0, 0, 0.25, 0.5));
    r.collector.pointerUp(ev(1, InkPointerKind::invertedStylus, 9000, 3, 0, 0.75, 0.25));
    Rig t;
    t.collector.pointerDown(ev(4, InkPointerKind::touch, 0, 0, 0, 0.25, 0.5));
    t.collector.pointerUp(ev(4, InkPointerKind::touch, 9000, 3, 0, 0.75, 0.25));
    ASSERT_EQ(r.completed.size(), 1);
    ASSERT_EQ(t.completed.size(), 1);
    const InkPoint& last = r.completed[0].points.last();
    EXPECT_EQ(last.pressure(), 0.75);
    EXPECT_EQ(last.tiltX(), 0.25);
    EXPECT_FALSE(last.tiltY());
    for (const InkPoint& p : t.completed[0].points) {
        EXPECT_FALSE(p.pressure());
        EXPECT_FALSE(p.tiltX());
    }
}

TEST(InkStrokeCollector, CancelReportsCancelNeverCompleteAndAbortOutsideAStrokeDoesNothing) {
    Rig r;
    r.controller.cancelActiveStroke();
    EXPECT_EQ(r.cancels, 0);
    r.collector.pointerDown(ev(1, InkPointerKind::stylus, 0, 0, 0, 0.5));
    r.collector.pointerCancel(ev(1, InkPointerKind::stylus, 9000, 1, 1));
    EXPECT_EQ(r.cancels, 1);
    // A stylus cancel counts as a lift for palm rejection.
    EXPECT_FALSE(r.collector.pointerDown(ev(5, InkPointerKind::touch, 100'000, 0, 0)));

    r.collector.pointerDown(ev(1, InkPointerKind::mouse, 1'000'000, 0, 0));
    r.controller.cancelActiveStroke();
    EXPECT_EQ(r.cancels, 2);
    EXPECT_FALSE(r.collector.isDrawing());
    r.collector.pointerUp(ev(1, InkPointerKind::mouse, 1'010'000, 0, 0));
    EXPECT_TRUE(r.completed.isEmpty());

    // The controller follows the collector that attached last.
    InkStrokeCollector other(r.config(), &r.controller);
    other.pointerDown(ev(1, InkPointerKind::mouse, 2'000'000, 0, 0));
    r.collector.pointerDown(ev(1, InkPointerKind::mouse, 2'000'000, 0, 0));
    r.controller.cancelActiveStroke();
    EXPECT_FALSE(other.isDrawing());
    EXPECT_TRUE(r.collector.isDrawing());
}

// ---- Gestures ---------------------------------------------------------------------------

struct GestureRig {
    QStringList log;
    InkMultiFingerGestureDetector detector{callbacks(true)};
    InkMultiFingerGestureDetector::Callbacks callbacks(bool withCancel) {
        InkMultiFingerGestureDetector::Callbacks c;
        c.onMultiFingerStart = [this] { log << "start"; };
        c.onPanZoomStart = [this](QPointF p, double d) { log << QStringLiteral("pan %1,%2 %3").arg(p.x()).arg(p.y()).arg(d); };
        c.onPanZoomUpdate = [this](QPointF p, double d) { log << QStringLiteral("move %1,%2 %3").arg(p.x()).arg(p.y()).arg(d); };
        c.onPanZoomEnd = [this] { log << "end"; };
        if (withCancel) c.onPanZoomCancelled = [this] { log << "cancelled"; };
        c.onTwoFingerTap = [this] { log << "tap2"; };
        c.onThreeFingerTap = [this] { log << "tap3"; };
        return c;
    }
    void down(int id, qint64 ms, double x, double y, InkPointerKind k = InkPointerKind::touch) {
        detector.onPointerDown(ev(id, k, ms * 1000, x, y));
    }
    void move(int id, qint64 ms, double x, double y) { detector.onPointerMove(ev(id, InkPointerKind::touch, ms * 1000, x, y)); }
    void up(int id, qint64 ms, InkPointerKind k = InkPointerKind::touch) {
        detector.onPointerUp(ev(id, k, ms * 1000, 0, 0));
    }
};

TEST(InkMultiFingerGesture, TapsWithinTheTimeAndSlop) {
    struct Case {
        const char* name;
        int fingers;
        qint64 lastUpMs;
        double travel;  // of the first finger
        QStringList expected;
    };
    const Case cases[] = {
        {"two fingers in 300 ms", 2, 300, 0, {"start", "tap2"}},
        {"two fingers in 350 ms", 2, 350, 0, {"start", "tap2"}},
        {"two fingers in 400 ms", 2, 400, 0, {"start"}},
        {"three fingers", 3, 200, 0, {"start", "tap3"}},
        {"four fingers tap as three", 4, 200, 0, {"start", "tap3"}},
        {"two fingers within the slop", 2, 200, 24, {"start", "tap2"}},
        {"one finger", 1, 100, 0, {}},
    };
    for (const Case& c : cases) {
        GestureRig g;
        for (int i = 0; i < c.fingers; ++i) g.down(i + 1, 10 * i, 100 * i, 0);
        if (c.travel > 0) g.move(1, 50, c.travel, 0);
        for (int i = 0; i < c.fingers; ++i) g.up(i + 1, c.lastUpMs - (c.fingers - 1 - i));
        EXPECT_EQ(g.log, c.expected) << c.name;
    }
}

TEST(InkMultiFingerGesture, ThreeFingersWithOneMovingStartPanAndTapNothing) {
    GestureRig g;
    g.down(1, 0, 0, 0);
    g.down(2, 5, 100, 0);
    g.down(3, 10, 200, 0);
    g.move(3, 20, 230, 0);
    g.up(1, 40);
    g.up(2, 41);
    g.up(3, 42);
    EXPECT_EQ(g.log, (QStringList{"start", "pan 110,0 100", "end"}));
}

TEST(InkMultiFingerGesture, TwoFingerDragUpdatesUntilTheLastFingerLifts) {
    GestureRig g;
    g.down(1, 0, 0, 0);
    g.down(2, 5, 100, 0);
    g.move(1, 10, -30, 0);
    g.move(2, 20, 130, 0);
    g.move(1, 30, -40, 0);
    g.up(1, 40);
    g.move(2, 50, 150, 0);
    g.up(2, 60);
    EXPECT_EQ(g.log, (QStringList{"start", "pan 35,0 130", "move 50,0 160", "move 45,0 170", "end"}));
}

TEST(InkMultiFingerGesture, AStylusCancelsTheDragAndMutesFingersUntilItLifts) {
    GestureRig g;
    g.down(1, 0, 0, 0);
    g.down(2, 5, 100, 0);
    g.move(1, 10, -30, 0);
    g.down(9, 20, 50, 50, InkPointerKind::stylus);
    g.move(1, 30, -60, 0);
    g.down(3, 40, 10, 10);
    g.down(4, 41, 20, 10);
    g.up(3, 50);
    g.up(4, 51);
    EXPECT_EQ(g.log, (QStringList{"start", "pan 35,0 130", "cancelled"}));
    EXPECT_EQ(g.detector.trackedFingers(), 0);
    g.up(9, 60, InkPointerKind::stylus);
    g.down(5, 100, 0, 0);
    g.down(6, 110, 10, 0);
    g.up(5, 150);
    g.up(6, 160);
    EXPECT_EQ(g.log.mid(3), (QStringList{"start", "tap2"}));

    // Without a cancel callback the end stands in for it.
    GestureRig plain;
    InkMultiFingerGestureDetector d(plain.callbacks(false));
    d.onPointerDown(ev(1, InkPointerKind::touch, 0, 0, 0));
    d.onPointerDown(ev(2, InkPointerKind::touch, 1, 100, 0));
    d.onPointerMove(ev(1, InkPointerKind::touch, 2, 40, 0));
    d.onPointerDown(ev(9, InkPointerKind::invertedStylus, 3, 0, 0));
    EXPECT_EQ(plain.log, (QStringList{"start", "pan 70,0 60", "end"}));
}

TEST(InkMultiFingerGesture, MiceAreIgnored) {
    GestureRig g;
    g.down(1, 0, 0, 0, InkPointerKind::mouse);
    g.down(2, 0, 10, 0, InkPointerKind::mouse);
    g.up(1, 10, InkPointerKind::mouse);
    g.up(2, 10, InkPointerKind::mouse);
    EXPECT_TRUE(g.log.isEmpty());
}

}  // namespace ink_capture_test
