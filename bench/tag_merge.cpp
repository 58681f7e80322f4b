// A merge wizard run over 10,000 notes (every note carries the source: the
// new lists computed, the index written once with change times kept, the
// listed entries and stored documents rewritten through the store's merge
// hook, then the source binned) against the floor of rewriting those notes'
// documents through the note store: each read, given its new tag list and
// written back. "ratio" is ours over the floor, measured in the same run.
#include "bench_main.h"
#include "tag_notes_vault.h"
#include "core/tags/tag_service.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>


#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

using namespace tag_notes_vault;

void BM_TagMerge10k(benchmark::State& state) {
    static Vault v;
    double ours = 0, base = 0;
    int round = 0;
    for (auto _ : state) {
        // Each round folds the last round's target into a fresh one.
        const QString from = round == 0 ? QStringLiteral("a") : QStringLiteral("t%1").arg(round);
        const QString to = QStringLiteral("t%1").arg(round + 1);
        ++round;
        v.store.graph().addTag(TagNode(to, to));
        auto t0 = Clock::now();
        const int merged = coro::waitFor(v.store.mergeTagsInNotes(v.ids, {from}, to));
        const bool binned = coro::waitFor(v.store.deleteTag(from));
        auto t1 = Clock::now();
        if (merged != kNotes || !binned) state.SkipWithError("the merge did not reach every note");
        for (const QString& id : v.ids) {
            Json doc = *coro::waitFor(v.repo->readPrimaryJson(id));
            doc["tags"] = noteDocument(id, {QStringLiteral("other"), to})["tags"];
            coro::waitFor(v.repo->writePrimaryJson(id, doc));
        }
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
        state.counters["notes"] = double(merged);
    }
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_TagMerge10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
