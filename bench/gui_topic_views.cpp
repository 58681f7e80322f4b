// The main frame around an open vault of 10,000 untagged notes shown as the
// Topics activity's timeline and its board (which then lists every note):
// their first frames next to the titles list's first frame over the same
// notes (the floor, measured turn about in the same run) and to the 16 ms
// frame budget. "ratio" is our time over the floor's; "budget_share" is our
// time over 16 ms. Offscreen, software scene graph.
#include "main_frame_bench.h"

#include "platform/keychain.h"
#include "utils/platform_utils.h"

#include <QtGui/QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

using namespace main_frame_bench;

void topicFirstFrame(benchmark::State& state, ListMode mode) {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    {  // warm caches
        Vault t;
        Shown ts;
        frameFirst(t, ts);
        Vault v(mode, NavDimension::topics);
        Shown s;
        frameFirst(v, s);
    }
    double ours = 0, floor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto titles = std::make_unique<Vault>();
        Vault v(mode, NavDimension::topics);
        Shown ts, s;
        drainQueued();
        state.ResumeTiming();
        const double fl = frameFirst(*titles, ts);
        state.PauseTiming();
        // The titles window gone before ours starts, so that its late work is not in our clock.
        ts.root.reset();
        titles.reset();
        drainQueued();
        state.ResumeTiming();
        const double o = frameFirst(v, s);
        if (o < 0 || fl < 0) {
            state.SkipWithError("no frame within 10 s");
            return;
        }
        ours += o;
        floor += fl;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, ours, floor);
    state.counters["budget_share"] = ours / double(state.iterations()) / kFrameBudgetMs;
}

void BM_TopicTimelineFirstFrameWith10000Notes(benchmark::State& state) { topicFirstFrame(state, ListMode::topicTimeline); }
BENCHMARK(BM_TopicTimelineFirstFrameWith10000Notes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_TopicBoardFirstFrameWith10000Notes(benchmark::State& state) { topicFirstFrame(state, ListMode::topicBoard); }
BENCHMARK(BM_TopicBoardFirstFrameWith10000Notes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    configureScriptEngine();
    return runBenchmarks<QGuiApplication>(argc, argv);
}
