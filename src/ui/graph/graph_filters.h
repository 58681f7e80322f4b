#pragma once
// What the note graph is built from and what it dims: the local view around
// the current note, the tag selection of the filter panel, the per-tag note
// counts of the tag map, and the statistics and legend of the page. All of it
// is computed again at every rebuild of the page; nothing is cached.
#include "ui/graph/graph_data.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>

class TagGraph;

// Ids of the notes within `depth` links of a centre (at most `limit`);
// empty while the link index is not ready.
using GraphEgoSlice = std::function<QSet<QString>(const QString& centre, int depth, int limit)>;

struct GraphFilterState {
    GraphViewMode viewMode = GraphViewMode::global;
    int localDepth = 2;
    QSet<QString> selectedTags;
    bool hideOrphans = false;

    bool hasFilter() const { return !selectedTags.isEmpty() || hideOrphans || viewMode == GraphViewMode::local; }
};

struct GraphHubNote {
    QString title;
    int incoming = 0;
    int outgoing = 0;
    bool operator==(const GraphHubNote&) const = default;
};

struct GraphStats {
    int totalNotes = 0;
    int links = 0;
    int isolated = 0;
    int connected = 0;
    QList<GraphHubNote> topHubs;
};

struct GraphTagLegendEntry {
    QString key;
    QColor color;
};

namespace graph_filters {

inline constexpr int kEgoLimit = 200;
inline constexpr int kTopHubs = 5;
inline constexpr int kLegendTags = 12;

// The centre alone while the link index is not ready (`slice` empty).
QSet<QString> egoGraph(const QString& centre, int depth, const GraphEgoSlice& slice);
// All notes, or in the local view with a current note its neighbourhood, in
// the page's order.
QList<GraphNoteInput> filteredNotes(const QList<GraphNoteInput>& notes, const GraphFilterState& state,
                                    const std::optional<QString>& currentNoteId, const GraphEgoSlice& slice);
// Notes none of whose tags is selected or lies below a selected tag along
// manual parents; empty while nothing is selected.
QSet<QString> dimmedNodeIds(const QList<GraphNoteInput>& filtered, const QSet<QString>& selected, const TagGraph* tags);
// Tag name to the number of notes it covers with its effective descendants,
// each note once.
QHash<QString, int> tagNoteCounts(const QList<GraphNoteInput>& notes, const TagGraph* tags);
// The distinct tag names of the notes, sorted.
QStringList availableTags(const QList<GraphNoteInput>& notes);

// Links among the filtered notes, each pair once; no links while the index
// is not ready.
GraphStats computeStats(const QList<GraphNoteInput>& filtered, const GraphOutgoingLinks& links);

// The first-tag colours of the filtered notes, sorted by key.
QList<GraphTagLegendEntry> tagLegend(const QList<GraphNoteInput>& filtered);
// The largest degree of the graph, at least 1.
int legendMaxDegree(const GraphData* data);
// round(max × i / 4) for i = 0 … 4.
QList<int> degreeTicks(int max);
// The first four ticks above 0.
QList<int> degreeSamples(const QList<int>& ticks);

}  // namespace graph_filters
