#pragma once
// The host's native window channel "tessik/window_native": what a window
// asks of the desktop beyond Qt's own window calls. "setTitleBarTheme"
// matches the title bar to the system's appearance, "focusWindow" raises
// and activates the calling window; neither takes arguments. A failure
// reaches the caller as a StateError.
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QWindow>

class WindowNative {
public:
    static inline const QString kChannel = QStringLiteral("tessik/window_native");
    static inline const QString kSetTitleBarTheme = QStringLiteral("setTitleBarTheme");
    static inline const QString kFocusWindow = QStringLiteral("focusWindow");
    static inline const QString kEnterBorderlessFullscreen = QStringLiteral("enterBorderlessFullscreen");

    virtual ~WindowNative() = default;
    // Runs one method of the channel; StateError for an unknown one.
    void invoke(const QString& method);
    void setTitleBarTheme() { invoke(kSetTitleBarTheme); }
    void focusWindow() { invoke(kFocusWindow); }

protected:
    virtual void run(const QString& method) = 0;
};

// A Qt window on this desktop. The window manager draws the title bar from
// its own theme, so matching it to the appearance asks nothing of X11.
class QtWindowNative final : public WindowNative {
public:
    explicit QtWindowNative(QWindow* window = nullptr) : window_(window) {}
    void setWindow(QWindow* window) { window_ = window; }

protected:
    void run(const QString& method) override;

private:
    QPointer<QWindow> window_;
};

// Records the calls; fails those it is told to.
class MemoryWindowNative final : public WindowNative {
public:
    QStringList calls;
    QStringList failing;

protected:
    void run(const QString& method) override;
};
