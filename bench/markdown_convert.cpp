// Converting 1 MB of Markdown from an outside client into note blocks,
// against cmark-gfm (its table, task-list, strikethrough and autolink
// extensions) parsing the same text into its tree in the same run. "ratio"
// is our time over cmark-gfm's.
#include "bench_main.h"
#include "cmark_floor.h"
#include "markdown/markdown_converter.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_markdown_convert {

using SteadyClock = std::chrono::steady_clock;

// What clients send: the usual mix plus the app's markers, wiki links,
// formulas, a collapsible section and an HTML table now and then.
QString note(qsizetype bytes) {
    QString md;
    for (int i = 0; md.size() < bytes; ++i) {
        md += QStringLiteral("## Section %1\n\n").arg(i);
        md += QStringLiteral("Some **bold** and *italic* prose with `code`, a [[Linked note|link]], "
                             "{qv-tc:red}coloured{/qv-tc} and {qv-u}underlined{/qv-u} words, $x^%1$ and "
                             "[a web link](https://example.org/%1), plus 中文 text.\n").arg(i);
        md += QStringLiteral("A second line of plain prose that carries no inline markup at all, as most lines do.\n\n");
        md += QStringLiteral("- first item\n- second item with *style*\n  - nested item\n1. ordered\n2. ordered two\n");
        md += QStringLiteral("- [ ] open task\n- [x] done task\n\n");
        md += QStringLiteral("| Name | Value |\n| --- | :-: |\n| a | 1 |\n| b **bold** | 2 |\n\n");
        md += QStringLiteral("```cpp\nint main() {\n    return %1;\n}\n```\n\n").arg(i);
        md += QStringLiteral("$$\\sum_{k=1}^{%1} k$$\n\n> A quoted line\n> and its second line\n\n").arg(i);
        if (i % 10 == 0) {
            md += QStringLiteral("<details>\n<summary>More</summary>\nHidden **text**.\n</details>\n\n");
            md += QStringLiteral("<table><tr><td colspan=\"2\">a</td></tr><tr><td>b</td><td>c</td></tr></table>\n\n");
        }
    }
    return md;
}

void BM_ConvertOneMegabyteOfMarkdown(benchmark::State& state) {
    const QString md = note(1 << 20);
    const QByteArray utf8 = md.toUtf8();
    double ours = 0;
    double base = 0;
    int runs = 0;
    size_t blocks = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const MarkdownBlocksResult r = MarkdownConverter::convert(md);
        auto t1 = SteadyClock::now();
        const double floorSeconds = cmarkGfmParseSeconds(utf8, CMARK_OPT_FOOTNOTES, {"table", "strikethrough", "autolink", "tasklist"});
        blocks = r.root.size();
        ours += std::chrono::duration<double>(t1 - t0).count();
        base += floorSeconds;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ++runs;
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / runs);
    state.counters["cmark_gfm_ms"] = benchmark::Counter(base * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(ours / base);
    state.counters["blocks"] = benchmark::Counter(double(blocks));
    state.counters["kb"] = benchmark::Counter(double(utf8.size()) / 1024);
}
BENCHMARK(BM_ConvertOneMegabyteOfMarkdown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace bench_markdown_convert

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
