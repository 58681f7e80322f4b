#include "ui/tag_center/widgets/tag_context_menu.h"

#include "core/library/tag_tree_edit.h"
#include "core/tags/tag_service.h"
#include "platform/clipboard.h"
#include "widgets/frosted_menu.h"

#include <QtQuick/QQuickItem>

namespace tag_center {

namespace tessik_detail_tag_context_menu {

FrostedMenuEntry* entry(const char* value, const QString& label, const QString& icon) {
    auto* e = new FrostedMenuEntry;
    e->value = QString::fromLatin1(value);
    e->label = label;
    e->icon = icon;
    return e;
}

}  // namespace tessik_detail_tag_context_menu

namespace dtcm = tessik_detail_tag_context_menu;

void showTagContextMenu(QQuickItem* context, QPointF globalPosition, const QString& tagId, TagMenuOptions options,
                        bool chinese, const QColor& onSurface, const QColor& surface,
                        std::function<void(std::optional<QString>)> done) {
    TagServiceV2& store = TagServiceV2::instance();
    const TagNodePtr node = store.getTag(tagId);
    const bool zh = chinese;
    const auto t = [zh](const char* en, const char* cn) { return zh ? QString::fromUtf8(cn) : QString::fromUtf8(en); };
    const QString name = node ? node->name : tagId;
    QString title = name;
    if (node && !node->parents.isEmpty()) title += QStringLiteral(" · ") + store.displayNameFor(node->parents.first());
    QList<FrostedMenuEntry*> entries;
    entries << FrostedMenuEntry::header(title, QStringLiteral("tag")) << FrostedMenuEntry::divider();
    if (options.showCreateNote) entries << dtcm::entry(kCreateNote, t("Create Note", "新建笔记"), QStringLiteral("note_add"));
    if (options.showManageTags) entries << dtcm::entry(kManageTags, t("Manage Tags...", "管理标签..."), QStringLiteral("label"));
    if (options.showFilter) entries << dtcm::entry(kFilter, t("Filter Notes by Tag", "筛选此标签的笔记"), QStringLiteral("tune"));
    entries << FrostedMenuEntry::divider();
    entries << dtcm::entry(kCopyName, t("Copy Tag Name", "复制标签名"), QStringLiteral("content_copy"));
    entries << dtcm::entry(kSelectNotes, t("Select notes under this tag", "选中此标签下的笔记"), QStringLiteral("select_all"));
    entries << FrostedMenuEntry::divider();
    entries << dtcm::entry(kDeleteNotes, t("Delete notes under this tag", "删除此标签下的笔记"), QStringLiteral("delete_outline"));
    FrostedMenuController::Options o;
    o.globalPosition = globalPosition;
    o.width = 240;
    showFrostedMenu(context, entries, onSurface, surface, o, [done = std::move(done)](const QVariant& value) {
        if (!done) return;
        done(value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
}

void handleTagContextResult(const QString& action, const QString& tagId, const QString& name,
                            const TagMenuCallbacks& callbacks) {
    if (action == QLatin1String(kCreateNote) && callbacks.createNote) callbacks.createNote(name);
    if (action == QLatin1String(kCopyName)) Clipboard::instance().setText(tagId);
    if (action == QLatin1String(kSelectNotes) && callbacks.selectNotes) callbacks.selectNotes(name);
    if (action == QLatin1String(kDeleteNotes) && callbacks.deleteNotes) callbacks.deleteNotes(name);
    if (action == QLatin1String(kFilter) && callbacks.filter) callbacks.filter(name);
    if (action == QLatin1String(kManageTags) && callbacks.manageTags) callbacks.manageTags();
}

QCoro::Task<TagDropResult> handleTagDrop(TagServiceV2& store, QString draggedId, QString targetId, bool append,
                                         bool chinese) {
    std::optional<QString> refused;
    if (append) {
        refused = store.graph().addParent(draggedId, targetId);
    } else {
        refused = library::tag_tree_edit::moveUnder(store.graph(), draggedId, targetId);
    }
    if (refused) co_return TagDropResult{false, *refused};
    store.graph().rebuildEffectiveChildrenIndex();
    auto saving = store.saveStyles();
    co_await std::move(saving);
    co_return TagDropResult{true, chinese ? QStringLiteral("已将 \"%1\" 归属到 \"%2\"").arg(draggedId, targetId)
                                          : QStringLiteral("Added \"%1\" to \"%2\"").arg(draggedId, targetId)};
}

}  // namespace tag_center
