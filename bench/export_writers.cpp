// A 1,000-block note written as Markdown and as an HTML page by the export's
// writers, each against the floor of the note codec's own Markdown export
// (exportMarkdown) of the same note's editor nodes in the same iterations.
// The note is converted once beforehand, for the writers into its export
// document and for the floor into its nodes: only the writing is timed.
// The Word file of the same note is timed against zipping its finished
// parts alone (zip_archive::writeToMemory) in the same iterations.
// "ratio" is ours over the floor.
#include "bench_main.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/markdown_reader.h"
#include "core/doc_codec/markdown_writer.h"
#include "export/converters/draft_to_export_converter.h"
#include "export/converters/resource_resolver.h"
#include "export/renderers/docx_renderer.h"
#include "export/renderers/html_renderer.h"
#include "export/renderers/markdown_renderer.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDateTime>

#include <atomic>
#include <chrono>
#include <memory>

namespace bench_export_writers {

using SteadyClock = std::chrono::steady_clock;

Json span(const char* kind, int start, int end, Json data = Json()) {
    Json s = Json::object({{"kind", kind}, {"start", start}, {"end", end}});
    if (!data.is_null()) s["data"] = std::move(data);
    return s;
}

// Prose with styles and links, headings, nested lists, tasks, code, quotes.
Json primaryJson(int count) {
    Json root = Json::array();
    Json blocks = Json::object();
    for (int i = 0; i < count; ++i) {
        const std::string id = "b" + std::to_string(i);
        const std::string text = "Paragraph " + std::to_string(i) + " of ordinary prose, with some 中文 text and a link to a page.";
        Json b = Json::object({{"id", id}});
        switch (i % 8) {
        case 0:
            b["type"] = "heading";
            b["content"] = Json::object({{"text", "Heading " + std::to_string(i)}});
            b["attrs"] = Json::object({{"level", 2}});
            break;
        case 1:
        case 2:
            b["type"] = "list_item";
            b["content"] = Json::object({{"text", text}, {"spans", Json::array({span("bold", 0, 8)})}});
            b["attrs"] = Json::object({{"list_type", "ordered"}, {"indent", i % 2}});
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
            b["type"] = "blockquote";
            b["content"] = Json::object({{"text", text}});
            break;
        default:
            b["type"] = "paragraph";
            b["content"] = Json::object(
                {{"text", text},
                 {"spans", Json::array({span("italic", 10, 18), span("bold", 20, 30),
                                        span("link", 60, 63, Json::object({{"url", "https://example.org/p"}}))})}});
            break;
        }
        root.push_back(id);
        blocks[id] = std::move(b);
    }
    return Json::object({{"format", "qvnote.primary"}, {"doc", Json::object({{"root", root}, {"blocks", blocks}})}, {"meta", Json::object()}});
}

QString nextId() {
    static std::atomic<quint64> seq{0};
    return QStringLiteral("bench_%1").arg(seq++);
}

struct Note {
    ExportDocument document;
    QList<docedit::NodePtr> nodes;
};

Note note(int count) {
    const Json primary = primaryJson(count);
    Note out;
    auto resolver = std::make_shared<ResourceResolver>([](QString, QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
    DraftToExportConverter converter(resolver, false);
    ExportMetadata meta;
    meta.title = QStringLiteral("Bench");
    meta.created = meta.updated = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    out.document = coro::waitFor(converter.convert(primary, false, meta, QStringLiteral("n"), false));
    doc_codec::BlockReadContext ctx;
    ctx.nid = nextId;
    ctx.markdownToNodes = [](const QString& md) {
        doc_codec::MarkdownReadContext read;
        read.nid = nextId;
        read.setTaskReminder = [](const QString&, const blocks::TaskReminderData&) {};
        return doc_codec::markdownToParagraphNodes(md, read);
    };
    Json draft = Json::object();
    draft["schema_version"] = doc_codec::kDraftSchemaVersion;
    draft["payload_kind"] = "blocks_v1_sub";
    draft["doc"] = primary["doc"];
    out.nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(draft, ctx, false).value_or(QList<docedit::NodePtr>());
    return out;
}

template <typename Write>
void timeAgainstFloor(benchmark::State& state, const Note& n, Write write) {
    double ours = 0;
    double floor = 0;
    qsizetype chars = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const QString text = write();
        auto t1 = SteadyClock::now();
        const QString codec = doc_codec::exportMarkdown(n.nodes);
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(text.constData());
        benchmark::DoNotOptimize(codec.constData());
        chars = text.size();
        ours += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    setFloorCounters(state, ours * 1000, floor * 1000);
    state.counters["blocks"] = double(n.document.blocks.size());
    state.counters["nodes"] = double(n.nodes.size());
    state.counters["chars"] = double(chars);
}

void BM_MarkdownOf1000Blocks(benchmark::State& state) {
    const Note n = note(1000);
    ExportContext context;
    context.options.markdown.includeFrontmatter = false;
    MarkdownRenderer writer;
    timeAgainstFloor(state, n, [&] { return writer.render(n.document, context); });
}
BENCHMARK(BM_MarkdownOf1000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_HtmlOf1000Blocks(benchmark::State& state) {
    const Note n = note(1000);
    ExportContext context;
    HtmlRenderer writer;
    timeAgainstFloor(state, n, [&] { return coro::waitFor(writer.renderToString(n.document, context)); });
}
BENCHMARK(BM_HtmlOf1000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_WordOf1000Blocks(benchmark::State& state) {
    const Note n = note(1000);
    ExportContext context;
    DocxRenderer writer;
    const QList<zip_archive::MemoryEntry> parts = coro::waitFor(writer.renderParts(n.document, context));
    double ours = 0;
    double floor = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        const QByteArray file = coro::waitFor(writer.renderToBytes(n.document, context));
        auto t1 = SteadyClock::now();
        const QByteArray zipped = zip_archive::writeToMemory(parts);
        auto t2 = SteadyClock::now();
        benchmark::DoNotOptimize(file.constData());
        benchmark::DoNotOptimize(zipped.constData());
        bytes = file.size();
        ours += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    setFloorCounters(state, ours * 1000, floor * 1000);
    state.counters["blocks"] = double(n.document.blocks.size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_WordOf1000Blocks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace bench_export_writers

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
