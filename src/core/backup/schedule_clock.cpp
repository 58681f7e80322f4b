#include "core/backup/schedule_clock.h"

#include <QtCore/QTimer>

namespace {

class QtTimer final : public ScheduleClock::Timer {
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> onFire) {
        timer_.setSingleShot(true);
        // A coarse timer may drift by 5 %: over a day that is more than an hour.
        timer_.setTimerType(Qt::PreciseTimer);
        // The callback may drop this timer; run a copy so nothing it holds goes away mid-call.
        QObject::connect(&timer_, &QTimer::timeout, [fn = std::move(onFire)] {
            auto call = fn;
            call();
        });
        timer_.start(delay);
    }

private:
    QTimer timer_;
};

class SystemClock final : public ScheduleClock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    std::unique_ptr<Timer> startTimer(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        return std::make_unique<QtTimer>(delay, std::move(onFire));
    }
};

}  // namespace

ScheduleClock& ScheduleClock::system() {
    static SystemClock clock;
    return clock;
}
