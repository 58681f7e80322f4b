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
