#include "utils/coro_timing.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>

namespace tessik::detail_coro_timing {

struct Race {
    QPromise<int> done;
    bool finished = false;
    std::unique_ptr<TimerSource::Handle> timer;

    void finish(coro::Bounded outcome) {
        if (finished) return;
        finished = true;
        done.addResult(static_cast<int>(outcome));
        done.finish();
    }
};

QCoro::Task<void> runInto(QCoro::Task<void> work, std::shared_ptr<Race> race,
                          std::shared_ptr<std::exception_ptr> failure) {
    coro::Bounded outcome = coro::Bounded::finished;
    try {
        co_await std::move(work);
    } catch (...) {
        if (failure) *failure = std::current_exception();
        outcome = coro::Bounded::failed;
    }
    race->timer.reset();
    race->finish(outcome);
}

}  // namespace tessik::detail_coro_timing

namespace coro {

QCoro::Task<void> sleepFor(std::shared_ptr<TimerSource> timers, std::chrono::milliseconds delay) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    std::unique_ptr<TimerSource::Handle> handle = timers->startSingleShot(delay, [promise] { promise->finish(); });
    co_await future;
}

QCoro::Task<Bounded> awaitWithin(QCoro::Task<void> work, std::shared_ptr<TimerSource> timers,
                                 std::chrono::milliseconds limit, std::shared_ptr<std::exception_ptr> failure) {
    namespace d = tessik::detail_coro_timing;
    auto race = std::make_shared<d::Race>();
    race->done.start();
    QFuture<int> future = race->done.future();
    std::weak_ptr<d::Race> weak = race;
    race->timer = timers->startSingleShot(limit, [weak] {
        if (auto r = weak.lock()) {
            auto keep = std::move(r->timer);
            r->finish(Bounded::timedOut);
        }
    });
    // Runs on after a time-out; it owns what it needs.
    d::runInto(std::move(work), race, std::move(failure));
    const int outcome = co_await future;
    co_return static_cast<Bounded>(outcome);
}

QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks) {
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace coro
