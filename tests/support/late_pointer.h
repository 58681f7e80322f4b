#pragma once
// Pointer events handled after the keyboard has moved on, as a busy
// application handles a queued click or wheel step: the window system's
// keyboard state is set by a key event first, then the pointer event goes
// straight to the window carrying the keys it was made with.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>

#include <algorithm>

namespace late_pointer {

// The keyboard holds `keys` from now on (Shift, Control, both or none);
// true once the window system reports exactly that.
inline bool holdKeys(QWindow* window, Qt::KeyboardModifiers keys) {
    if (keys == Qt::NoModifier) {
        QTest::keyRelease(window, Qt::Key_Control, Qt::NoModifier);
    } else {
        QTest::keyPress(window, keys.testFlag(Qt::ControlModifier) ? Qt::Key_Control : Qt::Key_Shift, keys);
    }
    return QGuiApplication::queryKeyboardModifiers() == keys;
}

inline void mouse(QWindow* window, QEvent::Type type, QPoint at, Qt::KeyboardModifiers keys,
                  Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                     : type == QEvent::MouseMove     ? Qt::MouseButtons(Qt::LeftButton)
                                                                     : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(at), QPointF(window->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, buttons, keys);
    QCoreApplication::sendEvent(window, &e);
}

inline void click(QWindow* window, QPoint at, Qt::KeyboardModifiers keys) {
    mouse(window, QEvent::MouseButtonPress, at, keys);
    mouse(window, QEvent::MouseButtonRelease, at, keys);
}

// The time a window system stamps on its events, in ms, rising from event to
// event: a list reads a notch's speed from the time since the last one, and
// one with no time of its own (no press reached it yet) took every notch
// stamped 0 after the first as coming at no time since, and dropped it.
inline ulong eventTime() {
    static QElapsedTimer clock;
    static ulong last = 0;
    if (!clock.isValid()) clock.start();
    last = std::max(last + 1, ulong(clock.elapsed()) + 1);
    return last;
}

// One notch: positive `angle` is away from the user.
inline void wheel(QWindow* window, QPoint at, int angle, Qt::KeyboardModifiers keys) {
    QWheelEvent e(QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(), QPoint(0, angle), Qt::NoButton, keys,
                  Qt::NoScrollPhase, false);
    e.setTimestamp(eventTime());
    QCoreApplication::sendEvent(window, &e);
}

}  // namespace late_pointer
