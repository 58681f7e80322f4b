#pragma once
// The blocks of another note offered for block links: read from the note's
// stored block document, in document order.
#include "core/links/wiki_completion.h"
#include "utils/json.h"

#include <QtCore/QList>

namespace note_blocks_query {

// Line breaks as spaces; a text over 80 characters is cut at its last space
// from the 60th to the 80th character (at the 80th without one) and ends
// with "...".
QString blockPreviewText(const QString& text);

// The linkable blocks of a stored document; kinds such as canvases and
// captions are left out, as are blocks without an id.
QList<links::NoteBlockInfo> noteBlocksFromPrimaryJson(const Json& primary);

// The same read from a note's Markdown (front matter skipped): new block ids,
// and headings without their level.
QList<links::NoteBlockInfo> noteBlocksFromMarkdown(const QString& markdown);

}  // namespace note_blocks_query
