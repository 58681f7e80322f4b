#pragma once
// A pointer sample as the drawing surfaces hand it to capture and gestures,
// whatever the toolkit event it came from: the view turns tablet, mouse and
// touch events into these, so the policies are tested without a window.
#include <QtCore/QPointF>
#include <QtCore/QtGlobal>

enum class InkPointerKind { mouse, touch, stylus, invertedStylus, other };

struct InkPointerEvent {
    int pointerId = 0;
    InkPointerKind kind = InkPointerKind::mouse;
    // The event's own time, microseconds on any monotonic base.
    qint64 timeUs = 0;
    // Local to the surface's drawing area.
    QPointF position;
    // For a mouse: whether the primary button is pressed.
    bool primaryButton = true;
    // Stylus only; radians.
    double pressure = 0;
    double tilt = 0;

    bool isStylus() const { return kind == InkPointerKind::stylus || kind == InkPointerKind::invertedStylus; }
};
