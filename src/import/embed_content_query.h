#pragma once
// What an embed or reference card shows of another note: the target's
// title part, the note's text read from its stored document, and the
// front matter taken off it.
#include "utils/json.h"

#include <QtCore/QString>

namespace embed_query {

// The part before the first "#" (trimmed) when "#" is not the first
// character; the whole target trimmed otherwise.
QString targetTitle(const QString& target);

// The texts of the document's blocks from the start, or from the first
// heading whose text equals `anchor` (case ignored); joined by "\n" and
// stopped after the block that takes the text past 600 characters.
QString extractTextFromPrimaryJson(const Json& primary, const QString& anchor = {});

// A text that starts with "---" and has a later "\n---" loses everything up
// to the line after it, and is trimmed; any other text is unchanged.
QString stripFrontMatter(const QString& text);

}  // namespace embed_query
