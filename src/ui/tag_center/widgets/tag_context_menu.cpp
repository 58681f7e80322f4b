#include "ui/tag_center/widgets/tag_context_menu.h"

#include "core/tags/tag_center_edits.h"
#include "core/tags/tag_service.h"
#include "platform/clipboard.h"
#include "services/signal_service/signal_service.h"
#include "ui/tag_center/widgets/tag_action_dialog.h"
#include "utils/bilingual.h"
#include "utils/coro_timing.h"
#include "widgets/dialogs/dialog_theme.h"
#include "widgets/frosted_menu.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>

namespace tessik::detail_tag_context_menu {

using tag_center::TagContextAction;
using tag_center::TagMenuRow;

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

TagMenuRow actionRow(TagContextAction action) {
    TagMenuRow r;
    r.action = action;
    switch (action) {
    case TagContextAction::createNote: r.label = tr2("Create Note", "新建笔记"); r.icon = QStringLiteral("note_add"); break;
    case TagContextAction::importToTag:
        r.label = tr2("Import File to This Tag", "导入文件到此标签");
        r.icon = QStringLiteral("download");
        break;
    case TagContextAction::addChild: r.label = tr2("Add Included Tag", "添加包含项"); r.icon = QStringLiteral("add_circle_outline"); break;
    case TagContextAction::editStyle: r.label = tr2("Edit Style", "修改样式"); r.icon = QStringLiteral("palette"); break;
    case TagContextAction::manageTags: r.label = tr2("Manage Tags...", "管理标签..."); r.icon = QStringLiteral("label"); break;
    case TagContextAction::setParent: r.label = tr2("Set Membership", "设置所属"); r.icon = QStringLiteral("account_tree"); break;
    case TagContextAction::rename:
        r.label = tr2("Rename", "重命名");
        r.icon = QStringLiteral("edit");
        r.shortcut = QStringLiteral("F2");
        break;
    case TagContextAction::filterNotes: r.label = tr2("Filter Notes by Tag", "筛选此标签的笔记"); r.icon = QStringLiteral("filter_list"); break;
    case TagContextAction::selectNotes:
        r.label = tr2("Select notes under this tag", "选中此标签下的笔记");
        r.icon = QStringLiteral("checklist");
        break;
    case TagContextAction::deleteNotes:
        r.label = tr2("Delete notes under this tag", "删除此标签下的笔记");
        r.icon = QStringLiteral("delete_sweep");
        r.destructive = true;
        break;
    case TagContextAction::copyName: r.label = tr2("Copy Tag Name", "复制标签名"); r.icon = QStringLiteral("content_copy"); break;
    case TagContextAction::viewInferenceDetails:
        r.label = tr2("View Inference Details", "查看推断详情");
        r.icon = QStringLiteral("auto_awesome");
        break;
    case TagContextAction::setSortOrder: r.label = tr2("Set Sort Order", "设置排序序号"); r.icon = QStringLiteral("swap_vert"); break;
    case TagContextAction::remove:
        r.label = tr2("Delete", "删除");
        r.icon = QStringLiteral("delete");
        r.shortcut = QStringLiteral("Del");
        r.destructive = true;
        break;
    }
    return r;
}

TagMenuRow divider() {
    TagMenuRow r;
    r.kind = TagMenuRow::Kind::divider;
    return r;
}

void say(SignalType type, const QString& text) { SignalService::instance().post(type, text); }

QString nameOf(const TagServiceV2& store, const QString& tagId) {
    const TagNodePtr n = store.graph().getNode(tagId);
    return n ? n->name : tagId;
}

// The 150 ms before a dialog, so the menu has gone; false when the view went meanwhile.
QCoro::Task<bool> waitAndCheck(const tag_center::TagActionContext& context) {
    auto pause = coro::sleepFor(context.timerSource(), std::chrono::milliseconds(150));
    co_await std::move(pause);
    co_return context.mounted();
}

QCoro::Task<std::optional<QString>> askNewTag(const tag_center::TagActionContext& context, std::optional<QString> parent) {
    if (context.prompts.addTag) {
        auto asking = context.prompts.addTag(parent);
        co_return co_await std::move(asking);
    }
    auto asking = tag_action_dialogs::askNewTag(context.item, parent);
    co_return co_await std::move(asking);
}

}  // namespace tessik::detail_tag_context_menu

namespace dtcm = tessik::detail_tag_context_menu;

namespace tag_center {

QString tagMenuParentsText(const TagServiceV2& store, const QString& tagId) {
    const TagNodePtr node = store.getTag(tagId);
    if (!node || node->parents.isEmpty()) return QString();
    QString text = QStringLiteral("← ") + node->parents.first();
    if (node->parents.size() > 1) text += QStringLiteral(" +%1").arg(node->parents.size() - 1);
    return text;
}

QList<TagMenuRow> tagMenuRows(const TagServiceV2& store, const QString& tagId, bool showFilterNotes,
                              const TagMenuFlags& flags) {
    const TagNodePtr node = store.getTag(tagId);
    if (!node) return {};
    using A = TagContextAction;
    QList<TagMenuRow> rows;
    TagMenuRow header;
    header.kind = TagMenuRow::Kind::header;
    header.label = node->name;
    rows << header << dtcm::divider();
    if (flags.showCreateNote) rows << dtcm::actionRow(A::createNote);
    if (flags.showImportToTag) rows << dtcm::actionRow(A::importToTag);
    rows << dtcm::actionRow(A::addChild);
    if (flags.showEditStyle) rows << dtcm::actionRow(A::editStyle);
    if (flags.showManageTags) rows << dtcm::actionRow(A::manageTags);
    rows << dtcm::actionRow(A::setParent) << dtcm::actionRow(A::rename);
    if (showFilterNotes) rows << dtcm::actionRow(A::filterNotes);
    if (!store.graph().getInferredEdges(tagId).isEmpty()) rows << dtcm::actionRow(A::viewInferenceDetails);
    rows << dtcm::actionRow(A::setSortOrder) << dtcm::divider();
    rows << dtcm::actionRow(A::copyName) << dtcm::actionRow(A::selectNotes) << dtcm::divider();
    rows << dtcm::actionRow(A::deleteNotes) << dtcm::actionRow(A::remove);
    return rows;
}

void showTagContextMenu(QQuickItem* context, QPointF globalPosition, bool showFilterNotes, const QString& tagId,
                        const TagMenuFlags& flags, const QColor& onSurface, const QColor& surface,
                        std::function<void(std::optional<TagContextResult>)> done) {
    TagServiceV2& store = TagServiceV2::instance();
    const QList<TagMenuRow> rows = tagMenuRows(store, tagId, showFilterNotes, flags);
    if (rows.isEmpty()) {
        if (done) done(std::nullopt);
        return;
    }
    QList<FrostedMenuEntry*> entries;
    for (const TagMenuRow& r : rows) {
        if (r.kind == TagMenuRow::Kind::divider) {
            entries << FrostedMenuEntry::divider();
            continue;
        }
        if (r.kind == TagMenuRow::Kind::header) {
            const QString parents = tagMenuParentsText(store, tagId);
            entries << FrostedMenuEntry::header(parents.isEmpty() ? r.label : r.label + QStringLiteral("  ") + parents,
                                                QStringLiteral("label"));
            continue;
        }
        auto* e = new FrostedMenuEntry;
        e->value = int(r.action);
        e->label = r.label;
        e->icon = r.icon;
        e->shortcut = r.shortcut;
        if (r.destructive) e->color = DialogTheme::current().error;
        entries << e;
    }
    FrostedMenuController::Options o;
    o.globalPosition = globalPosition;
    o.width = 240;
    o.menuMaxHeight = 480;
    showFrostedMenu(context, entries, onSurface, surface, o, [tagId, done = std::move(done)](const QVariant& value) {
        if (!done) return;
        if (!value.isValid() || value.isNull()) {
            done(std::nullopt);
            return;
        }
        done(TagContextResult{TagContextAction(value.toInt()), tagId});
    });
}

std::optional<QString> newTagRefusal(const TagServiceV2& store, const QString& text) {
    for (const TagNodePtr& n : store.graph().nodes()) {
        // A live tag's id counts too: adding under it would replace that tag.
        if (n->name == text || n->tagId == text) return tag_edits::alreadyExistsText(text);
    }
    return std::nullopt;
}

QCoro::Task<void> handleTagContextResult(TagActionContext context, TagContextResult result,
                                         TagContextCallbacks callbacks) {
    using A = TagContextAction;
    TagServiceV2& store = context.tags();
    const QString tagId = result.tagId;
    // The tag may have been deleted while its menu was open.
    if (const TagNodePtr node = store.getTag(tagId); !node || node->isDeleted()) co_return;
    const QString name = dtcm::nameOf(store, tagId);
    switch (result.action) {
    case A::createNote:
        if (callbacks.onCreateNote) callbacks.onCreateNote(name);
        co_return;
    case A::importToTag:
        if (callbacks.onImportToTag) callbacks.onImportToTag(name);
        co_return;
    case A::selectNotes:
        if (callbacks.onSelectNotes) callbacks.onSelectNotes(name);
        co_return;
    case A::deleteNotes:
        if (callbacks.onDeleteNotes) {
            auto deleting = callbacks.onDeleteNotes(name);
            co_await std::move(deleting);
        }
        co_return;
    case A::editStyle:
        if (callbacks.onEditStyle) callbacks.onEditStyle(tagId);
        co_return;
    case A::manageTags:
        if (callbacks.onManageTags) callbacks.onManageTags(tagId);
        co_return;
    case A::filterNotes:
        if (callbacks.onFilterNotes) callbacks.onFilterNotes(tagId);
        co_return;
    case A::copyName:
        Clipboard::instance().setText(tagId);
        dtcm::say(SignalType::info, dtcm::tr2("Copied to clipboard", "已复制到剪贴板"));
        co_return;
    case A::viewInferenceDetails: co_return;
    case A::addChild: {
        auto waiting = dtcm::waitAndCheck(context);
        if (!co_await std::move(waiting)) co_return;
        auto asking = dtcm::askNewTag(context, tagId);
        const std::optional<QString> text = co_await std::move(asking);
        if (!text || text->trimmed().isEmpty()) co_return;
        const QString newId = text->trimmed();
        if (const std::optional<QString> refused = newTagRefusal(store, newId)) {
            dtcm::say(SignalType::error, *refused);
            co_return;
        }
        TagNode node(newId, newId);
        node.parents = QStringList{tagId};
        store.graph().addTag(node);
        auto saving = store.saveStyles();
        co_await std::move(saving);
        if (callbacks.onRefresh) callbacks.onRefresh();
        if (callbacks.onChildAdded) callbacks.onChildAdded(tagId, newId);
        dtcm::say(SignalType::saved, bilingual(QStringLiteral("Added \"%1\" to \"%2\"").arg(newId, tagId),
                                               QStringLiteral("已将 \"%1\" 归属到 \"%2\"").arg(newId, tagId)));
        co_return;
    }
    case A::setParent: {
        auto waiting = dtcm::waitAndCheck(context);
        if (!co_await std::move(waiting)) co_return;
        std::optional<QStringList> chosen;
        if (context.prompts.memberships) {
            auto asking = context.prompts.memberships(tagId);
            chosen = co_await std::move(asking);
        } else {
            auto asking = tag_action_dialogs::askMemberships(context.item, tagId);
            chosen = co_await std::move(asking);
        }
        if (!chosen) co_return;
        TagGraph& graph = store.graph();
        const TagNodePtr node = graph.getNode(tagId);
        if (!node) co_return;
        const QStringList current = node->parents;
        for (const QString& p : current) {
            if (!chosen->contains(p)) graph.removeParent(tagId, p);
        }
        for (const QString& p : *chosen) {
            if (!current.contains(p)) graph.addParent(tagId, p);
        }
        auto saving = store.saveStyles();
        co_await std::move(saving);
        if (callbacks.onRefresh) callbacks.onRefresh();
        if (chosen->isEmpty()) {
            dtcm::say(SignalType::saved, bilingual(QStringLiteral("Set \"%1\" as root tag").arg(tagId),
                                                   QStringLiteral("已将 \"%1\" 设为顶级标签").arg(tagId)));
        } else {
            dtcm::say(SignalType::saved,
                      bilingual(QStringLiteral("Updated memberships for \"%1\" (%2)").arg(tagId).arg(chosen->size()),
                                QStringLiteral("已更新 \"%1\" 的所属（%2 个）").arg(tagId).arg(chosen->size())));
        }
        co_return;
    }
    case A::rename: {
        auto waiting = dtcm::waitAndCheck(context);
        if (!co_await std::move(waiting)) co_return;
        std::optional<QString> answer;
        if (context.prompts.rename) {
            auto asking = context.prompts.rename(tagId);
            answer = co_await std::move(asking);
        } else {
            auto asking = tag_action_dialogs::askRename(context.item, tagId);
            answer = co_await std::move(asking);
        }
        if (!answer || answer->trimmed() == tagId || answer->trimmed().isEmpty()) co_return;
        // The tag center's one rename routine; it refuses any stored id, a binned one included.
        auto renaming = tag_edits::renameByRecreation(store, tagId, *answer);
        const tag_edits::RenameOutcome out = co_await std::move(renaming);
        if (out.kind == tag_edits::RenameOutcome::Kind::exists) {
            dtcm::say(SignalType::error, out.message);
            co_return;
        }
        if (out.kind != tag_edits::RenameOutcome::Kind::renamed) co_return;
        if (callbacks.onRefresh) callbacks.onRefresh();
        dtcm::say(SignalType::saved, out.message);
        // Both tags stay live when the old one could not be binned: said after the rename.
        if (!out.errorMessage.isEmpty()) dtcm::say(SignalType::error, out.errorMessage);
        co_return;
    }
    case A::setSortOrder: {
        auto waiting = dtcm::waitAndCheck(context);
        if (!co_await std::move(waiting)) co_return;
        const TagNodePtr node = store.graph().getNode(tagId);
        if (!node) co_return;
        const TagNode reading = *node;
        std::optional<qint64> answer;
        if (context.prompts.sortOrder) {
            auto asking = context.prompts.sortOrder(reading.sortOrder);
            answer = co_await std::move(asking);
        } else {
            auto asking = tag_action_dialogs::askSortOrder(context.item, reading.sortOrder);
            answer = co_await std::move(asking);
        }
        if (!answer) co_return;
        TagNode::Changes changes;
        if (*answer == -1) {
            changes.clearSortOrder = true;
        } else {
            changes.sortOrder = *answer;
        }
        store.graph().updateNode(tagId, reading.copyWith(changes));
        auto saving = store.saveStyles();
        co_await std::move(saving);
        if (callbacks.onRefresh) callbacks.onRefresh();
        if (*answer == -1) {
            dtcm::say(SignalType::saved, bilingual(QStringLiteral("Cleared sort order of %1").arg(reading.name),
                                                   QStringLiteral("已清除 %1 的排序序号").arg(reading.name)));
        } else {
            dtcm::say(SignalType::saved, bilingual(QStringLiteral("Set sort order of %1 to %2").arg(reading.name).arg(*answer),
                                                   QStringLiteral("已设置 %1 排序序号为 %2").arg(reading.name).arg(*answer)));
        }
        co_return;
    }
    case A::remove: {
        auto waiting = dtcm::waitAndCheck(context);
        if (!co_await std::move(waiting)) co_return;
        std::optional<bool> sure;
        if (context.prompts.confirmDelete) {
            auto asking = context.prompts.confirmDelete(tagId);
            sure = co_await std::move(asking);
        } else {
            auto asking = tag_action_dialogs::askDelete(context.item, tagId);
            sure = co_await std::move(asking);
        }
        if (!sure || !*sure) co_return;
        auto deleting = store.deleteTag(tagId);
        const bool deleted = co_await std::move(deleting);
        if (deleted) {
            dtcm::say(SignalType::saved, bilingual(QStringLiteral("Tags deleted: %1").arg(tagId),
                                                   QStringLiteral("已删除标签: %1").arg(tagId)));
        } else {
            dtcm::say(SignalType::error, tag_edits::deleteRefusedText());
        }
        if (callbacks.onRefresh) callbacks.onRefresh();
        co_return;
    }
    }
}

QCoro::Task<void> addTopLevelTag(TagActionContext context, std::function<void()> onRefresh) {
    TagServiceV2& store = context.tags();
    auto asking = dtcm::askNewTag(context, std::nullopt);
    const std::optional<QString> text = co_await std::move(asking);
    if (!text || text->trimmed().isEmpty()) co_return;
    const QString id = text->trimmed();
    if (const std::optional<QString> refused = newTagRefusal(store, id)) {
        dtcm::say(SignalType::error, *refused);
        co_return;
    }
    store.graph().addTag(TagNode(id, id));
    auto saving = store.saveStyles();
    co_await std::move(saving);
    if (onRefresh) onRefresh();
    dtcm::say(SignalType::saved, bilingual(QStringLiteral("Added root tag \"%1\"").arg(id), QStringLiteral("已添加根标签 \"%1\"").arg(id)));
}

QCoro::Task<void> showEmptyAreaContextMenu(TagActionContext context, std::function<void()> onRefresh,
                                           QPointF globalPosition, QColor onSurface, QColor surface) {
    auto* entry = new FrostedMenuEntry;
    entry->value = QStringLiteral("addRoot");
    entry->label = dtcm::tr2("Add Top-level Tag", "添加顶级标签");
    entry->icon = QStringLiteral("add_circle");
    FrostedMenuController::Options o;
    o.globalPosition = globalPosition;
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> chosen = promise->future();
    // Completes with an invalid value when dismissed or not shown.
    showFrostedMenu(context.item, {entry}, onSurface, surface, o, [promise](const QVariant& v) {
        promise->addResult(v.toString() == QLatin1String("addRoot"));
        promise->finish();
    });
    const bool picked = co_await chosen;
    if (!picked || !context.mounted()) co_return;
    auto adding = addTopLevelTag(context, std::move(onRefresh));
    co_await std::move(adding);
}

}  // namespace tag_center
