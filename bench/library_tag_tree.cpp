// The sidebar's tag tree over 10,000 notes and 500 tags. BM_TagTreeBuild10k
// builds the graph tree as it starts (every node closed, /0) and with every
// node open (its worst case, /1) against the
// floor of one pass over the notes' tag lists, counting each name;
// BM_BatchRenameTag10k moves a path that every note starts with (the plan,
// the lists in memory and one index write) against the floor of one
// batchUpdateMeta of the same records. "ratio" is ours over the floor,
// measured in the same run.
#include "bench_main.h"
#include "core/library/library_entries.h"
#include "core/library/tag_tree.h"
#include "core/library/tag_tree_edit.h"
#include "core/tags/tag_graph.h"
#include "foundation/crypto/crypto_core.h"
#include "models/note_model.h"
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

constexpr int kNotes = 10000;
constexpr int kTags = 500;

QString tagName(int i) { return QStringLiteral("tag-%1").arg(i); }

// 500 tags: 25 roots, each later tag under the one 25 before it (20 levels).
struct Tree {
    TagGraph graph;
    library::EntryList notes;
    Tree() {
        for (int i = 0; i < kTags; ++i) {
            TagNode n(tagName(i), tagName(i));
            if (i >= 25) n.parents = {tagName(i - 25)};
            n.sortOrder = i;
            graph.addTag(n);
        }
        for (int i = 0; i < kNotes; ++i) {
            NoteMeta m(QStringLiteral("Note %1").arg(i), {tagName(i % kTags), tagName((i * 7) % kTags), tagName((i * 13) % kTags)});
            m.updatedMs = 1700000000000LL + i;
            notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), m, QString());
        }
    }
};

void BM_TagTreeBuild10k(benchmark::State& state) {
    static Tree t;
    QHash<QString, bool> expanded;
    library::tag_tree::Inputs in;
    in.notes = t.notes;
    in.graph = &t.graph;
    const library::tag_tree::Tree first = library::tag_tree::build(in, expanded);
    if (state.range(0) == 1) library::tag_tree::expandToLevel(expanded, first.depthMap, 999);
    double ours = 0, base = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const library::tag_tree::Tree tree = library::tag_tree::build(in, expanded);
        rows = tree.rows.size();
        benchmark::DoNotOptimize(rows);
        auto t1 = Clock::now();
        QHash<QString, int> counts;
        for (const library::EntryPtr& n : t.notes) {
            for (const QString& tag : n->tags()) ++counts[tag.trimmed()];
        }
        benchmark::DoNotOptimize(counts.size());
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["rows"] = double(rows);
    state.counters["ratio"] = ours / base;
}

struct Vault {
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("vault"));
    std::shared_ptr<EncryptedRepo> repo;
    library::EntryList entries;
    Vault() {
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        repo = EncryptedRepo::create(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
        coro::waitFor(repo->init(root));
        for (int i = 0; i < kNotes; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            Json wraps = Json::object();
            wraps["mk"] = repo->sealing().wrapWithMk(crypto_core::randKey()).toJson();
            repo->insertIndexRecord(IndexRecord::make(id, QStringLiteral("note"), QStringLiteral("Note %1").arg(i),
                                                      {QStringLiteral("a"), tagName(i % kTags)}, false, false, false,
                                                      1700000000000 + i, 1700000001000 + i, wraps));
        }
        coro::waitFor(repo->saveIndexPublic());
        entries = library::entriesFromRecords(coro::waitFor(repo->list()), root);
    }
};

void BM_BatchRenameTag10k(benchmark::State& state) {
    static Vault v;
    const QChar sep = library::tag_tree::kPathSeparator;
    bool flip = false;
    double ours = 0, base = 0;
    for (auto _ : state) {
        // Back and forth, so every round rewrites every note.
        const QString from = flip ? QStringLiteral("b") + sep + QStringLiteral("a") : QStringLiteral("a");
        const QString to = flip ? QStringLiteral("a") : QStringLiteral("b") + sep + QStringLiteral("a");
        flip = !flip;
        auto t0 = Clock::now();
        const library::tag_tree_edit::RenamePlan plan = library::tag_tree_edit::planPathRename(v.entries, from, to);
        QList<QPair<QString, EncryptedRepo::Updater>> updates;
        for (const auto& [n, tags] : plan.changed) {
            n->setTags(tags);
            updates.append({library::noteIdFromPath(n->file()), [tags](IndexRecord& r) { r.tags = tags; }});
        }
        coro::waitFor(v.repo->batchUpdateMeta(updates));
        auto t1 = Clock::now();
        QList<QPair<QString, EncryptedRepo::Updater>> same;
        for (const auto& [n, tags] : plan.changed) {
            same.append({library::noteIdFromPath(n->file()), [tags](IndexRecord& r) { r.tags = tags; }});
        }
        auto t2 = Clock::now();
        coro::waitFor(v.repo->batchUpdateMeta(same));
        auto t3 = Clock::now();
        ours += seconds(t1 - t0);
        base += seconds(t3 - t2);
        state.SetIterationTime(seconds(t1 - t0));
        state.counters["notes"] = double(plan.matched);
    }
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_TagTreeBuild10k)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BatchRenameTag10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
