#pragma once
// The library's flows on the home page: the scan that lists the open
// vault's notes, new notes, pins and their order, duplicates and the trash.
// The list's search, filters and order live in ExplorerState and
// core/library; this part changes the vault and the list and hands the
// rest to the tabs.
#include "app/home_page/home_page_part.h"
#include "app/home_page/library/home_page_library_peers.h"
#include "app/home_page/library/note_multi_select.h"
#include "core/library/library_entries.h"
#include "core/library/pin_order.h"
#include "core/library/library_tag_hooks.h"
#include "core/library/tag_lists.h"
#include "ui/sidebar/multi_select_hint.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/master_password_dialog.h"
#include "widgets/note_list_menu/note_context_menu.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QFuture>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;
class NoteEntry;
struct DerivedIndexEvent;

class HomePageLibrary : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")
    Q_PROPERTY(QStringList allTags READ allTags NOTIFY tagListsChanged)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(MultiSelectHint* hint READ hint NOTIFY hintChanged)
    Q_PROPERTY(QString inlineRenamePath READ inlineRenamePath NOTIFY inlineRenameChanged)
    Q_PROPERTY(QString inlineRenameText READ inlineRenameText NOTIFY inlineRenameChanged)
    Q_PROPERTY(int inlineRenameCursor READ inlineRenameCursor NOTIFY inlineRenameChanged)

public:
    // What the flows ask of the user; tests answer for them.
    struct Hooks {
        // True for OK; false for Cancel or a dismissed dialog.
        std::function<QCoro::Task<bool>(QString title, QString text)> confirm;
        // A day between 1970-01-01 and 2100-01-01; none when cancelled.
        std::function<QCoro::Task<std::optional<QDate>>(QDate initial)> pickDate;
        // The new note password and hint; cancelled without a password.
        std::function<QCoro::Task<MasterPasswordResult>()> askNewNotePassword;
        // True once `verify` accepted the typed password and it was confirmed.
        std::function<QCoro::Task<bool>(MasterPasswordValidate verify, std::optional<QString> hint)> askRemoveNotePassword;
    };

    HomePageLibrary(HomePageContext& page, std::unique_ptr<HomePageLibraryPeers> peers);
    ~HomePageLibrary() override;
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    const PinOrder& pinOrder() const { return pinOrder_; }
    const library::TagLists& tagLists() const { return tagLists_; }
    QStringList allTags() const { return tagLists_.allTags; }
    // From the listed notes; every scan and tag-store change ends with it.
    void rebuildTagLists();

    // Lists every live record of the open vault's index (no note is
    // decrypted), keeps new notes whose first write failed, orders the list,
    // rebuilds the tag lists and the title resolver, then has the tabs show
    // what was open. A later scan's list wins over an earlier one's.
    QCoro::Task<void> scan();

    // A note built in memory, listed first and opened, then written. Its
    // title comes from the content's first lines, else the date and time.
    QCoro::Task<void> newNoteFlow(QStringList inheritTags = {}, std::optional<QString> initialContent = std::nullopt);
    // A new note as above, then an empty whiteboard at its caret once its
    // pane shows it (rich mode only). Gives up when no pane of it appears
    // within 31 frames, or when the note was not written.
    QCoro::Task<void> newCanvasNoteFlow();

    // The current note's pin flag flips; a new pin takes the next position.
    QCoro::Task<void> togglePin();
    // A pin flag already changed on `note` (the editor's header): the
    // order follows and the list is sorted again.
    // A note was renamed: its listed entry takes the title and the lists follow.
    void titleChanged(const std::shared_ptr<NoteEntry>& note);
    void pinFlagChanged(const std::shared_ptr<NoteEntry>& note);
    // A note's tags changed in place (its pane): the listed entry takes them
    // and the tag lists, with the views built on them, follow.
    void tagsChanged(const std::shared_ptr<NoteEntry>& note);
    // Pinned by position, then newest first.
    void sortListedNotes();

    // A copy of the note (document, attachments) opened as a new note.
    QCoro::Task<void> duplicateNote(std::shared_ptr<NoteEntry> source);
    // The current note goes to the vault's trash and its tab closes.
    QCoro::Task<void> deleteCurrentToTrash();
    // The menu's "delete": the note becomes current, then after a
    // confirmation it goes to the trash (an index record without a file is
    // trashed without opening it).
    QCoro::Task<void> deleteNote(std::shared_ptr<NoteEntry> note);
    // The selection's "delete": one confirmation, one batch move.
    QCoro::Task<void> batchDelete(QList<std::shared_ptr<NoteEntry>> notes);

    // ---- Multi-selection ----------------------------------------------------
    const NoteMultiSelect& selection() const { return selection_; }
    bool multiSelect() const { return selection_.active(); }
    int selectedCount() const { return selection_.count(); }
    // Made anew each time the selection starts, so its hint shows again.
    MultiSelectHint* hint() const { return hint_.get(); }
    // Rows drawn highlighted for a moment after a Shift range.
    const QSet<QString>& rangeFlashPaths() const { return rangeFlash_; }

    // A row's tap, with the modifier keys the tap carried: Shift extends
    // from the anchor, Ctrl adds or removes, a tap in the mode toggles, and
    // otherwise the note opens.
    Q_INVOKABLE void tapNote(const QString& file, int modifiers);
    // A held press; false when the row's menu opens instead.
    Q_INVOKABLE bool longPressNote(const QString& file, double windowWidth);
    Q_INVOKABLE void toggleSelected(const QString& file);
    // Drag selection over the rows.
    Q_INVOKABLE void pressOnNote(const QString& file);
    Q_INVOKABLE void enteredNote(const QString& file);
    Q_INVOKABLE void releasedNote();
    // Every note between the two in the displayed list joins the selection.
    void selectNoteRange(const QString& anchorFile, const QString& clickedFile);
    // The toolbar: every note of the vault, the inverse over the displayed
    // list, or the end of the mode.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void invertSelection();
    // Every note of the library carrying `tag` is selected, the mode on.
    void selectNotesWithTag(const QString& tag);
    Q_INVOKABLE void exitMultiSelect();
    // A secondary click, or a held press that did not select, on a row: the
    // selection's menu on a selected note; on any other an active selection
    // ends and the note's own menu opens. `view` hosts the menus and must
    // outlive them: the list, not the row, which a refresh of the list may
    // build again while a menu is open.
    Q_INVOKABLE void showNoteContextMenu(const QString& file, QQuickItem* view, QPointF globalPosition,
                                         const QColor& onSurface, const QColor& surface);
    QCoro::Task<void> noteContextMenu(std::shared_ptr<NoteEntry> note, NoteContextMenu::Context context,
                                      QPointF globalPosition);
    // ---- The note menus' actions -------------------------------------------
    // Each makes the note current first where it changes it.
    QCoro::Task<void> toggleHidden(std::shared_ptr<NoteEntry> note);
    // "[[Title]]" ("[[Untitled]]" for an empty title) on the clipboard,
    // which is emptied after the set seconds.
    void copyNoteWikiLink(const std::shared_ptr<NoteEntry>& note);
    QCoro::Task<void> revealNote(std::shared_ptr<NoteEntry> note);
    QCoro::Task<void> lockNote(std::shared_ptr<NoteEntry> note);
    QCoro::Task<void> unlockNote(std::shared_ptr<NoteEntry> note);
    QCoro::Task<void> openProperties(std::shared_ptr<NoteEntry> note);
    QCoro::Task<void> openHistory(std::shared_ptr<NoteEntry> note);
    // Another day for the current note's creation, its time of day kept.
    QCoro::Task<void> changeCurrentCreatedAt();

    // ---- Inline rename ----------------------------------------------------------
    // The note's row shows a field with its title until Enter, Escape or a
    // tap elsewhere.
    Q_INVOKABLE void startInlineRename(const QString& file);
    QString inlineRenamePath() const { return inlineRenamePath_.value_or(QString()); }
    QString inlineRenameText() const { return inlineRenameText_; }
    // Where the caret stood in what was typed; -1 before any typing, when
    // the field shows the title selected whole.
    int inlineRenameCursor() const { return inlineRenameCursor_; }
    // What the field holds as it is typed: a field made again for a row the
    // list built again takes it back.
    Q_INVOKABLE void keepInlineRenameTyping(const QString& text, int cursor);
    Q_INVOKABLE void cancelInlineRename();
    Q_INVOKABLE void submitInlineRename(const QString& file, const QString& text);
    // The title, the index record (title, then aliases), the links that
    // named the old title, and a save; the old title comes back when a step
    // fails, which is reported.
    QCoro::Task<void> renameNote(std::shared_ptr<NoteEntry> note, QString text);

    // What the note menus can do from here, bound once; the rest is hidden.
    const NoteMenuCallbacks& menuCallbacks() const { return menuCallbacks_; }
    enum class BatchFlag { pinned, hidden };
    // Each note's flag as it now stands goes to the index in one write.
    QCoro::Task<void> batchFlagUpdate(QList<std::shared_ptr<NoteEntry>> notes, BatchFlag flag);

    // The views' entry points (not awaited).
    Q_INVOKABLE void newNote() { newNoteFlow(); }
    Q_INVOKABLE void newCanvasNote() { newCanvasNoteFlow(); }
    Q_INVOKABLE void togglePinOf(const QString& file);
    Q_INVOKABLE void trashNote(const QString& file);
    Q_INVOKABLE void duplicate(const QString& file);

    // Loads the vault's tag store and gives it the library's hooks, so that
    // deleting or renaming a tag rewrites the notes that carry it. Once per
    // vault, before its first scan lists anything.
    QCoro::Task<void> loadTagStyles();
    // With no vault open, starts loading the tag store of the vault in
    // `folder` while its key is derived; its first scan then waits for that
    // load instead of making its own. The plain tag files need no key.
    void loadTagStylesAhead(const QString& folder);
    // Makes the objects of the library's entries of the vault in `folder`
    // while its key is derived, a slice at a time between the UI thread's
    // events; as many as its index file could list, about. The next scan
    // takes them and lets go of the ones left once its list is set.
    void makeEntriesAhead(const QString& folder);
    library::LibraryTagHooks& tagHooks() { return tagHooks_; }

    // Binds the derived index (body search, backlinks) to the open vault,
    // once per vault, and follows its and the tag store's events; not
    // awaited by the scan.
    QCoro::Task<void> initDerivedServices();
    // Before the vault locks: the index's pending updates and save run while
    // its key is still there, and it is let go; the next scan binds it again.
    QCoro::Task<void> closeDerivedIndex();
    // Before another vault (or the same one on new keys) becomes current: the
    // index finishes its pending work in the old one and the next scan binds anew.
    QCoro::Task<void> closeDerivedServices();
    static constexpr std::chrono::milliseconds kTagRedrawDelay{150};

    void disposeStep(HomeDisposeStep step) override;

Q_SIGNALS:
    void tagListsChanged();
    void selectionChanged();
    void hintChanged();
    void inlineRenameChanged();

private:
    QCoro::Task<void> loadTagStyles(QString root);
    std::shared_ptr<NoteEntry> listed(const QString& file) const;
    void showSnack(const QString& text);
    QCoro::Task<bool> confirm(QString title, QString text);
    QCoro::Task<bool> makeCurrent(std::shared_ptr<NoteEntry> note);
    bool chinese() const;

    NoteMenuCallbacks buildMenuCallbacks();
    QCoro::Task<std::optional<QDate>> pickDate(QDate initial);
    // The note's password flag in memory, then a save and a scan; false
    // when the part went meanwhile.
    QCoro::Task<bool> storePasswordFlag(std::shared_ptr<NoteEntry> current, bool hasNp);
    QQuickItem* dialogContext() const;
    // The note menu's Edit Tags: the quick tag popover at the menu's point.
    void editTagsAt(std::shared_ptr<NoteEntry> note, QPointF globalPosition);

    std::optional<QString> inlineRenamePath_;
    QString inlineRenameText_;
    int inlineRenameCursor_ = -1;

    std::unique_ptr<HomePageLibraryPeers> peers_;
    Hooks hooks_;
    NoteMenuCallbacks menuCallbacks_;
    NoteMultiSelect selection_;
    std::unique_ptr<MultiSelectHint> hint_;
    QSet<QString> rangeFlash_;
    std::unique_ptr<TimerSource::Handle> rangeFlashTimer_;
    PinOrder pinOrder_;
    library::TagLists tagLists_;
    quint64 scanSerial_ = 0;
    QString derivedRoot_;
    void derivedIndexChanged(const DerivedIndexEvent& event);
    void noteDocumentWritten(const QString& noteId, qint64 updatedMs);
    // The vault's note embeddings, then a pass over the notes not yet embedded.
    QCoro::Task<void> initEmbeddingService(QString root, std::weak_ptr<EncryptedRepo> repo);
    void tagsUpdated();
    QMetaObject::Connection derivedEvents_;
    QMetaObject::Connection tagEvents_;
    // Bursts of tag events redraw the tag lists once.
    std::unique_ptr<TimerSource::Handle> tagTimer_;
    QString tagStoreRoot_;
    // The load loadTagStylesAhead started.
    QFuture<void> tagsAhead_;
    // How many entries makeEntriesAhead still makes up to (0: none).
    std::size_t entriesAhead_ = 0;
    void makeEntriesAheadSlice();
    library::LibraryTagHooks tagHooks_;
    // The new-note flow's steps; the written entry, none when it stopped
    // or its write failed.
    QCoro::Task<std::shared_ptr<NoteEntry>> createNote(QStringList inheritTags, std::optional<QString> initialContent);
    // One try to put a whiteboard into the new note's pane, the next one a
    // frame later.
    void tryInsertCanvas(QString noteId, int attempt);
    std::unique_ptr<TimerSource::Handle> canvasTry_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
