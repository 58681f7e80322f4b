#pragma once
// Markdown text to note blocks, for content that arrives as Markdown from
// outside callers. Unless another converter is registered, the editor's own
// Markdown reader reads the text and its nodes are written as draft blocks,
// so outside content gets the headings, lists, tables and links a note typed
// in the editor would have.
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
    // Null restores the editor's reader.
    static void setConverter(Converter converter);
    // Through the editor's Markdown reader. Due dates of tasks become their
    // blocks' reminder members.
    static MarkdownBlocksResult editorBlocks(const QString& markdown);
};
