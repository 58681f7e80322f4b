#include "core/editor/block_move.h"

#include <algorithm>

bool BlockMoveEngine::moveBlocks(BlockMoveContext& context, const QStringList& nodeIds, int toBodyIndex) {
    docedit::Document* doc = context.document();
    if (!doc || nodeIds.isEmpty()) return false;
    const int offset = context.virtualHeaderOffset();
    // The virtual footer, when there is one, stays last.
    int bodyEnd = doc->nodeCount();
    if (bodyEnd > offset && doc->nodeAt(bodyEnd - 1)->id() == QLatin1String("__qv_virtual_footer__")) --bodyEnd;
    QList<int> indices;
    for (const QString& id : nodeIds) {
        const int i = doc->indexOf(id);
        if (i < offset || i >= bodyEnd) return false;
        indices << i;
    }
    std::sort(indices.begin(), indices.end());
    const int count = int(indices.size());
    const int target = std::clamp(toBodyIndex + offset, offset, bodyEnd - count);
    if (target == indices.first() && indices.last() - indices.first() == count - 1) return false;

    const auto selection = context.getCurrentSelection();
    context.pushHistorySnapshot(true, QStringLiteral("blockMove"));
    QStringList ordered;
    for (int i : indices) ordered << doc->nodeAt(i)->id();
    // Downwards the last node goes first, so that each lands at its final index.
    if (target > indices.first()) {
        for (int k = count - 1; k >= 0; --k) doc->moveNode(ordered[k], target + k);
    } else {
        for (int k = 0; k < count; ++k) doc->moveNode(ordered[k], target + k);
    }
    context.invalidateCaches();
    context.markDirtyAndSerialize(QStringLiteral("blockMove"));
    if (selection && ordered.contains(selection->extent.nodeId)) {
        context.setSelection(docedit::DocumentSelection::collapsed(selection->extent));
    } else {
        context.setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(ordered.first(), 0)));
    }
    context.ensureNodeVisible(ordered.first());
    context.refreshUI();
    return true;
}
