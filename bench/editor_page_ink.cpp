// Handwriting over a 5,000-block note with 10,000 strokes, two per block:
// a pointer sample to the drawn frame of the ink layer, against the same
// sample over an empty layer; and the display after a line typed above all
// of them (the keystroke, the editor's layout and frame, the ink moved with
// its blocks and drawn), against the keystroke of BM_KeystrokeToUpdatedLayout
// timed in the same iterations. Each with its share of the 16 ms frame.
#include "bench_main.h"
#include "editor_bench_note.h"
#include "core/doc_editor/edit_requests.h"
#include "core/ink/ink_stroke_collector.h"
#include "models/ink/ink_entity_codec.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "widgets/page_ink/page_ink_layer_state.h"
#include "widgets/page_ink/page_ink_painting.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

#include <chrono>

using namespace docedit;

namespace {

constexpr double kFrameBudgetMs = 16.0;
constexpr QSize kView(900, 1000);
const QString kNote = QStringLiteral("bench-note");
const QString kBlob = QStringLiteral("res_ink_bench");

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Page {
    std::unique_ptr<Document> doc;
    std::unique_ptr<DocumentComposer> composer;
    std::unique_ptr<docedit::Editor> editor;
    std::unique_ptr<DocumentEditorItem> item;

    explicit Page(const QList<NodePtr>& nodes)
        : doc(std::make_unique<Document>(nodes)),
          composer(std::make_unique<DocumentComposer>()),
          editor(std::make_unique<docedit::Editor>(doc.get(), composer.get())),
          item(std::make_unique<DocumentEditorItem>()) {
        item->setSize(QSizeF(kView));
        item->setEditor(editor.get());
    }
    // What the page's handwriting asks of the editor for each anchored block.
    std::optional<double> blockTop(const QString& id) const {
        const std::optional<qreal> top = item->blockTop(id);
        return top ? std::optional(*top + item->stylesheet().documentPadding.top()) : std::nullopt;
    }
};

void paintEditor(DocumentEditorItem& item, QImage& target) {
    QPainter p(&target);
    item.paint(&p);
}

// The editor's frame as the scene graph paints it: only what was marked dirty.
void paintDirtyEditor(DocumentEditorItem& item, QImage& target) {
    item.updateLayout();
    const QRect dirty = item.pendingRepaintRect();
    if (dirty.isNull()) return;
    QPainter p(&target);
    p.setClipRect(dirty);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(dirty, item.fillColor());
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    item.paint(&p);
}

// The ink layer's frames, each a whole repaint of its item, cleared first:
// the strokes, and above them the stroke being drawn.
void paintInk(PageInkLayerState& state, double scroll, QImage& target) {
    target.fill(Qt::transparent);
    QPainter p(&target);
    paintPageInkStrokes(&p, state, scroll, QPointF(), QSizeF(kView));
}

void paintLive(const std::shared_ptr<std::optional<InkStroke>>& live, double scroll, QImage& target) {
    target.fill(Qt::transparent);
    QPainter p(&target);
    paintPageInkLive(&p, live, scroll, QPointF(), QSizeF(kView));
}

// Two written lines beside each block, anchored to it, and the blob holding them.
struct Handwriting {
    QList<InkStroke> strokes;
    PageInkAnchors anchors;
};

Handwriting writeBesideEveryBlock(const Page& e, const QList<NodePtr>& nodes) {
    Handwriting h;
    qint64 id = 1;
    for (const NodePtr& n : nodes) {
        const std::optional<double> top = e.blockTop(n->id());
        if (!top) continue;
        for (int line = 0; line < 2; ++line) {
            InkStroke s;
            s.id = id++;
            s.color = 0xFFE53935;
            s.width = 2.5;
            const double y = *top + 4 + line * 10;
            for (int k = 0; k < 24; ++k) s.points << InkPoint(60 + k * 12, y + (k % 3));
            h.anchors.insert(s.id, PageInkAnchor{n->id(), 4 + line * 10});
            h.strokes << s;
        }
    }
    return h;
}

// A store whose drawing is already written: loading answers at once.
InkStrokeStore::Vault vaultHolding(QByteArray blob) {
    InkStrokeStore::Vault v;
    v.read = [blob](QString, QString, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return blob; };
    v.write = [](QString, QString, QByteArray) -> QCoro::Task<void> { co_return; };
    v.hasNotePassword = [](QString) -> QCoro::Task<bool> { co_return false; };
    v.cachedNpPassword = [](QString) -> std::optional<QString> { return std::nullopt; };
    v.newBlobId = [] { return kBlob; };
    return v;
}

struct Layer {
    std::unique_ptr<InkStrokeStore> store;
    std::unique_ptr<PageInkLayerState> state;
    std::shared_ptr<std::optional<InkStroke>> live = std::make_shared<std::optional<InkStroke>>();

    Layer(const Page& e, const Handwriting& h) {
        store = std::make_unique<InkStrokeStore>(vaultHolding(encodeStrokeBlob(h.strokes)));
        PageInkLayerState::Geometry g;
        g.blockTop = [&e](const QString& id) { return e.blockTop(id); };
        state = std::make_unique<PageInkLayerState>(std::move(g), PageInkLayerState::Reports{}, store.get());
        state->start(kNote, h.strokes.isEmpty() ? std::nullopt : std::optional(kBlob), h.anchors);
        while (state->phase() != PageInkLayerState::LoadPhase::ready) QCoreApplication::processEvents();
    }
};

// The layer's own collector settings, feeding the live stroke as the layer does.
InkStrokeCollector collectorFor(Layer& layer, double scroll) {
    InkStrokeCollector::Config c;
    c.tool = InkTool::pen;
    c.color = 0xFF111111;
    c.width = 2.5;
    c.nextStrokeId = [&layer] { return layer.state->allocId(); };
    c.onUpdate = [&layer, scroll](const InkStroke& s) { *layer.live = pageInkStrokeToContent(s, QPointF(), scroll); };
    c.onComplete = [&layer](const InkStroke&) { *layer.live = std::nullopt; };
    c.minSampleIntervalUs = 8000;
    c.smoothing = true;
    c.minCutoff = 2.5;
    c.beta = 0.03;
    return InkStrokeCollector(c);
}

InkPointerEvent sample(qint64 timeUs, QPointF at) {
    InkPointerEvent e;
    e.kind = InkPointerKind::stylus;
    e.timeUs = timeUs;
    e.position = at;
    e.pressure = 0.6;
    return e;
}

// One pointer sample 16 ms after the last: collected, then drawn. A sample
// repaints the live stroke's item only; the page's strokes stay as drawn.
void BM_PageInkPointerSampleToFrame(benchmark::State& state) {
    const QList<NodePtr> nodes = editor_bench::makeNote();
    Page e(nodes);
    QImage editorFrame(kView, QImage::Format_ARGB32_Premultiplied);
    e.item->setContentY(e.item->contentHeight() / 2);
    paintEditor(*e.item, editorFrame);
    const double scroll = e.item->contentY();
    const Handwriting h = writeBesideEveryBlock(e, nodes);
    Layer full(e, h);
    Layer empty(e, Handwriting{});
    InkStrokeCollector onFull = collectorFor(full, scroll);
    InkStrokeCollector onEmpty = collectorFor(empty, scroll);
    QImage frame(kView, QImage::Format_ARGB32_Premultiplied);
    paintInk(*full.state, scroll, frame);
    qint64 t = 1'000'000;
    int k = 0;
    auto restart = [&] {
        for (InkStrokeCollector* c : {&onFull, &onEmpty}) {
            c->pointerUp(sample(t, QPointF(700, 600)));
            c->pointerDown(sample(t + 1, QPointF(100, 300)));
        }
        k = 0;
    };
    restart();
    double fullMs = 0, emptyMs = 0;
    for (auto _ : state) {
        t += 16'000;
        ++k;
        const QPointF at(100 + k * 3, 300 + (k % 7));
        auto t0 = std::chrono::steady_clock::now();
        onFull.pointerMove(sample(t, at));
        paintLive(full.live, scroll, frame);
        fullMs += msSince(t0);
        t0 = std::chrono::steady_clock::now();
        onEmpty.pointerMove(sample(t, at));
        paintLive(empty.live, scroll, frame);
        emptyMs += msSince(t0);
        if (k == 150) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
    }
    setFloorCounters(state, fullMs, emptyMs);
    state.counters["strokes"] = double(h.strokes.size());
    state.counters["share_of_frame_budget"] = fullMs / double(state.iterations()) / kFrameBudgetMs;
}

// Return at the end of the first block: every block below, and all the
// handwriting on them, moves down a line. Backspace, untimed, takes it back.
void BM_PageInkLineTypedAboveAllStrokes(benchmark::State& state) {
    const QList<NodePtr> nodes = editor_bench::makeNote();
    Page e(nodes);
    QImage editorFrame(kView, QImage::Format_ARGB32_Premultiplied);
    paintEditor(*e.item, editorFrame);
    const Handwriting h = writeBesideEveryBlock(e, nodes);
    Layer layer(e, h);
    QImage inkFrame(kView, QImage::Format_ARGB32_Premultiplied);
    paintInk(*layer.state, e.item->contentY(), inkFrame);
    const QString first = nodes.first()->id();
    const int end = asText(e.doc->nodeById(first))->text().length();

    // The floor: one character typed in a visible block of the middle of the
    // note, laid out and its dirty rectangle painted, in a second editor.
    Page floor(nodes);
    QImage floorFrame(kView, QImage::Format_ARGB32_Premultiplied);
    floor.item->setContentY(floor.item->contentHeight() / 2);
    paintEditor(*floor.item, floorFrame);
    const QString mid = floor.item->positionAt(floor.item->itemToDocument(QPointF(200, 300)))->nodeId;
    floor.editor->execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(mid, 10))));
    paintEditor(*floor.item, floorFrame);

    double oursMs = 0, floorMs = 0, inkMs = 0, resolveMs = 0;
    const std::optional<double> secondTop = e.blockTop(nodes[1]->id());
    double moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.editor->execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(first, end))));
        paintDirtyEditor(*e.item, editorFrame);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(e.item.get(), &ret);
        paintDirtyEditor(*e.item, editorFrame);
        // The strokes moved with their blocks, then drawn: timed apart too.
        const auto t1 = std::chrono::steady_clock::now();
        layer.state->resolveDisplayStrokes();
        resolveMs += msSince(t1);
        paintInk(*layer.state, e.item->contentY(), inkFrame);
        inkMs += msSince(t1);
        oursMs += msSince(t0);

        t0 = std::chrono::steady_clock::now();
        QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(floor.item.get(), &x);
        paintDirtyEditor(*floor.item, floorFrame);
        floorMs += msSince(t0);

        state.PauseTiming();
        moved = e.blockTop(nodes[1]->id()).value_or(0) - secondTop.value_or(0);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(e.item.get(), &back);
        paintDirtyEditor(*e.item, editorFrame);
        paintInk(*layer.state, e.item->contentY(), inkFrame);
        if (asText(floor.doc->nodeById(mid))->text().length() > 2000) {
            floor.editor->execute(request<DeleteContentRequest>(
                DocumentRange{DocumentPosition::text(mid, 10), DocumentPosition::text(mid, 1900)}));
            paintEditor(*floor.item, floorFrame);
        }
        state.ResumeTiming();
    }
    setFloorCounters(state, oursMs, floorMs);
    const double n = double(state.iterations());
    state.counters["ink_ms"] = inkMs / n;
    // What moving the strokes cost of the ink's time; the rest draws those in view.
    state.counters["ink_resolve_ms"] = resolveMs / n;
    state.counters["strokes"] = double(h.strokes.size());
    state.counters["block_moved_px"] = moved;
    state.counters["share_of_frame_budget"] = oursMs / n / kFrameBudgetMs;
}

BENCHMARK(BM_PageInkPointerSampleToFrame)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_PageInkLineTypedAboveAllStrokes)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
