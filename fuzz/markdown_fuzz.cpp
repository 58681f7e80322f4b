// Markdown from outside: pasted text, imported files, outside clients.
#include "core/doc_codec/markdown_reader.h"
#include "markdown/markdown_converter.h"
#include "markdown/markdown_to_blocks.h"

#include "fuzz_input.h"

#include <cstdlib>
#include <set>

namespace {

// Every span lies inside its text; a formula marks its one U+FFFC.
void checkTextContent(const Json& content) {
    if (!content.is_object() || !content.contains("text")) return;
    const QString text = json::toQ(content["text"].get<std::string>());
    for (const Json& s : content["spans"]) {
        const qsizetype start = s["start"].get<qsizetype>();
        const qsizetype end = s["end"].get<qsizetype>();
        if (start < 0 || end < start || end >= text.size()) std::abort();
        if (s["kind"] == "math_inline_new" && (start != end || text.at(start) != QChar(0xFFFC))) std::abort();
    }
}

void checkConverted(const MarkdownBlocksResult& r) {
    if (r.root.empty() || r.root.size() > size_t(MarkdownConverter::kMaxBlocks)) std::abort();
    std::set<std::string> ids;
    for (const Json& id : r.root)
        if (!ids.insert(id.get<std::string>()).second || !r.blocks.contains(id.get<std::string>())) std::abort();
    if (r.blocks.size() != ids.size()) std::abort();
    for (const auto& item : r.blocks.items()) {
        const Json& content = item.value()["content"];
        checkTextContent(content);
        if (content.contains("title")) checkTextContent(content["title"]);
        if (content.contains("body")) checkTextContent(content["body"]);
        if (content.contains("cells"))
            for (const Json& row : content["cells"]) {
                if (row.size() != content["cols"].get<size_t>()) std::abort();
                for (const Json& cell : row) checkTextContent(cell);
            }
    }
}

}  // namespace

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
    // The outside-client converter refuses nothing: any throw is a finding.
    const WikiLinkResolver resolver = [](const QString& title) -> std::optional<QString> {
        if (title.size() % 2) return QStringLiteral("note-") + QString::number(title.size());
        return std::nullopt;
    };
    checkConverted(MarkdownConverter::convertUnguarded(text, resolver));
    return 0;
}
