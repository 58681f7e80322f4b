#pragma once
// Helpers around QCoro tasks.
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrent>
#include <QtCore/QByteArray>
#include <QtCore/QEventLoop>
#include <QtCore/QString>
#include <QtCore/QThreadPool>

#include "utils/errors.h"

#include <exception>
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
            loop.quit();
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
            loop.quit();
        };
        auto running = runner();
        if (!done) loop.exec();
        if (failure) std::rethrow_exception(failure);
        if (!done) throw abandoned();
        return std::move(*result);
    }
}

// Runs `fn` on a worker of `pool` (the global pool when null) and awaits it.
// A failure reaches the awaiting side with its own type (QtConcurrent alone
// would wrap it in QUnhandledException).
// Note for coroutine code in this project: g++ 12 mishandles temporaries
// that live across a co_await (they can be destroyed twice). Build futures
// and callables as named locals before awaiting them.
template <typename F>
auto inBackground(QThreadPool* pool, F fn) -> QCoro::Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    if (!pool) pool = QThreadPool::globalInstance();
    if constexpr (std::is_void_v<R>) {
        auto job = [fn = std::move(fn)]() mutable {
            try {
                fn();
                return std::exception_ptr();
            } catch (...) {
                return std::current_exception();
            }
        };
        QFuture<std::exception_ptr> future = QtConcurrent::run(pool, std::move(job));
        std::exception_ptr failure = co_await future;
        if (failure) std::rethrow_exception(failure);
    } else {
        struct Outcome {
            std::optional<R> value;
            std::exception_ptr failure;
        };
        auto job = [fn = std::move(fn)]() mutable {
            Outcome o;
            try {
                o.value.emplace(fn());
            } catch (...) {
                o.failure = std::current_exception();
            }
            return o;
        };
        QFuture<Outcome> future = QtConcurrent::run(pool, std::move(job));
        // Awaited as a plain future and the result taken: awaiting the typed
        // future would copy the whole result on the awaiting thread.
        QFuture<void> finished(future);
        co_await finished;
        Outcome out = future.takeResult();
        if (out.failure) std::rethrow_exception(out.failure);
        co_return std::move(*out.value);
    }
}

template <typename F>
auto inBackground(F fn) {
    return inBackground(nullptr, std::move(fn));
}

// Built once, in coro.cpp, for the results most callers wait for.
extern template void waitFor<void>(QCoro::Task<void>&&);
extern template bool waitFor<bool>(QCoro::Task<bool>&&);
extern template QString waitFor<QString>(QCoro::Task<QString>&&);
extern template QByteArray waitFor<QByteArray>(QCoro::Task<QByteArray>&&);

}  // namespace coro
