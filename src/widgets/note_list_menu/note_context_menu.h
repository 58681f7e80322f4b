#pragma once
// The note menus of the library: they show the entries, wait for the choice
// and hand it to the page's callbacks. Only the batch pin and hide flip the
// selected notes' flags (in memory) before their callback stores them.
#include "widgets/note_list_menu/note_menu_items.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQuick/QQuickItem>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

// What the page does for each action; an absent callback hides its entry.
struct NoteMenuCallbacks {
    using Note = std::shared_ptr<NoteEntry>;
    using Notes = QList<std::shared_ptr<NoteEntry>>;
    using OnNote = std::function<QCoro::Task<void>(Note)>;
    using OnNotes = std::function<QCoro::Task<void>(Notes)>;

    OnNote onOpenInNewWindow;
    OnNote onTogglePin;
    OnNote onToggleHidden;
    OnNote onRename;
    OnNote onDelete;
    OnNote onSetCreatedAt;
    OnNote onExport;
    OnNote onLockNote;
    OnNote onUnlockNote;
    OnNotes onBatchPin;
    OnNotes onBatchHide;
    OnNotes onBatchTags;
    OnNotes onBatchDelete;
    OnNotes onBatchExport;
    OnNote onDuplicate;
    OnNote onCopyLink;
    OnNote onReveal;
    OnNote onMoveToVault;
    OnNote onCopyToVault;
    OnNote onProperties;
    OnNote onHistory;
    OnNote onSetReminder;
    std::function<QCoro::Task<void>(Note, QPointF)> onEditTags;
    OnNotes onBatchMove;
    OnNotes onBatchCopy;
    std::function<QCoro::Task<void>()> onImportDocuments;

    // Whether an action id reaches a callback.
    bool handles(const QString& id) const;
};

namespace NoteContextMenu {

// Where and in which colours the menus open.
struct Context {
    QPointer<QQuickItem> view;  // the calling view; gone or hidden means unmounted
    QColor onSurface;
    QColor surface;
};

// How a menu is shown: the rows, the pointer's global position and the
// width; completes with the chosen id, or nothing when dismissed. Tests put
// their own in place of the frosted menu.
using Presenter = std::function<QCoro::Task<std::optional<QString>>(Context, QList<NoteMenuEntry>, QPointF, double)>;
void setPresenter(Presenter presenter);
// The frosted one.
QCoro::Task<std::optional<QString>> showFrostedNoteMenu(Context context, QList<NoteMenuEntry> entries,
                                                        QPointF position, double width);

QCoro::Task<void> showSingleSelect(NoteMenuCallbacks callbacks, Context context, bool showOpenInNewWindow,
                                   std::shared_ptr<NoteEntry> entry, QPointF position);
QCoro::Task<void> showMultiSelect(NoteMenuCallbacks callbacks, Context context, QPointF position,
                                  QList<std::shared_ptr<NoteEntry>> selectedNotes);
QCoro::Task<std::optional<QString>> showMoreMenu(Context context, QList<MoreMenuItem> items, QPointF position);
// One action id; exactly one of entry and selectedNotes is given.
QCoro::Task<void> handleAction(QString id, std::shared_ptr<NoteEntry> entry,
                               std::optional<QList<std::shared_ptr<NoteEntry>>> selectedNotes,
                               NoteMenuCallbacks callbacks);

}  // namespace NoteContextMenu
