#pragma once
// A sub-window's watch on the main window: a "ping" every interval, each
// given a time limit, whether or not the previous one was answered. A run of
// missed answers means the main window is gone; a main window that is busy
// for a moment misses one or two and is not taken for gone.
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class MainWindowLiveness {
public:
    // True when the main window answered within the limit.
    using Ping = std::function<QCoro::Task<bool>(qint64 limitMs)>;
    struct Options {
        int intervalMs = 500;
        int limitMs = 500;
        int missesToClose = 3;
        std::shared_ptr<TimerSource> timers = TimerSource::system();
    };

    MainWindowLiveness(Ping ping, Options options, std::function<void()> onGone);
    ~MainWindowLiveness();

    void start();
    // No more pings; answers still on their way are ignored.
    void stop();
    bool isRunning() const { return bool(timer_); }
    int missed() const { return missed_; }

private:
    void arm();
    QCoro::Task<void> check();

    Ping ping_;
    Options options_;
    std::function<void()> onGone_;
    std::unique_ptr<TimerSource::Handle> timer_;
    int missed_ = 0;
    bool gone_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
