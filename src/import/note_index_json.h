#pragma once
// The note index JSON ("meta", "tags", "doc", "refs", "resources") from which
// the derived indexes are built, made from a primary note JSON or from a
// legacy Markdown note. The vault opener's note loader hands these to the
// derived index service.
#include "utils/json.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace note_index_json {

// The id of the note a link target names (given trimmed and lower-cased),
// by title and then by alias; none when no note has it.
using NoteResolver = std::function<std::optional<QString>(const QString& key)>;

// Wiki spans of the blocks become "refs" -> "declared" entries keyed
// "ref_" + note id + "_" + a running number; a target the resolver does not
// know stays its own text.
Json primaryJsonToIndexJson(const QString& noteId, const Json& primary, const NoteResolver& resolve, qint64 nowMs);
// The same, taking the document's blocks and resources out of `primary`
// instead of copying them (a rebuild reads each note's tree once).
Json primaryJsonToIndexJson(const QString& noteId, Json&& primary, const NoteResolver& resolve, qint64 nowMs);

// A legacy note: optional front matter ("title:", "tags: [a, b]",
// "created_ms:", "updated_ms:"), the body as one paragraph's "attrs" -> "text".
Json markdownToIndexJson(const QString& text, qint64 nowMs);

// Up to 50 characters either side of the first "[[target]]" (else of the
// target itself), white space collapsed, "…" where cut; the whole trimmed text
// when the target is absent and the text is shorter than 121 characters;
// otherwise none. The target is matched as plain text.
std::optional<QString> extractRefContext(const QString& text, const QString& target);
// The same context appended to `out`; false, with nothing appended, for none.
bool appendRefContext(const QString& text, const QString& target, QString& out);

}  // namespace note_index_json
