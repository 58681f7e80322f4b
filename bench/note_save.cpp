// Save latency of one edit in a 1,000-block note through the note store
// (hash, document build, seal on a worker, atomic write with fsync, index
// save), against the floor of the same document bytes sealed with raw
// OpenSSL and written as our atomic writer does (raw_floor.h: the folder's
// fsync included, which a rename needs to outlast a power cut) in the same
// run. "ratio" is our time per save over the floor's; "ratio_no_folder_sync"
// is the same over a write that skips the folder's fsync, as this row's
// floor did before.
// BM_EditSaveIn10kVaultVs1NoteVault: one edit's save in a vault of 10,000
// notes over the same in a vault of one note. A save returns once the note
// file is on disk and the index write follows it; the floor still times what
// that write would cost: the big vault's index bytes sealed with raw OpenSSL
// and written atomically, in the same iterations. "beyond_floor_ratio" is
// what the big vault costs beyond that floor over the one-note vault's save.
//
// Each timed save starts with no index write of the iteration before still
// under way, as in use, where the store writes a note at most once in 2 s;
// "back_to_back_ratio" is the same pair of saves when they follow each other
// at once, the previous index write overlapping the save.
// BM_SaveOfAnEditorDraftIn1000BlockNote: one edit's draft of a 1,000-block
// note handed to the store as the editor pane hands it (the draft's object
// shared, its bytes reused) and saved, against the same raw floor. In the
// same iterations "copying_ms" times the hand-over that copies the object
// three times and encodes the blocks again, and "handover_us" and
// "copying_handover_us" the part of each that runs before the flush.
// BM_ReadOf5000BlockNote: a stored 5,000-block note read through the note
// store with its cache cleared (the read and the cache's copy; the digest a
// later save is compared with is made after it returns), against the
// repository's own read of the same note in the same iterations (medians of
// the iterations). Each read starts with the workers idle.
#include "bench_main.h"
#include "raw_floor.h"
#include "core/doc_codec/incremental_draft.h"
#include "core/doc_editor/nodes.h"
#include "models/primary_note_doc.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/io/process_pools.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/vault_sealing.h"
#include "services/note_service/note_service.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

Json bigDoc(int edit) {
    Json doc = Json::object();
    doc["root"] = Json::array();
    doc["blocks"] = Json::object();
    for (int i = 0; i < 1000; ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        const QString text = i == 0 ? QStringLiteral("edit %1").arg(edit)
                                    : QStringLiteral("Paragraph %1 of ordinary prose that a long note would hold.").arg(i);
        doc["root"].push_back(json::toStd(id));
        doc["blocks"][json::toStd(id)] = primary_note::textBlock(id, QStringLiteral("paragraph"), text);
    }
    return doc;
}

void writeSyncRename(const QString& path, const QByteArray& data) {
    const QByteArray tmp = (path + QStringLiteral(".tmp")).toLocal8Bit();
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, data.constData(), data.size()) != data.size()) std::abort();
    ::fsync(fd);
    ::close(fd);
    if (::rename(tmp.constData(), path.toLocal8Bit().constData()) != 0) std::abort();
}

struct Setup {
    QTemporaryDir dir;
    std::shared_ptr<EncryptedRepo> repo;
    NoteService store;
    std::shared_ptr<NoteEntry> entry;
    Setup() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("pw"); },
                                     {}, o);
        coro::waitFor(repo->init(dir.path()));
        const IndexRecord rec = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Long")));
        entry = std::make_shared<NoteEntry>(repo->layout().noteFile(rec.id, QStringLiteral(".md.enc")),
                                            NoteMeta(QStringLiteral("Long")), QString());
        store.setPrimaryJsonEnabledReader([]() -> QCoro::Task<bool> { co_return true; });
    }
};

void BM_SaveOneEditIn1000BlockNote(benchmark::State& state) {
    Setup s;
    const QString id = s.entry->id();
    const SecureBytes key = crypto_core::randKey();
    const QString basePath = QDir(s.dir.path()).filePath(QStringLiteral("baseline.json.enc"));
    double ours = 0, base = 0, noFolderSync = 0;
    int edit = 0;
    for (auto _ : state) {
        Json doc = bigDoc(++edit);
        const Json built = s.store.buildV2PrimaryJson(doc, *s.entry, id);
        const QString text = json::dumpString(built);
        const QByteArray bytes = text.toUtf8();

        // As in use (a note is written at most once in 2 s), no index write
        // of the save before is still under way; nor beside the floor.
        coro::waitFor(s.repo->indexSavesDone());
        auto t0 = SteadyClock::now();
        s.store.savePrimaryJsonDebounced(std::move(doc), s.entry, id);
        coro::waitFor(s.store.flushPrimaryJson(id));
        const auto t1 = SteadyClock::now();
        coro::waitFor(s.repo->indexSavesDone());
        const auto tFloor = SteadyClock::now();
        bench_floor::rawSealAndAtomicWrite(key, bytes, basePath);
        const auto t2 = SteadyClock::now();
        writeSyncRename(basePath, crypto_core::encryptTextWithDek(key, text));
        const auto t3 = SteadyClock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        base += std::chrono::duration<double>(t2 - tFloor).count();
        noFolderSync += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / edit);
    state.counters["floor_ms"] = benchmark::Counter(base * 1000 / edit);
    state.counters["ratio"] = benchmark::Counter(ours / base);
    state.counters["no_folder_sync_ms"] = benchmark::Counter(noFolderSync * 1000 / edit);
    state.counters["ratio_no_folder_sync"] = benchmark::Counter(ours / noFolderSync);
}

QList<docedit::NodePtr> editorNote(int edit) {
    QList<docedit::NodePtr> nodes;
    nodes.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        const QString text = i == 0 ? QStringLiteral("edit %1").arg(edit)
                                    : QStringLiteral("Paragraph %1 of ordinary prose that a long note would hold.").arg(i);
        nodes << std::make_shared<docedit::ParagraphNode>(QStringLiteral("b%1").arg(i), docedit::AttributedText(text));
    }
    return nodes;
}

void BM_SaveOfAnEditorDraftIn1000BlockNote(benchmark::State& state) {
    Setup s;
    const QString id = s.entry->id();
    const SecureBytes key = crypto_core::randKey();
    const QString basePath = QDir(s.dir.path()).filePath(QStringLiteral("baseline.json.enc"));
    QList<docedit::NodePtr> nodes = editorNote(0);
    doc_codec::DraftBlockCache cache;
    cache.assemble(nodes, true, 1);
    auto draftOf = [&](int edit) {
        nodes[0] = std::make_shared<docedit::ParagraphNode>(QStringLiteral("b0"),
                                                            docedit::AttributedText(QStringLiteral("edit %1").arg(edit)));
        std::optional<doc_codec::DraftPayload> p = cache.assemble(nodes, false, 1767225600000 + edit);
        if (!p) std::abort();
        p->map();  // built for the outline before the save in the pane too
        return std::move(*p);
    };
    using Seconds = std::chrono::duration<double>;
    double ours = 0, copying = 0, hand = 0, copyingHand = 0, base = 0;
    int edit = 0;
    std::optional<Json> keptDraft, keptDoc;  // the pane's copies, as they were kept
    for (auto _ : state) {
        const doc_codec::DraftPayload shared = draftOf(++edit);
        const QByteArray bytes = json::dump(s.store.buildV2PrimaryJson(shared.map()["doc"], *s.entry, id));
        coro::waitFor(s.repo->indexSavesDone());
        auto t0 = SteadyClock::now();
        {
            std::shared_ptr<const Json> map = shared.sharedMap();
            std::shared_ptr<const Json> doc(map, &(*map)["doc"]);
            std::optional<NoteService::EncodedMembers> bytes;
            if (auto span = shared.docMembersSpan()) {
                bytes = NoteService::EncodedMembers{shared.json(), span->first, span->second};
            }
            s.store.savePrimaryJsonDebounced(std::move(doc), std::move(bytes), s.entry, id);
        }
        auto t1 = SteadyClock::now();
        coro::waitFor(s.store.flushPrimaryJson(id));
        auto t2 = SteadyClock::now();

        const doc_codec::DraftPayload copied = draftOf(++edit);
        coro::waitFor(s.repo->indexSavesDone());
        auto t3 = SteadyClock::now();
        keptDraft = copied.map();
        keptDoc = copied.map()["doc"];
        s.store.savePrimaryJsonDebounced(Json(copied.map()["doc"]), s.entry, id);
        auto t4 = SteadyClock::now();
        coro::waitFor(s.store.flushPrimaryJson(id));
        auto t5 = SteadyClock::now();

        coro::waitFor(s.repo->indexSavesDone());
        const auto tFloor = SteadyClock::now();
        bench_floor::rawSealAndAtomicWrite(key, bytes, basePath);
        auto t6 = SteadyClock::now();
        ours += Seconds(t2 - t0).count();
        hand += Seconds(t1 - t0).count();
        copying += Seconds(t5 - t3).count();
        copyingHand += Seconds(t4 - t3).count();
        base += Seconds(t6 - tFloor).count();
        state.SetIterationTime(Seconds(t2 - t0).count());
    }
    const int runs = int(state.iterations());
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / runs);
    state.counters["copying_ms"] = benchmark::Counter(copying * 1000 / runs);
    state.counters["handover_us"] = benchmark::Counter(hand * 1e6 / runs);
    state.counters["copying_handover_us"] = benchmark::Counter(copyingHand * 1e6 / runs);
    state.counters["floor_ms"] = benchmark::Counter(base * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(ours / base);
    state.counters["copying_ratio"] = benchmark::Counter(copying / base);
}
BENCHMARK(BM_SaveOfAnEditorDraftIn1000BlockNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK(BM_SaveOneEditIn1000BlockNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);


Json docOfBlocks(int count) {
    Json doc = Json::object();
    doc["root"] = Json::array();
    doc["blocks"] = Json::object();
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        doc["root"].push_back(json::toStd(id));
        if (i % 10 == 0) {
            Json attrs = Json::object();
            attrs["level"] = 2;
            doc["blocks"][json::toStd(id)] =
                primary_note::textBlock(id, QStringLiteral("heading"), QStringLiteral("Section %1").arg(i), attrs);
        } else {
            doc["blocks"][json::toStd(id)] = primary_note::textBlock(
                id, QStringLiteral("paragraph"),
                QStringLiteral("Paragraph %1 of ordinary prose that a long note would hold.").arg(i));
        }
    }
    return doc;
}

void BM_ReadOf5000BlockNote(benchmark::State& state) {
    Setup s;
    const QString id = s.entry->id();
    s.store.savePrimaryJsonDebounced(docOfBlocks(5000), s.entry, id);
    coro::waitFor(s.store.flushPrimaryJson(id));
    coro::waitFor(s.repo->indexSavesDone());
    // Only read since the vault opened, as a note opened after a launch.
    s.store.cleanupDebounceState(id);
    using Seconds = std::chrono::duration<double>;
    std::vector<double> ours, raw;
    for (auto _ : state) {
        s.store.clearPrimaryJsonCache(id);
        drainProcessPools();
        QCoreApplication::processEvents();
        auto t0 = SteadyClock::now();
        std::optional<Json> read = coro::waitFor(s.store.tryReadPrimaryJson(id));
        auto t1 = SteadyClock::now();
        if (!read) std::abort();
        read.reset();
        // The digest a later save is compared with is made after the read returns.
        s.store.waitForReadDigests();
        drainProcessPools();
        QCoreApplication::processEvents();
        auto t2 = SteadyClock::now();
        std::optional<Json> own = coro::waitFor(s.repo->readPrimaryJson(id));
        auto t3 = SteadyClock::now();
        if (!own) std::abort();
        own.reset();
        ours.push_back(Seconds(t1 - t0).count());
        raw.push_back(Seconds(t3 - t2).count());
        state.SetIterationTime(Seconds(t1 - t0).count());
    }
    // Medians: on a shared machine a few reads wait for a core far longer.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["ours_ms"] = benchmark::Counter(median(ours) * 1000);
    state.counters["repo_ms"] = benchmark::Counter(median(raw) * 1000);
    state.counters["ratio"] = benchmark::Counter(median(ours) / median(raw));
}
BENCHMARK(BM_ReadOf5000BlockNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// A vault with one note to edit and `others` more records in its index.
struct VaultOf {
    QTemporaryDir dir;
    std::shared_ptr<EncryptedRepo> repo;
    NoteService store;
    std::shared_ptr<NoteEntry> entry;
    explicit VaultOf(int others) {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("pw"); },
                                     {}, o);
        coro::waitFor(repo->init(dir.path()));
        for (int i = 0; i < others; ++i) {
            Json wraps = Json::object();
            wraps["mk"] = repo->sealing().wrapWithMk(crypto_core::randKey()).toJson();
            IndexRecord r = IndexRecord::make(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("note"),
                                              QStringLiteral("A note title number %1").arg(i),
                                              {QStringLiteral("tag-one"), QStringLiteral("tag-two")}, i % 7 == 0, false,
                                              false, 1700000000000 + i, 1700000001000 + i, wraps);
            repo->insertIndexRecord(std::move(r));
        }
        const IndexRecord rec = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Edited")));
        entry = std::make_shared<NoteEntry>(repo->layout().noteFile(rec.id, QStringLiteral(".md.enc")),
                                            NoteMeta(QStringLiteral("Edited")), QString());
        store.setPrimaryJsonEnabledReader([]() -> QCoro::Task<bool> { co_return true; });
        // Two vaults are open at once: each store saves into its own.
        std::shared_ptr<EncryptedRepo> own = repo;
        store.setRepoProvider([own] { return own; });
    }
    double saveOnce(int edit, bool afterIndexLanded = true) {
        Json doc = Json::object();
        doc["root"] = Json::array();
        doc["blocks"] = Json::object();
        for (int i = 0; i < 50; ++i) {
            const QString id = QStringLiteral("b%1").arg(i);
            const QString text = i == 0 ? QStringLiteral("edit %1").arg(edit)
                                        : QStringLiteral("Paragraph %1 of an ordinary note.").arg(i);
            doc["root"].push_back(json::toStd(id));
            doc["blocks"][json::toStd(id)] = primary_note::textBlock(id, QStringLiteral("paragraph"), text);
        }
        const QString id = entry->id();
        if (afterIndexLanded) coro::waitFor(repo->indexSavesDone());
        auto t0 = SteadyClock::now();
        store.savePrimaryJsonDebounced(std::move(doc), entry, id);
        coro::waitFor(store.flushPrimaryJson(id));
        return std::chrono::duration<double>(SteadyClock::now() - t0).count();
    }
};

// One edit's save in a note of a 10,000-note vault (TESSIK_BENCH_NOTES=N:
// of N notes) against the same in a vault that holds only that note: what
// the size of the vault adds.
void BM_EditSaveIn10kVaultVs1NoteVault(benchmark::State& state) {
    bool sized = false;
    const int notes = qEnvironmentVariableIntValue("TESSIK_BENCH_NOTES", &sized);
    VaultOf big(sized && notes > 1 ? notes - 1 : 9999);
    VaultOf small(0);
    const QList<IndexRecord> records = big.repo->allRecords();
    const QByteArray indexPlain = index_codec::encodeDocument(std::vector<IndexRecord>(records.begin(), records.end()));
    const SecureBytes rawKey = crypto_core::randKey();
    const QString rawPath = QDir(big.dir.path()).filePath(QStringLiteral("raw-index.bin"));
    double inBig = 0, inSmall = 0, floor = 0, bigAtOnce = 0, smallAtOnce = 0;
    int edit = 0;
    for (auto _ : state) {
        ++edit;
        const double b = big.saveOnce(edit);
        // Nor does the other vault's.
        coro::waitFor(big.repo->indexSavesDone());
        const double s = small.saveOnce(edit);
        // The floor does not share the disk with the index writes they left.
        coro::waitFor(big.repo->indexSavesDone());
        coro::waitFor(small.repo->indexSavesDone());
        const auto t0 = SteadyClock::now();
        bench_floor::rawSealAndAtomicWrite(rawKey, indexPlain, rawPath);
        floor += std::chrono::duration<double>(SteadyClock::now() - t0).count();
        bigAtOnce += big.saveOnce(edit + 100000, false);
        bigAtOnce += big.saveOnce(edit + 200000, false);
        smallAtOnce += small.saveOnce(edit + 100000, false);
        smallAtOnce += small.saveOnce(edit + 200000, false);
        inBig += b;
        inSmall += s;
        state.SetIterationTime(b);
    }
    state.counters["big_ms"] = benchmark::Counter(inBig * 1000 / edit);
    state.counters["one_note_ms"] = benchmark::Counter(inSmall * 1000 / edit);
    state.counters["index_floor_ms"] = benchmark::Counter(floor * 1000 / edit);
    state.counters["ratio"] = benchmark::Counter(inBig / inSmall);
    state.counters["beyond_floor_ratio"] = benchmark::Counter((inBig - floor) / inSmall);
    state.counters["back_to_back_ratio"] = benchmark::Counter(bigAtOnce / smallAtOnce);
}
BENCHMARK(BM_EditSaveIn10kVaultVs1NoteVault)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
