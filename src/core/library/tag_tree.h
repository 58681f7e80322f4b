#pragma once
// The sidebar's tag tree: the listed notes grouped under the tag graph (or
// under their tag lists read as paths), flattened into the rows that show
// now. Only expanded nodes are walked, so a collapsed tree of 500 tags costs
// its roots; the depth map for the expand-level menu walks keys only.
#include "core/library/library_entries.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class TagGraph;

namespace library::tag_tree {

// Parts of a tag path are joined by U+0001.
inline constexpr QChar kPathSeparator = QChar(0x0001);

QString untaggedLabel(bool chinese);
// A note's tags as the tree reads them: date-filter labels (as stored)
// dropped, the rest trimmed, blanks dropped.
QStringList treeTags(const QStringList& tags);

struct Entry {
    QString id;
    QString name;
};
using NotesByName = QHash<QString, EntryList>;

// Negative, zero or positive; ties and unknown ids go by name, code unit by code unit.
int compareTagEntries(const Entry& a, const Entry& b, const TagGraph& graph, const NotesByName& notesByTag,
                      const QString& sortMode);

struct Inputs {
    EntryList notes;
    const TagGraph* graph = nullptr;  // required in the graph form
    bool useGraph = true;
    QString sortMode = QStringLiteral("custom");
    bool chinese = false;
};

struct Row {
    enum class Kind { node, note };
    Kind kind = Kind::node;
    int depth = 0;
    // Node rows.
    QString key;       // "taggraph:<id>" or "tagtree:<path>"
    QString tagId;     // graph form; the name for the untagged entry and orphans
    QString name;      // display name (a path row: its last part)
    QString path;      // path form: parts joined by U+0001
    bool inGraph = false;  // a live or deleted tag of the graph (menus and drags need one)
    bool hasContent = false;
    bool expanded = false;
    int directCount = 0;
    int subtreeCount = 0;
    int extraParents = 0;  // manual parents beyond the first
    // Note rows: the note and the node it sits under.
    EntryPtr note;
    QString ownerName;
    QString ownerKey;
};

struct Tree {
    bool empty = true;  // "No tagged notes"
    QList<Row> rows;
    // Node key to depth over the whole tree, and the greatest depth.
    QHash<QString, int> depthMap;
    int maxDepth = 0;
};

// `expanded` gains a collapsed entry for every node built for the first time.
Tree build(const Inputs& in, QHash<QString, bool>& expanded);

// The row's count badge: "" for 0, "n", or "direct/subtree" when they differ.
QString countBadge(const Row& row, bool graphForm);

// The expand-level menu: levels 1..min(max(maxDepth + 1, 1), 5), and
// "Expand All" only when the tree is deeper than 4.
QList<int> expandLevels(int maxDepth);
bool offersExpandAll(int maxDepth);
// 0 collapses every key of the depth map, 999 expands every one, N expands
// exactly the keys above depth N. Keys outside the map keep their state.
void expandToLevel(QHash<QString, bool>& expanded, const QHash<QString, int>& depthMap, int level);

}  // namespace library::tag_tree
