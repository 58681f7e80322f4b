#include "models/slides/deck_in_note.h"

std::optional<DeckBlockRef> findDeckBlock(const Json& primary) {
    if (!primary.is_object()) return std::nullopt;
    const auto doc = primary.find("doc");
    if (doc == primary.end() || !doc->is_object()) return std::nullopt;
    const auto blocks = doc->find("blocks");
    if (blocks == doc->end() || !blocks->is_object()) return std::nullopt;
    for (auto it = blocks->begin(); it != blocks->end(); ++it) {
        const Json& block = it.value();
        if (!block.is_object()) continue;
        const auto type = block.find("type");
        if (type == block.end() || *type != "deck") continue;
        const auto content = block.find("content");
        if (content == block.end() || !content->is_object()) continue;
        const auto data = content->find("deck_data");
        if (data == content->end() || !data->is_object()) continue;
        return DeckBlockRef{json::toQ(it.key()), *data};
    }
    return std::nullopt;
}
