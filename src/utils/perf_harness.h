#pragma once
// Timing of named steps while tuning. Off in the shipped configuration, where
// the measurement points cost a flag test and record nothing.
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <atomic>

struct TimingRecord {
    int count = 0;
    qint64 lastMs = 0;
    qint64 totalMs = 0;
    qint64 maxMs = 0;
};

class PerfHarness {
public:
    static PerfHarness& instance();

    // Off unless the environment sets TESSIK_PERF=1 or a caller turns it on.
    bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
    void setEnabled(bool enabled);

    void start(const QString& step);
    // Ends the running measurement of the step, if any, and records it.
    void stop(const QString& step);

    QHash<QString, TimingRecord> records() const;
    void reset();

private:
    PerfHarness();

    std::atomic<bool> enabled_{false};
    mutable QMutex mutex_;
    QHash<QString, QElapsedTimer> running_;
    QHash<QString, TimingRecord> records_;
};
