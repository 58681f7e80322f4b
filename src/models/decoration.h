#pragma once
// A sticker, tape, stamp or sticky note placed on a note, anchored to a block
// or floating, as kept in the note's metadata. Only the value and its JSON
// form live here; the overlay that edits decorations builds on them.
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

enum class DecorationKind { sticker, tape, stamp, stickyNote };
enum class AnchorRelation { before, after, overlay, free };

struct DecorationAnchor {
    std::optional<QString> blockId;
    AnchorRelation rel = AnchorRelation::free;
    double dx = 0;
    double dy = 0;
    bool operator==(const DecorationAnchor&) const = default;
};

struct DecorationTransform {
    double scale = 1.0;     // 0.1 .. 20
    double rotation = 0.0;
    int zIndex = 0;
    double opacity = 1.0;   // 0.15 .. 1
    bool operator==(const DecorationTransform&) const = default;
};

struct Decoration {
    QString id;
    DecorationKind kind = DecorationKind::sticker;
    QString resourceId;
    DecorationAnchor anchor;
    DecorationTransform transform;
    bool locked = false;
    std::optional<Json> extras;  // an object

    // {"id", "kind", "resource_id", "anchor", "transform", "locked", "extras" when set}
    Json toJson() const;
    // TypeError on a missing or wrong-typed required member; ArgumentError
    // on an unknown kind or relation.
    static Decoration fromJson(const Json& j);
    bool operator==(const Decoration&) const = default;
};

// Over every field, as equality is.
size_t qHash(const Decoration& d, size_t seed = 0);
