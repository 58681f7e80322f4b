#pragma once
// Merges of the two tag files that travel with a vault, "tag_graph_v2.json"
// and "tag_styles_v2.json", when both devices changed one: per tag against
// the base version of the last round. Pure.
#include "utils/json.h"

#include <QtCore/QByteArray>

#include <optional>

struct TagGraphMergeResult {
    QByteArray text;      // the merged file, compact JSON
    int autoCount = 0;    // decided from the base
    int lwwCount = 0;     // decided by the later tag time
    int addedCount = 0;   // present on one side only, with no base copy
};

namespace tag_graph_merge {

// TypeError when a member the merge reads has the wrong type.
TagGraphMergeResult tagGraphMerge(const std::optional<Json>& base, const Json& local, const Json& remote);
QByteArray tagStylesMerge(const std::optional<Json>& base, const Json& local, const Json& remote);
bool isTagFile(const QString& path);

}  // namespace tag_graph_merge
