// Find-all over the 5,000-block note: a word and a pattern through the
// editor's find (match list, table and fold records, selection), against a
// plain QString::indexOf scan of the same texts timed in the same iterations.
#include "bench_main.h"
#include "editor_bench_note.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>

#include <chrono>

using namespace docedit;

namespace {

using editor_bench::makeNote;

// The floor: every occurrence of the word in every text, nothing else.
int indexOfScan(const QList<NodePtr>& nodes, const QString& word) {
    int count = 0;
    for (const NodePtr& n : nodes) {
        const TextNode* t = asText(n);
        if (!t) continue;
        const QString& s = t->text().text();
        for (qsizetype at = s.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = s.indexOf(word, at + word.size(), Qt::CaseInsensitive)) {
            ++count;
        }
    }
    return count;
}

void runFindAll(benchmark::State& state, const QString& query, bool regex) {
    RichDocEditorParams params;
    RichDocEditorState editor(params, std::make_shared<ManualTimerSource>());
    editor.initEditorWithNodes(makeNote());
    editor.find().setOption(EditorFind::FindOption::useRegex, regex);
    const QList<NodePtr> nodes = editor.document()->nodes();
    double oursMs = 0;
    double floorMs = 0;
    int found = 0;
    int floorFound = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        found = editor.find().findAll(query);
        oursMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        t0 = std::chrono::steady_clock::now();
        floorFound = indexOfScan(nodes, QStringLiteral("bold"));
        floorMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(floorFound);
    }
    setFloorCounters(state, oursMs, floorMs);
    state.counters["matches"] = found;
    state.counters["floor_matches"] = floorFound;
    editor.dispose();
}

void BM_FindAllWord(benchmark::State& state) { runFindAll(state, QStringLiteral("bold"), false); }
void BM_FindAllRegex(benchmark::State& state) { runFindAll(state, QStringLiteral("b[a-z]+d\\b"), true); }

}  // namespace

BENCHMARK(BM_FindAllWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAllRegex)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
