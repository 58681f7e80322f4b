// A whiteboard's auto layout of a 1,000-node board for each layout key,
// against the floor of reading and writing that board's JSON; and one tick
// of the force simulation at 1,000 nodes, against the floor of one pass that
// buckets the same 1,000 positions into its grid. "ratio" is ours over the
// floor, both measured in the same run; "share_100ms" and "share_16ms" put
// ours beside the time a user still feels as immediate and beside a frame.
#include "bench_main.h"
#include "core/layout/force_simulation.h"
#include "models/canvas/canvas_data.h"
#include "utils/json.h"
#include "widgets/canvas/canvas_auto_layout.h"

#include <QtGui/QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kNodes = 1000;

// Text cards in a tree of three children each, with a few cross links.
CanvasData board() {
    CanvasData data;
    for (int i = 0; i < kNodes; ++i) {
        CanvasNode n;
        n.id = QStringLiteral("n%1").arg(i);
        n.text = QStringLiteral("Idea %1: a short line of text").arg(i);
        n.x = (i % 40) * 180.0;
        n.y = (i / 40) * 90.0;
        n.width = 160;
        n.height = 60;
        data.nodes << n;
        if (i == 0) continue;
        CanvasEdge e;
        e.id = QStringLiteral("e%1").arg(i);
        e.fromNode = QStringLiteral("n%1").arg((i - 1) / 3);
        e.toNode = n.id;
        data.edges << e;
    }
    return data;
}

const Json& boardJson() {
    static const Json j = board().toJson();
    return j;
}

void BM_AutoLayout1000(benchmark::State& state, const char* key) {
    const QString text = json::dump(boardJson());
    const LayoutAlgorithm algorithm = canvas_auto_layout::algorithmForKey(QString::fromLatin1(key));
    double ours = 0, floor = 0;
    for (auto _ : state) {
        CanvasData data = CanvasData::fromJson(boardJson());
        const auto t0 = Clock::now();
        const canvas_auto_layout::Outcome o = canvas_auto_layout::run(data, algorithm, QString(), 13);
        benchmark::DoNotOptimize(o);
        const auto t1 = Clock::now();
        const CanvasData read = CanvasData::fromJson(*json::parse(text));
        const QString written = json::dump(read.toJson());
        benchmark::DoNotOptimize(written);
        const auto t2 = Clock::now();
        ours += ms(t1 - t0);
        floor += ms(t2 - t1);
        state.SetIterationTime(ms(t1 - t0) / 1000);
    }
    setFloorCounters(state, ours, floor);
    state.counters["share_100ms"] = ours / double(state.iterations()) / 100;
}

void BM_SimulationTick1000(benchmark::State& state) {
    const CanvasData data = board();
    LayoutInput input;
    for (const CanvasNode& n : data.nodes) input.nodes << LayoutNode{n.id, QString(), n.width, n.height};
    for (const CanvasEdge& e : data.edges) input.edges << LayoutRawEdge{e.fromNode, e.toNode};
    ForceSimulation sim(input, false, std::nullopt);
    SpatialHashGrid grid;
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        sim.tick();
        const auto t1 = Clock::now();
        grid.rebuild(sim.nodes());
        benchmark::DoNotOptimize(grid);
        const auto t2 = Clock::now();
        ours += ms(t1 - t0);
        floor += ms(t2 - t1);
        state.SetIterationTime(ms(t1 - t0) / 1000);
    }
    setFloorCounters(state, ours, floor);
    state.counters["share_16ms"] = ours / double(state.iterations()) / 16;
}

}  // namespace

BENCHMARK_CAPTURE(BM_AutoLayout1000, tree, "tree")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_AutoLayout1000, layered, "layered")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_AutoLayout1000, force, "force")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_AutoLayout1000, radial, "radial")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_AutoLayout1000, auto, "auto")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SimulationTick1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
