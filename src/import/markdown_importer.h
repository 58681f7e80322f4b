#pragma once
// Turns Markdown into the block JSON of a note. Only the whole-text form is
// here: the text, front matter removed, in one raw Markdown block, which the
// editor renders as Markdown and which keeps the text exactly.
#include "utils/json.h"

#include <QtCore/QString>

class MarkdownImporter {
public:
    static MarkdownImporter& instance();

    static inline const QString kRawBlockId = QStringLiteral("_raw_md");

    // {"root": ["_raw_md"], "blocks": {"_raw_md": {"id", "type": "raw",
    // "content": {"raw_kind": "markdown", "raw": text}, "attrs": {}}}}.
    // Never throws.
    Json markdownToBlocks(const QString& markdown) const;

    // The text without a leading YAML front matter ("---" … "---" or "...")
    // and the empty lines after it; unchanged when the block is not closed.
    static QString stripFrontMatter(const QString& markdown);
};
