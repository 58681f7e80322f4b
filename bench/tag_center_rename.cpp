// A tag center rename of a tag that 10,000 notes carry (the new tag made,
// the notes' index records, listed entries and stored documents rewritten
// through the store's hook, the old tag binned) against the floor of
// rewriting those notes' documents through the note store: each read,
// given its new tag list and written back. "ratio" is ours over the floor,
// measured in the same run.
#include "bench_main.h"
#include "core/library/library_entries.h"
#include "core/library/library_tag_hooks.h"
#include "core/tags/tag_center_edits.h"
#include "core/tags/tag_service.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kNotes = 10000;

Json noteDocument(const QString& id, const QStringList& tagIds) {
    Json assignments = Json::array();
    for (const QString& t : tagIds) {
        assignments.push_back(Json{{"tag_id", t.toStdString()}, {"kind", "static"}, {"source", "user"},
                                   {"visibility", "public"}, {"confirmed", true}, {"created_at", 1}});
    }
    return Json{{"format", "qvnote.primary"},
                {"schema_version", 2},
                {"note_id", id.toStdString()},
                {"meta", Json{{"title", "n"}, {"created_at", 1}, {"updated_at", 1}}},
                {"doc", Json{{"root", Json::array({"b1"})}, {"blocks", Json{{"b1", Json{{"id", "b1"}, {"text", "body"}}}}}}},
                {"tags", Json{{"assignments", assignments}, {"policy", Json::object()}}}};
}

struct Vault {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("vault"));
    std::shared_ptr<EncryptedRepo> repo;
    library::EntryList entries;
    QStringList ids;
    TagServiceV2 store;
    library::LibraryTagHooks hooks;
    Vault() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
        coro::waitFor(repo->init(root));
        for (int i = 0; i < kNotes; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            Json wraps = Json::object();
            wraps["mk"] = repo->wrapWithMk(crypto_core::randKey()).toJson();
            const QStringList tags{QStringLiteral("a"), QStringLiteral("other")};
            repo->insertIndexRecord(IndexRecord::make(id, QStringLiteral("note"), QStringLiteral("Note %1").arg(i), tags,
                                                      false, false, false, 1700000000000 + i, 1700000001000 + i, wraps));
            coro::waitFor(repo->writePrimaryJson(id, noteDocument(id, tags)));
            ids << id;
        }
        coro::waitFor(repo->saveIndexPublic());
        entries = library::entriesFromRecords(coro::waitFor(repo->list()), root);
        coro::waitFor(store.loadForVault(root));
        store.graph().addTag(TagNode(QStringLiteral("a"), QStringLiteral("a")));
        store.graph().addTag(TagNode(QStringLiteral("other"), QStringLiteral("other")));
        coro::waitFor(store.saveStyles());
        hooks.notes = [this] { return entries; };
        hooks.repo = [this] { return repo; };
        hooks.install(store);
    }
};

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
    crypto_core::initForProcess();
    return runBenchmarks(argc, argv);
}
