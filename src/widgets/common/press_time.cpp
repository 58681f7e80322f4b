#include "widgets/common/press_time.h"

#include <QtGui/QPointerEvent>
#include <QtQuick/QQuickItem>

PressTime::~PressTime() {
    if (target_) target_->removeEventFilter(this);
}

QQuickItem* PressTime::target() const { return target_; }

void PressTime::setTarget(QQuickItem* target) {
    if (target_ == target) return;
    if (target_) target_->removeEventFilter(this);
    target_ = target;
    if (target_) target_->installEventFilter(this);
    Q_EMIT targetChanged();
}

bool PressTime::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == target_ && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                               type == QEvent::TouchBegin)) {
        const qint64 at = qint64(static_cast<QPointerEvent*>(event)->timestamp());
        if (at != at_) {
            at_ = at;
            Q_EMIT atChanged();
        }
    }
    return false;
}
