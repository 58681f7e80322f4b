#include "utils/timer_source.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>

using namespace std::chrono_literals;

namespace {

TEST(ManualTimerSource, FiresDueTimersInOrderAndMovesTheClock) {
    ManualTimerSource timers;
    QStringList fired;
    auto late = timers.startSingleShot(300ms, [&] { fired << QString("late@%1").arg(timers.clock()->nowMs() % 1000); });
    auto early = timers.startSingleShot(100ms, [&] { fired << "early"; });
    auto cancelled = timers.startSingleShot(200ms, [&] { fired << "cancelled"; });
    cancelled.reset();
    timers.advance(250ms);
    EXPECT_EQ(fired, QStringList{"early"});
    timers.advance(50ms);
    EXPECT_EQ(fired, (QStringList{"early", QString("late@%1").arg((1'700'000'000'000 + 300) % 1000)}));
    EXPECT_EQ(timers.pendingCount(), 0);
}

// The real source: a timer whose callback drops its own handle still runs
// to the end, and a dropped handle never fires.
TEST(QtTimerSource, CallbackMayDropItsOwnHandle) {
    auto source = TimerSource::system();
    std::unique_ptr<TimerSource::Handle> self;
    int calls = 0;
    self = source->startSingleShot(1ms, [&] {
        self.reset();
        ++calls;
    });
    auto dropped = source->startSingleShot(1ms, [&] { calls += 100; });
    dropped.reset();
    QDeadlineTimer deadline(2000);
    while (calls == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

}  // namespace
