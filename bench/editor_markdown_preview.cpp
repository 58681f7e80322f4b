// Rendering the preview of a 1 MB note in source mode (the blocks the view
// draws, formulas numbered, marks, wiki links, pictures and details), against
// cmark-gfm (table, strikethrough, autolink and task-list extensions) parsing
// the same text into its tree in the same run. "ratio" is our time over
// cmark-gfm's.
#include "bench_main.h"
#include "cmark_floor.h"
#include "widgets/editor_pane/markdown_preview.h"

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>

#include <chrono>

namespace bench_editor_markdown_preview {

using SteadyClock = std::chrono::steady_clock;

QString note(qsizetype bytes) {
    QString md;
    for (int i = 0; md.size() < bytes; ++i) {
        md += QStringLiteral("## Section %1\n\n").arg(i);
        md += QStringLiteral("Some **bold** and *italic* prose with `code`, a [[Linked note|link]], ==marked== "
                             "words, $x^%1$ inline, [a web link](https://example.org/%1) and 中文 text.\n")
                  .arg(i);
        md += QStringLiteral("A second line of plain prose that carries no inline markup at all, as most lines do.\n\n");
        md += QStringLiteral("- first item\n- second item with *style*\n  - nested item\n1. ordered\n2. ordered two\n");
        md += QStringLiteral("- [ ] open task\n- [x] done task\n\n");
        md += QStringLiteral("| Name | Value |\n| --- | :-: |\n| a | 1 |\n| b **bold** | 2 |\n\n");
        md += QStringLiteral("```cpp\nint main() {\n    return %1;\n}\n```\n\n").arg(i);
        md += QStringLiteral("$$\n\\sum_{k=1}^{%1} k\n$$\n\n> A quoted line\n> and its second line\n\n").arg(i);
        if (i % 10 == 0) {
            md += QStringLiteral("![Figure %1;300;align=center](att://figure%1.png)\n\n").arg(i);
            md += QStringLiteral("<details>\n<summary>More</summary>\n\nHidden **text**.\n\n</details>\n\n");
        }
    }
    return md;
}

void BM_PreviewOfAOneMegabyteNote(benchmark::State& state) {
    const QString md = note(1 << 20);
    const QByteArray utf8 = md.toUtf8();
    // No attachments: pictures stay placeholders, as before they load.
    MarkdownPreview preview(MarkdownPreviewHost{});
    const mdpreview::Look look;
    double ours = 0;
    double base = 0;
    size_t blocks = 0;
    for (auto _ : state) {
        const auto t0 = SteadyClock::now();
        preview.rebuild(md, QString(), look);
        const auto t1 = SteadyClock::now();
        blocks = preview.rendered().size();
        const double floorSeconds =
            cmarkGfmParseSeconds(utf8, CMARK_OPT_DEFAULT, {"table", "strikethrough", "autolink", "tasklist"});
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        ours += seconds * 1000;
        base += floorSeconds * 1000;
        state.SetIterationTime(seconds);
    }
    setFloorCounters(state, ours, base);
    state.counters["blocks"] = double(blocks);
    state.counters["kb"] = double(utf8.size()) / 1024;
}
BENCHMARK(BM_PreviewOfAOneMegabyteNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace bench_editor_markdown_preview

int main(int argc, char** argv) { return runBenchmarks<QGuiApplication>(argc, argv); }
