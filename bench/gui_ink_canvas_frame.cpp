// A pointer sample to its drawn frame on an ink canvas block holding 10,000
// strokes: the sample through the surface's collector into the live stroke,
// then the block's frame as its item paints it (paper, the drawing from the
// tile cache, the live stroke, the minimap). The floor is the same live
// stroke on an empty canvas, measured turn about in the same run; "ratio" is
// ours over the floor, "frame_share" ours over the 16 ms frame.
#include "bench_main.h"
#include "core/ink/ink_stroke_collector.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "utils/timer_source.h"
#include "widgets/ink_canvas/canvas_ink_renderer.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace bench_ink_canvas_frame {

using SteadyClock = std::chrono::steady_clock;

double msBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

QList<InkStroke> handwriting(int count, double w, double h) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> ux(0, w), uy(0, h), step(-6, 6);
    QList<InkStroke> out;
    for (int i = 0; i < count; ++i) {
        InkStroke s;
        s.id = i + 1;
        s.width = 2.5;
        s.color = 0xFF111111;
        double x = ux(rng), y = uy(rng);
        for (int k = 0; k < 20; ++k) {
            x += 4 + step(rng) * 0.3;
            y += step(rng);
            s.points.append(InkPoint(x, y, 0.4 + 0.02 * k));
        }
        out.append(s);
    }
    return out;
}

// One block in edit mode with its drawing loaded and a stroke under way.
struct Block {
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    InkStrokeStore store{InkStrokeStore::Vault{}, timers->clock(), timers};
    std::unique_ptr<CanvasInkRenderer> item;
    std::unique_ptr<InkStrokeCollector> collector;
    QImage frame{1200, 800, QImage::Format_ARGB32_Premultiplied};
    qint64 t = 0;
    int samples = 0;

    explicit Block(int strokes) {
        CanvasInkRenderer::Inputs in;
        in.noteId = QStringLiteral("bench");
        in.blockId = QStringLiteral("b");
        in.attrs.width = 2000;
        in.attrs.height = 1500;
        in.pagePaperColorHex = QStringLiteral("#FFFFFF");
        item = std::make_unique<CanvasInkRenderer>(in, &store);
        item->setSize(QSizeF(1200, 800));
        item->surface().applyLoadResult(InkLoadResultLoaded{handwriting(strokes, 2000, 1500), {}});
        item->surface().enterEditMode();
        item->surface().viewportLaidOut(QSizeF(1200, 800));
        collector = std::make_unique<InkStrokeCollector>(*item->surface().collectorConfig(),
                                                         &item->surface().collectorController());
        paint();  // warms the tiles
        restart();
    }
    void restart() {
        item->surface().collectorController().cancelActiveStroke();
        InkPointerEvent e;
        e.pointerId = 1;
        e.timeUs = t;
        e.position = QPointF(300, 300);
        collector->pointerDown(e);
        samples = 0;
    }
    void sample() {
        // A stroke of 120 samples, then the next, so both sides draw alike.
        if (++samples > 120) restart();
        t += 8000;
        InkPointerEvent e;
        e.pointerId = 1;
        e.timeUs = t;
        e.position = QPointF(300 + samples * 6, 300 + 40 * std::sin(samples / 8.0));
        collector->pointerMove(e);
    }
    void paint() {
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        item->paint(&p);
    }
};

void BM_SampleToFrameWith10000Strokes(benchmark::State& state) {
    Block full(10000);
    Block empty(0);
    double ours = 0, floor = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        full.sample();
        full.paint();
        auto t1 = SteadyClock::now();
        empty.sample();
        empty.paint();
        auto t2 = SteadyClock::now();
        ours += msBetween(t0, t1);
        floor += msBetween(t1, t2);
        state.SetIterationTime(msBetween(t0, t1) / 1000.0);
    }
    setFloorCounters(state, ours, floor);
    state.counters["frame_share"] = ours / double(state.iterations()) / 16.0;
}
BENCHMARK(BM_SampleToFrameWith10000Strokes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(360);

}  // namespace bench_ink_canvas_frame

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
