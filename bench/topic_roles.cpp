// The topic board's roles for 10,000 notes with no model configured: every
// note through AiTopicService::classify (the user's role where one is set,
// else the rules over kind, title and tag names), against the floor of one
// pass over the same metadata (kind read, title and every tag name
// lower-cased and searched once). "ratio" is ours over the floor, measured
// in the same run.
#include "bench_main.h"
#include "core/ai/topic/ai_topic_service.h"
#include "models/note_model.h"

#include <benchmark/benchmark.h>

#include <QtCore/QUuid>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kNotes = 10000;

QList<std::shared_ptr<NoteEntry>> makeNotes() {
    static const char* const titles[] = {"Weekly log", "Plan for the office move", "Reading notes on gardens", "Untitled",
                                         "Ideas for the summer", "Meeting with the builders", "Todo before Friday",
                                         "Trip journal", "Recipe collection", "Budget draft"};
    static const char* const tagNames[] = {"work", "home", "project", "reading", "travel", "ideas", "diary", "todo"};
    QList<std::shared_ptr<NoteEntry>> out;
    for (int i = 0; i < kNotes; ++i) {
        QStringList tags;
        for (int t = 0; t < i % 4; ++t) tags << QString::fromLatin1(tagNames[(i + t * 3) % 8]);
        NoteMeta meta(QString::fromLatin1(titles[i % 10]) + QStringLiteral(" %1").arg(i), tags);
        if (i % 7 == 0) meta.kind = NoteKind::task;
        // One note in ten carries the user's own role.
        if (i % 10 == 3) meta.aiTopic = Json{{"role", "idea"}, {"override", true}, {"confirmed_at", 1700000000000 + i}};
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        out << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/") + id + QStringLiteral(".md.enc"), meta, QString());
    }
    return out;
}

void BM_TopicRoles10k(benchmark::State& state) {
    static const QList<std::shared_ptr<NoteEntry>> notes = makeNotes();
    AiTopicService service;
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int counted[6] = {};
        for (const auto& n : notes) counted[int(service.classify(*n).role)] += 1;
        auto t1 = Clock::now();
        // The floor: the same metadata read once.
        int hits = 0;
        for (const auto& n : notes) {
            const NoteMeta& m = n->meta();
            hits += m.kind == NoteKind::task ? 1 : 0;
            hits += m.aiTopic ? 1 : 0;
            hits += m.title.toLower().contains(QLatin1String("log")) ? 1 : 0;
            for (const QString& t : m.tags()) hits += t.toLower().contains(QLatin1String("log")) ? 1 : 0;
        }
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(counted);
        benchmark::DoNotOptimize(hits);
        if (counted[int(TopicRole::idea)] < kNotes / 10) state.SkipWithError("the users' roles were not kept");
        state.SetIterationTime(seconds(t1 - t0));
        ours += seconds(t1 - t0);
        base += seconds(t2 - t1);
        state.counters["notes"] = double(notes.size());
    }
    state.counters["floor_ms"] = base * 1000.0 / double(state.iterations());
    state.counters["ratio"] = ours / base;
}

}  // namespace

BENCHMARK(BM_TopicRoles10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
