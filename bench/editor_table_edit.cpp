// Tables in a note at the 16 ms frame budget of a 60 Hz display, each timed
// against a floor measured in the same iterations:
// - clearing, then pasting back, a 100 x 20 range of a table in a 1,000-block
//   note through the rich editor's own table host (mutation, history, draft,
//   rebuild), against building the changed table node directly;
// - one cell of a 100 x 20 table edited, through to the grid's new layout and
//   paint, against drawing the visible cells' texts with QPainter alone;
// - one scroll frame of a 1,000-row table, against the same raw drawing.
#include "bench_main.h"
#include "core/table/qv_table_node.h"
#include "core/table/table_clipboard.h"
#include "core/table/table_edit_host.h"
#include "platform/clipboard.h"
#include "widgets/blocks/block_component_frame.h"
#include "widgets/rich_doc_editor/editor_block_builders.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_body.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/table/qv_table_grid_item.h"

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

#include <chrono>

namespace bench_editor_table_edit {

using namespace docedit;

constexpr double kFrameBudgetMs = 16.0;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void setBudgetCounters(benchmark::State& state, double oursMs, double floorMs) {
    setFloorCounters(state, oursMs, floorMs);
    state.counters["share_of_frame_budget"] = oursMs / double(state.iterations()) / kFrameBudgetMs;
}

QList<table::CellRow> cellGrid(int rows, int cols) {
    QList<table::CellRow> cells;
    for (int r = 0; r < rows; ++r) {
        table::CellRow row;
        for (int c = 0; c < cols; ++c) row << AttributedText(QStringLiteral("r%1c%2").arg(r).arg(c));
        cells << row;
    }
    return cells;
}

// A table among paragraphs, with the note's editor state, its table host and
// an editor surface carrying the app's block builders.
struct TableNote {
    explicit TableNote(int rows, int cols, int paragraphs) {
        QList<NodePtr> nodes;
        for (int i = 0; i < paragraphs; ++i)
            nodes << std::make_shared<ParagraphNode>(QStringLiteral("p%1").arg(i),
                                                     AttributedText(QStringLiteral("Paragraph %1 of the note").arg(i)));
        nodes.insert(std::min(3, int(nodes.size())), std::make_shared<table::QVTableNode>(cellGrid(rows, cols), "t"));
        rich.initEditorWithNodes(nodes, true);
        rich.frames().runPostFrameCallbacks();
        window.resize(900, 1000);
        item = new DocumentEditorItem(window.contentItem());
        item->setSize(QSizeF(900, 1000));
        auto blockHost = std::make_shared<blocks::BlockBuilderHost>();
        blockHost->tableHost = rich.tables().tableEditHost().get();
        blockHost->timers = timers;
        blockHost->fontColorHex = QStringLiteral("#202020");
        QList<BuilderPtr> builders;
        for (const auto& named : editorComponentBuilders(RichDocEditorParams{}, blockHost)) builders << named.builder;
        item->setComponentBuilders(builders);
        item->setEditor(rich.editor());
        frame();
    }
    ~TableNote() { item->setEditor(nullptr); }

    std::shared_ptr<const table::QVTableNode> node() const {
        return std::dynamic_pointer_cast<const table::QVTableNode>(rich.document()->nodeById(QStringLiteral("t")));
    }
    QVTableGridItem* grid() const {
        for (QQuickItem* child : item->childItems())
            if (auto* g = qobject_cast<QVTableGridItem*>(child); g && g->isVisible()) return g;
        return nullptr;
    }
    // What one frame does after an edit: the editor's after-frame steps, the
    // surface's layout, the table's own after-frame work and its paint.
    void frame() {
        rich.frames().runPostFrameCallbacks();
        QCoreApplication::processEvents();
        item->updateLayout();
        if (QVTableGridItem* g = grid()) {
            g->runPostFrame();
            QPainter p(&target);
            g->paint(&p);
        }
    }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    RichDocEditorState rich{RichDocEditorParams{}, timers, timers->clock()};
    QQuickWindow window;
    DocumentEditorItem* item = nullptr;
    QImage target{900, 1000, QImage::Format_ARGB32_Premultiplied};
};

// The least drawing of a table's visible cells: each text in its box.
void drawCellsRaw(const table::QVTableNode& node, int firstRow, int rowCount, QImage& target) {
    QPainter p(&target);
    p.fillRect(target.rect(), Qt::white);
    const QFontMetricsF fm(p.font());
    for (int r = firstRow; r < std::min(node.rowCount(), firstRow + rowCount); ++r) {
        const double y = (r - firstRow) * 40.0;
        for (int c = 0; c < node.colCount(); ++c) {
            const QRectF box(c * 120.0, y, 120, 40);
            p.drawRect(box);
            p.drawText(box.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       fm.elidedText(node.cellAt(r, c).text(), Qt::ElideRight, 104));
        }
    }
}

// Clearing the whole 100 x 20 range, then pasting the copied text back.
void BM_ClearThenPasteWideRange(benchmark::State& state) {
    Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    TableNote note(100, 20, 999);
    const QString copied =
        table::copyCells(*note.node(), table::TableCellSelection{99, 19, std::make_pair(0, 0), {}}).text;
    double clearMs = 0, pasteMs = 0, floorClearMs = 0, floorPasteMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        table::clearCells(*note.rich.tables().tableEditHost(), *note.node(), {0, 0, 99, 19});
        note.frame();
        clearMs += msSince(t0);
        if (!note.node()->cellAt(57, 13).isEmpty()) state.SkipWithError("the range was not cleared");

        t0 = std::chrono::steady_clock::now();
        table::pasteText(*note.rich.tables().tableEditHost(), *note.node(), 0, 0, copied);
        note.frame();
        pasteMs += msSince(t0);
        if (note.node()->cellAt(57, 13).text() != QStringLiteral("r57c13")) state.SkipWithError("the paste was lost");

        // Floors: the two changed nodes built directly.
        t0 = std::chrono::steady_clock::now();
        auto cells = note.node()->cells();
        for (auto& row : cells)
            for (auto& cell : row) cell = AttributedText();
        auto cleared = note.node()->copyWith(std::move(cells));
        floorClearMs += msSince(t0);
        t0 = std::chrono::steady_clock::now();
        const QList<QStringList> rows = table::parsePastedCells(copied);
        auto pastedCells = cleared->cells();
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) pastedCells[r][c] = AttributedText(rows[r][c]);
        benchmark::DoNotOptimize(cleared->copyWith(std::move(pastedCells)));
        floorPasteMs += msSince(t0);
    }
    const double n = double(state.iterations());
    setBudgetCounters(state, clearMs + pasteMs, floorClearMs + floorPasteMs);
    state.counters["clear_ms"] = clearMs / n;
    state.counters["paste_ms"] = pasteMs / n;
    state.counters["clear_ratio"] = clearMs / floorClearMs;
    state.counters["paste_ratio"] = pasteMs / floorPasteMs;
}

// One cell of a 100 x 20 table edited, through the host, to the grid's new layout and paint.
void BM_CellEditToUpdatedLayout(benchmark::State& state) {
    TableNote note(100, 20, 20);
    QImage raw(900, 1000, QImage::Format_ARGB32_Premultiplied);
    double oursMs = 0, floorMs = 0;
    int n = 0;
    for (auto _ : state) {
        const QString text = QStringLiteral("edit %1").arg(++n);
        auto t0 = std::chrono::steady_clock::now();
        note.rich.tables().tableEditHost()->updateCellText(7, text, QStringLiteral("t"), 42);
        note.frame();
        oursMs += msSince(t0);
        if (note.node()->cellAt(42, 7).text() != text) state.SkipWithError("the edit was lost");
        t0 = std::chrono::steady_clock::now();
        drawCellsRaw(*note.node(), 0, 25, raw);
        floorMs += msSince(t0);
    }
    setBudgetCounters(state, oursMs, floorMs);
}

// A 1,000-row table scrolled by one frame's step (40 px) through its rows.
void BM_ScrollFrameOfLongTable(benchmark::State& state) {
    TableNote note(1000, 8, 3);
    QImage raw(900, 1000, QImage::Format_ARGB32_Premultiplied);
    double oursMs = 0, floorMs = 0;
    int step = 0;
    for (auto _ : state) {
        if (note.item->contentY() + 1100 > note.item->contentHeight()) {
            state.PauseTiming();
            note.item->setContentY(0);
            note.frame();
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        note.item->setContentY(note.item->contentY() + 40);
        note.frame();
        oursMs += msSince(t0);
        ++step;
        t0 = std::chrono::steady_clock::now();
        drawCellsRaw(*note.node(), step % 975, 25, raw);
        floorMs += msSince(t0);
    }
    setBudgetCounters(state, oursMs, floorMs);
    if (QVTableGridItem* g = note.grid()) state.counters["rows_painted"] = g->paintedRowCount();
}

}  // namespace bench_editor_table_edit

BENCHMARK(bench_editor_table_edit::BM_ClearThenPasteWideRange)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(bench_editor_table_edit::BM_CellEditToUpdatedLayout)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(bench_editor_table_edit::BM_ScrollFrameOfLongTable)->Unit(benchmark::kMillisecond)->Iterations(100);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
