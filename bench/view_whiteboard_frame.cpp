// One frame of a whiteboard of 5,000 nodes and 6,000 edges seen whole at
// the smallest zoom, after a pan step and after a wheel step, against a
// floor drawn in the same iterations: the same node rectangles and the
// edges as straight lines with bare QPainter calls into an image of the
// view's size. Each with its share of a 16 ms frame.
#include "bench_main.h"
#include "widgets/canvas/infinite_canvas_painter.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace bench_whiteboard_frame {

using SteadyClock = std::chrono::steady_clock;

double seconds(SteadyClock::time_point a, SteadyClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

const QSizeF kView(1280, 800);

// 100 columns × 50 rows of short text cards, every node joined to its right
// neighbour and a fifth of them to the node below.
CanvasData board() {
    CanvasData d;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> word(0, 5);
    const QStringList words{QStringLiteral("Plan"), QStringLiteral("Review notes"), QStringLiteral("Ship"),
                            QStringLiteral("Idea"), QStringLiteral("Follow up with the team"), QStringLiteral("Draft")};
    for (int r = 0; r < 50; ++r) {
        for (int c = 0; c < 100; ++c) {
            CanvasNode n;
            n.id = QStringLiteral("n%1_%2").arg(r).arg(c);
            n.x = c * 200;
            n.y = r * 100;
            n.width = 140;
            n.height = 44;
            n.text = words[word(rng)];
            if ((r + c) % 7 == 0) n.color = QStringLiteral("#FFE082");
            d.nodes.append(n);
        }
    }
    for (int r = 0; r < 50 && d.edges.size() < 6000; ++r) {
        for (int c = 0; c < 100 && d.edges.size() < 6000; ++c) {
            const QString id = QStringLiteral("n%1_%2").arg(r).arg(c);
            if (c + 1 < 100) {
                CanvasEdge e;
                e.id = QStringLiteral("e%1").arg(d.edges.size());
                e.fromNode = id;
                e.toNode = QStringLiteral("n%1_%2").arg(r).arg(c + 1);
                d.edges.append(e);
            }
            if (c % 5 == 0 && r + 1 < 50) {
                CanvasEdge e;
                e.id = QStringLiteral("e%1").arg(d.edges.size());
                e.fromNode = id;
                e.toNode = QStringLiteral("n%1_%2").arg(r + 1).arg(c);
                d.edges.append(e);
            }
        }
    }
    return d;
}

// The floor: what the frame shows at its plainest.
void paintFloor(QPainter& p, const CanvasData& d, const InfiniteCanvasWidgetState& s) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(QPointF(), kView), Qt::white);
    QHash<QString, const CanvasNode*> byId;
    for (const CanvasNode& n : d.nodes) byId.insert(n.id, &n);
    p.setPen(QPen(QColor(0, 0, 0, 160), 1.5));
    for (const CanvasEdge& e : d.edges) {
        const CanvasNode* a = byId.value(e.fromNode);
        const CanvasNode* b = byId.value(e.toNode);
        if (a && b) p.drawLine(s.canvasToScreen(a->bounds().center()), s.canvasToScreen(b->bounds().center()));
    }
    p.setPen(QPen(QColor(0, 0, 0, 40), 1.2));
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    for (const CanvasNode& n : d.nodes)
        p.drawRect(QRectF(s.canvasToScreen(QPointF(n.x, n.y)), n.bounds().size() * s.zoom()));
}

void runFrames(benchmark::State& state, bool zoomStep) {
    registerBuiltInCanvasRenderers();
    CanvasData d = board();
    InfiniteCanvasSettings w;
    w.data = &d;
    InfiniteCanvasWidgetState s(w);
    s.setViewSize(kView);
    s.fitToView({.maxZoom = 1, .padding = 20});
    QImage target(kView.toSize(), QImage::Format_ARGB32_Premultiplied);
    // The view keeps its node views from frame to frame.
    CanvasNodeViewCache views;
    int visible = 0;
    const QRectF v = s.visibleRect();
    for (const CanvasNode& n : d.nodes) visible += v.intersects(n.bounds()) ? 1 : 0;
    double ours = 0, floor = 0;
    int runs = 0;
    for (auto _ : state) {
        // The step itself goes through the state as the user's input would.
        if (zoomStep)
            s.onPointerSignal(QPointF(640, 400), (runs % 2) ? -1 : 1);
        else {
            s.onScaleStart(QPointF(640, 400));
            s.onScaleUpdate(QPointF(640 + ((runs % 2) ? -8 : 8), 400));
            s.onScaleEnd();
        }
        const auto t0 = SteadyClock::now();
        {
            QPainter p(&target);
            paintInfiniteCanvas(p, s, kView, {.views = &views});
        }
        const auto t1 = SteadyClock::now();
        {
            QPainter p(&target);
            paintFloor(p, d, s);
        }
        const auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(target.constBits());
        ours += seconds(t0, t1);
        floor += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
        ++runs;
    }
    state.counters["ms"] = ours * 1000 / runs;
    state.counters["floor_ms"] = floor * 1000 / runs;
    state.counters["ratio"] = ours / floor;
    state.counters["frame_share"] = ours * 1000 / runs / 16.0;
    state.counters["visible_nodes"] = visible;
    state.counters["zoom"] = s.zoom();
}

void BM_PanFrameOf5000Nodes6000Edges(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(BM_PanFrameOf5000Nodes6000Edges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ZoomFrameOf5000Nodes6000Edges(benchmark::State& state) { runFrames(state, true); }
BENCHMARK(BM_ZoomFrameOf5000Nodes6000Edges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace bench_whiteboard_frame

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
