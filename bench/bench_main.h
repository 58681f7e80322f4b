#pragma once
// The main() of a benchmark executable: benchmarks that use Qt's event loop or
// its workers need an application object alive while they run.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <ctime>

template <typename App = QCoreApplication>
int runBenchmarks(int argc, char** argv) {
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The counters of a benchmark timed against a floor in the same iterations:
// the mean of each in milliseconds, and ours over the floor.
inline void setFloorCounters(benchmark::State& state, double oursMs, double floorMs) {
    const double n = double(state.iterations());
    state.counters["ms"] = oursMs / n;
    state.counters["floor_ms"] = floorMs / n;
    state.counters["ratio"] = oursMs / floorMs;
}

// The time a thread of this process spent waiting for a core while it could
// have run, summed over its threads now alive (nanoseconds; 0 where the
// system does not count it). A wall time that grows while the processor time
// does not is such waiting: other processes on the cores, or more threads of
// ours than cores.
inline long long processRunQueueWaitNs() {
    long long sum = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> fields = f.readAll().split(' ');
        if (fields.size() >= 2) sum += fields[1].toLongLong();
    }
    return sum;
}

inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
