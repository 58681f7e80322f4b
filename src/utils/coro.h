#pragma once
// Helpers around QCoro tasks.
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrent>
#include <QtCore/QByteArray>
#include <QtCore/QEventLoop>
#include <QtCore/QPromise>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QThreadPool>

#include "utils/errors.h"
#include "utils/json.h"
#include "utils/thread_hand_over.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace coro {

// The nested loop of waitFor ended (the application quit) before the task did.
inline StateError abandoned() {
    return StateError(QStringLiteral("The operation was abandoned before it finished"),
                      QStringLiteral("操作尚未完成即被放弃"), QStringLiteral("task_abandoned"));
}

// Runs a task to completion in a nested event loop and hands back its result
// or rethrows its failure. (QCoro's own waitFor never returns when the task
// throws.) When the loop is made to quit before the task ends, that is a
// failure too ("task_abandoned"), never a success. For start-up, tools and
// tests only: views and services await.
template <typename T>
T waitFor(QCoro::Task<T>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        auto runner = [&]() -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
            // A task that ended before the loop ran needs no wake-up of it.
            if (loop.isRunning()) loop.quit();
        };
        auto running = runner();
        if (!done) loop.exec();
        if (failure) std::rethrow_exception(failure);
        if (!done) throw abandoned();
    } else {
        std::optional<T> result;
        auto runner = [&]() -> QCoro::Task<> {
            try {
                result.emplace(co_await std::move(task));
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
            // A task that ended before the loop ran needs no wake-up of it.
            if (loop.isRunning()) loop.quit();
        };
        auto running = runner();
        if (!done) loop.exec();
        if (failure) std::rethrow_exception(failure);
        if (!done) throw abandoned();
        return std::move(*result);
    }
}

namespace detail {

// What a background call shares between the awaiting side and the worker.
template <typename F, typename V>
struct Background {
    std::optional<F> fn;
    std::optional<V> value;  // set once fn has returned
    std::exception_ptr failure;
};

}  // namespace detail

// Runs `fn` on a worker of `pool` (the global pool when null) and awaits it.
// A failure reaches the awaiting side with its own type (QtConcurrent alone
// would wrap it in QUnhandledException).
// Note for coroutine code in this project: g++ 12 mishandles temporaries
// that live across a co_await (they can be destroyed twice). Build futures
// and callables as named locals before awaiting them.
template <typename F>
auto inBackground(QThreadPool* pool, F fn) -> QCoro::Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    using V = std::conditional_t<std::is_void_v<R>, bool, R>;
    if (!pool) pool = QThreadPool::globalInstance();
    // The result stays in this shared state, so it is moved out once and
    // never copied on the awaiting thread. The promise belongs to the job
    // alone (this frame keeps only its future): a job the pool drops unrun
    // destroys it unfinished, which cancels the future and wakes this side.
    auto state = std::make_shared<detail::Background<F, V>>();
    state->fn.emplace(std::move(fn));
    QFuture<void> finished;
    std::function<void()> job;
    {
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        finished = done->future();
        job = thread_hand_over::job([state, done = std::move(done)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                (*state->fn)();
                state->value.emplace(true);
            } else {
                state->value.emplace((*state->fn)());
            }
        } catch (...) {
            state->failure = std::current_exception();
        }
        // Its captures are let go on the worker, as the work itself ran there.
        state->fn.reset();
        thread_hand_over::handOverFrom(state.get());
        // The awaiting side keeps the last reference: the result and a
        // failure it may still be reading are let go there, not by the pool
        // when it deletes this job.
        state.reset();
        done->finish();
        });
    }
    pool->start(std::move(job));
    co_await finished;
    thread_hand_over::handOverTo(state.get());
    if (state->failure) std::rethrow_exception(state->failure);
    if (!state->value) throw abandoned();
    if constexpr (!std::is_void_v<R>) co_return std::move(*state->value);
}

template <typename F>
auto inBackground(F fn) {
    return inBackground(nullptr, std::move(fn));
}

// Built once, in coro.cpp, for the results most callers wait for: each
// instantiation elsewhere compiled its coroutine again (a quarter of a second
// in an instrumented unit).
extern template void waitFor<void>(QCoro::Task<void>&&);
extern template bool waitFor<bool>(QCoro::Task<bool>&&);
extern template int waitFor<int>(QCoro::Task<int>&&);
extern template qint64 waitFor<qint64>(QCoro::Task<qint64>&&);
extern template QString waitFor<QString>(QCoro::Task<QString>&&);
extern template QByteArray waitFor<QByteArray>(QCoro::Task<QByteArray>&&);
extern template QStringList waitFor<QStringList>(QCoro::Task<QStringList>&&);
extern template Json waitFor<Json>(QCoro::Task<Json>&&);
extern template std::optional<Json> waitFor<std::optional<Json>>(QCoro::Task<std::optional<Json>>&&);
extern template std::optional<QString> waitFor<std::optional<QString>>(QCoro::Task<std::optional<QString>>&&);
extern template std::optional<QByteArray> waitFor<std::optional<QByteArray>>(QCoro::Task<std::optional<QByteArray>>&&);

}  // namespace coro
