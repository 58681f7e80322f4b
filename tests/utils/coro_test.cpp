#include "utils/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <atomic>
#include <future>

namespace {

QCoro::Task<int> waitsFor(QFuture<int> future) {
    const int v = co_await future;
    co_return v;
}

QCoro::Task<void> waitsForVoid(QFuture<int> future) { co_await future; }

// QCoreApplication::exit() leaves every later nested loop of the thread
// returning at once until the application loop has run; run it once.
void clearQuit() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

}  // namespace

// When the application quits while a task is still waiting, the nested loop
// ends; that must read as a failure, not as the task's success.
TEST(CoroWaitFor, ATaskTheEventLoopAbandonedIsAFailure) {
    // Never finished: the abandoned tasks must never resume.
    static auto* never = new QPromise<int>();
    never->start();
    QTimer::singleShot(20, [] { QCoreApplication::exit(0); });
    try {
        coro::waitFor(waitsFor(never->future()));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("task_abandoned"));
    }
    clearQuit();
    QTimer::singleShot(20, [] { QCoreApplication::exit(0); });
    EXPECT_THROW(coro::waitFor(waitsForVoid(never->future())), StateError);
    clearQuit();

    QPromise<int> later;
    later.start();
    QTimer::singleShot(10, [&later] {
        later.addResult(7);
        later.finish();
    });
    EXPECT_EQ(coro::waitFor(waitsFor(later.future())), 7);
}

namespace {

// Counts its copies, so that a hand-over that copies shows.
struct Counted {
    static inline std::atomic<int> copies{0};
    QString text;
    Counted() = default;
    explicit Counted(QString t) : text(std::move(t)) {}
    Counted(const Counted& o) : text(o.text) { ++copies; }
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted& o) {
        text = o.text;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&&) noexcept = default;
};

}  // namespace

// A worker's result (a built document of a save, say) reaches the waiting
// side moved; a failure reaches it with its own type.
TEST(CoroInBackground, HandsTheResultOverWithoutCopyingItAndFailuresAsThrown) {
    Counted::copies = 0;
    const Counted got = coro::waitFor(coro::inBackground([] { return Counted(QStringLiteral("built")); }));
    EXPECT_EQ(got.text, QStringLiteral("built"));
    EXPECT_EQ(Counted::copies.load(), 0);

    auto failing = [] {
        throw StateError(QStringLiteral("worker failed"));
        return 1;
    };
    try {
        coro::waitFor(coro::inBackground(failing));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("worker failed"));
    }
}

namespace {

// A pool of one thread held busy until release(), so that what is queued on
// it meanwhile waits its turn (and can be dropped unrun).
struct HeldPool {
    QThreadPool pool;
    std::promise<void> gate;
    HeldPool() {
        pool.setMaxThreadCount(1);
        std::shared_future<void> open = gate.get_future().share();
        pool.start([open] { open.wait(); });
    }
    void release() { gate.set_value(); }
};

}  // namespace

// A call the pool drops before it runs (the pool cleared while the call waits
// its turn) fails as abandoned; its awaiter must not wait for ever.
TEST(CoroInBackground, ACallThePoolDropsUnrunFailsAsAbandoned) {
    HeldPool held;
    QThreadPool& pool = held.pool;
    std::atomic<bool> ran{false};
    QCoro::Task<int> task = coro::inBackground(&pool, [&ran] {
        ran = true;
        return 1;
    });
    pool.clear();
    held.release();

    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(0);
    });
    guard.start(10000);
    try {
        coro::waitFor(std::move(task));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("task_abandoned"));
    }
    EXPECT_FALSE(timedOut) << "the awaiter was never woken";
    if (timedOut) clearQuit();
    pool.waitForDone();
    EXPECT_FALSE(ran.load());
}

// A job the pool lets go unrun still ends its future, so that no waiter
// sleeps on it for good.
TEST(ThreadHandOverRun, AJobThePoolDropsUnrunEndsItsFutureCancelled) {
    HeldPool held;
    QThreadPool& pool = held.pool;
    std::atomic<bool> ran{false};
    QFuture<int> made = thread_hand_over::run(&pool, [&ran] {
        ran = true;
        return 1;
    });
    pool.clear();
    held.release();
    pool.waitForDone();
    EXPECT_TRUE(made.isFinished());
    EXPECT_TRUE(made.isCanceled());
    EXPECT_FALSE(ran.load());
}
