#pragma once
// Markdown text to note blocks, for content that arrives as Markdown from
// outside callers. The full converter (headings, lists, tables, wiki links)
// registers itself with setConverter(); until one is registered every
// paragraph (text between blank lines) becomes one plain paragraph block.
#include "utils/json.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

// A wiki-link title to the id of the note it names, or nullopt.
using WikiLinkResolver = std::function<std::optional<QString>(const QString& title)>;

struct MarkdownBlocksResult {
    Json root = Json::array();    // new block ids in order
    Json blocks = Json::object(); // block id -> block object
};

class MarkdownToBlocks {
public:
    using Converter = std::function<MarkdownBlocksResult(const QString& markdown, const WikiLinkResolver& resolver)>;

    // Block ids are fresh for every call.
    static MarkdownBlocksResult convert(const QString& markdown, const WikiLinkResolver& resolver = {});
    // Null restores the plain-paragraph form.
    static void setConverter(Converter converter);
    static MarkdownBlocksResult plainParagraphs(const QString& markdown);
};
