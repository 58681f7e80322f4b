// A 5,000-block note's primary JSON converted into its export document, with
// inline Markdown read and every resource resolved from memory, against the
// floor of parsing that same JSON text alone in the same iterations (the
// first thing every export of the note does). "ratio" is ours over the
// floor; ours includes its own parse.
#include "bench_main.h"
#include "export/converters/draft_to_export_converter.h"
#include "export/converters/resource_resolver.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace bench_export_convert {

using SteadyClock = std::chrono::steady_clock;

Json span(const char* kind, int start, int end) { return Json::object({{"kind", kind}, {"start", start}, {"end", end}}); }

// The usual mix of a long note: prose with stored styles and with Markdown
// typed as text, headings, nested ordered lists, tasks, code, tables with a
// formula, images and quotes.
QByteArray primaryJson(int count) {
    Json root = Json::array();
    Json blocks = Json::object();
    for (int i = 0; i < count; ++i) {
        const std::string id = "b" + std::to_string(i);
        const std::string text = "Paragraph " + std::to_string(i) +
                                 " of ordinary prose, with some 中文 text and a link to a page, as notes hold.";
        Json b = Json::object({{"id", id}});
        switch (i % 10) {
        case 0:
            b["type"] = "heading";
            b["content"] = Json::object({{"text", "Heading " + std::to_string(i)}});
            b["attrs"] = Json::object({{"level", 2}});
            break;
        case 1:
        case 2:
            b["type"] = "list_item";
            b["content"] = Json::object({{"text", text}, {"spans", Json::array({span("bold", 0, 8)})}});
            b["attrs"] = Json::object({{"list_type", "ordered"}, {"indent", i % 3}});
            break;
        case 3:
            b["type"] = "todo_item";
            b["content"] = Json::object({{"text", text}});
            b["attrs"] = Json::object({{"checked", i % 2 == 0}});
            break;
        case 4:
            b["type"] = "code_block";
            b["content"] = Json::object({{"text", "int main() { return **argv; }"}});
            b["attrs"] = Json::object({{"language", "cpp"}});
            break;
        case 5:
            b["type"] = "table";
            b["content"] = Json::object({{"rows", 3}, {"cols", 3},
                                         {"cells", Json::array({Json::array({Json::object({{"text", "a"}}), Json::object({{"text", "**b**"}}), Json::object({{"text", "c"}})}),
                                                                Json::array({Json::object({{"text", "1"}}), Json::object({{"text", "2"}}), Json::object({{"text", "3"}})}),
                                                                Json::array({Json::object({{"text", "=SUM(A2:C2)"}}), Json::object({{"text", ""}}), Json::object({{"text", "x"}})})})}});
            b["attrs"] = Json::object({{"columnWidths", Json::array({100, 120, 80})}});
            break;
        case 6:
            b["type"] = "image";
            b["content"] = Json::object({{"url", "att://pic" + std::to_string(i % 20) + ".png"}, {"alt", "A picture"}});
            break;
        case 7:
            b["type"] = "paragraph";
            b["content"] = Json::object({{"text", "Typed **bold** and _italic_ with [a link](https://example.org) and [[Page " + std::to_string(i) + "]]."}});
            break;
        case 8:
            b["type"] = "blockquote";
            b["content"] = Json::object({{"text", text}});
            break;
        default:
            b["type"] = "paragraph";
            b["content"] = Json::object({{"text", text},
                                         {"spans", Json::array({span("italic", 10, 18), span("highlight", 20, 30),
                                                                Json::object({{"kind", "link"}, {"start", 60}, {"end", 63}, {"data", Json::object({{"url", "https://example.org/p"}})}})})}});
            break;
        }
        root.push_back(id);
        blocks[id] = std::move(b);
    }
    root.push_back("_raw_md");
    const Json doc = Json::object({{"format", "qvnote.primary"}, {"doc", Json::object({{"root", root}, {"blocks", blocks}})}, {"meta", Json::object()}});
    return json::dump(doc);
}

// A PNG header of 320 x 200, which is all the resolver reads of it.
QByteArray picture() {
    QByteArray b("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\x40\0\0\0\xC8", 24);
    b.append(QByteArray(4096, '\0'));
    return b;
}

void BM_ConvertNoteOf5000Blocks(benchmark::State& state) {
    const QByteArray text = primaryJson(5000);
    const QByteArray png = picture();
    double ours = 0;
    double floor = 0;
    int blocks = 0;
    for (auto _ : state) {
        // A resolver per run, as an export run makes one.
        auto resolver = std::make_shared<ResourceResolver>(
            [png](QString, QString) -> QCoro::Task<std::optional<QByteArray>> { co_return png; });
        DraftToExportConverter converter(resolver, true);
        auto t0 = SteadyClock::now();
        const std::optional<Json> primary = json::parse(text);
        const ExportDocument doc = coro::waitFor(converter.convert(*primary, false, ExportMetadata(), QStringLiteral("n"), true));
        auto t1 = SteadyClock::now();
        const std::optional<Json> parsed = json::parse(text);
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(doc.blocks.data());
        benchmark::DoNotOptimize(parsed->size());
        blocks = int(doc.blocks.size());
        ours += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    setFloorCounters(state, ours * 1000, floor * 1000);
    state.counters["blocks"] = blocks;
    state.counters["json_kb"] = double(text.size()) / 1024;
}
BENCHMARK(BM_ConvertNoteOf5000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace bench_export_convert

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
