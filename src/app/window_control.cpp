#include "app/window_control.h"

#include <QtCore/QCoreApplication>
#include <QtQuick/QQuickWindow>

void QuickWindowControl::showAndFocus() {
    if (!window_) return;
    if (window_->visibility() == QWindow::Minimized) window_->showNormal();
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
