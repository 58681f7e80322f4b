#pragma once
// The tag map's geometry and figures: one sized node per live tag, one edge
// per parent relation (manual parents win over inferred ones), the tags with
// a relation laid out by the hierarchy engine and the rest in a centred grid
// below; the statistics with their health check, the related set of focus
// mode, the tag search and the bowed edges of the free layout.
#include "core/layout/layout_types.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QTransform>

#include <optional>

class TagGraph;

struct TagMapLayout {
    LayoutResult layout;
    // Tag id to its chip's estimated size.
    QHash<QString, QSizeF> sizes;
    // Every tag and every edge: the free layout's simulation input.
    LayoutInput input;
};

struct TagMapStats {
    int totalTags = 0;
    int rootTags = 0;
    double avgNotesPerTag = 0;
    int maxDepth = 0;
    QStringList orphanTagNames;
    // In tag order.
    QList<QPair<QString, int>> overloadedTags;
    QList<QPair<QString, int>> topTags;
};

namespace tag_map {

inline constexpr double kChipHeight = 20;
inline constexpr double kRowShare = 0.85;
inline constexpr double kDefaultWidth = 1200;
inline constexpr int kOverloaded = 50;

// The chip width of a name: its text at 11 px, weight 500, plus 14, within 40 … 200.
double chipWidth(const QString& name);
QList<LayoutRawEdge> collectEdges(const TagGraph& graph);
// The isolated tags (in order) in rows below the hierarchy's bounds, the
// grid centred under the hierarchy's centre.
QHash<QString, QPointF> isolatedGrid(const QList<LayoutNode>& isolated, const QRectF& hierarchyBounds, double maxRowWidth);
// `viewWidth` none while no window width is known.
TagMapLayout compute(const TagGraph& graph, std::optional<double> viewWidth);

// Counts are keyed by tag name; a missing name counts 0.
TagMapStats calculateStats(const TagGraph& graph, const QHash<QString, int>& noteCounts);
// The detail lines of the health check: three orphan names, then "..." when
// there are more; two overloaded names.
QString orphanDetail(const QStringList& names);
QString overloadedDetail(const QList<QPair<QString, int>>& tags);

// The tag, its manual parents and children, its inferred neighbours, and the
// manual parents and children of all of those.
QSet<QString> relatedTags(const TagGraph& graph, const QString& tagId);
// Live tags whose lower-cased name holds the lower-cased query (not trimmed).
QStringList searchTags(const TagGraph& graph, const QString& query);

// The free layout's edges bowed by 0.16 of their length, 15 points each.
QList<LayoutRoutedEdge> forceEdgePoints(const QList<LayoutRawEdge>& edges, const QHash<QString, QPointF>& positions);
// The canvas offset of bounds (200 − left, 200 − top).
QPointF canvasOffset(const QRectF& bounds);
// The view transform that shows the whole layout, none for empty bounds.
std::optional<QTransform> fitTransform(const QRectF& bounds, const QSizeF& viewSize);
// The transform that brings a tag's centre to the middle at zoom `scale`.
QTransform centreTransform(const QPointF& position, const QRectF& bounds, const QSizeF& viewSize, double scale);

}  // namespace tag_map
