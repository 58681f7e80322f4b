// Keystroke-to-layout and first frame of a 5,000-block note, reported against
// the 16 ms frame budget of a 60 Hz display.
#include "bench_main.h"
#include "editor_bench_note.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/editor_block_builders.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_body.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "editor_bench_style.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

#include <chrono>

using namespace docedit;

namespace {

constexpr double kFrameBudgetMs = 16.0;
using editor_bench::kBlocks;
using editor_bench::makeNote;

struct Setup {
    std::unique_ptr<Document> doc;
    std::unique_ptr<DocumentComposer> composer;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<DocumentEditorItem> item;
};

Setup open(const QList<NodePtr>& nodes) {
    Setup s;
    s.doc = std::make_unique<Document>(nodes);
    s.composer = std::make_unique<DocumentComposer>();
    s.editor = std::make_unique<Editor>(s.doc.get(), s.composer.get());
    s.item = std::make_unique<DocumentEditorItem>();
    s.item->setSize(QSizeF(900, 1000));
    s.item->setEditor(s.editor.get());
    return s;
}

void paintFrame(DocumentEditorItem& item, QImage& target) {
    QPainter p(&target);
    item.paint(&p);
}

// A frame as the scene graph paints it: the item keeps its image between
// frames and repaints only the rectangle marked dirty since the last one,
// cleared to the fill colour and with the painter clipped to it. The layout
// that runs before a frame runs first, since it may mark more.
void paintDirtyFrame(DocumentEditorItem& item, QImage& target) {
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

void report(benchmark::State& state, double totalMs) {
    const double perOp = totalMs / double(state.iterations());
    state.counters["ms_per_op"] = perOp;
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["share_of_frame_budget"] = perOp / kFrameBudgetMs;
}

// Document, editor and item created, visible blocks laid out, first frame painted.
void BM_OpenFirstFrame(benchmark::State& state) {
    const auto nodes = makeNote();
    QImage target(900, 1000, QImage::Format_ARGB32_Premultiplied);
    double totalMs = 0;
    int laid = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Setup s = open(nodes);
        paintFrame(*s.item, target);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        laid = s.item->laidOutNodeCount();
        state.PauseTiming();
        s = Setup();
        state.ResumeTiming();
    }
    report(state, totalMs);
    state.counters["blocks"] = kBlocks;
    state.counters["blocks_laid_out"] = laid;
}

// The first frame with the editor's own stylesheet and builder chain, against
// the bare framework's first frame timed in the same iterations.
void BM_OpenFirstFrameEditorStyles(benchmark::State& state) {
    const auto nodes = makeNote();
    QImage target(900, 1000, QImage::Format_ARGB32_Premultiplied);
    const RichDocStyleInputs in = editor_bench::styleInputs();
    const Stylesheet sheet = RichDocStylesheet(in).toFramework();
    QList<BuilderPtr> builders;
    for (const auto& named : editorComponentBuilders(RichDocEditorParams{})) builders << named.builder;
    double styledMs = 0, bareMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Setup styled = open(nodes);
        styled.item->setStylesheet(sheet);
        styled.item->setComponentBuilders(builders);
        paintFrame(*styled.item, target);
        styledMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        styled = Setup();
        state.ResumeTiming();
        t0 = std::chrono::steady_clock::now();
        Setup bare = open(nodes);
        paintFrame(*bare.item, target);
        bareMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        bare = Setup();
        state.ResumeTiming();
    }
    report(state, styledMs);
    state.counters["ratio_to_bare_first_frame"] = bareMs > 0 ? styledMs / bareMs : 0;
}

// The app's block builders against the framework's own, on the note followed
// by a 2,000-item numbered list: the first frame at the list's end, then one
// typed character in a list item, after which every ordinal is counted again.
void BM_BlockKindsFirstFrameAndKeystroke(benchmark::State& state) {
    auto nodes = makeNote();
    for (int i = 0; i < 2000; ++i) {
        nodes << std::make_shared<ListItemNode>(QStringLiteral("ol%1").arg(i), ListItemType::Ordered,
                                                AttributedText(QStringLiteral("Numbered item of a long list")));
    }
    QImage target(900, 1000, QImage::Format_ARGB32_Premultiplied);
    QList<BuilderPtr> appBuilders;
    for (const auto& named : editorComponentBuilders(RichDocEditorParams{})) appBuilders << named.builder;
    double appMs = 0, frameworkMs = 0;
    auto run = [&](bool app) {
        const auto t0 = std::chrono::steady_clock::now();
        Setup s = open(nodes);
        if (app) s.item->setComponentBuilders(appBuilders);
        s.item->setContentY(s.item->contentHeight());
        paintFrame(*s.item, target);
        const QString id = QStringLiteral("ol1990");
        s.editor->execute(request<InsertTextRequest>(DocumentPosition::text(id, 3), QStringLiteral("x")));
        paintFrame(*s.item, target);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        s = Setup();
        state.ResumeTiming();
        return ms;
    };
    for (auto _ : state) {
        appMs += run(true);
        frameworkMs += run(false);
    }
    report(state, appMs);
    state.counters["ratio_to_framework_builders"] = frameworkMs > 0 ? appMs / frameworkMs : 0;
}

// One typed character in a visible block in the middle of the note, through
// the key handling, the edit, the re-layout and the repaint of the frame.
// The frame repaints what the keystroke marked dirty, as on screen; the
// whole-frame variant paints every visible block, as a first frame does.
void keystrokeToUpdatedLayout(benchmark::State& state, bool wholeFrame) {
    Setup s = open(makeNote());
    QImage target(900, 1000, QImage::Format_ARGB32_Premultiplied);
    s.item->setContentY(s.item->contentHeight() / 2);
    paintFrame(*s.item, target);
    const auto mid = s.item->positionAt(s.item->itemToDocument(QPointF(200, 300)));
    const QString id = mid->nodeId;
    s.editor->execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(id, 10))));
    paintFrame(*s.item, target);
    double totalMs = 0;
    qint64 dirtyRows = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(s.item.get(), &press);
        if (wholeFrame) {
            paintFrame(*s.item, target);
        } else {
            s.item->updateLayout();
            dirtyRows += s.item->pendingRepaintRect().height();
            paintDirtyFrame(*s.item, target);
        }
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (asText(s.doc->nodeById(id))->text().length() > 2000) {
            state.PauseTiming();
            s.editor->execute(request<DeleteContentRequest>(
                DocumentRange{DocumentPosition::text(id, 10), DocumentPosition::text(id, 1900)}));
            paintFrame(*s.item, target);
            state.ResumeTiming();
        }
    }
    report(state, totalMs);
    state.counters["blocks_laid_out"] = s.item->laidOutNodeCount();
    if (!wholeFrame) state.counters["repainted_rows_per_op"] = double(dirtyRows) / double(state.iterations());
}

void BM_KeystrokeToUpdatedLayout(benchmark::State& state) { keystrokeToUpdatedLayout(state, false); }
void BM_KeystrokeToUpdatedLayoutWholeFrame(benchmark::State& state) { keystrokeToUpdatedLayout(state, true); }

// The same keystroke with the rich editor's whole typing chain installed (key
// handler, actions, input filter, after-frame reactions), against the bare
// keystroke timed in the same iterations.
void BM_KeystrokeWithTypingChain(benchmark::State& state) {
    const auto nodes = makeNote();
    QImage target(900, 1000, QImage::Format_ARGB32_Premultiplied);
    auto placeCaret = [&](DocumentEditorItem& item, Editor& editor) {
        item.setContentY(item.contentHeight() / 2);
        paintFrame(item, target);
        const QString id = item.positionAt(item.itemToDocument(QPointF(200, 300)))->nodeId;
        editor.execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(id, 10))));
        paintFrame(item, target);
        return id;
    };
    Setup bare = open(nodes);
    const QString bareId = placeCaret(*bare.item, *bare.editor);

    RichDocEditorState rich{RichDocEditorParams{}};
    rich.initEditorWithNodes(nodes, true);
    rich.viewPorts().setEditorFocused(true);
    rich.frames().runPostFrameCallbacks();
    DocumentEditorItem item;
    item.setSize(QSizeF(900, 1000));
    item.setEditor(rich.editor());
    item.ime()->setDeltaInterceptor(rich.ime().imeInterceptor().asInterceptor());
    item.keyboardActions().prepend(QStringLiteral("richEditorKeys"),
                                   [&rich](KeyContext& ctx, const KeyEventInfo& e) { return rich.typing().runKeyHandlers(ctx, e); });
    const QString richId = placeCaret(item, *rich.editor());

    auto trim = [](Editor& editor, const QString& id) {
        if (asText(editor.document().nodeById(id))->text().length() > 2000)
            editor.execute(request<DeleteContentRequest>(
                DocumentRange{DocumentPosition::text(id, 10), DocumentPosition::text(id, 1900)}));
    };
    double richMs = 0, bareMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(&item, &press);
        rich.frames().runPostFrameCallbacks();
        paintFrame(item, target);
        richMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        t0 = std::chrono::steady_clock::now();
        QKeyEvent barePress(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(bare.item.get(), &barePress);
        paintFrame(*bare.item, target);
        bareMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        trim(*rich.editor(), richId);
        trim(*bare.editor, bareId);
        state.ResumeTiming();
    }
    report(state, richMs);
    state.counters["ratio_to_bare_keystroke"] = bareMs > 0 ? richMs / bareMs : 0;
}

// Scrolling a viewport of new blocks into view (estimates replaced by layouts).
void BM_ScrollOneScreen(benchmark::State& state) {
    Setup s = open(makeNote());
    QImage target(900, 1000, QImage::Format_ARGB32_Premultiplied);
    paintFrame(*s.item, target);
    double totalMs = 0;
    for (auto _ : state) {
        if (s.item->contentY() + 2000 > s.item->contentHeight()) {
            state.PauseTiming();
            s = open(makeNote());
            paintFrame(*s.item, target);
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        s.item->setContentY(s.item->contentY() + 1000);
        paintFrame(*s.item, target);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    report(state, totalMs);
}

BENCHMARK(BM_OpenFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenFirstFrameEditorStyles)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BlockKindsFirstFrameAndKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_KeystrokeToUpdatedLayout)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_KeystrokeToUpdatedLayoutWholeFrame)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_KeystrokeWithTypingChain)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
