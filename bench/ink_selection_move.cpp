// A move drag of 2,000 selected strokes on a 10,000-stroke drawing, per
// pointer move: the selection's move and the 1920 × 1080 frame it asks for
// (the rest of the drawing from its tiles, and the moving strokes from their
// picture, both drawn once at the move's start), against painting those 2,000 strokes
// once on an empty canvas in the same run; and its share of a 16 ms frame.
#include "bench_main.h"
#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_canvas_selection.h"
#include "core/ink/ink_canvas_surface.h"
#include "core/ink/ink_entity_painter.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace bench_ink_selection_move {

using SteadyClock = std::chrono::steady_clock;

double seconds(SteadyClock::time_point a, SteadyClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Handwriting-like strokes of 20 points in a rectangle.
void scatter(QList<InkStroke>& out, int count, const QRectF& within, quint32 seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ux(within.left(), within.right() - 90), uy(within.top() + 20, within.bottom() - 20),
        step(-6, 6);
    for (int i = 0; i < count; ++i) {
        InkStroke s;
        s.id = out.size() + 1;
        s.width = 3;
        s.color = 0xFF202050;
        double x = ux(rng), y = uy(rng);
        for (int k = 0; k < 20; ++k) {
            x += 4 + step(rng) * 0.3;
            y = std::clamp(y + step(rng), within.top() + 8, within.bottom() - 8);
            s.points.append(InkPoint(x, y, 0.4 + 0.02 * k));
        }
        out.append(s);
    }
}

// The frame the view paints for the surface as it is (as the drawing's item does).
void paintFrame(QPainter* p, InkCanvasSurface& surface, InkTileCache& tiles, InkMovingItemsPainter& moving, const QSizeF& view) {
    const InkCanvasSelection& sel = surface.selection();
    p->fillRect(QRectF(QPointF(0, 0), view), Qt::white);
    InkCanvasPainter painter;
    painter.strokes = sel.moving() ? sel.stillStrokes() : surface.visibleStrokes();
    painter.extraEntities = sel.moving() ? sel.stillExtras() : surface.visibleExtras();
    painter.canvasSize = surface.canvasSize();
    painter.backgroundColor = Qt::white;
    painter.tileCache = &tiles;
    painter.visibleRect = QRectF(QPointF(0, 0), view);
    painter.paint(p, surface.canvasSize());
    if (sel.moving()) moving.paint(p, sel.movingStrokes(), sel.movingExtras(), sel.moveDelta());
}

void BM_MoveDragOf2000SelectedAmong10000(benchmark::State& state) {
    // The 2,000 to move in the view's left part, the other 8,000 beside and below them.
    QList<InkStroke> strokes;
    scatter(strokes, 2000, QRectF(40, 40, 760, 1000), 11);
    scatter(strokes, 5000, QRectF(900, 40, 2900, 2900), 12);
    scatter(strokes, 3000, QRectF(40, 1100, 800, 1800), 13);
    InkCanvasSurface::Inputs in;
    in.noteId = QStringLiteral("bench");
    in.blockId = QStringLiteral("bench");
    in.attrs.width = 4000;
    in.attrs.height = 3000;
    InkCanvasSurface surface(in);
    surface.applyLoadResult(InkLoadResultLoaded{strokes, {}});
    surface.enterEditMode();
    surface.setTool(InkTool::select);
    InkCanvasSelection& sel = surface.selection();
    sel.press({20, 20});
    sel.move({820, 1060}, false);
    sel.release();
    if (sel.strokeIds().size() != 2000) {
        state.SkipWithError(("the marquee picked " + std::to_string(sel.strokeIds().size())).c_str());
        return;
    }
    QList<InkStroke> chosen;
    for (const InkStroke& s : strokes)
        if (sel.strokeIds().contains(s.id)) chosen << s;

    const QSizeF view(1920, 1080);
    QImage target(view.toSize(), QImage::Format_ARGB32_Premultiplied);
    InkTileCache tiles;
    InkMovingItemsPainter moving;
    // The move starts and its first frame draws the tiles of what stays.
    sel.press({400, 500});
    {
        QPainter p(&target);
        paintFrame(&p, surface, tiles, moving, view);
    }
    double ours = 0, floor = 0;
    int runs = 0;
    QPointF at(400, 500);
    for (auto _ : state) {
        at += QPointF(3, 2);
        const auto t0 = SteadyClock::now();
        sel.move(at, false);
        {
            QPainter p(&target);
            paintFrame(&p, surface, tiles, moving, view);
        }
        const auto t1 = SteadyClock::now();
        target.fill(Qt::white);
        {
            QPainter p(&target);
            for (const InkStroke& s : chosen) paintInkStroke(&p, s, false);
        }
        const auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(target.constBits());
        ours += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
        ++runs;
    }
    sel.release();
    state.counters["ms"] = ours * 1000 / runs;
    state.counters["floor_ms"] = floor * 1000 / runs;
    state.counters["ratio"] = ours / floor;
    state.counters["frame_share"] = ours * 1000 / runs / 16.0;
    state.counters["tiles"] = tiles.size();
}
BENCHMARK(BM_MoveDragOf2000SelectedAmong10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace bench_ink_selection_move

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
