#pragma once
// Qt's pointer events as ink capture reads them, for every view that takes
// ink: the drawing block and the handwriting over a note's page.
#include "core/ink/ink_pointer_event.h"

#include <QtCore/QtMath>
#include <QtGui/QEventPoint>
#include <QtGui/QPointingDevice>
#include <QtGui/QTabletEvent>
#include <QtGui/QTouchEvent>

namespace tessik::ink_pointer_input {

inline InkPointerEvent fromSinglePoint(const QSinglePointEvent* e, InkPointerKind kind) {
    InkPointerEvent p;
    p.pointerId = e->points().isEmpty() ? 0 : e->points().first().id();
    p.kind = kind;
    p.timeUs = qint64(e->timestamp()) * 1000;
    p.position = e->position();
    return p;
}

// At `local`, the view's own place for it; the pen's eraser end reads as an
// inverted stylus.
inline InkPointerEvent fromTablet(const QTabletEvent* e, QPointF local) {
    InkPointerEvent p = fromSinglePoint(e, e->pointerType() == QPointingDevice::PointerType::Eraser
                                               ? InkPointerKind::invertedStylus
                                               : InkPointerKind::stylus);
    p.position = local;
    p.pressure = e->pressure();
    p.tilt = qDegreesToRadians(e->xTilt());
    return p;
}

inline InkPointerEvent fromTouchPoint(const QTouchEvent* e, const QEventPoint& pt) {
    InkPointerEvent p;
    p.pointerId = pt.id();
    p.kind = InkPointerKind::touch;
    p.timeUs = qint64(e->timestamp()) * 1000;
    p.position = pt.position();
    return p;
}

}  // namespace tessik::ink_pointer_input
