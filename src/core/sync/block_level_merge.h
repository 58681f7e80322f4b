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
    int resolvedConflictCount = 0;  // blocks both changed differently (or differ with no base), decided by time
    bool remoteIsNewer = true;      // which side won those
};

namespace block_merge {

// TypeError when "doc", "meta" or "updated_at" has an unexpected type.
BlockMergeResult blockLevelMerge(const std::optional<Json>& base, const Json& local, const Json& remote,
                                 qint64 nowMs);

// The block's top-level members except "id", sorted by name, as compact JSON.
QByteArray canonicalBlockJson(const Json& block);
// Every object's members sorted by name, recursively.
Json deepCanonical(const Json& value);

}  // namespace block_merge
