#pragma once
// Runs a coroutine to completion from a test body, spinning the event loop.
#include "utils/coro.h"

template <typename T>
T runSync(QCoro::Task<T>&& task) {
    return coro::waitFor(std::move(task));
}
