#pragma once
// The note's own properties as the header and the toolbox change them (pin,
// hidden, kind, creation day, task status and priority, reminder, tags): the
// metadata in memory, the vault index where it keeps them, the reminder
// timers, then the owner, who saves the note. Also the toolbox's Properties
// tab, whose edits arrive here and go on the same way.
#include "models/note_kind.h"
#include "utils/boxed_optional.h"
#include "widgets/dialogs/note_reminder_result.h"
#include "widgets/editor_pane/editor_pane_part.h"
#include "widgets/toolbox/tabs/properties_tab.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct IndexRecord;
class NoteMeta;
class QQuickItem;

class EditorPaneProperties : public EditorPanePart {
    Q_OBJECT
    // Made on first use; follows the note and its metadata from then on.
    Q_PROPERTY(PropertiesTabState* propertiesTab READ propertiesTab CONSTANT)

public:
    explicit EditorPaneProperties(EditorPaneContext& pane);

    Q_INVOKABLE void handleToggleHidden();
    Q_INVOKABLE void handleTogglePin();
    // The header's change goes to the owner (which offers the kind's style);
    // the toolbox's is the pane's own.
    void handleKindChanged(NoteKind kind, bool fromHeader = false);
    // A task shown in the rich editor without a task item gets three empty ones.
    void insertTodoSkeletonIfTask();
    // Asks for a day (pickCreationDate) and applies it.
    QCoro::Task<void> handlePickDate();
    Q_INVOKABLE void pickCreationDate();
    // The day picked, with the hour and minute of the old creation time.
    void applyCreationDate(QDate day);
    // Index updates are awaited; their errors reach the caller and the
    // owner is then not told.
    QCoro::Task<void> handleTaskStatusChanged(QString status);
    QCoro::Task<void> handleTaskPriorityChanged(QString priority);
    // The Properties row's reminder: a time is also the due date; cleared
    // removes both with the repeat rule.
    QCoro::Task<void> handleReminderChangedFromProperties(NoteReminderResult result);

    PropertiesTabState* propertiesTab();
    PropertiesTabInputs propertiesTabInputs();
    // The note's complete new tag list.
    void handleTagsChangedFromProperties(const QStringList& tags);
    // The header's tags button: the quick tag popover at `anchor`.
    void handleEditTags(QQuickItem* anchor);
    // Done in that popover: the note takes the list, the owner stores it.
    void applyTagsFromPopover(const QStringList& tags);
    // The task's due date and reminder, in the due date dialog.
    QCoro::Task<void> openDueDateFromProperties();

private:
    // The task's status or priority: the note's field, the index's column
    // where the note keeps a stored document, then the owner.
    QCoro::Task<void> changeTaskField(BoxedOptional<QString> NoteMeta::*field, BoxedOptional<QString> IndexRecord::*column,
                                      QString value);

    QPointer<PropertiesTabState> propertiesTab_;
};
