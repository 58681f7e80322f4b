#pragma once
// What the shell does to its own window: show and focus it, hide it, end it.
// The page talks to this rather than to the window, so tests can watch it.
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QSize>

#include <functional>
#include <optional>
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

    // ---- The frame (logical pixels) -------------------------------------
    // The window's top-left corner and size; none while it is not known.
    virtual std::optional<QRect> frame() const { return std::nullopt; }
    virtual bool isMaximized() const { return false; }
    virtual void setFrame(const QRect& frame) { (void)frame; }
    virtual void maximize() {}
    // The desktop's room for the window (its screen's logical size); none
    // when there is no screen.
    virtual std::optional<QSize> screenSize() const { return std::nullopt; }
    // Called after every move, resize, maximise and restore.
    virtual void setFrameListener(std::function<void()> listener) { (void)listener; }
};

class QuickWindowControl final : public WindowControl {
public:
    explicit QuickWindowControl(QQuickWindow* window = nullptr) : window_(window) {}
    ~QuickWindowControl() override;
    void setWindow(QQuickWindow* window);
    QQuickWindow* window() const { return window_; }
    void showAndFocus() override;
    void hide() override;
    void destroy() override;
    bool isVisible() const override;
    int width() const override;
    std::optional<QRect> frame() const override;
    bool isMaximized() const override;
    void setFrame(const QRect& frame) override;
    void maximize() override;
    std::optional<QSize> screenSize() const override;
    void setFrameListener(std::function<void()> listener) override;

private:
    void connectFrame();
    QPointer<QQuickWindow> window_;
    std::function<void()> frameListener_;
    QList<QMetaObject::Connection> frameConnections_;
};
