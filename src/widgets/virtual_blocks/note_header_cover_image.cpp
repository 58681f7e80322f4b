#include "widgets/virtual_blocks/note_header_cover_image.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

NoteHeaderCoverImage::NoteHeaderCoverImage(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void NoteHeaderCoverImage::setImage(const QImage& image) {
    image_ = image;
    update();
    Q_EMIT changed();
}

void NoteHeaderCoverImage::setRadius(double r) {
    if (radius_ == r) return;
    radius_ = r;
    update();
    Q_EMIT changed();
}

void NoteHeaderCoverImage::paint(QPainter* painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    const QRectF box(0, 0, width(), height());
    const double scale = std::max(box.width() / image_.width(), box.height() / image_.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF source((image_.width() - shown.width()) / 2, (image_.height() - shown.height()) / 2, shown.width(),
                        shown.height());
    QPainterPath clip;
    clip.addRoundedRect(box, radius_, radius_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(box, image_, source);
}
