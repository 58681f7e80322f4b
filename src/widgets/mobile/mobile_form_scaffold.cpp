#include "widgets/mobile/mobile_form_scaffold.h"

#include <QtCore/QMetaMethod>
#include <QtQuick/QQuickWindow>

#include <algorithm>

namespace mobile_form {

double revealOffset(double fieldTop, double fieldHeight, double viewportHeight, double contentHeight) {
    const double target = fieldTop - kRevealAlignment * (viewportHeight - fieldHeight);
    const double maxOffset = std::max(0.0, contentHeight - viewportHeight);
    return std::clamp(target, 0.0, maxOffset);
}

}  // namespace mobile_form

using namespace mobile_form;

MobileFormScaffoldState::MobileFormScaffoldState(QObject* parent) : QObject(parent) {}

void MobileFormScaffoldState::setFlickable(QQuickItem* f) {
    if (flickable_ == f) return;
    for (const auto& c : std::as_const(flickableConnections_)) disconnect(c);
    flickableConnections_.clear();
    flickable_ = f;
    if (f) {
        // Every change of the form's size or its content's size.
        const QMetaMethod update = metaObject()->method(metaObject()->indexOfMethod("updateCanScroll()"));
        for (const char* name : {"contentHeight", "height"}) {
            const QMetaProperty p = f->metaObject()->property(f->metaObject()->indexOfProperty(name));
            if (p.hasNotifySignal()) flickableConnections_.append(connect(f, p.notifySignal(), this, update));
        }
        flickableConnections_.append(
            connect(f, &QQuickItem::windowChanged, this, [this](QQuickWindow* w) { watchWindow(w); }));
    }
    watchWindow(f ? f->window() : nullptr);
    updateCanScroll();
    Q_EMIT flickableChanged();
}

void MobileFormScaffoldState::watchWindow(QQuickWindow* window) {
    if (window_ == window) return;
    disconnect(focusConnection_);
    disconnect(firstFrameConnection_);
    disconnect(revealConnection_);
    window_ = window;
    if (!window) return;
    focusConnection_ = connect(window, &QQuickWindow::activeFocusItemChanged, this,
                               [this] { focusChanged(window_ ? window_->activeFocusItem() : nullptr); });
    // Once the page has been laid out and drawn.
    firstFrameConnection_ = connect(window, &QQuickWindow::frameSwapped, this, &MobileFormScaffoldState::updateCanScroll,
                               Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
}

void MobileFormScaffoldState::changeLayout(double& field, double value) {
    value = std::max(0.0, value);
    if (field == value) return;
    const bool fadeBefore = fadeVisible();
    field = value;
    Q_EMIT layoutChanged();
    if (fadeVisible() != fadeBefore) Q_EMIT fadeVisibleChanged();
}

void MobileFormScaffoldState::setKeyboardInset(double k) { changeLayout(keyboardInset_, k); }

void MobileFormScaffoldState::setSystemBottomInset(double i) { changeLayout(systemBottomInset_, i); }

void MobileFormScaffoldState::setPageHeight(double h) { changeLayout(pageHeight_, h); }

void MobileFormScaffoldState::setCanPop(bool c) {
    if (canPop_ == c) return;
    canPop_ = c;
    Q_EMIT canPopChanged();
}

double MobileFormScaffoldState::minContentHeight() const {
    return std::max(0.0, pageHeight_ - 2 * kPadding - kBarAllowance - keyboardInset_);
}

void MobileFormScaffoldState::updateCanScroll() {
    if (!flickable_) return;
    const double maxExtent = flickable_->property("contentHeight").toDouble() - flickable_->height();
    const bool can = maxExtent > 0;
    if (can == canScroll_) return;
    const bool fadeBefore = fadeVisible();
    canScroll_ = can;
    Q_EMIT canScrollChanged();
    if (fadeVisible() != fadeBefore) Q_EMIT fadeVisibleChanged();
}

QQuickItem* MobileFormScaffoldState::contentItem() const {
    return flickable_ ? flickable_->property("contentItem").value<QQuickItem*>() : nullptr;
}

bool MobileFormScaffoldState::insideForm(QQuickItem* item) const {
    QQuickItem* content = contentItem();
    if (!content) return false;
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (p == content) return true;
    }
    return false;
}

bool MobileFormScaffoldState::focusChanged(QQuickItem* focused) {
    // Only fields of this form, and only while the keyboard covers part of the page.
    if (!focused || focused == lastFocused_ || !keyboardUp() || !insideForm(focused)) return false;
    lastFocused_ = focused;
    if (window_) {
        disconnect(revealConnection_);
        revealConnection_ = connect(
            window_, &QQuickWindow::frameSwapped, this,
            [this] {
                if (window_) reveal(window_->activeFocusItem());
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        window_->update();
    }
    return true;
}

void MobileFormScaffoldState::reveal(QQuickItem* focused) {
    QQuickItem* content = contentItem();
    if (!focused || !content || !insideForm(focused)) return;
    const QRectF r = focused->mapRectToItem(content, QRectF(0, 0, focused->width(), focused->height()));
    Q_EMIT revealRequested(revealOffset(r.top(), r.height(), flickable_->height(),
                                        flickable_->property("contentHeight").toDouble()));
}

bool MobileFormScaffoldState::handleBack() {
    if (canPop_) Q_EMIT popRequested();
    return canPop_;
}

void MobileClusterScrollFadeController::setVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    Q_EMIT visibleChanged();
}
