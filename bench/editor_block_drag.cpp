// Moving blocks on a 5,000-block note, against the 16 ms frame budget: one
// pointer move of a block drag to the next frame (drop target, ghost and
// drop line), one edge-scroll tick to the next frame, and one breath of the
// caret to the next frame; each with "floor_ms", a frame drawn without a
// change, timed in the same iterations. Alt+Down (one block one place down,
// undo step and draft included) is reported as a ratio to writing the note's
// draft once.
#include "bench_main.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/editor/block_drag_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"
#include "editor_bench_note.h"
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/breathing_caret_overlay.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_editor_block_drag {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

double ms(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Open {
    QQuickWindow window;
    RichDocEditor* editor = nullptr;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();

    Open() {
        window.resize(1000, 800);
        editor = new RichDocEditor(window.contentItem());
        editor->setTimerSource(timers, timers->clock());
        editor->setSize(QSizeF(1000, 800));
        RichDocEditorParams p;
        p.initialDraftJson = QString::fromUtf8(doc_codec::writeDraftJson(editor_bench::makeNote(), 1));
        editor->setParams(std::move(p));
        window.show();
        timers->advance(50ms);
        editor->state()->frames().runPostFrameCallbacks();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.grabWindow());
    }
    RichDocEditorState& state() { return *editor->state(); }
    QRectF rect(int bodyIndex) {
        BlockDragLayoutProvider& layout = state().blockDrag().dragLayoutProvider();
        return layout.getNodeGlobalRect(layout.getBodyNodeIds().at(bodyIndex)).value_or(QRectF());
    }
};

void finish(benchmark::State& state, double oursMs, double floorMs) {
    setFloorCounters(state, oursMs, floorMs);
    state.counters["frame_budget_ratio"] = oursMs / double(state.iterations()) / 16.0;
}

// One change and the frame after it, then a frame without a change.
template <typename Change>
void timeFrame(benchmark::State& state, QQuickWindow& window, Change change, double& oursMs, double& floorMs) {
    const auto t0 = SteadyClock::now();
    change();
    QImage frame = window.grabWindow();
    const auto t1 = SteadyClock::now();
    QImage still = window.grabWindow();
    const auto t2 = SteadyClock::now();
    benchmark::DoNotOptimize(frame);
    benchmark::DoNotOptimize(still);
    oursMs += ms(t0, t1);
    floorMs += ms(t1, t2);
    state.SetIterationTime(ms(t0, t1) / 1000);
}

void BM_DragMoveFrame(benchmark::State& state) {
    Open o;
    BlockDragController& drag = o.state().blockDrag().blockDragController();
    const QString dragged = o.state().blockDrag().dragLayoutProvider().getBodyNodeIds().at(2);
    const QRectF a = o.rect(6);
    const QRectF b = o.rect(12);
    drag.startDrag(dragged, a.center(), 1);
    double oursMs = 0, floorMs = 0;
    int step = 0;
    for (auto _ : state) {
        // Between the upper part of one block and the lower part of another,
        // so the target and the line change every time.
        const QRectF& r = ++step % 2 ? a : b;
        const QPointF at(r.center().x(), step % 2 ? r.top() + 2 : r.bottom() - 2);
        timeFrame(state, o.window, [&] { drag.onDragUpdate(at); }, oursMs, floorMs);
    }
    drag.cancelDrag();
    finish(state, oursMs, floorMs);
    state.counters["blocks"] = o.state().document()->nodeCount();
}
BENCHMARK(BM_DragMoveFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_EdgeScrollTickFrame(benchmark::State& state) {
    Open o;
    BlockDragController& drag = o.state().blockDrag().blockDragController();
    BlockDragLayoutProvider& layout = o.state().blockDrag().dragLayoutProvider();
    const QRectF editor = *layout.getEditorGlobalRect();
    drag.startDrag(layout.getBodyNodeIds().at(2), o.rect(4).center(), 1);
    // In the bottom band: full speed, 10 px a tick.
    drag.onDragUpdate(QPointF(editor.center().x(), editor.bottom() - 1));
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        timeFrame(state, o.window, [&] { o.timers->advance(16ms); }, oursMs, floorMs);
    }
    state.counters["scrolled_px"] = layout.scrollController()->offset();
    drag.cancelDrag();
    finish(state, oursMs, floorMs);
}
BENCHMARK(BM_EdgeScrollTickFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_BreathingFrame(benchmark::State& state) {
    Open o;
    o.editor->surface()->forceActiveFocus();
    const QString id = o.state().blockDrag().dragLayoutProvider().getBodyNodeIds().at(3);
    o.state().composer()->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, 2)));
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(o.window.grabWindow());
    auto* caret = o.editor->findChild<BreathingCaretDocumentOverlay*>();
    const int before = caret ? caret->box()->nodeUpdates() : 0;
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        timeFrame(state, o.window, [&] { o.timers->advance(std::chrono::milliseconds(ambient_steps::kStepMs)); }, oursMs, floorMs);
    }
    finish(state, oursMs, floorMs);
    state.counters["caret_node_updates"] = caret ? caret->box()->nodeUpdates() - before : -1;
    state.counters["breathing"] = caret && caret->breathing() ? 1 : 0;
}
BENCHMARK(BM_BreathingFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_AltDownAgainstDraftWrite(benchmark::State& state) {
    Open o;
    RichDocEditorState& s = o.state();
    const QString id = s.blockDrag().dragLayoutProvider().getBodyNodeIds().at(2500);
    double moveMs = 0, writeMs = 0;
    int step = 0;
    for (auto _ : state) {
        const auto t0 = SteadyClock::now();
        // Down and back up in turn, so the note stays the same.
        const bool moved = BlockMoveEngine::moveBlocks(s.blockDrag().blockMoveCtx(), {id}, ++step % 2 ? 1 : -1);
        const auto t1 = SteadyClock::now();
        const QByteArray draft = doc_codec::writeDraftJson(s.document()->nodes(), 1);
        const auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(moved);
        benchmark::DoNotOptimize(draft);
        moveMs += ms(t0, t1);
        writeMs += ms(t1, t2);
        state.SetIterationTime(ms(t0, t1) / 1000);
        state.PauseTiming();
        o.timers->advance(16ms);
        s.frames().runPostFrameCallbacks();
        state.ResumeTiming();
    }
    setFloorCounters(state, moveMs, writeMs);
    state.counters["frame_budget_ratio"] = moveMs / double(state.iterations()) / 16.0;
}
BENCHMARK(BM_AltDownAgainstDraftWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace bench_editor_block_drag

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
