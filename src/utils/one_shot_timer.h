#pragma once
// A restartable single-shot timer behind a small interface, so that debounced
// work (coalesced saves and the like) can be driven by a test clock instead of
// real waiting.
#include "utils/clock.h"

#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <optional>

class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // (Re)starts the timer: `fn` runs once, `ms` from now, unless cancelled
    // or restarted before.
    virtual void start(qint64 ms, std::function<void()> fn) = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

using OneShotTimerFactory = std::function<std::unique_ptr<OneShotTimer>()>;

// The real timer, on the event loop of the thread that owns it.
class QtOneShotTimer : public OneShotTimer {
public:
    QtOneShotTimer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            std::function<void()> fn = std::move(fn_);
            fn_ = nullptr;
            if (fn) fn();
        });
    }
    void start(qint64 ms, std::function<void()> fn) override {
        fn_ = std::move(fn);
        timer_.start(static_cast<int>(ms));
    }
    void cancel() override {
        timer_.stop();
        fn_ = nullptr;
    }
    bool isActive() const override { return timer_.isActive(); }

    static OneShotTimerFactory factory() {
        return [] { return std::make_unique<QtOneShotTimer>(); };
    }

private:
    QTimer timer_;
    std::function<void()> fn_;
};

// A timer that fires only when asked and only once its clock has reached the
// deadline; tests move a ManualClock and call fireIfDue().
class ManualOneShotTimer : public OneShotTimer {
public:
    explicit ManualOneShotTimer(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}
    void start(qint64 ms, std::function<void()> fn) override {
        deadlineMs_ = clock_->nowMs() + ms;
        fn_ = std::move(fn);
    }
    void cancel() override {
        deadlineMs_.reset();
        fn_ = nullptr;
    }
    bool isActive() const override { return deadlineMs_.has_value(); }
    std::optional<qint64> deadlineMs() const { return deadlineMs_; }

    // Runs the callback when the deadline has passed; true when it ran.
    bool fireIfDue() {
        if (!deadlineMs_ || clock_->nowMs() < *deadlineMs_) return false;
        deadlineMs_.reset();
        std::function<void()> fn = std::move(fn_);
        fn_ = nullptr;
        if (fn) fn();
        return true;
    }

private:
    std::shared_ptr<const Clock> clock_;
    std::optional<qint64> deadlineMs_;
    std::function<void()> fn_;
};
