#pragma once
// One node of the editor document to one block record of the editor draft.
// Most of the app's block kinds are paragraphs told apart by metadata and
// line marks; the paragraph checks run in a fixed order and the first that
// applies decides the block type.
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <optional>

namespace doc_codec {

// The block record, members in the order of its type, or nothing for nodes
// that are not written (the virtual header and footer, unknown kinds). Reads
// task reminders and list start numbers from their side maps. Never changes
// the node.
std::optional<Json> serializeNodeToBlock(const docedit::NodePtr& node);

}  // namespace doc_codec
