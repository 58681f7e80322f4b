#pragma once
// What the shell does to its own window: show and focus it, hide it, end it.
// The page talks to this rather than to the window, so tests can watch it.
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtQuick/QQuickWindow>

class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void showAndFocus() = 0;
    virtual void hide() = 0;
    // Closes the window for good and ends the application.
    virtual void destroy() = 0;
    virtual bool isVisible() const = 0;
    // The window's width in logical pixels (0 when unknown).
    virtual int width() const = 0;
};

class QuickWindowControl final : public WindowControl {
public:
    explicit QuickWindowControl(QQuickWindow* window = nullptr) : window_(window) {}
    void setWindow(QQuickWindow* window) { window_ = window; }
    QQuickWindow* window() const { return window_; }
    void showAndFocus() override;
    void hide() override;
    void destroy() override;
    bool isVisible() const override;
    int width() const override;

private:
    QPointer<QQuickWindow> window_;
};
