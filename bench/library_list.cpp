// The library's list over 10,000 notes. BM_Scan10k builds the listed notes,
// their order and the tag lists from the index against the floor of the
// repository's own listing of the same records; BM_Keystroke10k is one
// keystroke's filter, score and sort against the floor of one lower-cased
// substring pass over titles and tags. "ratio" is ours over the floor, both
// measured in the same run.
#include "bench_main.h"
#include "core/library/library_entries.h"
#include "core/library/library_search.h"
#include "core/library/pin_order.h"
#include "core/library/tag_lists.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_sealing.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kRecords = 10000;

struct Fixture {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("vault"));
    std::shared_ptr<EncryptedRepo> repo;
    PinOrder pins{root};
    library::EntryList entries;

    Fixture() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
        coro::waitFor(repo->init(root));
        for (int i = 0; i < kRecords; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            Json wraps = Json::object();
            wraps["mk"] = repo->sealing().wrapWithMk(crypto_core::randKey()).toJson();
            IndexRecord r = IndexRecord::make(
                id, QStringLiteral("note"), QStringLiteral("Meeting notes about project %1 and its plan").arg(i),
                {QStringLiteral("tag-%1").arg(i % 50), QStringLiteral("work")}, i % 97 == 0, i % 31 == 0, false,
                1700000000000 + i, 1700000001000 + (i * 7919) % kRecords, wraps);
            repo->insertIndexRecord(r);
            if (r.pinned && i % 2 == 0) pins.set(id, i);
        }
        coro::waitFor(repo->saveIndexPublic());
        entries = library::entriesFromRecords(coro::waitFor(repo->list()), root);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Scan10k(benchmark::State& state) {
    Fixture& f = fixture();
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const QList<IndexRecord> records = coro::waitFor(f.repo->list());
        library::EntryList list = library::entriesFromRecords(records, f.root);
        library::sortLibrary(list, f.pins);
        const library::TagLists tags = library::buildTagLists(list, {});
        benchmark::DoNotOptimize(tags.allTags.size());
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(coro::waitFor(f.repo->list()).size());
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["ratio"] = ours / base;
}

void BM_Keystroke10k(benchmark::State& state) {
    Fixture& f = fixture();
    const QString q = QStringLiteral("project 12");
    library::ListInputs in;
    in.query = q;
    in.nowLocal = QDateTime::currentDateTime();
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const library::EntryList searched = library::filterKeyword(f.entries, q, {}, in.filters);
        const library::EntryList shown = library::buildTitlesList(searched, in);
        benchmark::DoNotOptimize(shown.size());
        auto t1 = Clock::now();
        int hits = 0;
        for (const library::EntryPtr& e : f.entries) {
            hits += (e->title() + QLatin1Char(' ') + e->tags().join(QLatin1Char(','))).toLower().contains(q);
        }
        benchmark::DoNotOptimize(hits);
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_Scan10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke10k)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
