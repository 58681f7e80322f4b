#pragma once
// Where a page-ink stroke hangs in the document: a block and a vertical
// offset from it, so the stroke follows its block when the text moves. Kept
// in the note's metadata, keyed by stroke id; with the small geometric
// helpers the page-ink layer, the PDF renderers and print preview share.
#include "models/ink/ink_stroke.h"
#include "utils/json.h"
#include "utils/ordered_map.h"

#include <QtCore/QString>

#include <optional>

struct PageInkAnchor {
    QString block;
    // The stroke's reference y minus the block's top, in page coordinates.
    double dy = 0;

    // {"id": strokeId, "block", "dy"}.
    Json toJson(qint64 strokeId) const;
    // "PageInkAnchor(block: <block>, dy: <dy>)".
    QString toString() const;
    bool operator==(const PageInkAnchor&) const = default;
};

size_t qHash(const PageInkAnchor& a, size_t seed = 0);

// Stroke id -> anchor, in the order the ink layer handed them over.
using PageInkAnchors = OrderedMap<qint64, PageInkAnchor>;

// [{"id", "block", "dy"}, ...] in map order.
Json encodePageInkAnchors(const PageInkAnchors& anchors);
// Elements that are objects with a numeric "id" (truncated), a text "block"
// and a numeric "dy"; everything else is skipped, and a later element
// replaces an earlier one of the same id. Not an array: an empty map.
PageInkAnchors decodePageInkAnchors(const Json& value);

// The smallest y of the stroke's points; none without points.
std::optional<double> pageInkStrokeRefY(const InkStroke& stroke);

// The 0-based index of the last page that ink reaching down to `dudE`
// touches; 0 without a page height or for a negative reach. `pages` is not
// consulted.
int pageInkMaxPageIndex(int pages, double offset, double dudE, double pageHeight);

// Whether a page-ink layer built before its note's blob id arrived should
// load that blob now: a new id that differs from the old one, while nothing
// is loaded or shown.
bool pageInkShouldReloadForLateBlobId(const std::optional<QString>& loadedBlobId,
                                      const std::optional<QString>& newBlobId,
                                      const std::optional<QString>& oldBlobId, int strokeCount);
