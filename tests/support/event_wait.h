#pragma once
// Waiting on the event loop without spinning a core: a test that spins while
// it waits takes the processor from the tests running beside it, and from its
// own worker threads.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <algorithm>
#include <functional>

// Handles the events that are due; when there are none, sleeps until the next
// one arrives or `maxMs` have passed. A loop waiting on a condition through
// this checks it after every event and at least every `maxMs`, so a condition
// that other threads change without an event is still seen in time.
inline void processEventsOrSleep(int maxMs = 2) {
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    wake.start(std::max(maxMs, 0));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Handles events until `done` holds; false once `timeoutMs` have passed without it.
inline bool eventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        processEventsOrSleep(20);
    }
    return true;
}

// Handles events until `done` holds, for as long as `progress` keeps changing:
// helper processes get through their work at the pace the machine allows
// them (many times slower beside other work or at a lower priority), so the
// wait fails only once `stallMs` have passed without a change.
template <typename Progress>
bool pumpWhileMoving(const std::function<bool()>& done, const std::function<Progress()>& progress, int stallMs) {
    Progress last = progress();
    QElapsedTimer still;
    still.start();
    while (!done()) {
        processEventsOrSleep(20);
        Progress now = progress();
        if (now != last) {
            last = std::move(now);
            still.restart();
        } else if (still.elapsed() > stallMs) {
            return false;
        }
    }
    return true;
}
