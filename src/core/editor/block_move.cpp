#include "core/editor/block_move.h"

#include "core/doc_editor/nodes.h"

#include <QtCore/QUuid>

#include <algorithm>

namespace detail_block_move {

bool isVirtualId(const QString& id) {
    return id == QLatin1String("__qv_virtual_header__") || id == QLatin1String("__qv_virtual_footer__");
}

int lastBodyIndex(const docedit::Document& doc) {
    for (int i = doc.nodeCount() - 1; i >= 0; --i) {
        if (!isVirtualId(doc.nodeAt(i)->id())) return i;
    }
    return -1;
}

void restoreSelection(BlockMoveContext& context, const QString& nodeId,
                      const std::optional<docedit::NodePosition>& kept) {
    docedit::Document* doc = context.document();
    const docedit::NodePtr node = doc ? doc->nodeById(nodeId) : nullptr;
    if (!node) return;
    if (const auto* text = docedit::asText(node)) {
        int offset = 0;
        if (kept && kept->isText()) offset = std::clamp(kept->offset, 0, int(text->text().length()));
        context.setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(nodeId, offset)));
        return;
    }
    context.setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition{nodeId, node->beginningPosition()}));
}

// `snapshotTaken`: an edge move recorded the state before it added its empty
// paragraph, so one undo takes both away.
void executeMove(BlockMoveContext& context, docedit::Document& doc, const QList<int>& indices, int target,
                 bool snapshotTaken = false) {
    const int first = indices.first();
    const int last = indices.last();
    const int count = last - first + 1;
    QStringList run;
    for (int i = first; i <= last; ++i) run << doc.nodeAt(i)->id();
    const auto selection = context.getCurrentSelection();
    const bool extentInRun = selection && run.contains(selection->extent.nodeId);
    if (!snapshotTaken) context.pushHistorySnapshot(true, QStringLiteral("blockMove"));
    QList<docedit::NodePtr> nodes;
    for (int i = first; i <= last; ++i) nodes << doc.nodeAt(i);
    for (int i = last; i >= first; --i) doc.deleteNode(doc.nodeAt(i)->id());
    const int base = target > last ? target - count : target;
    for (int k = 0; k < nodes.size(); ++k) doc.insertNodeAt(std::clamp(base + k, 0, doc.nodeCount()), nodes[k]);
    context.invalidateCaches();
    context.markDirtyAndSerialize(QStringLiteral("blockMove"));
    if (extentInRun) {
        restoreSelection(context, selection->extent.nodeId, selection->extent.position);
    } else {
        restoreSelection(context, run.first(), std::nullopt);
    }
    context.ensureNodeVisible(run.first());
    context.refreshUI();
}

docedit::NodePtr emptyParagraph() {
    return std::make_shared<docedit::ParagraphNode>(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                    docedit::AttributedText());
}

}  // namespace detail_block_move

bool BlockMoveEngine::moveBlocks(BlockMoveContext& context, const QStringList& nodeIds, std::optional<int> direction,
                                 std::optional<int> targetIndex) {
    using namespace detail_block_move;
    docedit::Document* doc = context.document();
    if (!doc || nodeIds.isEmpty() || (!direction && !targetIndex)) return false;
    QList<int> indices;
    for (const QString& id : nodeIds) {
        const int i = isVirtualId(id) ? -1 : doc->indexOf(id);
        if (i < 0) return false;
        indices << i;
    }
    std::sort(indices.begin(), indices.end());
    for (int k = 1; k < indices.size(); ++k) {
        if (indices[k] != indices[k - 1] + 1) return false;
    }
    const int first = indices.first();
    const int last = indices.last();
    const int offset = context.virtualHeaderOffset();
    int target = direction ? (*direction > 0 ? last + 2 : first - 1) : *targetIndex;
    const int lastBody = lastBodyIndex(*doc);
    if (lastBody < 0) return false;
    auto reread = [&] {
        QList<int> fresh;
        for (const QString& id : nodeIds) fresh << doc->indexOf(id);
        std::sort(fresh.begin(), fresh.end());
        return fresh;
    };
    // Already first, moving up: an empty paragraph goes below the run.
    if (direction && *direction < 0 && target < offset) {
        context.pushHistorySnapshot(true, QStringLiteral("blockMove"));
        doc->insertNodeAt(offset, emptyParagraph());
        executeMove(context, *doc, reread(), offset, true);
        return true;
    }
    // Already last, moving down or dropped past the end: an empty paragraph
    // takes the run's place and the run follows it.
    const bool downOut = direction && *direction > 0 && target > lastBody + 1;
    const bool dropPastEnd = !direction && target >= lastBody + 1 && last == lastBody;
    if (downOut || dropPastEnd) {
        context.pushHistorySnapshot(true, QStringLiteral("blockMove"));
        doc->insertNodeAt(lastBody + 1, emptyParagraph());
        executeMove(context, *doc, reread(), lastBody + 2, true);
        return true;
    }
    if (target < offset) return false;
    // A document shorter than its header offset gives an empty range.
    target = std::min(std::clamp(target, offset, std::max(offset, doc->nodeCount())), lastBody + 1);
    if (target >= first && target <= last + 1) return false;
    executeMove(context, *doc, indices, target);
    return true;
}

QStringList BlockMoveEngine::getSelectedBodyNodeIds(const docedit::Document& doc,
                                                    const docedit::DocumentSelection& selection) {
    const int a = doc.indexOf(selection.base.nodeId);
    const int b = doc.indexOf(selection.extent.nodeId);
    if (a < 0 || b < 0) return {};
    QStringList ids;
    for (int i = std::min(a, b); i <= std::max(a, b); ++i) {
        const QString id = doc.nodeAt(i)->id();
        if (!detail_block_move::isVirtualId(id)) ids << id;
    }
    return ids;
}
