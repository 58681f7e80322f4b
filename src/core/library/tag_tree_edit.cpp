#include "core/library/tag_tree_edit.h"

#include "core/library/tag_tree.h"
#include "core/tags/tag_graph.h"
#include "models/note_model.h"

#include <algorithm>

namespace library::tag_tree_edit {

namespace tt = library::tag_tree;

bool acceptsTag(const TagGraph& graph, const QString& draggedId, const QString& rowTagId) {
    if (draggedId.isEmpty() || draggedId == rowTagId) return false;
    return !graph.getEffectiveAncestors(rowTagId).contains(draggedId);
}

bool acceptsNoteOnTag(const QStringList& noteTags, const QString& rowTagName) { return !noteTags.contains(rowTagName); }

bool acceptsPath(const QString& draggedPath, const QString& rowPath) {
    if (draggedPath.isEmpty() || draggedPath == rowPath) return false;
    return !rowPath.startsWith(draggedPath + tt::kPathSeparator);
}

bool acceptsNoteOnPath(const QStringList& noteTags, const QString& rowPath) {
    return noteTags.join(tt::kPathSeparator) != rowPath;
}

ReorderOutcome reorder(TagGraph& graph, const QString& draggedId, const QString& rowId, bool above) {
    const std::optional<QString> parent = graph.getEffectiveParent(draggedId);
    if (parent != graph.getEffectiveParent(rowId)) return ReorderOutcome::differentParents;
    QStringList siblings = parent ? graph.getEffectiveChildren(parent) : graph.getRoots();
    const auto orderOf = [&graph](const QString& id) {
        const TagNodePtr n = graph.getNode(id);
        return n ? n->sortOrder.value_or(0) : 0;
    };
    std::stable_sort(siblings.begin(), siblings.end(),
                     [&](const QString& a, const QString& b) { return orderOf(a) < orderOf(b); });
    siblings.removeAll(draggedId);
    const qsizetype at = siblings.indexOf(rowId);
    if (at < 0) return ReorderOutcome::notFound;
    siblings.insert(above ? at : at + 1, draggedId);
    graph.reorderSiblings(siblings);
    return ReorderOutcome::reordered;
}

std::optional<QString> moveUnder(TagGraph& graph, const QString& draggedId, const QString& targetId) {
    const TagNodePtr node = graph.getNode(draggedId);
    if (!node) return std::nullopt;
    const QStringList before = node->parents;
    for (const QString& p : before) graph.removeParent(draggedId, p);
    if (std::optional<QString> refused = graph.addParent(draggedId, targetId)) {
        for (const QString& p : before) graph.addParent(draggedId, p);
        return refused;
    }
    return std::nullopt;
}

bool makeRoot(TagGraph& graph, const QString& tagId) {
    const TagNodePtr node = graph.getNode(tagId);
    if (!node) return false;
    for (const QString& p : QStringList(node->parents)) graph.removeParent(tagId, p);
    return true;
}

PathMove pathMove(const QString& dragged, const QString& target) {
    if (dragged == target) return {};
    if (target.startsWith(dragged + tt::kPathSeparator)) return {PathMove::Kind::intoOwnSubtree, {}};
    const QString last = dragged.split(tt::kPathSeparator).last();
    return {PathMove::Kind::rename, target + tt::kPathSeparator + last};
}

RenamePlan planPathRename(const EntryList& notes, const QString& oldPath, const QString& newPath) {
    const QStringList oldParts = oldPath.split(tt::kPathSeparator);
    const QStringList newParts = newPath.split(tt::kPathSeparator);
    const QStringList& labels = dateFilterLabels();
    RenamePlan plan;
    for (const EntryPtr& n : notes) {
        const QStringList stored = n->tags();
        QStringList tags;
        for (const QString& t : stored) {
            if (!labels.contains(t)) tags << t;
        }
        if (tags.size() < oldParts.size() || !std::equal(oldParts.begin(), oldParts.end(), tags.begin())) continue;
        ++plan.matched;
        const QStringList next = newParts + tags.mid(oldParts.size());
        if (next != stored) plan.changed.append({n, next});
    }
    return plan;
}

double autoScrollStep(double pointerY, double windowHeight) {
    if (pointerY < 160) return -15;
    if (pointerY > windowHeight - 80) return 15;
    return 0;
}

std::optional<double> autoScrollTarget(double offset, double step, double minExtent, double maxExtent) {
    const double next = offset + step;
    if (next < minExtent || next > maxExtent) return std::nullopt;
    return next;
}

}  // namespace library::tag_tree_edit
