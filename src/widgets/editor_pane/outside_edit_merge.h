#pragma once
// Typing that reached the editor while another writer replaced its note (a
// sync round's download) merged into the new document, block by block, with
// what the editor showed when it yielded as the common ancestor. A block both
// changed keeps the other writer's version in place and the editor's right
// after it, so neither is lost.
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

namespace outside_edit_merge {

// Block documents ("root", "blocks"); `base` absent when the editor had none.
Json keepBoth(const std::optional<Json>& base, const Json& typed, const Json& written);

// Whether two block documents hold the same blocks in the same order.
bool sameBlocks(const Json& a, const Json& b);

}  // namespace outside_edit_merge
