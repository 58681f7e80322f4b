// A tag center rename of a tag that 10,000 notes carry (the new tag made,
// the notes' index records, listed entries and stored documents rewritten
// through the store's hook, the old tag binned) against the floor of
// rewriting those notes' documents through the note store: each read,
// given its new tag list and written back. "ratio" is ours over the floor,
// measured in the same run.
#include "bench_main.h"
#include "tag_notes_vault.h"
#include "core/tags/tag_center_edits.h"
#include "core/tags/tag_service.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>


#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

using namespace tag_notes_vault;

void BM_TagCenterRename10k(benchmark::State& state) {
    static Vault v;
    double ours = 0, base = 0;
    int round = 0;
    for (auto _ : state) {
        // A fresh name each round: the binned ones are never reused.
        const QString from = round == 0 ? QStringLiteral("a") : QStringLiteral("a%1").arg(round);
        const QString to = QStringLiteral("a%1").arg(round + 1);
        ++round;
        auto t0 = Clock::now();
        const tag_edits::RenameOutcome out = coro::waitFor(tag_edits::renameByRecreation(v.store, from, to));
        auto t1 = Clock::now();
        if (out.notesChanged != kNotes) state.SkipWithError("not every note was renamed");
        for (const QString& id : v.ids) {
            Json doc = *coro::waitFor(v.repo->readPrimaryJson(id));
            doc["tags"] = noteDocument(id, {to, QStringLiteral("other")})["tags"];
            coro::waitFor(v.repo->writePrimaryJson(id, doc));
        }
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
        state.counters["notes"] = double(out.notesChanged);
    }
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_TagCenterRename10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
