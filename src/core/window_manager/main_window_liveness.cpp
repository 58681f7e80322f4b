#include "core/window_manager/main_window_liveness.h"

#include <QtCore/QDebug>

MainWindowLiveness::MainWindowLiveness(Ping ping, Options options, std::function<void()> onGone)
    : ping_(std::move(ping)), options_(std::move(options)), onGone_(std::move(onGone)) {
    if (!options_.timers) options_.timers = TimerSource::system();
}

MainWindowLiveness::~MainWindowLiveness() { *alive_ = false; }

void MainWindowLiveness::start() {
    if (timer_ || gone_) return;
    arm();
}

void MainWindowLiveness::stop() {
    timer_.reset();
    // Answers of pings already sent no longer count.
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
}

void MainWindowLiveness::arm() {
    std::weak_ptr<bool> alive = alive_;
    timer_ = options_.timers->startSingleShot(std::chrono::milliseconds(options_.intervalMs), [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(timer_);
        arm();
        check();
    });
}

QCoro::Task<void> MainWindowLiveness::check() {
    std::weak_ptr<bool> alive = alive_;
    const bool answered = ping_ ? co_await ping_(options_.limitMs) : false;
    if (alive.expired() || gone_) co_return;
    if (answered) {
        missed_ = 0;
        co_return;
    }
    if (++missed_ < options_.missesToClose) co_return;
    gone_ = true;
    timer_.reset();
    qWarning().noquote() << "[Liveness] the main window missed" << missed_ << "answers in a row";
    if (onGone_) onGone_();
}
