// The derived index over 10,000 generated notes (about 1 MB of text): a full
// rebuild, one keyword query, one tag's notes and the re-index of one note. Each is reported
// as "ratio" to a plain substring scan of the same texts in one pass, measured
// in the same run: the floor that no index walk can beat by much. Reading the
// saved index is reported against decoding its text once into a QString
// ("ratio") and against parsing the same text with simdjson's DOM parser,
// building nothing of its own ("ratio_to_simdjson"): no reader of the text
// can do with less than such a parse.
#include "bench_main.h"
#include "derived_bench_fixture.h"

#include "foundation/io/process_pools.h"
#include "utils/platform_utils.h"

#include <benchmark/benchmark.h>

#include <optional>

#include <simdjson.h>

#include <sys/resource.h>
#include <time.h>

namespace {

using namespace derived_bench;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// "ratio" is the time until queries are answered from the rebuilt index
// (what the library waits for before it shows it); "saved_ratio" goes on
// until its text is written too. What the rebuild leaves to free in the
// background is let go between the runs, outside both, and before the floor's
// scan: the memory handed back after the old index is freed took a core from
// the scan and made the floor slower.
void fullRebuild(benchmark::State& state, bool throughTrees) {
    Fixture& f = fixture();
    f.throughTrees = throughTrees;
    double ours = 0, saved = 0, base = 0, loader = 0, reader = 0, cpu = 0;
    std::optional<SteadyClock::time_point> handedOver;
    double cpuAtHandOver = 0;
    long faultsAtHandOver = 0, faults = 0;
    long long waitAtHandOver = 0, waited = 0;
    const QMetaObject::Connection completed = QObject::connect(
        &f.service, &DerivedService::updates, [&](const DerivedIndexEvent& e) {
            if (e.type != DerivedIndexEventType::rebuildCompleted) return;
            handedOver = SteadyClock::now();
            cpuAtHandOver = processCpuSeconds();
            faultsAtHandOver = minorFaults();
            waitAtHandOver = processRunQueueWaitNs();
        });
    for (auto _ : state) {
        handedOver.reset();
        // A later build time, as each rebuild has in the app: with the clock
        // standing still every run after the first found its text unchanged
        // and skipped the write.
        f.timers->clock()->advanceMs(1000);
        const double cpu0 = processCpuSeconds();
        const long faults0 = minorFaults();
        const long long wait0 = processRunQueueWaitNs();
        auto t0 = SteadyClock::now();
        coro::waitFor(f.service.rebuildAll());
        const auto tSaved = SteadyClock::now();
        if (!handedOver) {
            state.SkipWithError("the rebuild was never completed");
            break;
        }
        ours += seconds(*handedOver - t0);
        cpu += cpuAtHandOver - cpu0;
        faults += faultsAtHandOver - faults0;
        waited += waitAtHandOver - wait0;
        saved += seconds(tSaved - t0);
        state.SetIterationTime(seconds(*handedOver - t0));
        releasePool()->waitForDone();
        auto t1 = SteadyClock::now();
        benchmark::DoNotOptimize(f.scan(kQuery));
        auto t2 = SteadyClock::now();
        // What the fixture's loader costs by itself, on one thread: a fresh
        // copy of every note's text, freed again. No change to the index
        // takes this share of the rebuild away.
        {
            std::vector<QByteArray> copies;
            copies.reserve(size_t(kNotes));
            for (const QString& id : std::as_const(f.ids)) {
                const QByteArray text = f.notes.value(id);
                copies.emplace_back(text.constData(), text.size());
            }
            benchmark::DoNotOptimize(copies.data());
        }
        auto t3 = SteadyClock::now();
        base += seconds(t2 - t1);
        loader += seconds(t3 - t2);
        QCoreApplication::processEvents();
    }
    QObject::disconnect(completed);
    // Every note read as a worker reads it, on one thread with nothing beside
    // it: the reader's own cost, apart from the fill and from the threads
    // sharing the cores. After the runs, so that its memory is not what the
    // next rebuild finds.
    constexpr int kReaderPasses = 3;
    for (int pass = 0; pass < kReaderPasses; ++pass) {
        const auto t0 = SteadyClock::now();
        std::vector<WorkerNoteRead> reads;
        reads.reserve(size_t(kNotes));
        for (const QString& id : std::as_const(f.ids)) reads.push_back(f.readOnWorker(id));
        benchmark::DoNotOptimize(reads.data());
        reader += seconds(SteadyClock::now() - t0);
    }
    f.throughTrees = false;
    if (f.service.index().search().size() != kNotes) state.SkipWithError("the rebuild lost notes");
    // One note in twenty holds a file, when they are made.
    if (f.service.index().resources().keyCount() != (kWithAttachments ? (kNotes + 16) / 20 : 0)) {
        state.SkipWithError("the rebuild lost the attachments");
    }
    if (!f.saved || !f.saved->contains(f.ids.back().toUtf8())) state.SkipWithError("the rebuilt index was not saved");
    state.counters["ratio"] = ours / base;
    state.counters["saved_ratio"] = saved / base;
    // The CPU time of every thread until the hand-over: less swayed by a
    // busy machine than the ratio, which waits for a core when all are taken.
    state.counters["cpu_ms"] = 1e3 * cpu / double(state.iterations());
    // Pages first touched until the hand-over, each a few microseconds.
    state.counters["faults"] = double(faults) / double(state.iterations());
    // What the rebuild's threads waited for a core until the hand-over: the
    // turns whose ratio stands out are the ones where this does.
    state.counters["queued_ms"] = 1e-6 * double(waited) / double(state.iterations());
    state.counters["loader_ratio"] = loader / base;
    state.counters["reader_ratio"] = (reader / kReaderPasses) / (base / double(state.iterations()));
    state.counters["text_Mchars"] = static_cast<double>(f.textChars) / 1e6;
}

void BM_FullRebuild10k(benchmark::State& state) { fullRebuild(state, false); }

// The same rebuild with each note read into its tree first, then made its
// note index JSON: what reading the entries from the text saves.
void BM_FullRebuild10kThroughTrees(benchmark::State& state) { fullRebuild(state, true); }

void BM_KeywordQuery10k(benchmark::State& state) {
    Fixture& f = fixture();
    double ours = 0, base = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const QList<SearchResult> hits = f.service.searchNotes(kQuery, kNotes);
        auto t1 = SteadyClock::now();
        benchmark::DoNotOptimize(f.scan(kQuery));
        auto t2 = SteadyClock::now();
        found = hits.size();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    if (found != f.scanHits) state.SkipWithError("the index and the scan disagree");
    state.counters["ratio"] = ours / base;
    state.counters["hits"] = static_cast<double>(found);
}

// The notes holding one tag (one in fifty), their ids as a caller lists
// them, against the same scan.
void BM_TagQuery10k(benchmark::State& state) {
    Fixture& f = fixture();
    double ours = 0, base = 0;
    qsizetype found = 0;
    int turn = 0;
    for (auto _ : state) {
        const QString tag = QStringLiteral("tag-%1").arg(turn++ % 50);
        auto t0 = SteadyClock::now();
        QStringList ids;
        const QList<TagIndexEntry> entries = f.service.index().getNotesWithTag(tag);
        ids.reserve(entries.size());
        for (const TagIndexEntry& e : entries) ids << e.noteId;
        auto t1 = SteadyClock::now();
        benchmark::DoNotOptimize(f.scan(kQuery));
        auto t2 = SteadyClock::now();
        found = ids.size();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    if (found != kNotes / 50) state.SkipWithError("the tag lost notes");
    state.counters["ratio"] = ours / base;
    state.counters["hits"] = static_cast<double>(found);
}

void BM_IncrementalUpdate(benchmark::State& state) {
    Fixture& f = fixture();
    const QString id = f.ids.at(kNotes / 2);
    Json note = *json::parseObject(f.notes.value(id));
    double ours = 0, base = 0;
    int n = 0;
    for (auto _ : state) {
        note["doc"]["blocks"]["p1"]["content"]["text"] =
            QStringLiteral("edited text %1 of one note").arg(n++).toStdString();
        f.notes[id] = json::dump(note);
        auto t0 = SteadyClock::now();
        coro::waitFor(f.service.updateNote(id));
        auto t1 = SteadyClock::now();
        benchmark::DoNotOptimize(f.scan(kQuery));
        auto t2 = SteadyClock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
        // Deliver the queued update events outside the measured time.
        QCoreApplication::processEvents();
    }
    // The floor's scan leaves the caches cold in proportion to the vault
    // (20 MB of text at 100,000 notes), so the re-index after it grows with
    // the vault even where its own work does not: "evicted_us" times the
    // same update after a write of a fixed 64 MB instead, the same at any
    // size.
    std::vector<char> evict(size_t(64) << 20);
    double evicted = 0;
    constexpr int kEvictedRuns = 200;
    for (int run = 0; run < kEvictedRuns; ++run) {
        note["doc"]["blocks"]["p1"]["content"]["text"] =
            QStringLiteral("edited text %1 of one note").arg(n++).toStdString();
        f.notes[id] = json::dump(note);
        for (size_t i = 0; i < evict.size(); i += 64) evict[i] = char(evict[i] + 1);
        benchmark::DoNotOptimize(evict.data());
        auto t0 = SteadyClock::now();
        coro::waitFor(f.service.updateNote(id));
        evicted += seconds(SteadyClock::now() - t0);
        QCoreApplication::processEvents();
    }
    f.service.cancelPendingTimers();
    state.counters["ratio"] = ours / base;
    state.counters["evicted_us"] = 1e6 * evicted / kEvictedRuns;
}

void BM_SavedIndexLoad10k(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.service.index().search().size() != kNotes) coro::waitFor(f.service.rebuildAll());
    // With the room past its end that the vault's read of the file leaves.
    QByteArray text = f.service.index().toJsonText();
    text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    const simdjson::padded_string padded(text.constData(), static_cast<std::size_t>(text.size()));
    simdjson::dom::parser parser;
    double ours = 0, base = 0, parse = 0;
    qsizetype loaded = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        std::optional<DerivedIndex> index(DerivedIndex::fromJsonText(text));
        auto t1 = SteadyClock::now();
        loaded = index->search().size();
        // Freeing the index is no part of reading it.
        index.reset();
        auto t1b = SteadyClock::now();
        benchmark::DoNotOptimize(QString::fromUtf8(text));
        auto t2 = SteadyClock::now();
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("simdjson refused the text");
        benchmark::DoNotOptimize(root);
        auto t3 = SteadyClock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1b);
        parse += seconds(t3 - t2);
        state.SetIterationTime(seconds(t1 - t0));
    }
    if (loaded != kNotes) state.SkipWithError("the loaded index lost notes");
    state.counters["ratio"] = ours / base;
    state.counters["ratio_to_simdjson"] = ours / parse;
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}

}  // namespace

BENCHMARK(BM_FullRebuild10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRebuild10kThroughTrees)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordQuery10k)->UseManualTime()->Unit(benchmark::kMillisecond);
// A tag query takes microseconds and its scan most of a millisecond: left to
// fill half a second of query time, it ran 440,000 scans (six minutes).
BENCHMARK(BM_TagQuery10k)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavedIndexLoad10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementalUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // As the application starts: its arenas and mapping threshold decide
    // what a rebuild's memory costs.
    configureAllocator();
    return runBenchmarks(argc, argv);
}
