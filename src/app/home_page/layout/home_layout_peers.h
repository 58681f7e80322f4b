#pragma once
// What the layout asks of the other parts of the page: the active editor of
// the tabs, the library's tag lists and selection, the sync's conflicts, the
// kinds' paper colours, the tag tree's edits and the vault center. The page
// answers (home_page_parts.cpp); each call on a missing part is a no-op.
#include "widgets/agenda/calendar_day_cell.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class EditorPaneState;
class NoteEntry;
class QObject;
namespace library {
struct TagLists;
}

class HomeLayoutPeers {
public:
    virtual ~HomeLayoutPeers() = default;

    // ---- Tabs -----------------------------------------------------------------
    // The editor pane of the active tab; null without tabs.
    virtual EditorPaneState* activeEditor() const = 0;

    // ---- Library --------------------------------------------------------------
    // Null without a library.
    virtual const library::TagLists* libraryTagLists() const = 0;
    virtual bool libraryMultiSelect() const = 0;
    virtual QSet<QString> librarySelectedFiles() const = 0;
    virtual QSet<QString> libraryFlashFiles() const = 0;
    // `receiver`'s `onChange` runs after each change of the library's
    // selection, or of its tag lists.
    virtual void whenLibrarySelectionChanges(QObject* receiver, std::function<void()> onChange) = 0;
    virtual void whenLibraryTagListsChange(QObject* receiver, std::function<void()> onChange) = 0;

    // ---- Sync, kinds, tag tree, vault center -----------------------------------
    virtual bool hasSyncConflict(const QString& file) const = 0;
    // False when there is no sync part (nothing was opened).
    virtual bool openSyncConflictManager() = 0;
    virtual void openVaultCenter(const QString& section) = 0;
    // The library's paper colour of a note; none without the kinds part.
    virtual std::optional<QString> notePaperHex(const NoteEntry& note) const = 0;
    // The notes that got the tag; 0 without the tag tree.
    virtual QCoro::Task<int> addTagToNotes(QString tag, QStringList noteIds) = 0;

    // ---- Reminders ------------------------------------------------------------
    // The quick reminder dialog at that time; false while there is none.
    virtual bool offersQuickReminder() const = 0;
    virtual void openQuickReminder(QDateTime initialDate) = 0;
    // A reminder card's action: "dismiss", "reschedule", or a snooze choice
    // ("snooze_1h", "snooze_tomorrow", "snooze_monday").
    virtual void calendarReminderAction(const CalReminderItem& item, const QString& action) = 0;
};
