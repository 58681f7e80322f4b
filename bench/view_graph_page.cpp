// The note graph of a large vault: 5,000 notes and 15,000 links.
// - One timer event of the running layout (its ticks and one painted frame)
//   beside the 16 ms frame budget ("share_16ms"), and against the floor of
//   painting the same dots and lines with no labels, gradients or emphasis.
// - The graph's build from the link index, against the floor of reading
//   every note's outgoing links from the same index.
// "ratio" is ours over the floor, both measured in the same run.
#include "bench_main.h"
#include "core/derived/derived_index.h"
#include "ui/graph/graph_data.h"
#include "ui/graph/graph_painter.h"
#include "ui/graph/graph_view_controller.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace {

using Steady = std::chrono::steady_clock;
double ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kNotes = 5000;
constexpr int kLinks = 15000;

QList<GraphNoteInput> notes() {
    QList<GraphNoteInput> out;
    for (int i = 0; i < kNotes; ++i) {
        out << GraphNoteInput{QStringLiteral("note-%1").arg(i), QStringLiteral("Meeting notes %1").arg(i),
                              {QStringLiteral("tag%1").arg(i % 17)}, 1'700'000'000'000 + i * 1000LL};
    }
    return out;
}

// Links in clusters of 50 with a few across, as a vault of topics has them.
const DerivedIndex& index() {
    static const DerivedIndex idx = [] {
        DerivedIndex d = DerivedIndex::empty(0);
        std::mt19937 rng(7);
        for (int k = 0; k < kLinks; ++k) {
            const int from = int(rng() % kNotes);
            const int cluster = from / 50;
            const int to = rng() % 10 == 0 ? int(rng() % kNotes) : cluster * 50 + int(rng() % 50);
            BacklinkIndexEntry e;
            e.noteId = QStringLiteral("note-%1").arg(from);
            e.targetNoteId = QStringLiteral("note-%1").arg(to);
            e.refId = QStringLiteral("r%1").arg(k);
            d.mutableBacklinks().append(e.targetNoteId, e);
        }
        return d;
    }();
    return idx;
}

GraphOutgoingLinks indexLinks() {
    return [](const QString& id) {
        QStringList out;
        for (const BacklinkIndexEntry& e : index().getOutgoingLinksFrom(id)) out << e.targetNoteId;
        return out;
    };
}

void BM_GraphBuildFromIndex(benchmark::State& state) {
    const QList<GraphNoteInput> list = notes();
    (void)index().getOutgoingLinksFrom(list.first().id);
    double ours = 0, floor = 0;
    for (auto _ : state) {
        const auto t0 = Steady::now();
        std::shared_ptr<GraphData> g;
        graph_data::rebuild(g, list, indexLinks(), {}, nullptr, NodeColorMode::byDegree);
        benchmark::DoNotOptimize(g);
        const auto t1 = Steady::now();
        qsizetype seen = 0;
        for (const GraphNoteInput& n : list) {
            for (const BacklinkIndexEntry& e : index().getOutgoingLinksFrom(n.id)) seen += e.targetNoteId.size();
        }
        benchmark::DoNotOptimize(seen);
        const auto t2 = Steady::now();
        ours += ms(t1 - t0);
        floor += ms(t2 - t1);
        state.SetIterationTime(ms(t1 - t0) / 1000);
    }
    setFloorCounters(state, ours, floor);
    state.counters["share_100ms"] = ours / double(state.iterations()) / 100;
}

// The plain picture: the same dots and lines, one flat colour each.
void paintPlain(QPainter& p, const GraphPaintInput& in) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(in.offset);
    p.scale(in.scale, in.scale);
    p.setPen(QPen(QColor(0x94A3B8), 0.7));
    for (const GraphEdge& e : in.data->edges()) {
        if (e.source && e.target) p.drawLine(QPointF(e.source->x, e.source->y), QPointF(e.target->x, e.target->y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3D4B5C));
    for (const GraphNode& n : in.data->nodes()) p.drawEllipse(QPointF(n.x, n.y), n.radius, n.radius);
    p.restore();
}

void BM_GraphTimerEvent(benchmark::State& state) {
    auto timers = std::make_shared<ManualTimerSource>();
    GraphViewController view(timers->clock(), timers);
    view.setSources(indexLinks(), nullptr);
    GraphViewInputs in{notes()};
    in.colorMode = NodeColorMode::byDegree;
    view.setInputs(in, true);
    view.setViewportSize(QSizeF(1280, 800));
    // The layout's first frame, then a few to leave the seeds.
    view.frame();
    for (int i = 0; i < 5; ++i) view.frame();
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    double ours = 0, floor = 0, ticks = 0;
    for (auto _ : state) {
        image.fill(Qt::white);
        const auto t0 = Steady::now();
        view.frame();
        const auto tt = Steady::now();
        {
            QPainter p(&image);
            GraphPainter(view.paintInput()).paint(p);
        }
        const auto t1 = Steady::now();
        ticks += ms(tt - t0);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            paintPlain(p, view.paintInput());
        }
        const auto t2 = Steady::now();
        ours += ms(t1 - t0);
        floor += ms(t2 - t1);
        state.SetIterationTime(ms(t1 - t0) / 1000);
    }
    setFloorCounters(state, ours, floor);
    state.counters["share_16ms"] = ours / double(state.iterations()) / 16;
    state.counters["ticks_ms"] = ticks / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_GraphBuildFromIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GraphTimerEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
