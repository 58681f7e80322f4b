// Opening a 5,000-block note in the rich editor's state and one undo in it,
// each against the 16 ms budget of a 60 Hz frame. "first_frame" is the work
// before the view can paint (the placeholder of a large note), "installed" the
// work until the real document is in place (the placeholder's wait itself is
// driven, not slept), "undo" one undo of a one-paragraph edit. "ratio" is the
// time over 16 ms: below 1 fits in a frame.
#include "bench_main.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/nodes.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_editor_open {

using namespace docedit;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr double kFrameBudgetSeconds = 0.016;

QList<NodePtr> document(int count) {
    QList<NodePtr> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("n_1767225600000000_%1").arg(i);
        const QString text = QStringLiteral("Paragraph %1 of ordinary prose, with some 中文 text, as notes hold.").arg(i);
        AttributedText styled(text);
        styled.addAttribution(named(attr::kBold), 0, 8);
        switch (i % 8) {
        case 0:
            nodes << std::make_shared<ParagraphNode>(id, AttributedText(QStringLiteral("Heading %1").arg(i)),
                                                     Metadata{{QStringLiteral("qvHeadingLevel"), 2}});
            break;
        case 1:
        case 2:
            nodes << std::make_shared<ListItemNode>(id, ListItemType::Unordered, styled, i % 3);
            break;
        case 3:
            nodes << std::make_shared<TaskNode>(id, AttributedText(text), i % 2 == 0);
            break;
        default:
            nodes << std::make_shared<ParagraphNode>(id, styled);
        }
    }
    return nodes;
}

double seconds(SteadyClock::time_point a, SteadyClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void report(benchmark::State& state, double total, int runs) {
    state.counters["ms"] = benchmark::Counter(total * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(total / runs / kFrameBudgetSeconds);
}

struct Opened {
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<RichDocEditorState> state;
};

Opened make(const QString& draft) {
    Opened o;
    RichDocEditorParams p;
    p.initialDraftJson = draft;
    p.onDraftPayloadChanged = [](const doc_codec::DraftPayload& d) { benchmark::DoNotOptimize(d.json().data()); };
    o.state = std::make_unique<RichDocEditorState>(std::move(p), o.timers, o.timers->clock());
    return o;
}

void BM_OpenNoteOf5000Blocks(benchmark::State& state) {
    const QString draft = QString::fromUtf8(doc_codec::writeDraftJson(document(5000), 1));
    double firstFrame = 0;
    double installed = 0;
    int runs = 0;
    for (auto _ : state) {
        Opened o = make(draft);
        auto t0 = SteadyClock::now();
        o.state->initState();
        auto t1 = SteadyClock::now();
        o.timers->advance(50ms);  // the placeholder's wait; the real document goes in
        o.state->runPostFrameCallbacks();
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(o.state->document()->nodeCount());
        firstFrame += seconds(t0, t1);
        installed += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t2));
        ++runs;
    }
    state.counters["first_frame_ms"] = benchmark::Counter(firstFrame * 1000 / runs);
    state.counters["first_frame_ratio"] = benchmark::Counter(firstFrame / runs / kFrameBudgetSeconds);
    report(state, installed, runs);
}
BENCHMARK(BM_OpenNoteOf5000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UndoOneEditIn5000Blocks(benchmark::State& state) {
    Opened o = make(QString::fromUtf8(doc_codec::writeDraftJson(document(5000), 1)));
    o.state->initState();
    o.timers->advance(50ms);
    o.state->runPostFrameCallbacks();
    o.timers->advance(1s);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        // An edit of one paragraph in the middle, recorded, then undone.
        const QString id = QStringLiteral("n_1767225600000000_2505");
        o.state->history().pushHistorySnapshot(QStringLiteral("paste"));
        o.state->editor()->execute(request<InsertTextRequest>(DocumentPosition::text(id, 0), QStringLiteral("x")));
        auto t0 = SteadyClock::now();
        o.state->undoWys();
        auto t1 = SteadyClock::now();
        o.state->runPostFrameCallbacks();
        o.timers->advance(1s);  // past the cooldown; the restored draft is emitted
        total += seconds(t0, t1);
        state.SetIterationTime(seconds(t0, t1));
        ++runs;
    }
    state.counters["restore_tier"] = benchmark::Counter(o.state->lastRestoreTier());
    report(state, total, runs);
}
BENCHMARK(BM_UndoOneEditIn5000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace bench_editor_open

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
