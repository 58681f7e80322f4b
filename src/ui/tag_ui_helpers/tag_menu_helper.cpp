#include "ui/tag_ui_helpers/tag_menu_helper.h"

#include "ui/tag_center/widgets/tag_action_dialog.h"
#include "utils/bilingual.h"
#include "widgets/frosted_menu.h"

#include <QtCore/QPointer>

namespace tessik::detail_tag_menu_helper {

FrostedMenuEntry* item(const char* value, const QString& label, const char* icon) {
    auto* e = new FrostedMenuEntry;
    e->value = QString::fromLatin1(value);
    e->label = label;
    e->icon = QString::fromLatin1(icon);
    return e;
}

QCoro::Task<void> renameAfterAsking(QQuickItem* context, QString label, QString joined,
                                    std::function<void(QString, QString)> rename) {
    auto asking = tag_action_dialogs::askPathRename(context, label);
    const std::optional<QString> text = co_await std::move(asking);
    if (text && !text->isEmpty() && rename) rename(joined, *text);
}

}  // namespace tessik::detail_tag_menu_helper

namespace dtmh = tessik::detail_tag_menu_helper;

QString TagMenuHelper::joinPath(const QStringList& parts) { return parts.join(QChar(0x0001)); }

void TagMenuHelper::showContextMenu(QQuickItem* context, QPointF globalPosition, const QStringList& parts,
                                    const QString& nodeLabel, const QColor& onSurface, const QColor& surface,
                                    Callbacks callbacks) {
    QList<FrostedMenuEntry*> entries;
    entries << FrostedMenuEntry::header(nodeLabel);
    entries << dtmh::item("new_note", bilingual(QStringLiteral("New Note"), QStringLiteral("新建笔记")), "note_add");
    entries << FrostedMenuEntry::divider();
    entries << dtmh::item("rename", bilingual(QStringLiteral("Rename"), QStringLiteral("重命名")), "edit");
    if (callbacks.editStyle) {
        entries << dtmh::item("style", bilingual(QStringLiteral("Edit Style"), QStringLiteral("修改样式")), "palette");
    }
    FrostedMenuController::Options o;
    o.globalPosition = globalPosition;
    QPointer<QQuickItem> host = context;
    showFrostedMenu(context, entries, onSurface, surface, o,
                    [host, parts, nodeLabel, callbacks = std::move(callbacks)](const QVariant& v) {
        // The rename's question needs a window to open over.
        if (!v.isValid() || !host || !host->window()) return;
        choose(host, v.toString(), parts, nodeLabel, callbacks);
    });
}

void TagMenuHelper::choose(QQuickItem* context, const QString& value, const QStringList& parts,
                           const QString& nodeLabel, const Callbacks& callbacks) {
    if (value == QLatin1String("new_note")) {
        if (callbacks.newNote) callbacks.newNote(parts);
    } else if (value == QLatin1String("rename")) {
        auto renaming = dtmh::renameAfterAsking(context, nodeLabel, joinPath(parts), callbacks.rename);
        Q_UNUSED(renaming)
    } else if (value == QLatin1String("style")) {
        if (callbacks.editStyle) callbacks.editStyle();
    }
}
