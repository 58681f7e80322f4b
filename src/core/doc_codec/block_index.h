#pragma once
// The blocks of a draft by their ids.
#include "utils/json.h"

#include <string_view>
#include <unordered_map>

namespace doc_codec {

// A draft's "blocks" object keeps its keys in the order written and finds a
// key by walking them, so a look-up per root entry costs a long note n²
// compares (about 56 ms for 5,000 blocks). Made once, this finds each by its
// id. It points into `blocks`, which must outlive it unchanged.
class BlockIndex {
public:
    explicit BlockIndex(const Json& blocks) {
        if (!blocks.is_object()) return;
        byId_.reserve(blocks.size());
        for (auto it = blocks.begin(); it != blocks.end(); ++it) byId_.emplace(it.key(), &it.value());
    }
    // The block of that id, or null.
    const Json* find(std::string_view id) const {
        const auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : it->second;
    }
    // The block a root entry names, or null when the entry is not an id.
    const Json* ofEntry(const Json& rootEntry) const {
        return rootEntry.is_string() ? find(std::string_view(rootEntry.get_ref<const std::string&>())) : nullptr;
    }

private:
    std::unordered_map<std::string_view, const Json*> byId_;
};

}  // namespace doc_codec
