#include "widgets/diagram/diagram_picture_item.h"

#include <QtGui/QPainter>

#include <algorithm>

DiagramPictureItem::DiagramPictureItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void DiagramPictureItem::setImage(const QImage& image) {
    if (image.cacheKey() == image_.cacheKey()) return;
    image_ = image;
    update();
    Q_EMIT imageChanged();
}

QRectF DiagramPictureItem::fitted(QSizeF picture, QSizeF box) {
    if (picture.isEmpty() || box.isEmpty()) return {};
    const double scale = std::min(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF size = picture * scale;
    return QRectF(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

void DiagramPictureItem::paint(QPainter* painter) {
    if (image_.isNull()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(fitted(QSizeF(image_.size()), size()), image_);
}

void DiagramPictureItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}
