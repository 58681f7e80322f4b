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

// Waits up to a day run on the running time alone, as debounces need: a wall
// clock set back an hour holds none of them. A longer wait goes in pieces of
// a day that follow the wall clock; dropping its handle, also from its own
// callback, ends it.
TEST(DayBoundedTimerSource, ShortWaitsPassThroughAndLongOnesFollowTheWallClockInDayPieces) {
    auto running = std::make_shared<ManualTimerSource>(std::make_shared<ManualClock>());
    auto wall = std::make_shared<ManualClock>();
    DayBoundedTimerSource timers(running, wall);
    constexpr auto kDay = DayBoundedTimerSource::kLongestPiece;
    // The machine runs: both clocks move together, timer by timer.
    auto both = [&](std::chrono::milliseconds by) {
        while (by > 0ms) {
            const QList<std::chrono::milliseconds> pending = running->pendingDelays();
            const auto step = pending.isEmpty() ? by : std::clamp(pending.first(), 0ms, by);
            wall->advanceMs(step.count());
            running->advance(step);
            by -= step;
        }
    };

    QStringList fired;
    auto shortWait = timers.startSingleShot(kDay, [&] { fired << "day"; });
    wall->advanceMs(-3600 * 1000);
    running->advance(kDay);
    EXPECT_EQ(fired, QStringList{"day"});

    std::unique_ptr<TimerSource::Handle> self;
    self = timers.startSingleShot(kDay * 3 + 5ms, [&] {
        self.reset();
        fired << "long";
    });
    auto dropped = timers.startSingleShot(kDay * 2, [&] { fired << "dropped"; });
    EXPECT_EQ(running->pendingDelays(), (QList<std::chrono::milliseconds>{kDay, kDay}));
    both(kDay);
    dropped.reset();
    EXPECT_EQ(running->pendingCount(), 1);
    // Set back a day on the way: the wait ends by the wall clock, a day later.
    wall->advanceMs(-kDay.count());
    both(kDay * 3);
    EXPECT_EQ(fired, QStringList{"day"});
    both(5ms);
    EXPECT_EQ(fired, (QStringList{"day", "long"}));
    EXPECT_FALSE(self);
    EXPECT_EQ(running->pendingCount(), 0);

    auto process = TimerSource::system();
    EXPECT_NE(dynamic_cast<DayBoundedTimerSource*>(process.get()), nullptr) << "the process's timers are bounded too";
}

}  // namespace
