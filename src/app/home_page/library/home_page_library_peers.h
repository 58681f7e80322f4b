#pragma once
// What the library asks of the other parts of the page: the tabs that show
// its notes, the layout and explorer that list them, the windows, the vault
// transfer, the tag tree and the vault's dialog host. The page answers
// (home_page_parts.cpp); each call is a no-op when that part is missing.
#include "utils/json.h"
#include "widgets/dialogs/vault_picker_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <utility>

class EditorPaneState;
class KnowledgeApplyTransaction;
class NoteEntry;
class QQuickItem;

class HomePageLibraryPeers {
public:
    virtual ~HomePageLibraryPeers() = default;

    // ---- Tabs ------------------------------------------------------------
    virtual bool hasTabs() const = 0;
    // The setting is on (even while a narrow page shows one pane).
    virtual bool tabsEnabled() const = 0;
    // Tabs on and the page not narrow.
    virtual bool tabsInUse() const = 0;
    virtual QList<std::shared_ptr<NoteEntry>> openTabs() const = 0;
    virtual QCoro::Task<void> openNoteInTab(std::shared_ptr<NoteEntry> entry) = 0;
    virtual QCoro::Task<void> switchToNote(std::shared_ptr<NoteEntry> entry) = 0;
    // Closes the tab without asking to save.
    virtual QCoro::Task<void> closeTabUnasked(int index) = 0;
    // After a scan: the kept tabs, else the current or last opened note.
    virtual QCoro::Task<void> reopenAfterScan() = 0;
    virtual void rebuildPanes() = 0;
    virtual EditorPaneState* mountedPaneOf(const QString& noteId) const = 0;
    virtual void setTitleField(const QString& title) = 0;
    virtual void titleChangedEverywhere(const std::shared_ptr<NoteEntry>& note, const QString& oldTitle,
                                        const QString& newTitle) = 0;
    // Another writer gave the note's stored document new tags.
    virtual void takeStoredTags(const QString& noteId, const Json& document) = 0;
    virtual void showToolboxSwipeHintIfNeeded() = 0;
    virtual void showTabsSnack(const QString& text, int ms) = 0;
    // A question through the tabs' dialog: the answer, none when dismissed
    // or without a dialog.
    virtual QCoro::Task<std::optional<QString>> askInTabDialog(QString title, QString text,
                                                               QList<std::pair<QString, QString>> buttons) = 0;

    // ---- The lists -------------------------------------------------------
    virtual void afterLibraryScan() = 0;
    // A tap that opens the note (the layout's way).
    virtual void openFromList(const QString& file) = 0;
    // The files the lists show now, in their order.
    virtual QStringList shownNoteFiles() const = 0;
    // The notes the explorer shows; the listed notes without an explorer.
    virtual QList<std::shared_ptr<NoteEntry>> displayedNotes() const = 0;
    virtual void forgetSearchHits() = 0;

    // ---- Other parts -----------------------------------------------------
    virtual QCoro::Task<void> openNoteInNewWindow(std::shared_ptr<NoteEntry> entry) = 0;
    // False when there is no transfer part (nothing was done).
    virtual QCoro::Task<bool> moveOrCopyToVault(QList<std::shared_ptr<NoteEntry>> notes, VaultTransferMode mode,
                                                bool batch) = 0;
    virtual void openTagCenter() = 0;
    // The note's new tags, its updated time kept.
    virtual void storeNoteTags(std::shared_ptr<NoteEntry> note, QStringList tags) = 0;
    // The copied text leaves the clipboard after the set delay.
    virtual void armClipClearTimer() = 0;
    // Where the library's dialogs open; null before the view gave one.
    virtual QQuickItem* dialogHost() const = 0;
    // The page's snack that offers to take a batch of tag changes back.
    virtual void showUndoSnack(std::shared_ptr<KnowledgeApplyTransaction> transaction) = 0;
    // The export panel for these notes; true when it ran an export.
    virtual QCoro::Task<bool> exportNotes(QList<std::shared_ptr<NoteEntry>> notes) = 0;
    // "Import Documents...": outside files as new notes.
    virtual QCoro::Task<void> importDocuments() = 0;
    // The note menu's "Remind me..." / "Edit reminder": offered while the
    // reminder dialog is there.
    virtual bool offersNoteReminder() const = 0;
    virtual QCoro::Task<void> setReminderForNote(std::shared_ptr<NoteEntry> note) = 0;
};
