#include "utils/outline_utils.h"

#include <algorithm>

size_t qHash(const OutlineItem& item, size_t seed) noexcept {
    return qHashMulti(seed, item.level, item.text, item.offset);
}

size_t qHash(const OutlineTaskItem& item, size_t seed) noexcept {
    return qHashMulti(seed, item.text, item.checked, item.indent);
}

std::vector<OutlineNode> OutlineHelper::buildTree(const QList<OutlineItem>& headings) {
    std::vector<OutlineNode> roots;
    // The open headings, outermost first. A node joins the children of the
    // top (or the roots when none is open) and none of its earlier siblings is
    // open any more, so growing that vector moves nothing this stack points to.
    std::vector<OutlineNode*> open;
    for (const OutlineItem& heading : headings) {
        OutlineNode node{heading, {}, std::clamp(heading.level - 1, 0, 6)};
        while (!open.empty() && open.back()->item.level >= heading.level) open.pop_back();
        std::vector<OutlineNode>& siblings = open.empty() ? roots : open.back()->children;
        siblings.push_back(std::move(node));
        open.push_back(&siblings.back());
    }
    return roots;
}

QList<FlatRow> OutlineHelper::flattenVisible(const std::vector<OutlineNode>& roots,
                                             const QSet<int>& collapsedOffsets) {
    QList<FlatRow> rows;
    std::vector<const OutlineNode*> pending;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) pending.push_back(&*it);
    while (!pending.empty()) {
        const OutlineNode* node = pending.back();
        pending.pop_back();
        rows.append(FlatRow{node, node->depth});
        if (collapsedOffsets.contains(node->item.offset)) continue;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(&*it);
    }
    return rows;
}
