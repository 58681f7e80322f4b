#include "ui/graph/graph_filters.h"

#include "core/tags/tag_graph.h"

#include <algorithm>
#include <cmath>

namespace graph_filters {

QSet<QString> egoGraph(const QString& centre, int depth, const GraphEgoSlice& slice) {
    if (!slice) return {centre};
    return slice(centre, depth, kEgoLimit);
}

QList<GraphNoteInput> filteredNotes(const QList<GraphNoteInput>& notes, const GraphFilterState& state,
                                    const std::optional<QString>& currentNoteId, const GraphEgoSlice& slice) {
    if (state.viewMode != GraphViewMode::local || !currentNoteId) return notes;
    const QSet<QString> ego = egoGraph(*currentNoteId, state.localDepth, slice);
    QList<GraphNoteInput> out;
    for (const GraphNoteInput& n : notes) {
        if (ego.contains(n.id)) out << n;
    }
    return out;
}

QSet<QString> dimmedNodeIds(const QList<GraphNoteInput>& filtered, const QSet<QString>& selected, const TagGraph* tags) {
    if (selected.isEmpty()) return {};
    QSet<QString> wanted = selected;
    if (tags) {
        for (const QString& key : selected) {
            for (const QString& d : tags->getDescendants(key)) wanted.insert(d);
        }
    }
    QSet<QString> out;
    for (const GraphNoteInput& n : filtered) {
        const bool bright = std::any_of(n.tags.begin(), n.tags.end(), [&](const QString& t) { return wanted.contains(t); });
        if (!bright) out.insert(n.id);
    }
    return out;
}

QHash<QString, int> tagNoteCounts(const QList<GraphNoteInput>& notes, const TagGraph* tags) {
    QHash<QString, QSet<QString>> notesByName;
    for (const GraphNoteInput& n : notes) {
        for (const QString& t : n.tags) notesByName[t].insert(n.id);
    }
    QHash<QString, int> out;
    for (auto it = notesByName.constBegin(); it != notesByName.constEnd(); ++it) out.insert(it.key(), int(it->size()));
    if (!tags) return out;
    for (const TagNodePtr& tag : tags->nodes()) {
        QSet<QString> covered = notesByName.value(tag->name);
        for (const QString& id : tags->getEffectiveDescendants(tag->tagId)) {
            const TagNodePtr d = tags->getNode(id);
            covered.unite(notesByName.value(d ? d->name : id));
        }
        out.insert(tag->name, int(covered.size()));
    }
    return out;
}

QStringList availableTags(const QList<GraphNoteInput>& notes) {
    QSet<QString> names;
    for (const GraphNoteInput& n : notes) {
        for (const QString& t : n.tags) names.insert(t);
    }
    QStringList out(names.begin(), names.end());
    std::sort(out.begin(), out.end());
    return out;
}

GraphStats computeStats(const QList<GraphNoteInput>& filtered, const GraphOutgoingLinks& links) {
    QSet<QString> ids;
    for (const GraphNoteInput& n : filtered) ids.insert(n.id);
    QHash<QString, int> out, in;
    GraphStats stats;
    if (links) {
        QSet<QString> counted;
        for (const GraphNoteInput& a : filtered) {
            for (const QString& b : links(a.id)) {
                if (!ids.contains(b)) continue;
                const QString key = a.id + QStringLiteral("->") + b;
                if (counted.contains(key) || counted.contains(b + QStringLiteral("->") + a.id)) continue;
                counted.insert(key);
                ++stats.links;
                ++out[a.id];
                ++in[b];
            }
        }
    }
    QList<GraphHubNote> hubs;
    for (const GraphNoteInput& n : filtered) {
        const int sum = in.value(n.id) + out.value(n.id);
        if (sum == 0) ++stats.isolated;
        else if (sum >= 2) hubs << GraphHubNote{n.title, in.value(n.id), out.value(n.id)};
    }
    std::stable_sort(hubs.begin(), hubs.end(), [](const GraphHubNote& a, const GraphHubNote& b) {
        return a.incoming + a.outgoing > b.incoming + b.outgoing;
    });
    stats.totalNotes = int(filtered.size());
    stats.connected = stats.totalNotes - stats.isolated;
    stats.topHubs = hubs.mid(0, kTopHubs);
    return stats;
}

QList<GraphTagLegendEntry> tagLegend(const QList<GraphNoteInput>& filtered) {
    QMap<QString, QColor> byKey;
    for (const GraphNoteInput& n : filtered) {
        if (n.tags.isEmpty() || byKey.contains(n.tags.first())) continue;
        byKey.insert(n.tags.first(), graph_data::hslColor(graph_data::tagHue(n.tags.first())));
    }
    QList<GraphTagLegendEntry> out;
    for (auto it = byKey.constBegin(); it != byKey.constEnd(); ++it) out << GraphTagLegendEntry{it.key(), it.value()};
    return out;
}

int legendMaxDegree(const GraphData* data) {
    int m = 1;
    if (data) {
        for (const GraphNode& n : data->nodes()) m = std::max(m, n.degree());
    }
    return m;
}

QList<int> degreeTicks(int max) {
    QList<int> out;
    for (int i = 0; i <= 4; ++i) out << int(std::lround(max * i / 4.0));
    return out;
}

QList<int> degreeSamples(const QList<int>& ticks) {
    QList<int> out;
    for (int t : ticks) {
        if (t > 0 && out.size() < 4) out << t;
    }
    return out;
}

}  // namespace graph_filters
