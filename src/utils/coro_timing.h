#pragma once
// Waiting on the drivable timer source inside coroutines: a pause, and work
// awaited for at most a given time (the work itself goes on afterwards).
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <vector>

namespace coro {

enum class Bounded { finished, failed, timedOut };

// Completes after `delay` on `timers`.
QCoro::Task<void> sleepFor(std::shared_ptr<TimerSource> timers, std::chrono::milliseconds delay);

// Awaits `work` for at most `limit`. A failure of the work is caught and
// handed back through `failure` when given.
QCoro::Task<Bounded> awaitWithin(QCoro::Task<void> work, std::shared_ptr<TimerSource> timers,
                                 std::chrono::milliseconds limit, std::shared_ptr<std::exception_ptr> failure = {});

// Awaits every task; the first failure is rethrown after all have ended.
QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks);

}  // namespace coro
