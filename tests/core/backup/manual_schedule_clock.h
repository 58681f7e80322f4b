#pragma once
// A schedule clock whose time moves only when a test says so; timers fire, in
// due order, as `advance` passes their time.
#include "core/backup/schedule_clock.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>

class ManualScheduleClock final : public ScheduleClock {
public:
    explicit ManualScheduleClock(TimePoint start) : start_(start), origin_(timers_.clock()->nowMs()) {}

    // A local wall time as a clock reading.
    static TimePoint at(const QDateTime& local) {
        return TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
    }

    // The start plus the time moved on since, so sub-millisecond parts of the start stay.
    TimePoint now() const override { return start_ + std::chrono::milliseconds(timers_.clock()->nowMs() - origin_); }

    std::unique_ptr<Timer> startTimer(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        return timers_.startSingleShot(delay, std::move(onFire));
    }

    // Moves time forward by `by`, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by) { timers_.advance(by); }

    // Time left on each pending timer, soonest first.
    QList<std::chrono::milliseconds> pendingDelays() const { return timers_.pendingDelays(); }

private:
    TimePoint start_;
    ManualTimerSource timers_;
    qint64 origin_;
};
