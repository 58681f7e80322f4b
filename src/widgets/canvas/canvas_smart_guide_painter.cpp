#include "widgets/canvas/canvas_smart_guide_painter.h"

#include <QtGui/QPen>

void SmartGuidePainter::paint(QPainter& p, const QSizeF&) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(color_, 1));
    for (const SmartGuideLine& line : hit_.lines) {
        const double at = line.position * zoom_ + (line.axis == SmartGuideAxis::vertical ? offset_.x() : offset_.y());
        if (line.axis == SmartGuideAxis::vertical) {
            p.drawLine(QPointF(at, line.start * zoom_ + offset_.y()), QPointF(at, line.end * zoom_ + offset_.y()));
        } else {
            p.drawLine(QPointF(line.start * zoom_ + offset_.x(), at), QPointF(line.end * zoom_ + offset_.x(), at));
        }
    }
    p.restore();
}

bool SmartGuidePainter::shouldRepaint(const SmartGuidePainter& previous) const {
    return hit_.dx != previous.hit_.dx || hit_.dy != previous.hit_.dy || hit_.lines != previous.hit_.lines ||
           offset_ != previous.offset_ || zoom_ != previous.zoom_ || color_ != previous.color_;
}
