#pragma once
// What a part needs to start and talk to windows of its own (a deck's
// slides, the user guide): the windows part's facility, reached without its
// header. The page answers (home_page_parts.cpp).
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <functional>
#include <optional>

class HomePageSubWindows {
public:
    virtual ~HomePageSubWindows() = default;

    // False while the page has no windows part: no window can start.
    virtual bool available() const = 0;
    // Starts a window with the arguments at the frame with the title; its id.
    virtual int createWindow(const Json& arguments, std::optional<QRect> frame, const QString& title) = 0;
    virtual int nextWindowId() const = 0;
    // The main window's top-left corner, when known.
    virtual std::optional<QPoint> mainCorner() const = 0;
    virtual QCoro::Task<Json> invokeWindow(int windowId, QString method, Json args) = 0;
    // Runs `done` once the window's process is on the line (at once when it
    // is, or when windows are reached another way), while `context` lives: a
    // call sent before then finds no window.
    virtual void whenConnected(int windowId, QObject* context, std::function<void()> done) = 0;
};
