#include "ui/tag_ui_helpers/tag_menu_helper.h"

#include "widgets/frosted_menu.h"

void TagMenuHelper::showContextMenu(QQuickItem* context, QPointF globalPosition, const QStringList& parts,
                                    const QString& name, bool chinese, const QColor& onSurface, const QColor& surface,
                                    Callbacks callbacks) {
    QList<FrostedMenuEntry*> entries;
    entries << FrostedMenuEntry::header(name, QStringLiteral("folder")) << FrostedMenuEntry::divider();
    auto* create = new FrostedMenuEntry;
    create->value = QStringLiteral("new_note");
    create->label = chinese ? QStringLiteral("新建笔记") : QStringLiteral("Create Note");
    create->icon = QStringLiteral("note_add");
    entries << create;
    FrostedMenuController::Options o;
    o.globalPosition = globalPosition;
    o.width = 220;
    showFrostedMenu(context, entries, onSurface, surface, o, [parts, callbacks = std::move(callbacks)](const QVariant& v) {
        if (v.toString() == QLatin1String("new_note") && callbacks.newNote) callbacks.newNote(parts);
    });
}
