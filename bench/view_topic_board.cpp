// The topic board and the tag usage view over 10,000 notes and 500 tags, each
// as one build of what the view shows (the board: topic index, dock, lanes
// and activity; the usage view: the tag counts, the three lists, the
// insights and the chips), next to the 16 ms frame budget and against the
// floor of one pass over the notes' tag lists, counting each name.
// "budget_share" is our time over 16 ms; "ratio" is ours over the floor,
// measured in the same run.
#include "bench_main.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "ui/sidebar/views/tag_facet_view.h"
#include "ui/sidebar/views/tag_usage_view.h"
#include "ui/topic/topic_board.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>

#include <QtCore/QHash>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kNotes = 10000;
constexpr int kTags = 500;
constexpr double kFrameMs = 16.0;

QString tagName(int i) { return QStringLiteral("tag-%1").arg(i); }

struct Library {
    TagServiceV2 store;
    QList<std::shared_ptr<NoteEntry>> notes;
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000LL + kNotes * 60000LL);
    Library() {
        TagFiles files;
        files.read = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
        files.write = [](QString, QByteArray) -> QCoro::Task<void> { co_return; };
        files.setAside = [](QString, QByteArray) {};
        files.readLegacyStyles = []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
        coro::waitFor(store.loadWithFiles(files));
        TagServiceV2::setInstance(&store);
        // Fifty tags used lately, the first ten most.
        for (int i = 0; i < 50; ++i) {
            for (int k = 0; k < (i < 10 ? 5 : 1); ++k) store.recordTagUsage(tagName(i * 7 % kTags));
        }
        for (int i = 0; i < kNotes; ++i) {
            QStringList tags{tagName(i % kTags), tagName((i * 7) % kTags), tagName((i * 13) % kTags)};
            if (i % 40 == 0) tags.clear();
            NoteMeta m(QStringLiteral("Note %1").arg(i), tags);
            m.updatedMs = 1700000000000LL + i * 60000LL;
            m.kind = NoteKind(i % 6);
            notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), m, QString(),
                                                 QDateTime::fromMSecsSinceEpoch(*m.updatedMs));
        }
    }
};

Library& library() {
    static Library l;
    return l;
}

double floorPass(const QList<std::shared_ptr<NoteEntry>>& notes) {
    auto t0 = Clock::now();
    QHash<QString, int> counts;
    for (const auto& n : notes) {
        for (const QString& tag : n->tags()) ++counts[tag.trimmed()];
    }
    benchmark::DoNotOptimize(counts.size());
    return seconds(Clock::now() - t0);
}

void report(benchmark::State& state, double ours, double base) {
    const double n = double(state.iterations());
    state.counters["ms"] = 1000.0 * ours / n;
    state.counters["floor_ms"] = 1000.0 * base / n;
    state.counters["budget_share"] = 1000.0 * ours / n / kFrameMs;
    state.counters["ratio"] = ours / base;
}

void BM_TopicBoardBuild10k(benchmark::State& state) {
    Library& l = library();
    TopicBoardModel board;
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        board.setContent(l.notes, {}, l.now, Brightness::light);
        benchmark::DoNotOptimize(board.rows()->rowCount());
        const double took = seconds(Clock::now() - t0);
        ours += took;
        base += floorPass(l.notes);
        state.SetIterationTime(took);
    }
    state.counters["dock"] = double(board.dockChips().size());
    report(state, ours, base);
}

void BM_TagUsageBuild10k(benchmark::State& state) {
    Library& l = library();
    TagUsageViewModel usage;
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        usage.setContent(tag_facets::tagCounts(l.notes), l.notes, {}, l.now, Brightness::light);
        benchmark::DoNotOptimize(usage.sections().size());
        const double took = seconds(Clock::now() - t0);
        ours += took;
        base += floorPass(l.notes);
        state.SetIterationTime(took);
    }
    state.counters["insights"] = double(usage.insights().size());
    report(state, ours, base);
}

}  // namespace

BENCHMARK(BM_TopicBoardBuild10k)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TagUsageBuild10k)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
