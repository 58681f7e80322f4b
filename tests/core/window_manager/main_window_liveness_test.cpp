// A sub-window's watch on the main window, on driven timers: a main window
// that is gone is noticed after three missed answers; one that is busy for a
// second, or misses now and then, is not taken for gone.
#include "core/window_manager/main_window_liveness.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The main window as the pings find it: answering, gone (a ping fails at
// once) or stalled until a time (a ping waits for its limit).
struct FakeMain {
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    bool gone = false;
    qint64 stalledUntilMs = 0;
    int asked = 0;

    MainWindowLiveness::Ping ping() {
        return [this](qint64 limitMs) -> QCoro::Task<bool> {
            ++asked;
            if (gone) co_return false;
            const qint64 now = timers->clock()->nowMs();
            if (now >= stalledUntilMs) co_return true;
            // Answered once the stall ends, if that is within the limit.
            const qint64 waited = std::min(limitMs, stalledUntilMs - now);
            co_await sleep(waited);
            co_return timers->clock()->nowMs() >= stalledUntilMs;
        };
    }
    QCoro::Task<void> sleep(qint64 ms) {
        struct Wake {
            std::coroutine_handle<> h;
            std::unique_ptr<TimerSource::Handle> t;
        };
        auto wake = std::make_shared<Wake>();
        struct Awaiter {
            std::shared_ptr<Wake> w;
            ManualTimerSource* timers;
            qint64 ms;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) {
                w->h = h;
                w->t = timers->startSingleShot(std::chrono::milliseconds(ms), [w = w] { w->h.resume(); });
            }
            void await_resume() const noexcept {}
        };
        Awaiter awaiter{wake, timers.get(), ms};
        co_await awaiter;
    }
};

MainWindowLiveness::Options editorOptions(std::shared_ptr<ManualTimerSource> timers) {
    MainWindowLiveness::Options o;
    o.timers = std::move(timers);
    return o;
}

}  // namespace

TEST(MainWindowLiveness, AGoneMainWindowIsNoticedAtTheThirdMissedPing) {
    FakeMain main;
    int closed = 0;
    MainWindowLiveness watch(main.ping(), editorOptions(main.timers), [&] { ++closed; });
    watch.start();
    main.timers->advance(1200ms);
    EXPECT_EQ(main.asked, 2);
    main.gone = true;
    main.timers->advance(1000ms);
    EXPECT_EQ(closed, 0);
    main.timers->advance(500ms);
    EXPECT_EQ(closed, 1) << "within 1.5 s of going, about 2 s at most";
    // Nothing more is asked once it is gone.
    const int asked = main.asked;
    main.timers->advance(5000ms);
    EXPECT_EQ(main.asked, asked);
    EXPECT_EQ(closed, 1);
}

TEST(MainWindowLiveness, AMainWindowBusyForASecondKeepsItsWindows) {
    FakeMain main;
    int closed = 0;
    MainWindowLiveness watch(main.ping(), editorOptions(main.timers), [&] { ++closed; });
    watch.start();
    main.timers->advance(400ms);
    main.stalledUntilMs = main.timers->clock()->nowMs() + 1000;
    main.timers->advance(5000ms);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(watch.missed(), 0) << "the answer after the stall starts the count again";
}

TEST(MainWindowLiveness, MissesApartFromEachOtherNeverAddUp) {
    FakeMain main;
    int closed = 0;
    MainWindowLiveness watch(main.ping(), editorOptions(main.timers), [&] { ++closed; });
    watch.start();
    for (int round = 0; round < 6; ++round) {
        main.gone = true;
        main.timers->advance(1000ms);  // two missed
        main.gone = false;
        main.timers->advance(500ms);  // one answered
    }
    EXPECT_EQ(closed, 0);
}

TEST(MainWindowLiveness, TheGuidesSlowerWatchEndsWithinAboutSixAndAHalfSeconds) {
    FakeMain main;
    int closed = 0;
    MainWindowLiveness::Options o;
    o.intervalMs = 2000;
    o.limitMs = 2000;
    o.timers = main.timers;
    MainWindowLiveness watch(main.ping(), o, [&] { ++closed; });
    watch.start();
    main.timers->advance(2500ms);
    main.gone = true;
    main.timers->advance(5400ms);
    EXPECT_EQ(closed, 0);
    main.timers->advance(600ms);
    EXPECT_EQ(closed, 1);
}

TEST(MainWindowLiveness, AStoppedWatchAsksNothingAndIgnoresLateAnswers) {
    FakeMain main;
    int closed = 0;
    MainWindowLiveness watch(main.ping(), editorOptions(main.timers), [&] { ++closed; });
    watch.start();
    main.timers->advance(600ms);
    main.stalledUntilMs = 1'000'000;  // the ping in flight waits for its limit
    main.timers->advance(500ms);
    watch.stop();
    const int asked = main.asked;
    main.gone = true;
    main.timers->advance(10000ms);
    EXPECT_EQ(main.asked, asked);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(watch.isRunning());
}
