// Markdown from outside: pasted text, imported files, outside clients.
#include "core/doc_codec/markdown_reader.h"
#include "markdown/markdown_to_blocks.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QString text = QString::fromUtf8(bytesOf(data, size));
    int counter = 0;
    doc_codec::MarkdownReadContext md;
    md.nid = [&counter] { return QStringLiteral("n_1_%1").arg(counter++); };
    refusalsAllowed([&] {
        if (doc_codec::markdownToParagraphNodes(text, md).isEmpty()) std::abort();
    });
    refusalsAllowed([&] { MarkdownToBlocks::convert(text); });
    return 0;
}
