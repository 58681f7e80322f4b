// Copy and paste at scale, as ratios against the codec they are built on:
// copying the whole 5,000-block note (plain text, rich copy) against
// serialising its blocks, and pasting 1 MB of Markdown against reading it.
#include "bench_main.h"
#include "editor_bench_note.h"
#include "core/blocks/block_side_data.h"
#include "core/doc_codec/markdown_reader.h"
#include "core/doc_codec/node_serializer.h"
#include "core/paste/internal_rich_clipboard.h"
#include "platform/clipboard.h"
#include "utils/coro.h"
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>

#include <chrono>

using namespace docedit;

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_CopyWholeNoteVsSerialise(benchmark::State& state) {
    Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    RichDocEditorParams params;
    RichDocEditorState editor(params, std::make_shared<ManualTimerSource>());
    editor.initEditorWithNodes(editor_bench::makeNote());
    const QList<NodePtr> nodes = editor.document()->nodes();
    editor.setSelection(DocumentSelection{{nodes.first()->id(), nodes.first()->beginningPosition()},
                                          {nodes.last()->id(), nodes.last()->endPosition()}});
    double ours = 0;
    double floor = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        coro::waitFor(editor.clipboard().copySelectionToClipboardFromContextMenu());
        ours += msSince(start);
        start = std::chrono::steady_clock::now();
        blocks::BlockSideTables tables;
        blocks::SideTablesScope scope(tables);
        int written = 0;
        for (const NodePtr& n : nodes) written += doc_codec::serializeNodeToBlock(n) ? 1 : 0;
        benchmark::DoNotOptimize(written);
        floor += msSince(start);
    }
    setFloorCounters(state, ours, floor);
    InternalRichClipboard::clear();
}

QString megabyteOfMarkdown() {
    const QString chunk = QStringLiteral(
        "# Heading\n\nA paragraph with **bold**, *soft* and [a link](https://e.com) text.\n\n- item one\n- item two\n"
        "1. first\n2. second\n\n> quoted line\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\n");
    QString out;
    while (out.size() < 1'000'000) out += chunk;
    return out;
}

void BM_PasteMarkdownVsRead(benchmark::State& state) {
    auto* clip = new MemoryClipboard;
    Clipboard::setInstance(std::unique_ptr<Clipboard>(clip));
    const QString markdown = megabyteOfMarkdown();
    double ours = 0;
    double floor = 0;
    for (auto _ : state) {
        RichDocEditorParams params;
        RichDocEditorState editor(params, std::make_shared<ManualTimerSource>());
        editor.initEditorWithNodes({std::make_shared<ParagraphNode>(QStringLiteral("p"), AttributedText())});
        editor.setSelection(DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("p"), 0)));
        clip->setText(markdown);
        auto start = std::chrono::steady_clock::now();
        coro::waitFor(editor.clipboard().handleCtrlVPasteAsync());
        ours += msSince(start);
        start = std::chrono::steady_clock::now();
        int seq = 0;
        doc_codec::MarkdownReadContext ctx;
        ctx.nid = [&seq] { return QStringLiteral("m%1").arg(++seq); };
        benchmark::DoNotOptimize(doc_codec::markdownToParagraphNodes(markdown, ctx).size());
        floor += msSince(start);
    }
    setFloorCounters(state, ours, floor);
}

}  // namespace

BENCHMARK(BM_CopyWholeNoteVsSerialise)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PasteMarkdownVsRead)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
