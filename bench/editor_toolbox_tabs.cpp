// Two toolbox tabs against the 16 ms frame budget ("budget_share"), each
// with a floor timed turn about in the same iterations ("ratio"):
// - the Properties tab built for a 1 MB note, its statistics counted afresh
//   as on every build; the floor is one pass over the same text counting its
//   spaces;
// - the Outline tab of 5,000 headings: its rows built when it opens and
//   again after a caret move; the floor flattens a tree built beforehand.
#include "bench_main.h"
#include "l10n/s.h"
#include "models/note_model.h"
#include "utils/clock.h"
#include "utils/outline_utils.h"
#include "widgets/toolbox/tabs/outline_tab.h"
#include "widgets/toolbox/tabs/properties_tab.h"

#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_editor_toolbox_tabs {

using SteadyClock = std::chrono::steady_clock;
constexpr double kFrameBudgetMs = 16.0;

double ms(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// About a megabyte of UTF-16: English and Chinese prose in paragraphs.
QString megabyteNote() {
    const QString paragraph = QStringLiteral(
        "The quick brown fox jumps over the lazy dog, again and again, while 今天的天气很好，我们去公园散步。 "
        "Numbers like 3.14 and words-with-hyphens count too.\n\n");
    QString text;
    text.reserve(512 * 1024 + paragraph.size());
    while (text.size() < 512 * 1024) text += paragraph;  // 512 Ki UTF-16 units: 1 MiB
    return text;
}

void BM_PropertiesTabStatisticsOfAOneMegabyteNote(benchmark::State& state) {
    S::initFromSetting(QStringLiteral("en"));
    const QString text = megabyteNote();
    auto note = std::make_shared<NoteEntry>(QStringLiteral("/nonexistent/bench.md.enc"), NoteMeta(QStringLiteral("Bench")),
                                            text);
    PropertiesTabInputs in;
    in.entry = note;
    in.paperColorHex = QStringLiteral("#FFFFFF");
    in.clock = std::make_shared<SystemClock>();
    in.getPlainText = [&text] { return text; };
    PropertiesTabState tab(in);
    double ours = 0, floor = 0;
    QString words;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const QVariantMap view = tab.view();
        words = view.value(QStringLiteral("words")).toString() + view.value(QStringLiteral("wordsUnit")).toString();
        auto t1 = SteadyClock::now();
        const QString copy = in.getPlainText();
        benchmark::DoNotOptimize(copy.count(u' '));
        auto t2 = SteadyClock::now();
        ours += ms(t0, t1);
        floor += ms(t1, t2);
        state.SetIterationTime(ms(t0, t1) / 1000);
    }
    setFloorCounters(state, ours, floor);
    state.counters["budget_share"] = ours / double(state.iterations()) / kFrameBudgetMs;
    state.counters["chars"] = double(text.size());
    state.SetLabel(words.toStdString() + " words");
}
BENCHMARK(BM_PropertiesTabStatisticsOfAOneMegabyteNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

QList<OutlineItem> headings(int count) {
    QList<OutlineItem> out;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const int level = i % 10 == 0 ? 1 : i % 3 == 0 ? 2 : i % 3 == 1 ? 3 : 4;
        const QString text = QStringLiteral("Heading %1 of the long note").arg(i);
        out.append({level, text, offset});
        offset += level + 1 + int(text.size()) + 40;
    }
    return out;
}

void BM_OutlineTabOf5000HeadingsOpenedAndAfterACaretMove(benchmark::State& state) {
    S::initFromSetting(QStringLiteral("en"));
    OutlineTabInputs base;
    base.headings = headings(5000);
    base.caretOffset = base.headings.at(2500).offset;
    base.paperColorHex = QStringLiteral("#FFFFFF");
    const std::vector<OutlineNode> tree = OutlineHelper::buildTree(base.headings);
    double openMs = 0, moveMs = 0, floor = 0;
    int step = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        OutlineTabState tab(base);
        rows = tab.rows().size();
        auto t1 = SteadyClock::now();
        OutlineTabInputs moved = base;
        moved.caretOffset = base.headings.at(2500 + (++step % 50)).offset;
        tab.setInputs(std::move(moved));
        benchmark::DoNotOptimize(tab.rows());
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(OutlineHelper::flattenVisible(tree, {}).size());
        auto t3 = SteadyClock::now();
        openMs += ms(t0, t1);
        moveMs += ms(t1, t2);
        floor += ms(t2, t3);
        state.SetIterationTime(ms(t0, t2) / 1000);
    }
    const double n = double(state.iterations());
    setFloorCounters(state, openMs + moveMs, floor);
    state.counters["open_ms"] = openMs / n;
    state.counters["caret_move_ms"] = moveMs / n;
    state.counters["open_budget_share"] = openMs / n / kFrameBudgetMs;
    state.counters["caret_move_budget_share"] = moveMs / n / kFrameBudgetMs;
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OutlineTabOf5000HeadingsOpenedAndAfterACaretMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace bench_editor_toolbox_tabs

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
