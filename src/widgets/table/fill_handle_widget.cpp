#include "widgets/table/fill_handle_widget.h"

#include <QtGui/QPainter>

#include <algorithm>

FillHandleLook fillHandleLook(const QColor& color, qreal t) {
    t = std::clamp(t, 0.0, 1.0);
    QColor lighter = color.toHsl();
    lighter.setHslF(lighter.hslHueF(), lighter.hslSaturationF(), std::clamp(lighter.lightnessF() + 0.2, 0.0, 1.0),
                    color.alphaF());
    auto mix = [t](const QColor& a, const QColor& b) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                                a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
    };
    QColor restingBorder = Qt::white;
    restingBorder.setAlphaF(0.7);
    return {10 + 2 * t, 1 + 0.5 * t, mix(color.toRgb(), lighter.toRgb()), mix(restingBorder, QColor(Qt::white))};
}

FillHandleWidget::FillHandleWidget(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(kSize, kSize);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    animation_.setDuration(100);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toReal();
        update();
    });
}

void FillHandleWidget::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    Q_EMIT colorChanged();
}

void FillHandleWidget::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    animation_.stop();
    animation_.setStartValue(progress_);
    animation_.setEndValue(hovered ? 1.0 : 0.0);
    animation_.start();
    Q_EMIT hoveredChanged();
}

void FillHandleWidget::paint(QPainter* painter) {
    const FillHandleLook look = fillHandleLook(color_, progress_);
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF square(width() / 2 - look.squareSize / 2, height() / 2 - look.squareSize / 2, look.squareSize,
                        look.squareSize);
    painter->setPen(QPen(look.border, look.borderWidth));
    painter->setBrush(look.fill);
    painter->drawRect(square.adjusted(look.borderWidth / 2, look.borderWidth / 2, -look.borderWidth / 2,
                                      -look.borderWidth / 2));
}

void FillHandleWidget::hoverEnterEvent(QHoverEvent*) { setHovered(true); }
void FillHandleWidget::hoverLeaveEvent(QHoverEvent*) { setHovered(false); }

void FillHandleWidget::mousePressEvent(QMouseEvent* event) {
    activePointer_ = 0;
    event->accept();
    Q_EMIT down(0, event->globalPosition(), qint64(event->timestamp()));
}

void FillHandleWidget::mouseMoveEvent(QMouseEvent* event) {
    if (activePointer_ == 0) Q_EMIT moved(0, event->globalPosition());
}

void FillHandleWidget::mouseReleaseEvent(QMouseEvent*) {
    if (activePointer_ != 0) return;
    activePointer_.reset();
    Q_EMIT up(0);
}

void FillHandleWidget::mouseUngrabEvent() {
    if (activePointer_ != 0) return;
    activePointer_.reset();
    Q_EMIT canceled(0);
}

void FillHandleWidget::touchEvent(QTouchEvent* event) {
    for (const QEventPoint& p : event->points()) {
        const int id = p.id() + 1;  // 0 is the mouse
        switch (p.state()) {
        case QEventPoint::Pressed:
            if (!activePointer_) activePointer_ = id;
            Q_EMIT down(id, p.globalPosition(), qint64(p.timestamp()));
            break;
        case QEventPoint::Updated:
            if (activePointer_ == id) Q_EMIT moved(id, p.globalPosition());
            break;
        case QEventPoint::Released:
            if (activePointer_ == id) {
                activePointer_.reset();
                Q_EMIT up(id);
            }
            break;
        default:
            break;
        }
    }
    event->accept();
}

void FillHandleWidget::touchUngrabEvent() {
    if (!activePointer_ || *activePointer_ == 0) return;
    const int id = *activePointer_;
    activePointer_.reset();
    Q_EMIT canceled(id);
}
