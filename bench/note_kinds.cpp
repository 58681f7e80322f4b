// The kind and the library paper colour of 10,000 listed notes, as the
// library's kind filter and its rows ask for them, against the floor of one
// lower-cased substring pass over the same notes' titles and tags. "ratio" is
// ours over the floor, both measured in the same run.
#include "bench_main.h"
#include "core/app_settings/app_settings.h"
#include "core/library/icon_colors.h"
#include "core/library/note_kinds.h"
#include "models/note_model.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kNotes = 10000;

struct Fixture {
    std::vector<std::shared_ptr<NoteEntry>> notes;
    library::StyleHints hints;
    AppSettings settings;

    Fixture() {
        const QStringList words = {QStringLiteral("Groceries"), QStringLiteral("Async loader"), QStringLiteral("周报"),
                                   QStringLiteral("Roadmap"), QStringLiteral("Reading list"), QStringLiteral("2024-03-05 notes")};
        for (int i = 0; i < kNotes; ++i) {
            NoteMeta meta(QStringLiteral("%1 %2").arg(words[i % words.size()]).arg(i),
                          {QStringLiteral("tag-%1").arg(i % 50), QStringLiteral("work")});
            if (i % 9 == 0) meta.kind = NoteKind::project;
            const QString body = QStringLiteral("First line of note %1\n- [ ] one\nsome words about the plan and more words\n").arg(i);
            notes.push_back(std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), meta, body));
            if (i % 3 == 0) hints.set(QStringLiteral("n%1").arg(i), QStringLiteral("#FFF8F0"));
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_KindAndPaper10k(benchmark::State& state) {
    Fixture& f = fixture();
    const QString q = QStringLiteral("project 12");
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int tasks = 0;
        qsizetype paper = 0;
        for (const auto& n : f.notes) {
            tasks += library::effectiveKind(*n, false) == NoteKind::task;
            paper += library::resolveNotePaperHex(n->meta(), f.hints.hintFor(n->id()), f.settings).size();
        }
        benchmark::DoNotOptimize(tasks);
        benchmark::DoNotOptimize(paper);
        auto t1 = Clock::now();
        int hits = 0;
        for (const auto& n : f.notes) {
            hits += (n->title() + QLatin1Char(' ') + n->tags().join(QLatin1Char(','))).toLower().contains(q);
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

BENCHMARK(BM_KindAndPaper10k)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
