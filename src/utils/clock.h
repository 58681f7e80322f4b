#pragma once
// Wall-clock time as a dependency, so that code that stamps files or measures
// waits can be driven by tests without sleeping.
#include <QtCore/QDateTime>
#include <QtCore/QtGlobal>

#include <atomic>
#include <memory>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the epoch.
    virtual qint64 nowMs() const = 0;
    QDateTime nowLocal() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // The real clock, shared by everyone who is not given another.
    static std::shared_ptr<const Clock> system();
};

class SystemClock : public Clock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

// A clock that moves only when told to.
class ManualClock : public Clock {
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000) : now_(startMs) {}
    qint64 nowMs() const override { return now_.load(); }
    void setMs(qint64 ms) { now_.store(ms); }
    void advanceMs(qint64 ms) { now_.fetch_add(ms); }

private:
    std::atomic<qint64> now_;
};

inline std::shared_ptr<const Clock> Clock::system() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}
