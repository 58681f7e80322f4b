#pragma once
// The merge of a note document changed on both devices: block by block
// against the base copy of the last round, the top-level order, the note's
// decorations and tags; the rest of the note comes from the newer side.
// Pure: only the time of the merge comes from outside.
#include "utils/json.h"

#include <optional>

struct BlockMergeResult {
    std::optional<Json> merged;     // nothing when the documents cannot be merged
    int autoMergedCount = 0;        // blocks taken from the one side that changed them
    int identicalCount = 0;         // blocks both sides changed the same way
    int resolvedConflictCount = 0;  // blocks both changed differently (or differ with no base), and two sides'
                                    // different page-ink blobs, decided by time
    bool remoteIsNewer = true;      // which side won those
    bool pageInkConflict = false;   // the two sides name different page-ink blobs
};

namespace block_merge {

// TypeError when "doc", "meta" or "updated_at" has an unexpected type.
BlockMergeResult blockLevelMerge(const std::optional<Json>& base, const Json& local, const Json& remote,
                                 qint64 nowMs);

// A note's page ink: its "page_ink_blob_id" and "page_ink_anchors" as they
// stand in its meta (an object holding those of the two it has).
Json pageInkOf(const Json& note);
// The meta's page ink replaced by `ink` (a `pageInkOf` result).
void setPageInk(Json& note, const Json& ink);

// The block's top-level members except "id", sorted by name, as compact JSON.
QByteArray canonicalBlockJson(const Json& block);
// Every object's members sorted by name, recursively.
Json deepCanonical(const Json& value);

}  // namespace block_merge
