// The save scheduler's flushAll of 1,000 paths (one queue, hash per text,
// the atomic writer with its purge of stale siblings) against the floor of
// the same bytes written by the atomic writer alone, path after path, in the
// same run. "ratio" is the scheduler's time over the floor's.
#include "bench_main.h"
#include "services/file_service/file_service.h"
#include "services/save_manager/save_manager.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <chrono>

namespace {

using SteadyClock = std::chrono::steady_clock;

void BM_FlushAllOf1000Paths(benchmark::State& state) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("ours"));
    QDir(dir.path()).mkpath(QStringLiteral("floor"));
    double ours = 0, floor = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        QStringList texts;
        for (int i = 0; i < 1000; ++i) texts << QStringLiteral("{\"n\":%1,\"round\":%2,\"pad\":\"%3\"}").arg(i).arg(round).arg(QString(200, QLatin1Char('x')));
        SaveManager manager;
        auto t0 = SteadyClock::now();
        for (int i = 0; i < 1000; ++i) {
            manager.save(QDir(dir.path()).filePath(QStringLiteral("ours/n%1.json").arg(i)), texts[i]);
        }
        coro::waitFor(manager.flushAll());
        auto t1 = SteadyClock::now();
        for (int i = 0; i < 1000; ++i) {
            FileService::instance().writer().writeBlocking(QDir(dir.path()).filePath(QStringLiteral("floor/n%1.json").arg(i)),
                                                           texts[i].toUtf8());
        }
        auto t2 = SteadyClock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / round);
    state.counters["atomic_writes_ms"] = benchmark::Counter(floor * 1000 / round);
    state.counters["ratio"] = benchmark::Counter(ours / floor);
}
BENCHMARK(BM_FlushAllOf1000Paths)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
