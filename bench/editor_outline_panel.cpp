// The side panel's outline of a note with 2,000 headings, against the 16 ms
// frame budget: the rows built when the panel opens, and built again after
// one caret move marks another heading. "floor_ms" is the same rows read
// from a tree built before the timing, in the same iterations.
// Then the outline the pane takes from each draft the editor emits, of a
// 5,000-block note, against one walk of that draft's blocks reading each
// block's type and text, in the same iterations.
#include "bench_main.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_editor/nodes.h"
#include "models/note_model.h"
#include "utils/json.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/outline_panel/outline_panel.h"
#include "widgets/editor_pane/editor_pane_outline.h"

#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_editor_outline_panel {

using SteadyClock = std::chrono::steady_clock;

double ms(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

QList<OutlineItem> headings(int count) {
    QList<OutlineItem> out;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        // Chapters, sections and subsections, as a long document nests them.
        const int level = i % 10 == 0 ? 1 : i % 3 == 0 ? 2 : 3;
        const QString text = QStringLiteral("Heading %1 of the long note").arg(i);
        out.append({level, text, offset});
        offset += level + 1 + int(text.size()) + 40;
    }
    return out;
}

void BM_OutlineOf2000HeadingsBuiltAndAfterACaretMove(benchmark::State& state) {
    const QList<OutlineItem> items = headings(2000);
    auto note = std::make_shared<NoteEntry>(QStringLiteral("/nonexistent/bench.md.enc"), NoteMeta(QStringLiteral("Bench")),
                                            QString());
    OutlinePanelInputs base;
    base.note = note;
    base.outlineItems = items;
    base.activeOffset = items.at(1000).offset;
    OutlinePanelController warm(base);
    double buildMs = 0;
    double moveMs = 0;
    double floorMs = 0;
    int step = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        OutlinePanelController panel(base);
        benchmark::DoNotOptimize(panel.rows());
        auto t1 = SteadyClock::now();
        OutlinePanelInputs moved = base;
        moved.activeOffset = items.at(1000 + (++step % 50)).offset;
        panel.setInputs(moved);
        benchmark::DoNotOptimize(panel.rows());
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(warm.rows());
        auto t3 = SteadyClock::now();
        buildMs += ms(t0, t1);
        moveMs += ms(t1, t2);
        floorMs += ms(t2, t3);
        state.SetIterationTime(ms(t0, t2) / 1000);
    }
    const double n = double(state.iterations());
    setFloorCounters(state, buildMs + moveMs, floorMs);
    state.counters["build_ms"] = buildMs / n;
    state.counters["caret_move_ms"] = moveMs / n;
    state.counters["build_frame_budget_ratio"] = buildMs / n / 16.0;
    state.counters["caret_move_frame_budget_ratio"] = moveMs / n / 16.0;
    state.counters["rows"] = warm.rows().size();
}
BENCHMARK(BM_OutlineOf2000HeadingsBuiltAndAfterACaretMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Prose with a heading every 25 blocks and a task every 10.
Json draftOf(int count) {
    using namespace docedit;
    QList<NodePtr> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("n_1767225600000000_%1").arg(i);
        if (i % 25 == 0) {
            nodes << std::make_shared<ParagraphNode>(id, AttributedText(QStringLiteral("Section %1").arg(i)),
                                                     Metadata{{QStringLiteral("qvHeadingLevel"), 2}});
        } else if (i % 10 == 3) {
            nodes << std::make_shared<TaskNode>(id, AttributedText(QStringLiteral("Follow up on item %1").arg(i)), i % 4 == 1);
        } else {
            nodes << std::make_shared<ParagraphNode>(
                id, AttributedText(QStringLiteral("Paragraph %1 of ordinary prose, as notes hold.").arg(i)));
        }
    }
    return json::parse(doc_codec::writeDraftJson(nodes, 1)).value_or(Json());
}

void BM_OutlineOfA5000BlockDraft(benchmark::State& state) {
    const Json draft = draftOf(5000);
    const Json& blocks = draft["doc"]["blocks"];
    double oursMs = 0;
    double floorMs = 0;
    int headings = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const DerivedOutline outline = EditorPaneOutline::deriveOutlineFromDraftMap(draft);
        headings = int(outline.headings.size());
        auto t1 = SteadyClock::now();
        qsizetype read = 0;
        for (auto it = blocks.begin(); it != blocks.end(); ++it) {
            const auto type = it->find("type");
            const auto content = it->find("content");
            if (type == it->end() || content == it->end()) continue;
            const auto text = content->find("text");
            if (text != content->end() && text->is_string()) read += text->get_ref<const std::string&>().size();
        }
        benchmark::DoNotOptimize(read);
        auto t2 = SteadyClock::now();
        oursMs += ms(t0, t1);
        floorMs += ms(t1, t2);
        state.SetIterationTime(ms(t0, t1) / 1000);
    }
    setFloorCounters(state, oursMs, floorMs);
    state.counters["frame_budget_ratio"] = oursMs / double(state.iterations()) / 16.0;
    state.counters["headings"] = headings;
}
BENCHMARK(BM_OutlineOfA5000BlockDraft)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace bench_editor_outline_panel

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
