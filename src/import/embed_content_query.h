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
// The part after that "#", trimmed, without one leading "^" (a block anchor
// is looked up as a heading text); empty when there is none.
QString targetAnchor(const QString& target);

// The texts of the document's blocks from the start, or from the first
// heading whose text equals `anchor` (case ignored); joined by "\n" and
// stopped after the block that takes the text past 600 characters.
QString extractTextFromPrimaryJson(const Json& primary, const QString& anchor = {});

// A text that starts with "---" and has a later "\n---" loses everything up
// to the line after it, and is trimmed; any other text is unchanged.
QString stripFrontMatter(const QString& text);

// From the first line that is one to six "#" at its very start, white space
// and a heading equal to `heading` (case and outer white space ignored); the
// whole text when no line is.
QString sliceMarkdownFromHeading(const QString& markdown, const QString& heading);

// A link preview's text: front matter taken off; with an anchor, from the
// first line whose text after leading white space and one to six "#" is the
// anchor (case ignored), when there is one; cut to 500 characters and "...".
QString previewSlice(const QString& text, const QString& anchor);

// "🔒 Note is encrypted, unlock to view" in the interface's language.
QString lockedPreviewText();

}  // namespace embed_query
