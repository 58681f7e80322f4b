#pragma once
// The failover step of every completion: a failed call is tried once on the
// backup provider unless the failure is the caller's own (a 4xx other than
// 401, 403 and 429). A stream falls back only before its first piece.
#include "core/ai/ai_provider.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

struct AiFailover {
    // True when the failure goes to the caller without trying the backup.
    static bool isFinal(const std::exception_ptr& failure);

    template <typename T>
    static QCoro::Task<T> run(std::function<QCoro::Task<T>()> primary, std::function<QCoro::Task<T>()> fallback) {
        std::exception_ptr failure;
        try {
            co_return co_await primary();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!fallback || isFinal(failure)) std::rethrow_exception(failure);
        co_return co_await fallback();
    }

    // `fallback` may be empty.
    static AiTextStream stream(AiTextStream primary, AiTextStream fallback);
};
