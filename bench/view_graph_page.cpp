// The note graph of a large vault: 5,000 notes and 15,000 links.
// - One timer event of the running layout (its ticks and one painted frame)
//   beside the 16 ms frame budget ("share_16ms"), and against the floor of
//   painting the same dots and lines with no labels, gradients or emphasis.
// - The graph's build from the link index, against the floor of reading
//   every note's outgoing links from the same index.
// - The same timer event as a window on OpenGL shows it: the edges a mesh of
//   the scene graph's, the dots, pins and labels its textured nodes, the
//   whole frame rendered off screen (polish, sync, render, finish). Its
//   render part includes what the GPU does, which Mesa's llvmpipe does on
//   the processor here; run under an X server (tests/support/on_x_server.sh)
//   for OpenGL.
// - The same on the software scene graph, which the app takes on displays
//   drawn by the processor: everything painted, the window rendered into an
//   image.
// "ratio" is ours over the floor, both measured in the same run.
#include "bench_main.h"
#include "core/derived/derived_index.h"
#include "ui/graph/graph_data.h"
#include "ui/graph/graph_edge_layer.h"
#include "ui/graph/graph_painter.h"
#include "ui/graph/graph_sprite_layer.h"
#include "ui/graph/graph_view_controller.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QPainter>
#include <QtQuick/QQuickGraphicsDevice>
#include <QtQuick/QQuickPaintedItem>
#include <QtQuick/QQuickRenderControl>
#include <QtQuick/QQuickRenderTarget>
#include <QtQuick/QQuickWindow>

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

// The view of the large graph, a few frames into its layout.
void startView(GraphViewController& view) {
    view.setSources(indexLinks(), nullptr);
    GraphViewInputs in{notes()};
    in.colorMode = NodeColorMode::byDegree;
    view.setInputs(in, true);
    view.setViewportSize(QSizeF(1280, 800));
    // The layout's first frame, then a few to leave the seeds.
    view.frame();
    for (int i = 0; i < 5; ++i) view.frame();
}

// Everything painted on the processor, edges included: the software scene
// graph's frame, and every frame before the edges went to the scene graph.
void BM_GraphTimerEvent(benchmark::State& state) {
    auto timers = std::make_shared<ManualTimerSource>();
    GraphViewController view(timers->clock(), timers);
    startView(view);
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

// The graph item as the page has it: on the software scene graph the picture
// holds everything; on OpenGL it is left empty.
class PaintedGraph : public QQuickPaintedItem {
public:
    PaintedGraph(const GraphViewController& view, bool software, QQuickItem* parent)
        : QQuickPaintedItem(parent), view_(view), software_(software) {
        setAntialiasing(true);
    }
    void paint(QPainter* p) override {
        GraphPaintInput in = view_.paintInput();
        in.withEdges = software_;
        in.withSprites = software_;
        GraphPainter(in).paint(*p);
    }

private:
    const GraphViewController& view_;
    bool software_;
};

// The page's graph item and its layers in `window`, drawing `view`.
struct GraphItems {
    GraphEdgeLayer* edges;
    PaintedGraph* painted;
    GraphSpriteLayer* sprites;
    GraphItems(QQuickWindow& window, const GraphViewController& view, const QSize& size, bool software) {
        const auto source = [&view]() -> std::optional<GraphPaintInput> { return view.paintInput(); };
        edges = new GraphEdgeLayer(window.contentItem());
        edges->setSize(size);
        edges->setClip(true);
        edges->setSource(source);
        painted = new PaintedGraph(view, software, window.contentItem());
        painted->setSize(size);
        sprites = new GraphSpriteLayer(window.contentItem());
        sprites->setSize(size);
        sprites->setClip(true);
        sprites->setSource(source);
    }
    // What a layout step asks of them, as the page's item asks it.
    void update(bool software) {
        if (software) {
            painted->update();
        } else {
            edges->update();
            sprites->update();
        }
    }
};

// A window rendered into a texture of an OpenGL context of its own.
struct OffscreenGlWindow {
    QOpenGLContext context;
    QOffscreenSurface surface;
    QQuickRenderControl control;
    std::unique_ptr<QQuickWindow> window;
    GLuint texture = 0;
    QString error;

    explicit OffscreenGlWindow(const QSize& size) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        if (!context.create()) {
            error = QStringLiteral("no OpenGL context (run under an X server)");
            return;
        }
        surface.setFormat(context.format());
        surface.create();
        if (!context.makeCurrent(&surface)) {
            error = QStringLiteral("the OpenGL context does not take the surface");
            return;
        }
        QOpenGLFunctions* gl = context.functions();
        gl->glGenTextures(1, &texture);
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        window = std::make_unique<QQuickWindow>(&control);
        window->setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(&context));
        if (!control.initialize()) {
            error = QStringLiteral("the scene graph does not start on OpenGL");
            return;
        }
        window->setRenderTarget(QQuickRenderTarget::fromOpenGLTexture(texture, size));
        window->setGeometry(QRect(QPoint(0, 0), size));
        window->contentItem()->setSize(size);
        window->setColor(Qt::white);
    }
    ~OffscreenGlWindow() {
        window.reset();
        if (texture && context.makeCurrent(&surface)) context.functions()->glDeleteTextures(1, &texture);
    }
    void draw(double* syncMs, double* renderMs) {
        const auto t0 = Steady::now();
        control.polishItems();
        control.beginFrame();
        control.sync();
        const auto ts = Steady::now();
        control.render();
        control.endFrame();
        context.functions()->glFinish();
        if (syncMs) *syncMs += ms(ts - t0), *renderMs += ms(Steady::now() - ts);
    }
};

// A window of the software scene graph, drawn by grabbing it: the software
// render loop polishes, syncs and renders it into an image without showing
// it. The scene graph's backend is chosen once per process, so this case
// runs in a process of its own (--benchmark_filter=Software).
struct OffscreenSoftwareWindow {
    std::unique_ptr<QQuickWindow> window;
    QString error;

    explicit OffscreenSoftwareWindow(const QSize& size) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        window = std::make_unique<QQuickWindow>();
        window->setGeometry(QRect(QPoint(0, 0), size));
        window->contentItem()->setSize(size);
        window->setColor(Qt::white);
        const QImage first = window->grabWindow();
        const QSGRendererInterface* ri = window->rendererInterface();
        if (first.isNull() || !ri || ri->graphicsApi() != QSGRendererInterface::Software) {
            error = QStringLiteral("the software scene graph does not start here (run this case alone)");
        }
    }
    // The whole frame; sync and render are not told apart.
    void draw(double* syncMs, double*) {
        const auto t0 = Steady::now();
        const QImage frame = window->grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        if (syncMs) *syncMs += ms(Steady::now() - t0);
    }
};

// One timer event of the large graph in a window rendered off screen.
template <typename Window>
void timerEventOnSceneGraph(benchmark::State& state, bool software) {
    const QSize size(1280, 800);
    Window w(size);
    if (!w.error.isEmpty()) {
        state.SkipWithError(w.error.toStdString().c_str());
        return;
    }
    auto timers = std::make_shared<ManualTimerSource>();
    GraphViewController view(timers->clock(), timers);
    startView(view);
    GraphItems items(*w.window, view, size, software);
    const auto frame = [&](double* ticksMs, double* syncMs, double* renderMs) {
        const auto t0 = Steady::now();
        view.frame();
        const auto tt = Steady::now();
        items.update(software);
        w.draw(syncMs, renderMs);
        const auto t1 = Steady::now();
        if (ticksMs) *ticksMs += ms(tt - t0);
        return ms(t1 - t0);
    };
    // The first frame makes the textures and buffers.
    frame(nullptr, nullptr, nullptr);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    double ours = 0, floor = 0, ticks = 0, sync = 0, render = 0;
    for (auto _ : state) {
        const double one = frame(&ticks, &sync, &render);
        const auto t1 = Steady::now();
        image.fill(Qt::white);
        {
            QPainter p(&image);
            paintPlain(p, view.paintInput());
        }
        const auto t2 = Steady::now();
        ours += one;
        floor += ms(t2 - t1);
        state.SetIterationTime(one / 1000);
    }
    setFloorCounters(state, ours, floor);
    const double n = double(state.iterations());
    state.counters["share_16ms"] = ours / n / 16;
    state.counters["ticks_ms"] = ticks / n;
    // The sprites placed, pictures made for new ones, the edge mesh built;
    // on software the whole frame, everything painted.
    state.counters[software ? "frame_ms" : "sync_ms"] = sync / n;
    // Uploads and draw calls; on OpenGL here also llvmpipe's rasterising.
    if (!software) state.counters["render_ms"] = render / n;
    state.counters["textures"] = items.sprites->textureCount();
}

void BM_GraphTimerEventOnSceneGraph(benchmark::State& state) { timerEventOnSceneGraph<OffscreenGlWindow>(state, false); }

void BM_GraphTimerEventOnSoftwareSceneGraph(benchmark::State& state) {
    timerEventOnSceneGraph<OffscreenSoftwareWindow>(state, true);
}

}  // namespace

BENCHMARK(BM_GraphBuildFromIndex)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GraphTimerEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GraphTimerEventOnSceneGraph)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GraphTimerEventOnSoftwareSceneGraph)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    // OpenGL off screen needs the X server's platform; without one the
    // scene graph case reports that it cannot run.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    }
    return runBenchmarks<QGuiApplication>(argc, argv);
}
