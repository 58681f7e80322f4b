#include "utils/outline_utils.h"

#include <QtCore/QRegularExpression>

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

std::pair<QList<OutlineItem>, QList<OutlineTaskItem>> OutlineHelper::fromMarkdown(const QString& text) {
    static const QRegularExpression heading(QStringLiteral("^ {0,3}(#{1,6})(?:[ \\t]+(.*?))?(?:[ \\t]+#+)?[ \\t]*$"));
    static const QRegularExpression task(QStringLiteral("^([ \\t]*)[-*+] \\[([ xX])\\] (.*)$"));
    static const QRegularExpression fence(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
    std::pair<QList<OutlineItem>, QList<OutlineTaskItem>> out;
    QString openFence;
    qsizetype offset = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype start = offset;
        offset += line.size() + 1;
        const QString l = line.toString();
        if (const QRegularExpressionMatch f = fence.match(l); f.hasMatch()) {
            const QString marks = f.captured(1);
            if (openFence.isEmpty()) {
                openFence = marks;
            } else if (marks.at(0) == openFence.at(0) && marks.size() >= openFence.size()) {
                openFence.clear();
            }
            continue;
        }
        if (!openFence.isEmpty()) continue;
        if (const QRegularExpressionMatch h = heading.match(l); h.hasMatch()) {
            const QString title = h.captured(2).trimmed();
            if (!title.isEmpty()) out.first << OutlineItem{int(h.captured(1).size()), title, int(start)};
            continue;
        }
        if (const QRegularExpressionMatch t = task.match(l); t.hasMatch()) {
            QString lead = t.captured(1);
            lead.replace(u'\t', QStringLiteral("  "));
            out.second << OutlineTaskItem{t.captured(3).trimmed(), t.captured(2) != u' ', int(lead.size() / 2)};
        }
    }
    return out;
}
