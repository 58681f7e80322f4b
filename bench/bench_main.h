#pragma once
// The main() of a benchmark executable: benchmarks that use Qt's event loop or
// its workers need an application object alive while they run.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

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
