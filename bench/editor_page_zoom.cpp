// One step of the page zoom on a 5,000-block note, against the 16 ms frame
// budget: the page's scale changes and the window draws the next frame. The
// editor itself is not rebuilt ("editor_rebuilt" stays 0). "floor_ms" is a
// frame drawn without a change, timed in the same iterations.
#include "bench_main.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_editor/nodes.h"
#include "editor_bench_note.h"
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_editor_page_zoom {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

double ms(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_ZoomStepOn5000Blocks(benchmark::State& state) {
    QQuickWindow window;
    window.resize(1000, 800);
    auto* page = new QQuickItem(window.contentItem());
    page->setSize(QSizeF(1000, 800));
    page->setTransformOrigin(QQuickItem::TopLeft);
    auto* editor = new RichDocEditor(page);
    auto timers = std::make_shared<ManualTimerSource>();
    editor->setTimerSource(timers, timers->clock());
    editor->setSize(QSizeF(1000, 800));
    RichDocEditorParams p;
    p.initialDraftJson = QString::fromUtf8(doc_codec::writeDraftJson(editor_bench::makeNote(), 1));
    editor->setParams(std::move(p));
    window.show();
    timers->advance(50ms);
    editor->state()->frames().runPostFrameCallbacks();
    QCoreApplication::processEvents();
    RichDocEditorState* const built = editor->state();
    benchmark::DoNotOptimize(window.grabWindow());

    double zoomMs = 0;
    double floorMs = 0;
    int step = 0;
    for (auto _ : state) {
        const double zoom = 1.0 + 0.1 * (++step % 5);
        auto t0 = SteadyClock::now();
        page->setScale(zoom);
        page->setSize(QSizeF(1000, 800 / zoom));
        QImage frame = window.grabWindow();
        auto t1 = SteadyClock::now();
        QImage still = window.grabWindow();
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(still);
        zoomMs += ms(t0, t1);
        floorMs += ms(t1, t2);
        state.SetIterationTime(ms(t0, t1) / 1000);
    }
    setFloorCounters(state, zoomMs, floorMs);
    state.counters["frame_budget_ratio"] = zoomMs / double(state.iterations()) / 16.0;
    state.counters["blocks"] = editor->state()->document()->nodeCount();
    state.counters["editor_rebuilt"] = editor->state() != built ? 1 : 0;
}
BENCHMARK(BM_ZoomStepOn5000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace bench_editor_page_zoom

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
