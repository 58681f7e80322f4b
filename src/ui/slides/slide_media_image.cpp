#include "ui/slides/slide_media_image.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

SlideMediaImage::SlideMediaImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void SlideMediaImage::setScreen(SlidesPresentationScreenState* screen) {
    if (screen == screen_) return;
    QObject::disconnect(mediaConnection_);
    screen_ = screen;
    if (screen_) {
        mediaConnection_ = connect(screen_, &SlidesPresentationScreenState::mediaChanged, this, [this](const QString& id) {
            if (id == resourceId_) refresh();
        });
    }
    Q_EMIT screenChanged();
    refresh();
}

void SlideMediaImage::setResourceId(const QString& id) {
    if (id == resourceId_) return;
    resourceId_ = id;
    Q_EMIT resourceIdChanged();
    refresh();
}

void SlideMediaImage::setFit(const QString& fit) {
    if (fit == fit_) return;
    fit_ = fit;
    Q_EMIT fitChanged();
    update();
}

void SlideMediaImage::setRadius(qreal radius) {
    if (radius == radius_) return;
    radius_ = radius;
    Q_EMIT radiusChanged();
    update();
}

void SlideMediaImage::setDecoded(SlideDecodedMedia* decoded) {
    if (decoded == decoded_) return;
    decoded_ = decoded;
    Q_EMIT decodedChanged();
    refresh();
}

void SlideMediaImage::refresh() {
    const QImage ready = decoded_ ? decoded_->image(resourceId_) : QImage();
    int status = 2;
    if (!ready.isNull()) {
        status = 1;
        image_ = ready;
    } else {
        status = screen_ ? screen_->mediaState(resourceId_) : 2;
        image_ = status == 1 ? screen_->mediaImage(resourceId_) : QImage();
    }
    if (status != status_) {
        status_ = status;
        Q_EMIT statusChanged();
    } else {
        Q_EMIT statusChanged();  // the picture itself may be another one
    }
    update();
}

void SlideMediaImage::paint(QPainter* painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    const QSizeF box(width(), height());
    const QSizeF picture = image_.size();
    QSizeF drawn = picture.scaled(box, fit_ == QLatin1String("cover") ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius_ > 0) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(QPointF(0, 0), box), radius_, radius_);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setClipPath(rounded);
    } else {
        painter->setClipRect(QRectF(QPointF(0, 0), box));
    }
    painter->drawImage(target, image_);
}
