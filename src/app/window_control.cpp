#include "app/window_control.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <QtCore/QCoreApplication>
#include <QtQuick/QQuickWindow>

void QuickWindowControl::showAndFocus() {
    if (!window_) return;
    // A window the window manager iconified (unmapped) may still read as
    // shown to Qt, which then defers the activation until a map that never
    // comes: it is brought back through the minimised state.
    if (window_->visibility() == QWindow::Minimized || (window_->isVisible() && !window_->isExposed())) {
        window_->showMinimized();
        window_->showNormal();
    }
    window_->show();
    window_->raise();
    window_->requestActivate();
}

void QuickWindowControl::hide() {
    if (window_) window_->hide();
}

void QuickWindowControl::destroy() {
    if (window_) window_->hide();
    // The page's closing handler is not asked again: the application ends.
    QCoreApplication::quit();
}

bool QuickWindowControl::isVisible() const { return window_ && window_->isVisible(); }

int QuickWindowControl::width() const { return window_ ? window_->width() : 0; }

QuickWindowControl::~QuickWindowControl() {
    for (const QMetaObject::Connection& c : frameConnections_) QObject::disconnect(c);
}

void QuickWindowControl::setWindow(QQuickWindow* window) {
    window_ = window;
    connectFrame();
}

std::optional<QRect> QuickWindowControl::frame() const {
    if (!window_) return std::nullopt;
    return window_->geometry();
}

bool QuickWindowControl::isMaximized() const {
    return window_ && (window_->windowStates() & Qt::WindowMaximized);
}

void QuickWindowControl::setFrame(const QRect& frame) {
    if (window_) window_->setGeometry(frame);
}

void QuickWindowControl::maximize() {
    if (window_) window_->showMaximized();
}

std::optional<QSize> QuickWindowControl::screenSize() const {
    QScreen* screen = window_ ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->availableVirtualSize();
}

void QuickWindowControl::setFrameListener(std::function<void()> listener) {
    frameListener_ = std::move(listener);
    connectFrame();
}

void QuickWindowControl::connectFrame() {
    for (const QMetaObject::Connection& c : frameConnections_) QObject::disconnect(c);
    frameConnections_.clear();
    if (!window_ || !frameListener_) return;
    auto notify = [this] {
        if (frameListener_) frameListener_();
    };
    QQuickWindow* w = window_;
    frameConnections_ << QObject::connect(w, &QWindow::xChanged, w, notify)
                      << QObject::connect(w, &QWindow::yChanged, w, notify)
                      << QObject::connect(w, &QWindow::widthChanged, w, notify)
                      << QObject::connect(w, &QWindow::heightChanged, w, notify)
                      << QObject::connect(w, &QWindow::windowStateChanged, w, notify);
}
