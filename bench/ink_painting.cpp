// Drawing costs against floors measured in the same run, each with its share
// of a 16 ms frame: a 1920 × 1080 frame of a 10,000-stroke drawing from a
// warm tile cache (floor: drawing that area's pixels once, one blit of a
// ready image); the live repaint of a 300-point stroke (floor: one fill of
// its finished outline); fill detection over strokes spanning 2,400 × 2,400,
// just under the cell limit (floor: one pass over a byte grid that size).
#include "bench_main.h"
#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_entity_painter.h"
#include "core/ink/ink_fill_detection.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace bench_ink_painting {

using SteadyClock = std::chrono::steady_clock;

double seconds(SteadyClock::time_point a, SteadyClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void frameCounters(benchmark::State& state, double ours, double floor, int runs) {
    state.counters["ms"] = ours * 1000 / runs;
    state.counters["floor_ms"] = floor * 1000 / runs;
    state.counters["ratio"] = ours / floor;
    state.counters["frame_share"] = ours * 1000 / runs / 16.0;
}

// Handwriting-like strokes: short wobbly runs of 20 points, pressure varying.
QList<InkStroke> drawing(int count, double w, double h, quint32 seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ux(0, w), uy(0, h), step(-6, 6);
    QList<InkStroke> out;
    for (int i = 0; i < count; ++i) {
        InkStroke s;
        s.id = i + 1;
        s.width = 3;
        s.color = 0xFF202050;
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

void BM_FrameOf10000StrokesWarmTiles(benchmark::State& state) {
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const QList<InkStroke> strokes = drawing(10000, 1920, 1080, 7);
    InkTileCache cache;
    InkCanvasPainter painter;
    painter.strokes = strokes;
    painter.canvasSize = QSizeF(1920, 1080);
    painter.tileCache = &cache;
    {
        QPainter p(&target);
        painter.paint(&p, QSizeF(1920, 1080));  // warms the cache
    }
    const QImage ready = target.copy();
    double ours = 0, floor = 0;
    int runs = 0;
    for (auto _ : state) {
        target.fill(Qt::white);
        const auto t0 = SteadyClock::now();
        {
            QPainter p(&target);
            painter.paint(&p, QSizeF(1920, 1080));
        }
        const auto t1 = SteadyClock::now();
        {
            QPainter p(&target);
            p.drawImage(0, 0, ready);
        }
        const auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(target.constBits());
        ours += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
        ++runs;
    }
    frameCounters(state, ours, floor, runs);
    state.counters["tiles"] = cache.size();
}
BENCHMARK(BM_FrameOf10000StrokesWarmTiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LiveRepaintOf300PointStroke(benchmark::State& state) {
    QImage target(1200, 800, QImage::Format_ARGB32_Premultiplied);
    InkStroke s;
    s.id = 1;
    s.width = 4;
    for (int i = 0; i < 300; ++i) s.points.append(InkPoint(100 + i * 3, 400 + 200 * std::sin(i / 20.0), 0.5));
    ActiveStrokePainter live;
    live.liveStroke = std::make_shared<const std::optional<InkStroke>>(s);
    const QPainterPath outline = *strokeOutlinePath(s, false);
    double ours = 0, floor = 0;
    int runs = 0;
    for (auto _ : state) {
        target.fill(Qt::transparent);
        const auto t0 = SteadyClock::now();
        {
            QPainter p(&target);
            live.paint(&p, QSizeF(1200, 800));
        }
        const auto t1 = SteadyClock::now();
        {
            QPainter p(&target);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(outline, QColor(0, 0, 0));
        }
        const auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(target.constBits());
        ours += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
        ++runs;
    }
    frameCounters(state, ours, floor, runs);
}
BENCHMARK(BM_LiveRepaintOf300PointStroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_FillDetectionOver2400Square(benchmark::State& state) {
    // A closed square frame with strokes inside, whose bounds (points grown
    // by width + 2) span 2,400 units: with the margins a grid of 2,448 × 2,448
    // cells, just under 6,000,000.
    QList<InkStroke> strokes;
    InkStroke frame;
    frame.width = 4;
    const double side = 2400 - 12;
    const double d = side / 400;
    for (int i = 0; i <= 400; ++i) frame.points.append(InkPoint(0, i * d));
    for (int i = 0; i <= 400; ++i) frame.points.append(InkPoint(i * d, side));
    for (int i = 400; i >= 0; --i) frame.points.append(InkPoint(side, i * d));
    for (int i = 400; i >= 0; --i) frame.points.append(InkPoint(i * d, 0));
    strokes.append(frame);
    for (InkStroke inner : drawing(200, 2100, 2100, 3)) {
        for (InkPoint& p : inner.points) p = p.movedTo(p.x() + 60, p.y() + 60);
        strokes.append(inner);
    }
    const qint64 cells = qint64(2400 + 48) * (2400 + 48);
    double ours = 0, floor = 0;
    int runs = 0;
    std::vector<quint8> grid;
    for (auto _ : state) {
        const auto t0 = SteadyClock::now();
        const FillDetectionResult r = detectFillRegion(strokes, QPointF(20, 20));
        const auto t1 = SteadyClock::now();
        grid.assign(size_t(cells), 0);
        qint64 sum = 0;
        for (quint8& c : grid) sum += (c = quint8(c + 2));
        const auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(r.outline.size());
        if (r.status != FillDetectionStatus::success) {
            state.SkipWithError(("the frame did not close: " + std::to_string(int(r.status))).c_str());
            break;
        }
        ours += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
        ++runs;
    }
    frameCounters(state, ours, floor, runs);
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_FillDetectionOver2400Square)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace bench_ink_painting

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
