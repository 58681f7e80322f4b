#pragma once
// Waiting on the event loop without spinning a core: a test that spins while
// it waits takes the processor from the tests running beside it, and from its
// own worker threads.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <algorithm>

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
