#include "core/tags/tag_analytics.h"

#include "core/tags/tag_service.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

namespace tessik::detail_tag_analytics {

// A tag met again within one walk counts 0, which also ends every cycle.
int depthOf(const TagGraph& g, const QString& id, QSet<QString>& visited) {
    if (visited.contains(id)) return 0;
    visited.insert(id);
    const QStringList children = g.getChildren(id);
    if (children.isEmpty()) return 1;
    int deepest = 0;
    for (const QString& c : children) deepest = std::max(deepest, depthOf(g, c, visited));
    return 1 + deepest;
}

}  // namespace tessik::detail_tag_analytics

TagAnalyticsSummary TagAnalyticsSummary::compute(const TagServiceV2& store, const QList<QStringList>& noteTags) {
    QHash<QString, int> occurrences;
    int usages = 0;
    for (const QStringList& tags : noteTags) {
        for (const QString& t : tags) {
            occurrences[t] += 1;
            ++usages;
        }
    }
    const TagGraph& g = store.graph();
    TagAnalyticsSummary s;
    QList<TagStats> all;
    for (const TagNodePtr& n : g.nodes()) {
        TagStats t;
        t.tagId = n->tagId;
        t.name = n->name;
        t.childCount = int(g.getChildren(n->tagId).size());
        t.parentCount = int(n->parents.size());
        t.noteCount = occurrences.value(n->tagId, 0);
        t.style = store.getStyle(n->tagId);
        QSet<QString> visited;
        s.maxDepth = std::max(s.maxDepth, tessik::detail_tag_analytics::depthOf(g, n->tagId, visited));
        all << t;
    }
    s.totalTags = int(all.size());
    s.totalUsages = usages;
    s.avgUsagePerTag = s.totalTags > 0 ? double(usages) / s.totalTags : 0;
    for (const TagStats& t : all) {
        if (t.parentCount == 0) ++s.rootCount;
        if (t.childCount == 0) ++s.leafCount;
        if (t.noteCount == 0) {
            ++s.unusedCount;
            if (s.unusedTags.size() < kListed) s.unusedTags << t;
            if (t.childCount == 0) {
                ++s.orphanCount;
                if (s.orphanTags.size() < kListed) s.orphanTags << t;
            }
        }
    }
    QList<TagStats> byUse = all;
    std::stable_sort(byUse.begin(), byUse.end(), [](const TagStats& a, const TagStats& b) { return a.noteCount > b.noteCount; });
    s.topUsed = byUse.mid(0, kListed);
    QList<TagStats> byLinks = all;
    std::stable_sort(byLinks.begin(), byLinks.end(),
                     [](const TagStats& a, const TagStats& b) { return a.connections() > b.connections(); });
    s.topConnected = byLinks.mid(0, kListed);
    return s;
}
