#pragma once
// Where a note keeps its deck: the first block of type "deck", in the order
// of "doc"."blocks", whose content holds an object under "deck_data".
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

struct DeckBlockRef {
    QString blockKey;  // the block's key in "doc"."blocks"
    Json deckData;
};

// None when the document has no such block or is not shaped as a note.
std::optional<DeckBlockRef> findDeckBlock(const Json& primary);
