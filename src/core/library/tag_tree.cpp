#include "core/library/tag_tree.h"

#include "core/tags/tag_graph.h"
#include "models/note_model.h"

#include <QtCore/QSet>

#include <algorithm>

namespace library::tag_tree {

namespace tessik_detail_tag_tree {

qint64 updatedOf(const EntryPtr& n) { return n->meta().updatedMs.value_or(0); }

void newestFirst(EntryList& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const EntryPtr& a, const EntryPtr& b) {
        return updatedOf(a) > updatedOf(b);
    });
}

// One build's buckets and the walk that turns them into rows.
struct Builder {
    const Inputs& in;
    QHash<QString, bool>& expanded;
    Tree tree;
    NotesByName byTag;
    QStringList tagOrder;  // first appearance, for orphans
    NotesByName byPath;
    QHash<QString, QStringList> partsByPath;
    // A note's tags as the tree reads them; three or so, so a list beats a set.
    QHash<const NoteEntry*, QStringList> tagsOf;
    // Per build: the first live tag of each name, and each tag's descendants' names.
    QHash<QString, TagNodePtr> liveByName;
    bool liveByNameBuilt = false;
    mutable QHash<QString, QStringList> namesBelow;

    bool isExpanded(const QString& key) {
        auto it = expanded.find(key);
        if (it == expanded.end()) it = expanded.insert(key, false);
        return *it;
    }

    void bucket() {
        const QString untagged = untaggedLabel(in.chinese);
        for (const EntryPtr& n : in.notes) {
            QStringList tags = treeTags(n->tags());
            if (tags.isEmpty()) {
                if (!byTag.contains(untagged)) tagOrder << untagged;
                byTag[untagged].append(n);
                byPath[untagged].append(n);
                partsByPath.insert(untagged, {untagged});
                continue;
            }
            if (in.useGraph) {
                tags.removeDuplicates();
                for (const QString& t : tags) {
                    auto it = byTag.find(t);
                    if (it == byTag.end()) {
                        tagOrder << t;
                        it = byTag.insert(t, {});
                    }
                    it->append(n);
                }
                tagsOf.insert(n.get(), std::move(tags));
            } else {
                for (QString& t : tags) t.replace(kPathSeparator, QLatin1Char('/'));
                const QString path = tags.join(kPathSeparator);
                byPath[path].append(n);
                partsByPath.insert(path, tags);
            }
        }
    }

    // ---- graph form ----
    QStringList descendantNames(const QString& tagId) const {
        auto it = namesBelow.constFind(tagId);
        if (it != namesBelow.constEnd()) return *it;
        QStringList names;
        for (const QString& id : in.graph->getEffectiveDescendants(tagId)) {
            if (TagNodePtr node = in.graph->getNode(id)) names << node->name;
        }
        namesBelow.insert(tagId, names);
        return names;
    }

    int subtreeCount(const QString& name) {
        if (!liveByNameBuilt) {
            for (const TagNodePtr& n : in.graph->nodes()) {
                if (!liveByName.contains(n->name)) liveByName.insert(n->name, n);
            }
            liveByNameBuilt = true;
        }
        const TagNodePtr live = liveByName.value(name);
        if (!live) return int(byTag.value(name).size());
        QSet<const NoteEntry*> seen;
        QStringList names = descendantNames(live->tagId);
        names.prepend(name);
        for (const QString& nm : names) {
            for (const EntryPtr& n : byTag.value(nm)) seen.insert(n.get());
        }
        return int(seen.size());
    }

    EntryList directNotes(const QString& name, const QString& tagId) const {
        const QStringList names = descendantNames(tagId);
        const QSet<QString> below(names.begin(), names.end());
        EntryList out;
        for (const EntryPtr& n : byTag.value(name)) {
            const QStringList own = tagsOf.value(n.get());
            const bool underChild = std::any_of(own.begin(), own.end(), [&](const QString& t) { return below.contains(t); });
            if (!underChild) out.append(n);
        }
        return out;
    }

    QList<Entry> sorted(QList<Entry> entries) const {
        std::stable_sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
            return compareTagEntries(a, b, *in.graph, byTag, in.sortMode) < 0;
        });
        return entries;
    }

    QList<Entry> childEntries(const QString& tagId) const {
        QList<Entry> out;
        for (const QString& id : in.graph->getEffectiveChildren(tagId)) {
            if (TagNodePtr node = in.graph->getNode(id)) out.append({id, node->name});
        }
        return sorted(std::move(out));
    }

    void collectGraphKeys(const QString& tagId, int depth, QSet<QString>& onPath) {
        const QString key = QStringLiteral("taggraph:") + tagId;
        tree.depthMap.insert(key, depth);
        tree.maxDepth = std::max(tree.maxDepth, depth);
        if (onPath.contains(tagId)) return;
        onPath.insert(tagId);
        for (const QString& child : in.graph->getEffectiveChildren(tagId)) collectGraphKeys(child, depth + 1, onPath);
        onPath.remove(tagId);
    }

    void graphNode(const Entry& e, int depth, QSet<QString>& onPath) {
        Row row;
        row.kind = Row::Kind::node;
        row.depth = depth;
        row.key = QStringLiteral("taggraph:") + e.id;
        row.tagId = e.id;
        row.name = e.name;
        const TagNodePtr node = in.graph->getNode(e.id);
        row.inGraph = node != nullptr;
        row.extraParents = node ? std::max<int>(0, int(node->parents.size()) - 1) : 0;
        row.subtreeCount = subtreeCount(e.name);
        EntryList notes = directNotes(e.name, e.id);
        row.directCount = int(notes.size());
        // A graph that loops back (never saved so, but read from disk) stops here.
        const QList<Entry> children = onPath.contains(e.id) ? QList<Entry>() : childEntries(e.id);
        row.hasContent = !children.isEmpty() || !notes.isEmpty();
        row.expanded = isExpanded(row.key);
        tree.rows.append(row);
        if (!row.expanded || !row.hasContent) return;
        newestFirst(notes);
        for (const EntryPtr& n : notes) appendNote(n, depth, e.name, row.key);
        onPath.insert(e.id);
        for (const Entry& c : children) graphNode(c, depth + 1, onPath);
        onPath.remove(e.id);
    }

    void buildGraph() {
        if (byTag.isEmpty()) return;
        tree.empty = false;
        const TagGraph& g = *in.graph;
        QList<Entry> roots;
        for (const QString& id : g.getRoots()) {
            if (TagNodePtr node = g.getNode(id)) roots.append({id, node->name});
        }
        roots = sorted(std::move(roots));
        const QString untagged = untaggedLabel(in.chinese);
        QSet<QString> liveNames;
        for (const TagNodePtr& n : g.nodes()) liveNames.insert(n->name);
        const QSet<QString> anyIds = g.tagIds() + g.deletedTagIds();
        for (const QString& name : tagOrder) {
            if (name == untagged || liveNames.contains(name) || anyIds.contains(name)) continue;
            roots.append({name, name});
        }
        if (byTag.contains(untagged)) roots.prepend({untagged, untagged});
        for (const Entry& r : roots) {
            QSet<QString> onPath;
            collectGraphKeys(r.id, 0, onPath);
        }
        for (const Entry& r : roots) {
            QSet<QString> onPath;
            graphNode(r, 0, onPath);
        }
    }

    // ---- path form ----
    static bool under(const QString& path, const QString& prefix) {
        return path == prefix || path.startsWith(prefix + kPathSeparator);
    }

    int pathCount(const QString& prefix) const {
        int count = 0;
        for (auto it = byPath.cbegin(); it != byPath.cend(); ++it) {
            if (under(it.key(), prefix)) count += int(it.value().size());
        }
        return count;
    }

    QStringList childNames(const QStringList& prefix) const {
        QSet<QString> names;
        for (auto it = partsByPath.cbegin(); it != partsByPath.cend(); ++it) {
            const QStringList& parts = it.value();
            if (parts.size() <= prefix.size()) continue;
            if (std::equal(prefix.begin(), prefix.end(), parts.begin())) names.insert(parts[prefix.size()]);
        }
        QStringList out(names.begin(), names.end());
        std::sort(out.begin(), out.end());
        return out;
    }

    void pathNode(const QStringList& parts, int depth) {
        const QString path = parts.join(kPathSeparator);
        const int count = pathCount(path);
        if (depth > 0 && count == 0) return;
        Row row;
        row.kind = Row::Kind::node;
        row.depth = depth;
        row.key = QStringLiteral("tagtree:") + path;
        row.tagId = parts.last();
        row.name = parts.last();
        row.path = path;
        row.subtreeCount = count;
        EntryList notes = byPath.value(path);
        row.directCount = int(notes.size());
        const QStringList children = childNames(parts);
        row.hasContent = !children.isEmpty() || !notes.isEmpty();
        row.expanded = isExpanded(row.key);
        tree.rows.append(row);
        if (!row.expanded || !row.hasContent) return;
        newestFirst(notes);
        for (const EntryPtr& n : notes) appendNote(n, depth, row.name, row.key);
        for (const QString& c : children) pathNode(parts + QStringList{c}, depth + 1);
    }

    void buildPaths() {
        if (byPath.isEmpty()) return;
        tree.empty = false;
        QSet<QString> firsts;
        for (auto it = partsByPath.cbegin(); it != partsByPath.cend(); ++it) {
            const QStringList& parts = it.value();
            firsts.insert(parts.first());
            for (int i = 1; i <= parts.size(); ++i) {
                const QString key = QStringLiteral("tagtree:") + parts.mid(0, i).join(kPathSeparator);
                tree.depthMap.insert(key, i - 1);
                tree.maxDepth = std::max(tree.maxDepth, i - 1);
            }
        }
        QStringList roots(firsts.begin(), firsts.end());
        std::sort(roots.begin(), roots.end());
        for (const QString& r : roots) pathNode({r}, 0);
    }

    void appendNote(const EntryPtr& n, int depth, const QString& owner, const QString& ownerKey) {
        Row row;
        row.kind = Row::Kind::note;
        row.depth = depth;
        row.note = n;
        row.ownerName = owner;
        row.ownerKey = ownerKey;
        tree.rows.append(row);
    }
};

}  // namespace tessik_detail_tag_tree

namespace dtt = tessik_detail_tag_tree;

QString untaggedLabel(bool chinese) { return chinese ? QStringLiteral("(未分类)") : QStringLiteral("(Untagged)"); }

QStringList treeTags(const QStringList& tags) {
    const QStringList& labels = dateFilterLabels();
    QStringList out;
    for (const QString& t : tags) {
        if (labels.contains(t)) continue;
        const QString trimmed = t.trimmed();
        if (!trimmed.isEmpty()) out << trimmed;
    }
    return out;
}

int compareTagEntries(const Entry& a, const Entry& b, const TagGraph& graph, const NotesByName& notesByTag,
                      const QString& sortMode) {
    const TagNodePtr na = graph.getNode(a.id);
    const TagNodePtr nb = graph.getNode(b.id);
    if (na && nb) {
        if (sortMode == QLatin1String("usage")) {
            const qsizetype ua = notesByTag.value(na->name).size(), ub = notesByTag.value(nb->name).size();
            if (ua != ub) return ua > ub ? -1 : 1;
        } else if (sortMode == QLatin1String("created")) {
            const qint64 ca = na->createdAt.value_or(0), cb = nb->createdAt.value_or(0);
            if (ca != cb) return ca < cb ? -1 : 1;
        } else if (sortMode == QLatin1String("custom")) {
            const qint64 sa = na->sortOrder.value_or(999999), sb = nb->sortOrder.value_or(999999);
            if (sa != sb) return sa < sb ? -1 : 1;
        }
    }
    return a.name.compare(b.name, Qt::CaseSensitive);
}

Tree build(const Inputs& in, QHash<QString, bool>& expanded) {
    dtt::Builder b{in, expanded, {}, {}, {}, {}, {}, {}, {}, false, {}};
    b.bucket();
    if (in.useGraph && in.graph) {
        b.buildGraph();
    } else if (!in.useGraph) {
        b.buildPaths();
    }
    return std::move(b.tree);
}

QString countBadge(const Row& row, bool graphForm) {
    if (row.subtreeCount <= 0) return {};
    if (!graphForm || row.directCount == row.subtreeCount) return QString::number(row.subtreeCount);
    return QStringLiteral("%1/%2").arg(row.directCount).arg(row.subtreeCount);
}

QList<int> expandLevels(int maxDepth) {
    const int top = std::clamp(maxDepth + 1, 1, 5);
    QList<int> out;
    for (int n = 1; n <= top; ++n) out << n;
    return out;
}

bool offersExpandAll(int maxDepth) { return maxDepth > 4; }

void expandToLevel(QHash<QString, bool>& expanded, const QHash<QString, int>& depthMap, int level) {
    for (auto it = depthMap.cbegin(); it != depthMap.cend(); ++it) {
        bool open = false;
        if (level == 999) {
            open = true;
        } else if (level > 0) {
            open = it.value() < level;
        }
        expanded.insert(it.key(), open);
    }
}

}  // namespace library::tag_tree
