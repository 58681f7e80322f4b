#pragma once
// The menu of one tag, shared by the tag center's views, the sidebar's tag
// tree and the graph page: the entries, the chosen action, and the work
// behind each action (its questions, the store's changes, the status
// message). The empty area of a tag tree has a menu of one entry.
#include "ui/tag_center/widgets/tag_action_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>

namespace tag_center {

enum class TagContextAction {
    createNote,
    importToTag,
    addChild,
    editStyle,
    manageTags,
    setParent,
    rename,
    filterNotes,
    selectNotes,
    deleteNotes,
    copyName,
    viewInferenceDetails,
    setSortOrder,
    remove,
};

struct TagContextResult {
    TagContextAction action;
    QString tagId;
};

struct TagMenuFlags {
    bool showCreateNote = false;
    bool showImportToTag = false;
    bool showManageTags = true;
    bool showEditStyle = true;
};

// One row of the menu: an action, a divider (no action) or, first, the header.
struct TagMenuRow {
    enum class Kind { header, divider, action } kind = Kind::action;
    TagContextAction action = TagContextAction::createNote;
    QString label;
    QString icon;
    QString shortcut;
    bool destructive = false;
};

// Empty for a tag the store does not hold.
QList<TagMenuRow> tagMenuRows(const TagServiceV2& store, const QString& tagId, bool showFilterNotes,
                              const TagMenuFlags& flags);
// "← first +n" for a tag with manual parents, else empty.
QString tagMenuParentsText(const TagServiceV2& store, const QString& tagId);

// Pops the menu at `globalPosition`; `done` gets the choice, or none when the
// menu is dismissed or the tag is unknown.
void showTagContextMenu(QQuickItem* context, QPointF globalPosition, bool showFilterNotes, const QString& tagId,
                        const TagMenuFlags& flags, const QColor& onSurface, const QColor& surface,
                        std::function<void(std::optional<TagContextResult>)> done);

struct TagContextCallbacks {
    std::function<void(QString tagId)> onEditStyle;
    std::function<void(QString tagId)> onFilterNotes;
    std::function<void()> onRefresh;
    std::function<void(QString tagId)> onManageTags;
    std::function<void(QString parentId, QString childId)> onChildAdded;
    std::function<void(QString name)> onCreateNote;
    std::function<void(QString name)> onImportToTag;
    std::function<void(QString name)> onSelectNotes;
    std::function<QCoro::Task<void>(QString name)> onDeleteNotes;
};

// Carries the action out; done when its dialogs, saves and messages are.
// Outcomes go to the status signal.
QCoro::Task<void> handleTagContextResult(TagActionContext context, TagContextResult result,
                                         TagContextCallbacks callbacks);

// The empty area's one entry, "Add Top-level Tag", and its dialog.
QCoro::Task<void> showEmptyAreaContextMenu(TagActionContext context, std::function<void()> onRefresh,
                                           QPointF globalPosition, QColor onSurface, QColor surface);
// What choosing that entry does, without the menu.
QCoro::Task<void> addTopLevelTag(TagActionContext context, std::function<void()> onRefresh);

// Why `text` may not become a new tag: a live tag already has it as its name
// or as its id. A binned tag with that id is replaced.
std::optional<QString> newTagRefusal(const TagServiceV2& store, const QString& text);

}  // namespace tag_center
