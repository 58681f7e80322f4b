#include "platform/window_native.h"

#include "utils/errors.h"

namespace {

StateError unknownMethod(const QString& method) {
    return StateError(QStringLiteral("Unknown window method: ") + method,
                         QStringLiteral("未知的窗口方法：") + method, QStringLiteral("unknown_window_method"));
}

}  // namespace

void WindowNative::invoke(const QString& method) {
    if (method != kSetTitleBarTheme && method != kFocusWindow && method != kEnterBorderlessFullscreen) {
        throw unknownMethod(method);
    }
    run(method);
}

void QtWindowNative::run(const QString& method) {
    if (method == kSetTitleBarTheme) return;
    if (!window_) {
        throw StateError(QStringLiteral("The window is gone"), QStringLiteral("窗口已不存在"),
                            QStringLiteral("no_window"));
    }
    if (method == kFocusWindow) {
        if (window_->visibility() == QWindow::Minimized || window_->visibility() == QWindow::Hidden) window_->showNormal();
        window_->raise();
        window_->requestActivate();
    } else if (method == kEnterBorderlessFullscreen) {
        window_->setFlag(Qt::FramelessWindowHint, true);
        window_->showFullScreen();
    }
}

void MemoryWindowNative::run(const QString& method) {
    calls << method;
    if (failing.contains(method)) {
        throw StateError(QStringLiteral("Window method failed: ") + method,
                            QStringLiteral("窗口方法失败：") + method, QStringLiteral("window_method_failed"));
    }
}
