#pragma once
// What the sidebar's tag tree allows while something is dragged over it and
// what a drop changes: the accept rules, the order of siblings after a
// reorder, a tag moved under another, the tag lists a path move gives, and
// the steps of the auto-scroll.
#include "core/library/library_entries.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class TagGraph;

namespace library::tag_tree_edit {

// A graph row takes a tag that is neither its own nor one of its effective
// ancestors, and a note that does not carry the row's name yet.
bool acceptsTag(const TagGraph& graph, const QString& draggedId, const QString& rowTagId);
bool acceptsNoteOnTag(const QStringList& noteTags, const QString& rowTagName);
// A path row takes another path that does not contain it, and a note whose
// tags, read as a path, differ from it.
bool acceptsPath(const QString& draggedPath, const QString& rowPath);
bool acceptsNoteOnPath(const QStringList& noteTags, const QString& rowPath);

enum class ReorderOutcome { reordered, differentParents, notFound };
// Moves `draggedId` above or below `rowId` among their siblings (sort order
// missing counts as 0) and numbers them 100, 200, ... Siblings of different
// effective parents are left alone.
ReorderOutcome reorder(TagGraph& graph, const QString& draggedId, const QString& rowId, bool above);

// The dragged tag loses every manual parent and gains `targetId`. A refused
// parent (a cycle of manual parents) leaves the old ones and gives its text.
std::optional<QString> moveUnder(TagGraph& graph, const QString& draggedId, const QString& targetId);
// Every manual parent removed; false when the graph does not know the tag.
bool makeRoot(TagGraph& graph, const QString& tagId);

// A dragged path S dropped on D: nothing (S == D), refused (D inside S), or
// the new path D + U+0001 + the last part of S.
struct PathMove {
    enum class Kind { nothing, intoOwnSubtree, rename } kind = Kind::nothing;
    QString newPath;
};
PathMove pathMove(const QString& dragged, const QString& target);

// The notes below `oldPath` (all of them, not only the listed ones) and
// their lists with the old parts replaced by the new ones.
struct RenamePlan {
    int matched = 0;
    QList<QPair<EntryPtr, QStringList>> changed;
};
RenamePlan planPathRename(const EntryList& notes, const QString& oldPath, const QString& newPath);

// Auto-scroll while dragging: -15 in the top 160 px of the window, +15 in
// the bottom 80, else 0.
double autoScrollStep(double pointerY, double windowHeight);
// The offset one tick moves to, or none when it would leave the extent.
std::optional<double> autoScrollTarget(double offset, double step, double minExtent, double maxExtent);

}  // namespace library::tag_tree_edit
