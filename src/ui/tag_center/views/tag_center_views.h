#pragma once
// What the tag center's list, card and cloud views show, worked out from the
// tag store on every build: the tags kept by the search, their order, and
// each row's texts, counts and scale. The views keep no copy of the graph.
#include "utils/ordered_map.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

class TagServiceV2;
class TagGraph;
struct TagStyle;

namespace tag_center_views {

enum class SortOption { name, children };

// Live tags whose lower-cased name holds the lower-cased query, graph order.
QStringList filtered(const TagGraph& graph, const QString& query);

// The list: by lower-cased name or by number of effective children.
QStringList listOrder(const TagGraph& graph, const QString& query, SortOption sort, bool ascending);
// The cards: plain code-unit comparison of names (capitals first).
QStringList cardOrder(const TagGraph& graph, const QString& query);

// "Includes: …", "Belongs to: …" and the last use, one per line; empty for none.
QString cardTooltip(const TagServiceV2& store, const QString& tagId, qint64 nowMs);
// "Just now", "{m} m ago", "{h} h ago", "{d} days ago", or month/day from 7 days.
QString lastUsedText(qint64 usedMs, qint64 nowMs);
// The pill variant as its English word.
QString variantWord(const QString& variantName);

struct CloudChip {
    QString tagId;
    double weight = 0;
    double scale = 0;
};
// Shuffled with a generator seeded 42 on every build, so the same tags in
// the same order always sit the same way.
QList<CloudChip> cloudChips(const TagGraph& graph, const QString& query, const OrderedMap<QString, int>& noteCounts);

// A style as the chip reads it (its JSON object).
QVariantMap styleMap(const TagServiceV2& store, const QString& tagId, double fontScaleFactor = 1.0);
QVariantMap styleMap(const TagStyle& style, double fontScaleFactor = 1.0);

}  // namespace tag_center_views
