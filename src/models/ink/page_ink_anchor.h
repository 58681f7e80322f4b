#pragma once
// Where a page-ink stroke hangs in the document: a block and a vertical
// offset from it. Kept in the note's metadata, keyed by stroke id.
#include "utils/json.h"
#include "utils/ordered_map.h"

#include <QtCore/QString>

struct PageInkAnchor {
    QString block;
    double dy = 0;
    bool operator==(const PageInkAnchor&) const = default;
};

// Stroke id -> anchor, in the order the ink layer handed them over.
using PageInkAnchors = OrderedMap<qint64, PageInkAnchor>;

// [{"id", "block", "dy"}, ...] in map order.
Json encodePageInkAnchors(const PageInkAnchors& anchors);
// Elements that are objects with a numeric "id", a text "block" and a
// numeric "dy"; everything else is skipped. Not an array: an empty map.
PageInkAnchors decodePageInkAnchors(const Json& value);
