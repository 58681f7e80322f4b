// Model answers as the editor takes them: text written back becomes a draft
// and then blocks (Markdown answers through the Markdown reader), and a graph
// merged into a whiteboard's canvas. The first byte picks which. A merged
// canvas must hold every edge's two ends among its nodes, no connection
// twice in either direction, and its layout request.
#include "core/ai/writing/ai_graph_merge.h"
#include "core/ai/writing/ai_write_back_service.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/markdown_reader.h"

#include "fuzz_input.h"

#include <QtCore/QSet>

#include <cstdlib>

namespace tessik::fuzz_ai_writeback {

void writeBack(const QString& text) {
    int counter = 0;
    auto nid = [&counter] { return QStringLiteral("n_1_%1").arg(counter++); };
    const QString draft = AiWriteBackService::textToDraftJson(text, nid);
    // The draft is the service's own: it must read as JSON.
    if (!json::parse(draft.toUtf8())) std::abort();
    doc_codec::MarkdownReadContext md;
    md.nid = nid;
    doc_codec::BlockReadContext ctx;
    ctx.nid = nid;
    ctx.markdownToNodes = [&md](const QString& markdown) { return doc_codec::markdownToParagraphNodes(markdown, md); };
    const auto nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(draft, ctx, false);
    if (!nodes) return;
    QSet<QString> ids;
    for (const auto& n : *nodes) {
        if (ids.contains(n->id())) std::abort();
        ids.insert(n->id());
    }
}

void mergeGraph(const QByteArray& bytes) {
    const std::optional<Json> read = json::parse(bytes);
    if (!read) return;
    const Json& graph = *read;
    const Json canvas = *json::parse(QByteArrayLiteral(
        R"({"version":1,"nodes":[{"id":"a","type":"text","text":"Alpha"},{"id":"b","type":"text","text":""},)"
        R"({"id":"c","type":"text","text":"Gamma"}],"edges":[{"id":"x","from":"a","to":"c"}]})"));
    const bool mergeable = ai_graph_merge::hasMergeableNodes(graph);
    const std::optional<Json> merged = ai_graph_merge::merge(canvas, graph, 1000);
    if (merged.has_value() != mergeable) std::abort();
    if (!merged) return;
    if ((*merged)["pending_auto_layout"] != true) std::abort();
    QSet<QString> nodeIds;
    for (const Json& n : (*merged)["nodes"]) nodeIds.insert(ai_graph_merge::idText(n["id"]));
    QSet<QString> pairs;
    for (const Json& e : (*merged)["edges"]) {
        const QString from = ai_graph_merge::idText(e["from"]);
        const QString to = ai_graph_merge::idText(e["to"]);
        if (!nodeIds.contains(from) || !nodeIds.contains(to)) std::abort();
        const QString key = from < to ? from + QChar(0x2192) + to : to + QChar(0x2192) + from;
        if (pairs.contains(key)) std::abort();
        pairs.insert(key);
    }
}

}  // namespace tessik::fuzz_ai_writeback

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size == 0) return 0;
    const QByteArray rest = bytesOf(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        refusalsAllowed([&] { tessik::fuzz_ai_writeback::writeBack(QString::fromUtf8(rest)); });
    } else {
        refusalsAllowed([&] { tessik::fuzz_ai_writeback::mergeGraph(rest); });
    }
    return 0;
}
