// search_notes run through the action executor (checks, the action, its
// result as JSON, the audit record) over 10,000 notes, reported as "ratio" to
// the same query asked of the derived index directly in the same iterations.
#include "bench_main.h"
#include "core/actions/action_executor.h"
#include "core/actions/action_sets.h"
#include "derived_bench_fixture.h"

#include <benchmark/benchmark.h>

namespace {

using namespace derived_bench;

void BM_SearchNotesAction10k(benchmark::State& state) {
    Fixture& f = fixture();
    DerivedService::setInstance(&f.service);
    auto registry = std::make_shared<ActionRegistry>();
    registerChatActions(*registry);
    ActionExecutor executor(registry, std::make_shared<AuditLogger>());
    const int limit = static_cast<int>(state.range(0));
    const Json params = Json{{"query", kQuery.toStdString()}, {"limit", limit}};
    double ours = 0, floor = 0;
    qsizetype viaAction = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const ActionResult r = coro::waitFor(executor.execute(QStringLiteral("search_notes"), params, WorkspaceContext()));
        auto t1 = SteadyClock::now();
        const QList<SearchResult> hits = f.service.searchNotes(kQuery, limit);
        auto t2 = SteadyClock::now();
        viaAction = r.data ? static_cast<qsizetype>((*r.data)["count"].get<int>()) : -1;
        direct = hits.size();
        ours += seconds(t1 - t0);
        floor += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    DerivedService::setInstance(nullptr);
    if (viaAction != direct) state.SkipWithError("the action and the index disagree");
    setFloorCounters(state, ours * 1000, floor * 1000);
    state.counters["hits"] = static_cast<double>(direct);
}

}  // namespace

BENCHMARK(BM_SearchNotesAction10k)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
