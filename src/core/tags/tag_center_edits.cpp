#include "core/tags/tag_center_edits.h"

#include "core/tags/tag_service.h"
#include "utils/bilingual.h"

#include <QtCore/QSet>

namespace tag_edits {

QString alreadyExistsText(const QString& id) {
    return bilingual(QStringLiteral("Tag \"%1\" already exists").arg(id), QStringLiteral("标签 \"%1\" 已存在").arg(id));
}

QString deleteRefusedText() {
    return bilingual(QStringLiteral("Delete failed: Related notes are encrypted, unlock first"),
                     QStringLiteral("删除失败：相关笔记已加密，需先解锁"));
}

QCoro::Task<RenameOutcome> renameByRecreation(TagServiceV2& store, QString oldId, QString newText) {
    RenameOutcome out;
    const QString newId = newText.trimmed();
    out.newId = newId;
    if (newId.isEmpty() || newId == oldId) co_return out;
    TagGraph& graph = store.graph();
    // A binned tag under that id would be replaced with all it keeps for a restore.
    if (graph.getNode(newId)) {
        out.kind = RenameOutcome::Kind::exists;
        out.message = alreadyExistsText(newId);
        co_return out;
    }
    const TagNodePtr old = graph.getNode(oldId);
    if (!old) {
        out.kind = RenameOutcome::Kind::missing;
        co_return out;
    }
    TagNode node(newId, newId);
    node.parents = old->parents;
    node.lastUsedAt = old->lastUsedAt;
    node.aliases = old->aliases;
    node.description = old->description;
    graph.addTag(node);
    for (const QString& child : graph.getChildren(oldId)) {
        graph.removeParent(child, oldId);
        graph.addParent(child, newId);
    }
    // The style's save also writes the graph: the moved children are stored
    // even when the old tag's delete is refused below.
    const TagStyle style = store.getStyle(oldId);
    auto styling = store.setStyle(newId, style);
    co_await std::move(styling);
    if (store.renameTagInNotes) {
        auto hook = store.renameTagInNotes;
        auto renaming = hook(oldId, newId);
        out.notesChanged = co_await std::move(renaming);
    }
    auto deleting = store.deleteTag(oldId);
    out.oldBinned = co_await std::move(deleting);
    out.kind = RenameOutcome::Kind::renamed;
    out.message = bilingual(QStringLiteral("Rename: %1 → %2").arg(oldId, newId),
                            QStringLiteral("重命名: %1 → %2").arg(oldId, newId));
    if (!out.oldBinned) out.errorMessage = deleteRefusedText();
    co_return out;
}

QStringList membershipExcluded(const TagGraph& graph, const QStringList& targets) {
    QStringList out;
    QSet<QString> seen;
    QStringList stack;
    for (const QString& t : targets) {
        if (!seen.contains(t)) {
            seen.insert(t);
            out << t;
            stack << t;
        }
    }
    while (!stack.isEmpty()) {
        const QString id = stack.takeLast();
        for (const QString& child : graph.getEffectiveChildren(id)) {
            if (seen.contains(child)) continue;
            seen.insert(child);
            out << child;
            stack << child;
        }
    }
    return out;
}

QStringList membershipCandidates(const TagGraph& graph, const QStringList& targets) {
    const QStringList excludedList = membershipExcluded(graph, targets);
    const QSet<QString> excluded(excludedList.begin(), excludedList.end());
    QStringList out;
    for (const TagNodePtr& n : graph.nodes()) {
        if (!excluded.contains(n->tagId)) out << n->tagId;
    }
    return out;
}

std::optional<QString> membershipRefusal(const TagGraph& graph, const QString& target, const QString& candidate) {
    if (!graph.wouldCreateCycle(target, candidate).hasCycle) return std::nullopt;
    return bilingual(QStringLiteral("Cannot add: would create a cycle"), QStringLiteral("无法添加：会形成循环依赖"));
}

QCoro::Task<MembershipOutcome> applyMemberships(TagServiceV2& store, QStringList targets, QStringList chosen) {
    MembershipOutcome out;
    TagGraph& graph = store.graph();
    for (const QString& target : targets) {
        const TagNodePtr node = graph.getNode(target);
        if (!node) continue;
        bool closesCycle = false;
        for (const QString& c : chosen) closesCycle = closesCycle || graph.wouldCreateCycle(target, c).hasCycle;
        // Its old parents would be gone and the refused ones never added.
        if (closesCycle) {
            out.kept << target;
            continue;
        }
        for (const QString& p : QStringList(node->parents)) graph.removeParent(target, p);
        for (const QString& c : chosen) graph.addParent(target, c);
    }
    auto saving = store.saveStyles();
    co_await std::move(saving);
    if (!chosen.isEmpty()) {
        const QString first = targets.value(0);
        out.message = bilingual(QStringLiteral("Updated memberships for \"%1\" (%2)").arg(first).arg(chosen.size()),
                                QStringLiteral("已更新 \"%1\" 的所属（%2 个）").arg(first).arg(chosen.size()));
    } else {
        out.message = bilingual(QStringLiteral("Membership removed for %1 tag(s)").arg(targets.size()),
                                QStringLiteral("已移除 %1 个标签的所属").arg(targets.size()));
    }
    if (!out.kept.isEmpty()) {
        out.message += bilingual(QStringLiteral("; %1 tag(s) kept their memberships: would create a cycle").arg(out.kept.size()),
                                 QStringLiteral("；%1 个标签因会形成循环保留原所属").arg(out.kept.size()));
    }
    co_return out;
}

}  // namespace tag_edits
