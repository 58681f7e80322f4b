#pragma once
// The one clock of the tag code: inference damping, rejection cooldowns,
// recycle-bin times, chip deadlines and the chip style cache all read it, so a
// test can move time by days without sleeping.
#include <QtCore/QDateTime>

#include <functional>

namespace tag_clock {

// Milliseconds since the Unix epoch.
qint64 nowMs();
QDateTime now();

// Replaces the clock while it lives (tests and tools).
class ScopedOverride {
public:
    explicit ScopedOverride(std::function<qint64()> nowMs);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    std::function<qint64()> previous_;
};

// A clock a test sets and advances by hand.
class ManualClock {
public:
    explicit ManualClock(qint64 startMs) : now_(startMs), override_([this] { return now_; }) {}
    void set(qint64 ms) { now_ = ms; }
    void advance(qint64 ms) { now_ += ms; }
    qint64 ms() const { return now_; }

private:
    qint64 now_;
    ScopedOverride override_;
};

}  // namespace tag_clock
