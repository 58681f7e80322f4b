#include "widgets/rich_doc_editor/touch_selection_handles.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

TouchSelectionHandleItem::TouchSelectionHandleItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    setSize(QSizeF(kSize, kSize + 4));
}

void TouchSelectionHandleItem::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void TouchSelectionHandleItem::placeAt(const QPointF& lineBottom) {
    setPosition(QPointF(lineBottom.x() - width() / 2, lineBottom.y()));
}

void TouchSelectionHandleItem::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color_);
    const double r = kSize / 2 - 2;
    // A stem up to the selection end and a knob under it.
    painter->drawRect(QRectF(width() / 2 - 1, 0, 2, 6));
    painter->drawEllipse(QPointF(width() / 2, height() - r - 1), r, r);
}

QPointF TouchSelectionHandleItem::inParent(QMouseEvent* event) const {
    return parentItem() ? mapToItem(parentItem(), event->position()) : event->position();
}

void TouchSelectionHandleItem::mousePressEvent(QMouseEvent* event) {
    dragging_ = true;
    setKeepMouseGrab(true);
    setKeepTouchGrab(true);
    const QPointF at = inParent(event);
    grabOffset_ = at - anchorPoint();
    if (onDragStart) onDragStart(at - grabOffset_);
    event->accept();
}

void TouchSelectionHandleItem::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    if (onDrag) onDrag(inParent(event) - grabOffset_);
    event->accept();
}

void TouchSelectionHandleItem::mouseReleaseEvent(QMouseEvent* event) {
    mouseUngrabEvent();
    event->accept();
}

void TouchSelectionHandleItem::mouseUngrabEvent() {
    if (!dragging_) return;
    dragging_ = false;
    setKeepMouseGrab(false);
    setKeepTouchGrab(false);
    if (onDragEnd) onDragEnd();
}
