#pragma once
// What the tabs ask of the other parts of the page: the layout around the
// editor area, the note passwords, kinds, decks and links of a pane, the
// library that lists the notes, the windows a tab moves to, and the page
// operations of the command registry. The page answers
// (home_page_parts.cpp); each call on a missing part is a no-op.
#include "core/commands/command_bindings.h"
#include "models/note_kind.h"
#include "widgets/canvas/canvas_mode_handle.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <memory>
#include <optional>

class NoteEntry;
class QQuickItem;
namespace library {
class LibraryTagHooks;
}

class HomePageTabsPeers {
public:
    virtual ~HomePageTabsPeers() = default;

    // ---- Layout ----------------------------------------------------------
    // The toolbox tab the layout put back at start, if any.
    virtual std::optional<int> restoredToolboxTab() const = 0;
    virtual void recordToolboxOpen(bool open) = 0;
    virtual bool narrowLayout() const = 0;
    virtual bool sidebarCollapsed() const = 0;
    virtual void setSidebarCollapsed(bool collapsed) = 0;
    // The one-time swipe hint: whether it is due, and that it was shown.
    virtual bool toolboxSwipeHintPending() const = 0;
    virtual void markToolboxSwipeHintShown() = 0;
    // The canvas mode holder: a pane's whiteboard went live, or none is.
    virtual void canvasModeEntered(CanvasModeHandle handle) = 0;
    virtual void canvasModeLeft() = 0;

    // ---- A pane's neighbours ---------------------------------------------
    // The body of a note with its own password; none without the part.
    virtual QCoro::Task<std::optional<QString>> unlockMaskedNote(std::shared_ptr<NoteEntry> entry) = 0;
    virtual void setCurrentNoteHasNp(bool locked) = 0;
    virtual void reloadCurrentNoteStyleOverride() = 0;
    virtual void kindChangedInHeader(std::shared_ptr<NoteEntry> note, NoteKind kind) = 0;
    // The tab's paper; none without the kinds part.
    virtual std::optional<QColor> paperColorFor(const NoteEntry& note) const = 0;
    virtual void endDeckPresentation(const QString& noteId) = 0;
    // False when no part opens links (the tabs' own hook does then).
    virtual bool openLink(const QString& text) = 0;
    virtual void openTagCenter() = 0;
    virtual void showKnowledgeOrganizer() = 0;
    virtual QQuickItem* dialogHost() const = 0;
    virtual void armClipClearTimer() = 0;
    // The reminder side's offers to each pane's AI chat.
    virtual QString reminderContextForAi() const = 0;
    virtual void aiCreateReminder(const QString& title) = 0;

    // ---- Library and windows ---------------------------------------------
    virtual void titleChangedInLibrary(const std::shared_ptr<NoteEntry>& note) = 0;
    virtual void pinFlagChanged(const std::shared_ptr<NoteEntry>& note) = 0;
    virtual void tagsChangedInLibrary(const std::shared_ptr<NoteEntry>& note) = 0;
    virtual library::LibraryTagHooks* tagHooks() const = 0;
    virtual void newNote() = 0;
    // A new note holding the given Markdown, opened in a tab (the AI template dialog's result).
    virtual void newNoteWithContent(const QString& markdown) = 0;
    // "Import Documents...": outside files as new notes.
    virtual void importDocuments() = 0;
    virtual void duplicateNote(std::shared_ptr<NoteEntry> note) = 0;
    virtual void deleteCurrentToTrash() = 0;
    virtual void popoutTab(int index) = 0;
    virtual void mergeAllWindows() = 0;
    // The command registry's page operations other parts own.
    virtual void performPageOperation(PageOperation operation) = 0;
};
