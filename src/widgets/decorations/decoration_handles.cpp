#include "widgets/decorations/decoration_handles.h"

#include "utils/color_utils.h"

#include <QtGui/QColor>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>

SelectionHandle decorationHandleAt(QPointF point, const QRectF& rect) {
    return hitHandle(point, rect, kDecorationHandleHitRadius);
}

std::optional<Qt::CursorShape> decorationHandleCursor(SelectionHandle hovered, bool rotating) {
    switch (hovered) {
    case SelectionHandle::none:
        return std::nullopt;
    case SelectionHandle::rotate:
        return rotating ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    case SelectionHandle::scaleTopLeft:
    case SelectionHandle::scaleBottomRight:
        return Qt::SizeFDiagCursor;
    case SelectionHandle::scaleTopRight:
    case SelectionHandle::scaleBottomLeft:
        return Qt::SizeBDiagCursor;
    case SelectionHandle::scaleTopEdge:
    case SelectionHandle::scaleBottomEdge:
        return Qt::SizeVerCursor;
    case SelectionHandle::scaleLeftEdge:
    case SelectionHandle::scaleRightEdge:
        return Qt::SizeHorCursor;
    }
    return std::nullopt;
}

std::optional<DecorationHandleDrag> DecorationHandleDrag::begin(QPointF press, const QRectF& rect, double scale,
                                                                double rotation) {
    const SelectionHandle h = decorationHandleAt(press, rect);
    if (h == SelectionHandle::none) return std::nullopt;
    DecorationHandleDrag d;
    d.handle_ = h;
    d.startScale_ = scale;
    d.startRotation_ = rotation;
    d.startRect_ = rect;
    d.startHandlePos_ = handlePosition(h, rect);
    return d;
}

double DecorationHandleDrag::scale() const {
    const QPointF pivot = pivotForHandle(handle_, startRect_);
    const QPointF s = startHandlePos_ - pivot;
    const QPointF c = startHandlePos_ + accum_ - pivot;
    const double len2 = s.x() * s.x() + s.y() * s.y();
    const double factor = len2 >= 1e-6 ? (c.x() * s.x() + c.y() * s.y()) / len2 : 1.0;
    return std::clamp(startScale_ * factor, 0.1, 20.0);
}

double DecorationHandleDrag::rotation(bool snap) const {
    const QPointF c = startRect_.center();
    const QPointF now = startHandlePos_ + accum_ - c;
    const QPointF start = startHandlePos_ - c;
    const double angle = startRotation_ + std::atan2(now.y(), now.x()) - std::atan2(start.y(), start.x());
    return snapRotation(snap, angle);
}

void paintDecorationHandles(QPainter& painter, const QRectF& box, const QColor& paper, SelectionHandle hoverHandle,
                            bool dragging) {
    QPainter* p = &painter;
    const QColor ink = QVgetHighContrastInkColor(paper);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QColor tether = ink;
    tether.setAlphaF(dragging ? 0.8 : 0.4);
    p->setPen(QPen(tether, 1));
    const QPointF top(box.center().x(), box.top());
    p->drawLine(top, handlePosition(SelectionHandle::rotate, box));
    QColor faint = ink;
    faint.setAlphaF(0.55);
    const SelectionHandle hovered = dragging ? SelectionHandle::none : hoverHandle;
    for (SelectionHandle h : {SelectionHandle::scaleTopLeft, SelectionHandle::scaleTopRight, SelectionHandle::scaleBottomRight,
                              SelectionHandle::scaleBottomLeft, SelectionHandle::scaleTopEdge, SelectionHandle::scaleRightEdge,
                              SelectionHandle::scaleBottomEdge, SelectionHandle::scaleLeftEdge, SelectionHandle::rotate}) {
        const bool hot = h == hoverHandle;
        const double grow = h == hovered ? 1.15 : 1.0;
        const QPointF c = handlePosition(h, box);
        p->setPen(QPen(hot ? ink : faint, 1.5));
        p->setBrush(hot ? ink : paper);
        if (h == SelectionHandle::rotate) {
            p->drawEllipse(c, 5 * grow, 5 * grow);
        } else {
            const double half = 4.5 * grow;
            p->drawRoundedRect(QRectF(c - QPointF(half, half), QSizeF(2 * half, 2 * half)), 2, 2);
        }
    }
    p->restore();
}
