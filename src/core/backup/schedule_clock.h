#pragma once
// Wall time and one-shot timers for schedules (the daily backup, its
// retries). Schedulers take a clock so tests can move time themselves; the
// time keeps microseconds, which archive names carry.
#include "utils/timer_source.h"

#include <chrono>
#include <functional>
#include <memory>

class ScheduleClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    // A pending timer; destroying it cancels it.
    using Timer = TimerSource::Handle;

    virtual ~ScheduleClock() = default;

    virtual TimePoint now() const = 0;
    // Calls `onFire` once, on the calling thread's event loop, after `delay`.
    virtual std::unique_ptr<Timer> startTimer(std::chrono::milliseconds delay, std::function<void()> onFire) = 0;

    // The real clock and the shared timer source.
    static ScheduleClock& system();
};
