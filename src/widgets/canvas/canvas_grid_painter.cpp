#include "widgets/canvas/canvas_grid_painter.h"

#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

void CanvasGridPainter::paint(QPainter& p, const QSizeF& size) const {
    const double step = spacing_ * zoom_;
    if (zoom_ < 0.25 || step < 6) return;
    QColor dot = color_;
    dot.setAlphaF(float(std::clamp(0.6 * zoom_, 0.15, 0.6)));
    const double radius = std::clamp(zoom_, 0.5, 1.5);
    const auto start = [step](double offset) {
        double r = std::fmod(offset, step);
        if (r < 0) r += step;
        return r - step;
    };
    QPainterPath dots;
    for (double x = start(offset_.x()); x <= size.width() + step; x += step) {
        for (double y = start(offset_.y()); y <= size.height() + step; y += step) dots.addEllipse(QPointF(x, y), radius, radius);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(dots, dot);
    p.restore();
}
