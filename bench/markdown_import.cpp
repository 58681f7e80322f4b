// Reading a 1 MB Markdown note into editor nodes, against cmark-gfm (with its
// table and task-list extensions) parsing the same text into its tree in the
// same run. "ratio" is our time over cmark-gfm's.
#include "bench_main.h"
#include "cmark_floor.h"
#include "core/doc_codec/markdown_reader.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_markdown_import {

using SteadyClock = std::chrono::steady_clock;

// A long note of the usual mix: headings, prose with inline styles and links,
// lists, tasks, tables, code and quotes.
QString note(qsizetype bytes) {
    QString md;
    for (int i = 0; md.size() < bytes; ++i) {
        md += QStringLiteral("## Section %1\n\n").arg(i);
        md += QStringLiteral("Some **bold** and *italic* prose with `code`, a [[Linked note|link]] and a "
                             "[web link](https://example.org/%1), plus ~~struck~~ words and 中文 text.\n").arg(i);
        md += QStringLiteral("A second line of plain prose that carries no inline markup at all, as most lines do.\n\n");
        md += QStringLiteral("- first item\n- second item with *style*\n  - nested item\n1. ordered\n2. ordered two\n");
        md += QStringLiteral("- [ ] open task\n- [x] done task\n\n");
        md += QStringLiteral("| Name | Value |\n| --- | --- |\n| a | 1 |\n| b **bold** | 2 |\n\n");
        md += QStringLiteral("```cpp\nint main() {\n    return %1;\n}\n```\n\n").arg(i);
        md += QStringLiteral("> A quoted line\n> and its second line\n\n");
    }
    return md;
}

void BM_ImportOneMegabyteOfMarkdown(benchmark::State& state) {
    const QString md = note(1 << 20);
    const QByteArray utf8 = md.toUtf8();
    double ours = 0;
    double base = 0;
    int runs = 0;
    qsizetype nodes = 0;
    for (auto _ : state) {
        int seq = 0;
        doc_codec::MarkdownReadContext ctx;
        ctx.nid = [&seq] { return QStringLiteral("n_1767225600000000_%1").arg(seq++); };
        ctx.setTaskReminder = [](const QString&, const blocks::TaskReminderData&) {};
        auto t0 = SteadyClock::now();
        const QList<docedit::NodePtr> read = doc_codec::markdownToParagraphNodes(md, ctx);
        auto t1 = SteadyClock::now();
        const double floorSeconds = cmarkGfmParseSeconds(utf8, CMARK_OPT_DEFAULT, {"table", "tasklist"});
        nodes = read.size();
        ours += std::chrono::duration<double>(t1 - t0).count();
        base += floorSeconds;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ++runs;
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000 / runs);
    state.counters["cmark_gfm_ms"] = benchmark::Counter(base * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(ours / base);
    state.counters["nodes"] = benchmark::Counter(double(nodes));
    state.counters["kb"] = benchmark::Counter(double(utf8.size()) / 1024);
}
BENCHMARK(BM_ImportOneMegabyteOfMarkdown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace bench_markdown_import

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
