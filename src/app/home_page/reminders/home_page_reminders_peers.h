#pragma once
// What the reminder glue asks of the page and its other parts: the fired
// reminders' cards, opening a note, the library's scan and the active note.
// The page answers (home_page_parts.cpp); a missing part makes a call a no-op.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>

class NoteEntry;

class HomePageRemindersPeers {
public:
    virtual ~HomePageRemindersPeers() = default;

    // The first card of the floating panel with that id goes.
    virtual void removeInAppReminder(const QString& key) = 0;
    // The note becomes the editor's current one (the previous saved first),
    // in its own tab when it has one.
    virtual QCoro::Task<void> switchToNote(std::shared_ptr<NoteEntry> note) = 0;
    virtual QCoro::Task<void> scanLibrary() = 0;
    // The note of the active tab; null without one.
    virtual std::shared_ptr<NoteEntry> activeNote() const = 0;
    // The agenda's edit mode begins or ends: the sidebar is as wide as the
    // window (240 to 800) while it lasts, then as wide as before.
    virtual void agendaEditModeChanged(bool /*editing*/) {}
};
