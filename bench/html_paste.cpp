// Pasting a 2 MB web page into the rich editor: the whole handler (merge
// regions, HTML to Markdown, Markdown to nodes, the draft block reader),
// against gumbo parsing the same bytes into its tree in the same run.
// "ratio" is our time over gumbo's.
#include "bench_main.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/markdown_reader.h"
#include "core/paste/html_paste_handler.h"
#include "platform/clipboard.h"
#include "utils/coro.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <chrono>

namespace bench_html_paste {

using SteadyClock = std::chrono::steady_clock;

// What a browser offers for a long article: headings, styled prose, links,
// lists, code, quotes, pictures from the page's own folder (not fetched) and
// now and then a table with merged cells.
QByteArray page(qsizetype bytes) {
    QByteArray html = "<html><head><meta charset=\"utf-8\"><style>p{margin:0}</style></head><body><!--StartFragment-->";
    for (int i = 0; html.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        html += "<h2 id=\"s" + n + "\">Section " + n + "</h2>";
        html += "<p class=\"lead\">Some <strong>bold</strong> and <em>soft</em> prose with <code>code</code>, "
                "<a href=\"https://example.org/" + n + "\">a link</a>, <span style=\"font-weight:700\">heavy</span> "
                "words and 中文 text.</p>";
        html += "<p>A second paragraph of plain prose that carries no inline markup at all, as most do.</p>";
        html += "<ul><li>first item</li><li>second <b>item</b><ul><li>nested</li></ul></li></ul>"
                "<ol><li>one</li><li>two</li></ol>";
        html += "<pre><code>int main() {\n    return " + n + ";\n}\n</code></pre>";
        html += "<blockquote><p>A quoted line</p></blockquote>";
        html += "<p><img src=\"img/figure" + n + ".png\" alt=\"Figure " + n + "\"></p>";
        if (i % 10 == 0) {
            html += "<table><tr><th rowspan=\"2\">Region</th><th colspan=\"2\">Sales</th></tr>"
                    "<tr><td>Q1</td><td>Q2</td></tr><tr><td>North</td><td>10</td><td>12</td></tr></table>";
        }
    }
    return html + "<!--EndFragment--></body></html>";
}

double gumboParseSeconds(const QByteArray& html) {
    const auto t0 = SteadyClock::now();
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size()));
    const auto t1 = SteadyClock::now();
    benchmark::DoNotOptimize(out);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_PasteTwoMegabytesOfHtml(benchmark::State& state) {
    const QByteArray html = page(2 << 20);
    auto memory = std::make_unique<MemoryClipboard>();
    memory->setText(QStringLiteral("text"));
    memory->setData(QStringLiteral("text/html"), html);
    Clipboard::setInstance(std::move(memory));
    int seq = 0;
    paste::PasteContext context;
    context.markdownToNodes = [&seq](const QString& md) {
        doc_codec::MarkdownReadContext mc;
        mc.nid = [&seq] { return QStringLiteral("n%1").arg(++seq); };
        return doc_codec::markdownToParagraphNodes(md, mc);
    };
    context.readBlocks = [&seq](const Json& doc) {
        doc_codec::BlockReadContext rc;
        rc.nid = [&seq] { return QStringLiteral("r%1").arg(++seq); };
        rc.markdownToNodes = [&seq](const QString& md) {
            doc_codec::MarkdownReadContext mc;
            mc.nid = [&seq] { return QStringLiteral("n%1").arg(++seq); };
            return doc_codec::markdownToParagraphNodes(md, mc);
        };
        return doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(
            Json{{"payload_kind", "blocks_v1_sub"}, {"doc", doc}}, rc, false);
    };
    double ours = 0;
    double base = 0;
    qsizetype nodes = 0;
    for (auto _ : state) {
        const auto t0 = SteadyClock::now();
        const paste::PasteResult result = coro::waitFor(paste::HtmlPasteHandler::handle(Clipboard::instance(), context));
        const auto t1 = SteadyClock::now();
        if (!result.success) state.SkipWithError("the paste failed");
        nodes = result.nodes.size();
        const double floorSeconds = gumboParseSeconds(html);
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        ours += seconds * 1000;
        base += floorSeconds * 1000;
        state.SetIterationTime(seconds);
    }
    setFloorCounters(state, ours, base);
    state.counters["nodes"] = double(nodes);
    state.counters["kb"] = double(html.size()) / 1024;
    Clipboard::setInstance(nullptr);
}
BENCHMARK(BM_PasteTwoMegabytesOfHtml)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace bench_html_paste

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
