// Creating 10,000 notes in one batch (in memory, then persisted with one
// index save at the end) and reading them all back, against the baseline of
// sealing and opening the same document bytes with crypto_core alone in the
// same run. "ratio" is our per-note time over the baseline's per-note time;
// the difference is the file system (atomic write with fsync, reads) and the
// repository's bookkeeping. The second run swaps the process writer for one
// that does the same temporary-file write, fsync and rename without the
// writer's once-per-path sweep of the folder for stale temporary files,
// which lists the whole "notes" folder on the first write of every new note.
#include "bench_main.h"
#include "core/repair/repair_service.h"
#include "models/primary_note_doc.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_scan.h"
#include "services/note_creation_service/note_creation_service.h"
#include "foundation/io/atomic_file.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <ctime>

#include <sys/resource.h>

namespace {

using SteadyClock = std::chrono::steady_clock;
double seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The part of it spent outside the kernel: what our own code costs, apart
// from the file system's share, which swings with the disk's recent history.
double processUserSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) * 1e-6;
}

constexpr int kNotes = 10000;

const QString& noteContent() {
    static const QString text = [] {
        QStringList lines{QStringLiteral("# Weekly review")};
        for (int i = 0; i < 6; ++i) {
            lines << QStringLiteral("- [ ] follow up on item %1 with the team").arg(i)
                  << QStringLiteral("A paragraph of ordinary prose that a note would hold, line %1.").arg(i);
        }
        lines << QStringLiteral("> a closing quote");
        return lines.join(QLatin1Char('\n'));
    }();
    return text;
}

struct Vault {
    QTemporaryDir dir;
    std::shared_ptr<EncryptedRepo> repo;

    explicit Vault(bool sweep) {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        EncryptedRepo::WriteAtomic writer;
        if (!sweep) {
            writer = [](QString path, QByteArray data) -> QCoro::Task<void> {
                static QThreadPool* pool = [] {
                    auto* p = new QThreadPool;
                    p->setMaxThreadCount(4);
                    return p;
                }();
                auto write = [path, data] { atomic_file::replaceFile(path, data, AtomicWriter::tmpSiblingOf(path)); };
                co_await coro::inBackground(pool, std::move(write));
            };
        }
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, writer, o);
        coro::waitFor(repo->init(dir.filePath(QStringLiteral("vault"))));
    }
};

// The document a created note gets, built the same way (ids differ, sizes do not).
QString sampleDocument() {
    InitialDoc blocks = NoteCreationService::blocksFromContent(noteContent());
    primary_note::FirstDocument first;
    first.noteId = QStringLiteral("00000000-0000-4000-8000-000000000000");
    first.title = QStringLiteral("Note 00000");
    first.kind = QStringLiteral("note");
    first.createdMs = 1'700'000'000'000;
    first.root = blocks.root;
    first.blocks = blocks.blocks;
    first.tags = {QStringLiteral("work"), QStringLiteral("review")};
    return json::dumpString(primary_note::firstDocument(first));
}

// Creates kNotes notes in memory and persists them all, the index save
// deferred; their ids in order.
QStringList persistNotes(Vault& v, NoteCreationService& svc) {
    PersistOptions options;
    options.deferIndexSave = true;
    options.initialContent = noteContent();
    std::vector<QCoro::Task<void>> persists;
    QStringList ids;
    persists.reserve(kNotes);
    for (int i = 0; i < kNotes; ++i) {
        NoteCreationResult r = coro::waitFor(svc.createInMemory(
            QStringLiteral("note"), {QStringLiteral("work"), QStringLiteral("review")},
            QStringLiteral("Note %1").arg(i, 5, 10, QLatin1Char('0')), v.repo));
        ids << r.record.id;
        persists.push_back(svc.persistToStorage(std::move(r), options));
    }
    coro::waitFor(svc.awaitInflightPersists());
    for (auto& p : persists) coro::waitFor(std::move(p));
    return ids;
}

// Reads every note at once and counts those found.
int readAll(Vault& v, const QStringList& ids) {
    std::vector<QCoro::Task<std::optional<Json>>> reads;
    reads.reserve(ids.size());
    for (const QString& id : ids) reads.push_back(v.repo->readPrimaryJson(id));
    int found = 0;
    for (auto& r : reads) found += coro::waitFor(std::move(r)).has_value() ? 1 : 0;
    return found;
}

// Reads every note at once keeping only its member count: the tree dies on
// the worker that built it. The count of notes found.
int readKeepingSizes(Vault& v, const QStringList& ids) {
    std::vector<QCoro::Task<std::optional<std::size_t>>> reads;
    reads.reserve(ids.size());
    for (const QString& id : ids) reads.push_back(v.repo->scan().readPrimaryAs(id, [](const Json& doc) { return doc.size(); }));
    int found = 0;
    for (auto& r : reads) found += coro::waitFor(std::move(r)).has_value() ? 1 : 0;
    return found;
}

void createAndReadBack(benchmark::State& state, bool sweep) {
    double createSec = 0, readSec = 0, sealSec = 0, openSec = 0, closingSaveSec = 0, createCpuSec = 0, createUserSec = 0;
    qsizetype docChars = 0;
    for (auto _ : state) {
        Vault v(sweep);
        NoteCreationService svc;

        auto t0 = SteadyClock::now();
        const double cpu0 = processCpuSeconds();
        const double user0 = processUserSeconds();
        const QStringList ids = persistNotes(v, svc);
        auto tPersisted = SteadyClock::now();
        coro::waitFor(v.repo->saveIndexPublic());
        auto t1 = SteadyClock::now();
        createCpuSec += processCpuSeconds() - cpu0;
        createUserSec += processUserSeconds() - user0;

        const int found = readAll(v, ids);
        auto t2 = SteadyClock::now();
        if (found != kNotes || v.repo->recordCount() != kNotes) state.SkipWithError("notes went missing");

        // Baseline: the same bytes sealed and opened with the note key alone.
        const QString doc = sampleDocument();
        docChars = doc.size();
        const SecureBytes key = crypto_core::randKey();
        std::vector<QByteArray> sealed;
        sealed.reserve(kNotes);
        auto t3 = SteadyClock::now();
        for (int i = 0; i < kNotes; ++i) sealed.push_back(crypto_core::encryptTextWithDek(key, doc));
        auto t4 = SteadyClock::now();
        for (const QByteArray& s : sealed) benchmark::DoNotOptimize(crypto_core::decryptBytesWithDek(key, s));
        auto t5 = SteadyClock::now();

        createSec += seconds(t1 - t0);
        closingSaveSec += seconds(t1 - tPersisted);
        readSec += seconds(t2 - t1);
        sealSec += seconds(t4 - t3);
        openSec += seconds(t5 - t4);
        state.SetIterationTime(seconds(t2 - t0));
    }
    const double n = static_cast<double>(state.iterations()) * kNotes;
    state.counters["create_notes_per_s"] = n / createSec;
    state.counters["read_notes_per_s"] = n / readSec;
    state.counters["create_us_per_note"] = createSec / n * 1e6;
    state.counters["read_us_per_note"] = readSec / n * 1e6;
    // The batch's closing index save, which flushes its notes: part of create.
    state.counters["closing_save_ms"] = closingSaveSec / static_cast<double>(state.iterations()) * 1e3;
    // Over create_us_per_note: the work was spread over threads.
    state.counters["create_cpu_us_per_note"] = createCpuSec / n * 1e6;
    state.counters["create_user_cpu_us_per_note"] = createUserSec / n * 1e6;
    state.counters["raw_seal_us"] = sealSec / n * 1e6;
    state.counters["raw_open_us"] = openSec / n * 1e6;
    state.counters["create_ratio"] = createSec / sealSec;
    state.counters["read_ratio"] = readSec / openSec;
    state.counters["doc_chars"] = static_cast<double>(docChars);
}

// Reading alone, against opening alone: the notes are made once, outside the
// timing, and read back three times (the page cache warm after the first).
// The read timed is the vault scan of the maintenance centre, a real caller
// that reads every note: listing the records, reading and checking each
// document against the schema, and looking for stray files; all it waits
// for, the freeing of what it read included. kept_read_* time reads of
// every note at once that keep only a count from each document (the tree
// freed on the worker), json_read_* the same reads handing each whole tree
// to this thread to be dropped here; both against the same floor.
void BM_ReadBack10k(benchmark::State& state) {
    Vault v(false);
    NoteCreationService svc;
    const QStringList ids = persistNotes(v, svc);
    coro::waitFor(v.repo->saveIndexPublic());
    EncryptedRepo::setCurrent(v.repo);
    const QString doc = sampleDocument();
    const SecureBytes key = crypto_core::randKey();
    std::vector<QByteArray> sealed;
    sealed.reserve(kNotes);
    for (int i = 0; i < kNotes; ++i) sealed.push_back(crypto_core::encryptTextWithDek(key, doc));

    RepairService scanner;
    double readSec = 0, openSec = 0, readCpuSec = 0, jsonSec = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const double cpu0 = processCpuSeconds();
        const RepairNoteReport report = coro::waitFor(scanner.scanNotes());
        auto t1 = SteadyClock::now();
        readCpuSec += processCpuSeconds() - cpu0;
        if (report.countOf(NoteCheckStatus::valid) != kNotes) state.SkipWithError("notes went missing");
        for (const QByteArray& s : sealed) benchmark::DoNotOptimize(crypto_core::decryptBytesWithDek(key, s));
        auto t2 = SteadyClock::now();
        readSec += seconds(t1 - t0);
        openSec += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    // After the scans, so that their heaps do not start with the trees this
    // thread freed into the workers' arenas.
    double keptSec = 0;
    for (int i = 0; i < static_cast<int>(state.iterations()); ++i) {
        auto t0 = SteadyClock::now();
        if (readKeepingSizes(v, ids) != kNotes) state.SkipWithError("notes went missing");
        keptSec += seconds(SteadyClock::now() - t0);
    }
    for (int i = 0; i < static_cast<int>(state.iterations()); ++i) {
        auto t0 = SteadyClock::now();
        if (readAll(v, ids) != kNotes) state.SkipWithError("notes went missing");
        jsonSec += seconds(SteadyClock::now() - t0);
    }
    EncryptedRepo::setCurrent(nullptr);
    const double n = static_cast<double>(state.iterations()) * kNotes;
    state.counters["read_us_per_note"] = readSec / n * 1e6;
    // Every thread's share: over read_us_per_note when the workers overlap.
    state.counters["read_cpu_us_per_note"] = readCpuSec / n * 1e6;
    state.counters["raw_open_us"] = openSec / n * 1e6;
    state.counters["read_ratio"] = readSec / openSec;
    state.counters["kept_read_us_per_note"] = keptSec / n * 1e6;
    state.counters["kept_read_ratio"] = keptSec / openSec;
    state.counters["json_read_us_per_note"] = jsonSec / n * 1e6;
    state.counters["json_read_ratio"] = jsonSec / openSec;
}

void BM_CreateAndReadBack10k(benchmark::State& state) { createAndReadBack(state, true); }
void BM_CreateAndReadBack10k_WriterWithoutSweep(benchmark::State& state) { createAndReadBack(state, false); }

}  // namespace

BENCHMARK(BM_CreateAndReadBack10k)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadBack10k)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateAndReadBack10k_WriterWithoutSweep)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
