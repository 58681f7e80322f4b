#include "widgets/ink_canvas/line_styles.h"

#include "core/ink/ink_paper.h"

#include <QtGui/QPainter>

LineStylePreview::LineStylePreview(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &LineStylePreview::lookChanged, this, [this] { update(); });
}

void LineStylePreview::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const double y = height() / 2;
    drawLineByStyle(p, QPointF(0, y), QPointF(width(), y), color_, lineStyle_, 1.5);
}
