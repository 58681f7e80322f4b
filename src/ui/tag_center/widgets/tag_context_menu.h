#pragma once
// The shared tag menu and the drop of one tag on another. This build offers
// the entries whose work is done here; those that need the tag center's
// dialogs (style, membership, rename, sort order, delete, import) are not
// shown.
#include <QCoro/QCoroTask>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>

class QQuickItem;
class TagServiceV2;

namespace tag_center {

struct TagMenuOptions {
    bool showCreateNote = true;
    bool showFilter = false;
    // The tag center's own views leave out the way to it.
    bool showManageTags = true;
};

// The entries' values, as handleTagContextResult reads them.
inline constexpr const char* kCreateNote = "create_note";
inline constexpr const char* kCopyName = "copy_name";
inline constexpr const char* kSelectNotes = "select_notes";
inline constexpr const char* kDeleteNotes = "delete_notes";
inline constexpr const char* kFilter = "filter";
inline constexpr const char* kManageTags = "manage_tags";

// Opens at `globalPosition` with a header naming the tag and its first
// parent; `done` gets the chosen value, or none when dismissed.
void showTagContextMenu(QQuickItem* context, QPointF globalPosition, const QString& tagId, TagMenuOptions options,
                        bool chinese, const QColor& onSurface, const QColor& surface,
                        std::function<void(std::optional<QString>)> done);

struct TagMenuCallbacks {
    std::function<void(QString name)> createNote;
    std::function<void(QString name)> selectNotes;
    std::function<void(QString name)> deleteNotes;
    std::function<void(QString name)> filter;
    std::function<void()> manageTags;
};
// Carries out `action` for the tag; "copy_name" copies the tag id.
void handleTagContextResult(const QString& action, const QString& tagId, const QString& name,
                            const TagMenuCallbacks& callbacks);

// The dragged tag goes under the target: without `append`, its other manual
// parents go. Saves the graph; the message to show, or the refusal.
struct TagDropResult {
    bool moved = false;
    QString message;
};
QCoro::Task<TagDropResult> handleTagDrop(TagServiceV2& store, QString draggedId, QString targetId, bool append,
                                         bool chinese);

}  // namespace tag_center
