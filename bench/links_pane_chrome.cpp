// What the pane's link chrome computes while the user waits, against the
// 16 ms frame: the unlinked mentions of 10,000 note titles in a 100 KB note
// (the Links tab), and the wiki-link candidates over the same titles for
// each keystroke of a typed query. Each is timed beside a floor measured in
// the same iterations: one lower-casing pass over the note's text, and one
// case-blind substring test per title. "ms" is ours per run ("frame" its
// share of 16 ms), "ratio" ours over the floor.
#include "bench_main.h"
#include "core/links/unlinked_mentions.h"
#include "core/links/wiki_completion.h"

#include <benchmark/benchmark.h>

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kTitles = 10000;
constexpr qsizetype kNoteChars = 100 * 1024;
constexpr double kFrameMs = 16.0;

QStringList titles() {
    static const QStringList all = [] {
        const QStringList stems = {QStringLiteral("Project Plan"), QStringLiteral("Garden log"), QStringLiteral("周报"),
                                   QStringLiteral("Reading list"), QStringLiteral("Meeting with Anna"),
                                   QStringLiteral("Async loader"), QStringLiteral("Notebook"), QStringLiteral("Budget")};
        QStringList out;
        for (int i = 0; i < kTitles; ++i) out << QStringLiteral("%1 %2").arg(stems[i % stems.size()]).arg(i);
        return out;
    }();
    return all;
}

// Prose with a mention of some title about every kilobyte, some inside
// longer words, some in Chinese text.
QString note() {
    static const QString text = [] {
        const QStringList filler = {QStringLiteral("the seedlings came up early this week and "),
                                    QStringLiteral("we talked about the notebooks and the budgets again "),
                                    QStringLiteral("今天整理了上周的周报和阅读笔记，"),
                                    QStringLiteral("nothing much else happened in the afternoon. ")};
        QString out;
        int i = 0;
        while (out.size() < kNoteChars) {
            for (int k = 0; k < 20; ++k) out += filler[(i + k) % filler.size()];
            out += titles()[(i * 37) % kTitles] + QStringLiteral(". ");
            ++i;
        }
        out.truncate(kNoteChars);
        return out;
    }();
    return text;
}

void BM_UnlinkedMentions10kTitles100KB(benchmark::State& state) {
    const QString text = note();
    const QStringList all = titles();
    const QSet<QString> linked{QStringLiteral("budget 7")};
    double ours = 0, floor = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const QList<links::SuggestedLink> got = links::findUnlinkedMentions(text, all, QStringLiteral("Garden log 1"), linked);
        benchmark::DoNotOptimize(got.data());
        found = got.size();
        const auto t1 = Clock::now();
        // The least any search does: read the text once, case folded.
        const QString lower = text.toLower();
        qsizetype starts = 0;
        for (qsizetype k = 0; k < lower.size(); ++k) starts += links::isMentionWordChar(lower.at(k));
        benchmark::DoNotOptimize(starts);
        const auto t2 = Clock::now();
        ours += ms(t1 - t0);
        floor += ms(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    setFloorCounters(state, ours, floor);
    state.counters["frame"] = ours / double(state.iterations()) / kFrameMs;
    state.counters["mentions"] = double(found);
}

void BM_WikiCandidatesPerKeystroke10k(benchmark::State& state) {
    const QStringList all = titles();
    // "[[" then the query typed one key at a time, then a heading query.
    const QString typed = QStringLiteral("Meeting with Anna 12");
    QStringList queries;
    for (qsizetype k = 1; k <= typed.size(); ++k) queries << typed.left(k);
    queries << QStringLiteral("Meeting with Anna 12#");
    const QStringList headings = {QStringLiteral("Agenda"), QStringLiteral("Decisions"), QStringLiteral("Next steps")};
    const auto headingsOf = [&](const QString&) { return headings; };
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        qsizetype shown = 0;
        for (const QString& q : queries) shown += links::queryWikiLinkTargets(all, q, headingsOf).size();
        benchmark::DoNotOptimize(shown);
        const auto t1 = Clock::now();
        qsizetype hits = 0;
        for (const QString& q : queries) {
            for (const QString& t : all) hits += t.contains(q, Qt::CaseInsensitive);
        }
        benchmark::DoNotOptimize(hits);
        const auto t2 = Clock::now();
        ours += ms(t1 - t0);
        floor += ms(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    setFloorCounters(state, ours, floor);
    // Per keystroke: the figure a frame has to hold.
    const double perKey = ours / double(state.iterations()) / double(queries.size());
    state.counters["key_ms"] = perKey;
    state.counters["frame"] = perKey / kFrameMs;
}

}  // namespace

BENCHMARK(BM_UnlinkedMentions10kTitles100KB)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WikiCandidatesPerKeystroke10k)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
