#pragma once
// A note's outline: its headings as a tree, and the rows an outline view
// shows with some headings collapsed.
#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <utility>
#include <vector>

struct OutlineItem {
    int level = 1;  // 1 to 6 as the callers produce it
    QString text;
    // The heading's character offset in the note's Markdown; it also names
    // the heading in the set of collapsed headings.
    int offset = 0;

    bool operator==(const OutlineItem&) const = default;
};

struct OutlineTaskItem {
    QString text;
    bool checked = false;
    int indent = 0;

    bool operator==(const OutlineTaskItem&) const = default;
};

size_t qHash(const OutlineItem& item, size_t seed = 0) noexcept;
size_t qHash(const OutlineTaskItem& item, size_t seed = 0) noexcept;

struct OutlineNode {
    OutlineItem item;
    std::vector<OutlineNode> children;  // sub-headings in document order
    // level - 1 clamped to 0..6, whatever the node's place in the tree.
    int depth = 0;
};

struct FlatRow {
    // Points into the tree given to `flattenVisible`; valid while it lives.
    const OutlineNode* node = nullptr;
    int depth = 0;
};

class OutlineHelper {
public:
    OutlineHelper() = delete;

    // A heading's parent is the nearest earlier heading of a smaller level
    // not closed by a later heading of the same or a smaller level.
    static std::vector<OutlineNode> buildTree(const QList<OutlineItem>& headings);

    // Pre-order rows; a collapsed heading is listed but its descendants are not.
    static QList<FlatRow> flattenVisible(const std::vector<OutlineNode>& roots, const QSet<int>& collapsedOffsets);
    // The headings ("#" to "######" lines with text, offsets of their line
    // starts) and task items of Markdown source; code fences hold neither.
    static std::pair<QList<OutlineItem>, QList<OutlineTaskItem>> fromMarkdown(const QString& text);
};
