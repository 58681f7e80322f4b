#pragma once
// The notes the main window has open: the tabs (or the one pane when tabs
// are off or the page is narrow), the current note, the editor area with a
// live pane for the active tab and its two neighbours, the panes' save
// chain flushes, the open tabs kept in the settings and the vault's last
// opened note.
#include "app/home_page/home_page_part.h"
#include "app/home_page/home_page_tabs_peers.h"
#include "app/home_page/keyed_list_model.h"
#include "app/home_page/tab_dialog_controller.h"
#include "utils/json.h"
#include "widgets/editor_pane/editor_pane_args.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class BacklinksPanelController;
class EditorPaneState;
class HomePageLastOpened;
class HomePageTabBar;
class HomePageTabCommands;
class HomePageTabFields;
class HomePageTabLinks;
class HomePageTabPaneReports;
class HomePageTabSnacks;
class HomePageToolboxHandOff;
class NoteEntry;
class WindowRegistry;

class HomePageTabs : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")
    Q_PROPERTY(bool tabsInUse READ tabsInUse NOTIFY rebuilt)
    Q_PROPERTY(int activeTabIndex READ activeTabIndex NOTIFY rebuilt)
    Q_PROPERTY(QStringList tabTitles READ tabTitles NOTIFY rebuilt)
    // The tabs' rows, their menus and the hover preview (HomePageTabBar).
    Q_PROPERTY(QObject* tabBar READ tabBarObject CONSTANT)
    // [{"kind": "pane"|"loading"|"empty", "pane": EditorPaneState}], one per
    // tab; without tabs one element ("pane" or "placeholder").
    Q_PROPERTY(QVariantList editorArea READ editorAreaForView NOTIFY rebuilt)
    // The same slots as a model keyed by note, so a pane's view outlives changes of the others;
    // a row also has "busy" (see Slot).
    Q_PROPERTY(KeyedListModel* editorSlots READ editorSlots CONSTANT)
    Q_PROPERTY(bool narrow READ isNarrow WRITE setNarrow NOTIFY rebuilt)
    Q_PROPERTY(QObject* dialog READ dialog CONSTANT)

public:
    // What the tabs reach outside the page; tests give doubles.
    struct Hooks {
        // The plain body of a masked note, or none (cancelled, wrong password).
        std::function<QCoro::Task<std::optional<QString>>(std::shared_ptr<NoteEntry>)> unlockMaskedNote;
        // Ids of the sub-windows still open (running, not ending); fails when
        // they cannot be listed.
        std::function<QCoro::Task<QList<int>>()> subWindowIds;
        std::function<QCoro::Task<Json>(int windowId, QString method, Json args)> invokeWindow;
        WindowRegistry* registry = nullptr;
        // The answer of a question; none when dismissed.
        std::function<QCoro::Task<std::optional<QString>>(QString title, QString text,
                                                          QList<std::pair<QString, QString>> buttons)>
            ask;
        std::function<void(QString text, int ms)> showSnack;
        // Links in a pane that name no note here.
        std::function<void(QString)> openLink;
        // The note the user picks among these; none when cancelled. The
        // note picker over the page when unset.
        std::function<QCoro::Task<std::shared_ptr<NoteEntry>>(QList<std::shared_ptr<NoteEntry>>)> pickNote;
    };

    // A deck note shows its slides, and no editor, in its slot.
    enum class SlotKind { pane, loading, empty, placeholder, deck };
    struct Slot {
        SlotKind kind = SlotKind::empty;
        std::shared_ptr<NoteEntry> note;
        EditorPaneKeyPtr key;
        // A loading slot whose body is being read now, with nobody awaited:
        // only then does its ring turn.
        bool busy = false;
    };

    HomePageTabs(HomePageContext& page, std::unique_ptr<HomePageTabsPeers> peers);
    HomePageTabs(HomePageContext& page, std::unique_ptr<HomePageTabsPeers> peers, Hooks hooks);
    ~HomePageTabs() override;
    void setHooks(Hooks hooks);
    HomePageTabsPeers& peers() const { return *peers_; }

    // ---- Parts (each in home_page_tab_<concern>.h) ---------------------------
    HomePageTabBar* tabBar() const { return tabBar_; }
    QObject* tabBarObject() const;
    HomePageTabLinks& links() const { return *links_; }
    HomePageTabCommands& commands() const { return *commands_; }
    HomePageTabSnacks& snacks() const { return *snacks_; }
    HomePageToolboxHandOff& toolbox() const { return *toolbox_; }
    HomePageLastOpened& lastOpened() const { return *lastOpened_; }
    HomePageTabPaneReports& paneReports() const { return *paneReports_; }
    HomePageTabFields& fields() const { return *fields_; }

    // ---- State -------------------------------------------------------------
    const QList<std::shared_ptr<NoteEntry>>& tabs() const { return tabs_; }
    int activeTabIndex() const { return activeTabIndex_; }
    QStringList tabTitles() const;
    bool tabsEnabled() const;
    // Tabs on and the page not narrow.
    bool tabsInUse() const;
    bool isNarrow() const { return narrow_; }
    void setNarrow(bool narrow);
    const QHash<QString, EditorPaneKeyPtr>& paneKeys() const { return paneKeys_; }
    EditorPaneKeyPtr singleEditorKey() const { return singleEditorKey_; }
    bool switchingNote() const { return switchingNote_; }
    // A dialog of the page waits for the user (a note's password): no body
    // is being read meanwhile.
    void setUserAwaited(bool awaited);
    bool userAwaited() const { return userAwaited_; }
    std::optional<QString> pendingScrollBlockId() const { return pendingScrollBlockId_; }
    void setPendingScrollBlockId(std::optional<QString> id) { pendingScrollBlockId_ = std::move(id); }
    QObject* dialog() const { return dialog_; }
    // A question through the page's dialog; none when dismissed.
    QCoro::Task<std::optional<QString>> ask(QString title, QString text, QList<std::pair<QString, QString>> buttons) {
        return hooks_.ask(std::move(title), std::move(text), std::move(buttons));
    }
    QString snack() const;

    // ---- Opening and switching ---------------------------------------------
    // Who asks for a note: what the user opens or makes after a vault opened
    // wins over the note its start reopens once the library is listed.
    enum class OpenedBy { user, start };
    QCoro::Task<void> openNoteInTab(std::shared_ptr<NoteEntry> entry, OpenedBy by = OpenedBy::user);
    QCoro::Task<void> loadAndOpenNoteTab(std::shared_ptr<NoteEntry> entry, OpenedBy by = OpenedBy::user);
    QCoro::Task<void> switchToTab(int index);
    QCoro::Task<void> switchToNote(std::shared_ptr<NoteEntry> entry, OpenedBy by = OpenedBy::user);
    QCoro::Task<bool> ensureNoteContentLoaded(std::shared_ptr<NoteEntry> entry);
    // The tabs of the settings, reopened after the notes were listed.
    QCoro::Task<void> restoreOpenTabs();
    // After the library listed the vault's notes: the tabs kept in the
    // settings, else the current note again, else the last opened note (or
    // the first listed one). The first one after a vault opened does nothing
    // over a note the user opened or made since, at any of its steps.
    QCoro::Task<void> reopenAfterScan();
    // The pane shows a note the vault's start reopened and the user has not
    // opened since: it leaves the keyboard where the user put it.
    Q_INVOKABLE bool openedByStart(QObject* pane) const;
    // The note shown is one the launch reopened.
    bool showingNoteOpenedByStart() const;
    // A shown, enabled text field or editor surface: the keyboard is in use there.
    Q_INVOKABLE static bool isTextField(QObject* item);
    // A deck's source chips: the library note with that id opens in a tab
    // (nothing when none has it); its title labels the chip.
    Q_INVOKABLE void openSourceNote(const QString& id);
    Q_INVOKABLE QString sourceNoteTitle(const QString& id) const;
    // The vault is closing, locking or being replaced: every tab and pane
    // goes. Call after the panes were flushed and before another vault is
    // current, since an unmounted pane hands its text to the note store.
    void forgetTabs();
    // Re-locking: every pane of a protected note starts its save chain
    // (not awaited), then those tabs close (or the one pane lets its note
    // go) and their notes are masked.
    void flushProtectedPanes();
    void closeProtectedTabs();
    // Every live pane hands what was typed to the note store and waits for
    // its write; a failed write is logged, not passed on.
    QCoro::Task<void> flushAllPanes();
    // Ctrl+S: the current note's pane writes what it holds into the vault,
    // then the entry is saved.
    QCoro::Task<void> flushAndSave();
    // Notes moved to another vault: their tabs go without a save (the note
    // was copied already), in one change; the active index keeps its number,
    // clamped. With one pane, the current note goes when it is one of them.
    void removeTabsOfMovedNotes(const QSet<QString>& files);

    // ---- Closing -----------------------------------------------------------
    QCoro::Task<void> closeTab(int index, bool skipSaveDialog = false, bool skipUnregister = false);
    QCoro::Task<void> closeTabsToRight(int index);
    QCoro::Task<void> closeOtherTabs(int index);
    void switchToPreviousTab();
    void switchToNextTab();
    // The view's entry points (not awaited).
    Q_INVOKABLE void activateTab(int index) { switchToTab(index); }
    Q_INVOKABLE void requestCloseTab(int index) { closeTab(index); }
    Q_INVOKABLE void requestCloseOtherTabs(int index) { closeOtherTabs(index); }
    Q_INVOKABLE void requestCloseTabsToRight(int index) { closeTabsToRight(index); }
    // Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+W of the page's key handler; false
    // when the key is not the tabs'.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    // Whether the item is a rich editor's surface (the view's focus test).
    Q_INVOKABLE static bool isEditorSurface(QObject* item);

    // ---- Remembering -------------------------------------------------------
    QCoro::Task<void> saveSessionState();
    void scrollToBlockId(const QString& blockId);

    // ---- Panes -------------------------------------------------------------
    // The editor area as it is to be shown now.
    QList<Slot> buildEditorArea() const;
    QVariantList editorAreaForView() const;
    KeyedListModel* editorSlots() const { return slotsModel_; }
    // The args of the pane of one note.
    EditorPaneArgs buildEditorPaneForNote(std::shared_ptr<NoteEntry> note, EditorPaneKeyPtr key = nullptr);
    // Mounts the panes the editor area shows and unmounts the others.
    void rebuild();
    EditorPaneState* activeEditor() const;
    EditorPaneState* findMountedEditorState(const QString& noteId) const;
    void flushCurrentEditorMetaChange();
    // The note's style changed in memory: its pane takes the new look and
    // the tab its paper.
    void restylePaneOf(const std::shared_ptr<NoteEntry>& note);
    // Live panes (tests, the view).
    QList<EditorPaneState*> mountedPanes() const;

    // ---- Save-chain flushes ------------------------------------------------
    void flushCurrentEditorIfDirty();
    void flushEditorDrafts() override;
    bool isNoteEditing(const QString& noteId) const;

    // ---- Windows -----------------------------------------------------------
    // "open_note" from a sub-window: the tab of the path becomes active at
    // once, else the library's note opens. False when there is no such note.
    QCoro::Task<bool> activateOrOpenPath(QString path);
    // "note_updated": the first tab that shows the note, or -1.
    int tabIndexOfNoteId(const QString& noteId) const;
    // Puts a fresh reading of the tab's note file in place of its entry;
    // "Note file not found" when it is gone.
    void reloadNote(int index);

    void initStep(HomeInitStep step) override;
    void firstFrameStep(HomeFrameStep step) override;
    void settingsChanged(const AppSettings& previous) override;
    void disposeStep(HomeDisposeStep step) override;

    void showSnack(const QString& text, int ms = 1500);

Q_SIGNALS:
    void rebuilt();
    // The tab bar scrolls the active tab into view.
    void ensureActiveTabVisible();

private:
    class OwnersContext;
    void remaskLeaving();
    void notifyRebuilt();
    void syncSlots();
    QCoro::Task<QString> plainBodyOf(std::shared_ptr<NoteEntry> entry, QString text);
    // A live sub-window that shows the note comes forward: true when the
    // note is shown there (or this part went), false when it is to open here.
    QCoro::Task<bool> showInItsWindow(QString id);
    void countOpen(OpenedBy by, const std::shared_ptr<NoteEntry>& note);
    QCoro::Task<void> reopenSteps();
    // The start's step is to give way: the user opened or made a note since the vault opened.
    bool startYields(OpenedBy by) const { return by == OpenedBy::start && startMark_ && userOpens_ != *startMark_; }
    QCoro::Task<std::optional<QString>> defaultUnlock(std::shared_ptr<NoteEntry> entry);
    QCoro::Task<void> flushPanes(QList<EditorPaneKeyPtr> keys);
    EditorPaneKeyPtr keyFor(const std::shared_ptr<NoteEntry>& note) const;
    std::shared_ptr<NoteEntry> libraryEntry(const QString& path) const;
    // Marked as a deck, by its entry or by the vault's record of it.
    static bool showsDeck(const NoteEntry& note);
    // A pane slot of a deck note becomes a deck slot, unless an editor built
    // for the note there holds edits not yet written: taken away then, what
    // it wrote on its way would go over the deck.
    SlotKind paneOrDeck(const std::shared_ptr<NoteEntry>& note, const EditorPaneKeyPtr& key) const;
    // The paper of a deck note's resolved style, for its slides screen.
    QString deckPaperColorHex(const std::shared_ptr<NoteEntry>& note) const;

    std::unique_ptr<HomePageTabsPeers> peers_;
    Hooks hooks_;
    // The parts see the tabs through it; made first, gone last.
    std::unique_ptr<OwnersContext> ownersContext_;
    HomePageTabBar* tabBar_ = nullptr;
    std::unique_ptr<HomePageTabLinks> links_;
    std::unique_ptr<HomePageTabCommands> commands_;
    std::unique_ptr<HomePageTabSnacks> snacks_;
    std::unique_ptr<HomePageToolboxHandOff> toolbox_;
    std::unique_ptr<HomePageLastOpened> lastOpened_;
    std::unique_ptr<HomePageTabPaneReports> paneReports_;
    std::unique_ptr<HomePageTabFields> fields_;
    QList<std::shared_ptr<NoteEntry>> tabs_;
    int activeTabIndex_ = 0;
    QHash<QString, EditorPaneKeyPtr> paneKeys_;
    QList<QString> paneKeyOrder_;
    EditorPaneKeyPtr singleEditorKey_ = std::make_shared<EditorPaneKey>();
    // One links panel per pane, kept across rebuilds while its pane holds it.
    QHash<const EditorPaneKey*, std::weak_ptr<BacklinksPanelController>> backlinksPanels_;
    bool switchingNote_ = false;
    // Files of the masked notes whose bodies are being read, with how many reads.
    QHash<QString, int> reading_;
    bool userAwaited_ = false;
    // The note switch in flight is the start's, which a user's switch may cut in on.
    bool startSwitching_ = false;
    // Counts the opens the user asked for; a vault's opening marks the count,
    // and its start's reopen goes on only while it is unchanged.
    quint64 userOpens_ = 0;
    std::optional<quint64> startMark_;
    // The notes the start's reopen showed or brought back in tabs, until the
    // user opens one of them: their panes leave the keyboard where it is.
    QSet<QString> startNotes_;
    std::optional<QString> pendingScrollBlockId_;
    bool narrow_ = false;
    TabDialogController* dialog_ = nullptr;
    KeyedListModel* slotsModel_ = nullptr;
    // The live panes, by their key.
    std::map<EditorPaneKey*, std::unique_ptr<EditorPaneState>> panes_;
    // Which note each live pane was built for.
    std::map<EditorPaneKey*, std::shared_ptr<NoteEntry>> paneNotes_;
    // A pane's hand-over of its typing is heard at once (the note store's
    // localEdit), and a listener may close the pane's tab: a pane dropped
    // while the panes are walked or rebuilt is torn down once that is over,
    // never under the walk nor under its own call.
    int walkingPanes_ = 0;
    std::vector<std::unique_ptr<EditorPaneState>> retiredPanes_;
    void beginPaneWalk() { ++walkingPanes_; }
    void endPaneWalk();
    // Each live pane; one dropped meanwhile is skipped.
    void forEachPane(const std::function<void(EditorPaneState&)>& visit);
    void dropPane(EditorPaneKey* key);
    void dropAllPanes();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
