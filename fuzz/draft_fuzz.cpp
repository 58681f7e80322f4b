// The editor draft of a note, read back into editor nodes; raw Markdown
// blocks go through the Markdown reader as in the app.
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/markdown_reader.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QString text = QString::fromUtf8(bytesOf(data, size));
    int counter = 0;
    auto nid = [&counter] { return QStringLiteral("n_1_%1").arg(counter++); };
    doc_codec::MarkdownReadContext md;
    md.nid = nid;
    doc_codec::BlockReadContext ctx;
    ctx.nid = nid;
    ctx.markdownToNodes = [&md](const QString& markdown) { return doc_codec::markdownToParagraphNodes(markdown, md); };
    refusalsAllowed([&] { doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(text, ctx); });
    return 0;
}
