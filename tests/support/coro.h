#pragma once
// Runs a coroutine to completion from a test body, spinning the event loop.
#include "utils/coro.h"

template <typename T>
T runSync(QCoro::Task<T>&& task) {
    return coro::waitFor(std::move(task));
}

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

// Lets flows a test started but did not await run to their end before the
// objects they use are destroyed: otherwise their next step resumes inside a
// later test, on freed objects. `waitWorkers` waits for the test's own
// worker pools (the global pool is always waited for). Gives up after `maxMs`.
template <typename WaitWorkers>
void drainPendingWork(WaitWorkers waitWorkers, int maxMs = 2000) {
    QElapsedTimer t;
    t.start();
    int quiet = 0;
    while (quiet < 5 && t.elapsed() < maxMs) {
        const bool busy = QThreadPool::globalInstance()->activeThreadCount() > 0;
        QThreadPool::globalInstance()->waitForDone(20);
        waitWorkers();
        const bool events = QCoreApplication::instance()->thread()->eventDispatcher()
                                ? QCoreApplication::instance()->thread()->eventDispatcher()->processEvents(QEventLoop::AllEvents)
                                : false;
        quiet = busy || events ? 0 : quiet + 1;
    }
}
