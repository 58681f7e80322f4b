#include "utils/perf_harness.h"

#include <algorithm>

PerfHarness::PerfHarness() : enabled_(qEnvironmentVariableIntValue("TESSIK_PERF") == 1) {}

PerfHarness& PerfHarness::instance() {
    static PerfHarness harness;
    return harness;
}

void PerfHarness::setEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }

void PerfHarness::start(const QString& step) {
    if (!enabled()) return;
    QElapsedTimer timer;
    timer.start();
    QMutexLocker lock(&mutex_);
    running_.insert(step, timer);
}

void PerfHarness::stop(const QString& step) {
    if (!enabled()) return;
    QMutexLocker lock(&mutex_);
    const auto it = running_.constFind(step);
    if (it == running_.cend()) return;
    const qint64 ms = it->elapsed();
    running_.erase(it);
    TimingRecord& record = records_[step];
    ++record.count;
    record.lastMs = ms;
    record.totalMs += ms;
    record.maxMs = std::max(record.maxMs, ms);
}

QHash<QString, TimingRecord> PerfHarness::records() const {
    QMutexLocker lock(&mutex_);
    return records_;
}

void PerfHarness::reset() {
    QMutexLocker lock(&mutex_);
    running_.clear();
    records_.clear();
}
