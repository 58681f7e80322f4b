#include "ui/tag_center/widgets/tag_drop.h"

#include "core/tags/tag_service.h"
#include "utils/bilingual.h"

#include <QtCore/QSet>

namespace tag_center {

QString madeRootText(const QString& tagId) {
    return bilingual(QStringLiteral("Set \"%1\" as root tag").arg(tagId), QStringLiteral("已将 \"%1\" 设为顶级标签").arg(tagId));
}

QString addedToText(const QString& tagId, const QString& targetId) {
    return bilingual(QStringLiteral("Added \"%1\" to \"%2\"").arg(tagId, targetId),
                     QStringLiteral("已将 \"%1\" 归属到 \"%2\"").arg(tagId, targetId));
}

QString alreadyMemberText(const QString& targetId) {
    return bilingual(QStringLiteral("\"%1\" is already a membership").arg(targetId), QStringLiteral("\"%1\" 已是所属").arg(targetId));
}

QString cycleText() {
    return bilingual(QStringLiteral("Cannot add: would create a cycle"), QStringLiteral("无法添加：会形成循环依赖"));
}

bool isManualAncestor(const TagServiceV2& store, const QString& draggedId, const QString& targetId) {
    const TagGraph& graph = store.graph();
    QSet<QString> visited;
    QStringList stack{targetId};
    while (!stack.isEmpty()) {
        const QString id = stack.takeLast();
        if (visited.contains(id)) continue;
        visited.insert(id);
        const TagNodePtr node = graph.getNode(id);
        if (!node) continue;
        for (const QString& parent : node->parents) {
            if (parent == draggedId) return true;
            stack << parent;
        }
    }
    return false;
}

bool rowAcceptsTag(const TagServiceV2& store, const QString& draggedId, const QString& rowTagId, bool ctrlHeld) {
    if (draggedId == rowTagId) return false;
    if (!ctrlHeld) return true;
    return !isManualAncestor(store, draggedId, rowTagId);
}

QCoro::Task<void> handleTagDrop(TagActionContext context, QString tagId, std::optional<QString> targetId,
                                std::function<void()> onDone, bool appendMode) {
    TagServiceV2& store = context.tags();
    TagGraph& graph = store.graph();
    const TagNodePtr node = graph.getNode(tagId);
    if (!node) co_return;
    const auto refuse = [&context](const QString& text, int ms) {
        if (context.mounted()) context.showSnack(text, ms == kCycleSnackMs, ms);
    };
    const auto removeAllParents = [&graph, &tagId, node] {
        const QStringList parents = node->parents;
        for (const QString& p : parents) graph.removeParent(tagId, p);
    };
    QString message;
    if (!targetId) {
        removeAllParents();
        message = madeRootText(tagId);
    } else if (appendMode) {
        if (node->parents.contains(*targetId)) {
            refuse(alreadyMemberText(*targetId), kDropSnackMs);
            co_return;
        }
        if (graph.wouldCreateCycle(tagId, *targetId).hasCycle) {
            refuse(cycleText(), kCycleSnackMs);
            co_return;
        }
        if (graph.addParent(tagId, *targetId)) {
            refuse(cycleText(), kCycleSnackMs);
            co_return;
        }
        message = addedToText(tagId, *targetId);
    } else {
        if (graph.wouldCreateCycle(tagId, *targetId).hasCycle) {
            refuse(cycleText(), kCycleSnackMs);
            co_return;
        }
        const QStringList before = node->parents;
        removeAllParents();
        if (graph.addParent(tagId, *targetId)) {
            // A target that vanished: the old parents come back.
            for (auto it = before.rbegin(); it != before.rend(); ++it) graph.addParent(tagId, *it);
            co_return;
        }
        message = addedToText(tagId, *targetId);
    }
    auto saving = store.saveStyles();
    co_await std::move(saving);
    if (onDone) onDone();
    if (context.mounted()) context.showSnack(message, false, kDropSnackMs);
}

}  // namespace tag_center
