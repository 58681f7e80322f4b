#pragma once
// What the tabs' own parts (the tab bar, the links, the commands, the
// panes' reports, the toolbox hand-off) see of the tabs: the open notes, the live panes and the few steps they run. The tabs
// answer (home_page_tabs_owners.cpp); a part never includes the tabs'
// header, so a change there recompiles it only when this changes.
#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class EditorPaneState;
class HomePageContext;
class HomePageTabLinks;
class HomePageTabsPeers;
class NoteEntry;

class HomePageTabsContext {
public:
    virtual ~HomePageTabsContext() = default;

    virtual HomePageContext& page() const = 0;
    virtual HomePageTabsPeers& peers() const = 0;

    // ---- The tabs ----------------------------------------------------------
    virtual const QList<std::shared_ptr<NoteEntry>>& tabs() const = 0;
    virtual int activeTabIndex() const = 0;
    // Tabs are on in the settings (the page may still be narrow).
    virtual bool tabsEnabled() const = 0;
    // The tab at `from` goes to index `to` and the tab at `active` is the
    // active one; the views follow.
    virtual void moveTab(int from, int to, int active) = 0;
    virtual QCoro::Task<void> switchToTab(int index) = 0;
    virtual QCoro::Task<void> closeTab(int index) = 0;
    virtual QCoro::Task<void> closeOtherTabs(int index) = 0;
    virtual QCoro::Task<void> closeTabsToRight(int index) = 0;
    // The open tabs into the settings.
    virtual QCoro::Task<void> saveSessionState() = 0;
    // The tab bar and the editor area show the tabs as they are now.
    virtual void notifyRebuilt() = 0;
    // The library's entry of the note file, or null.
    virtual std::shared_ptr<NoteEntry> libraryEntry(const QString& path) const = 0;
    // The title field shows the current note's new title.
    virtual void setTitleField(const QString& title) = 0;
    virtual HomePageTabLinks& links() const = 0;

    // ---- The panes ---------------------------------------------------------
    virtual EditorPaneState* activeEditor() const = 0;
    virtual EditorPaneState* findMountedEditorState(const QString& noteId) const = 0;
    // The mounted pane of every open note and of the one pane, each once.
    virtual QList<EditorPaneState*> keyedPanes() const = 0;
    // Ctrl+S: the current pane's text into the vault, then the entry saved.
    virtual QCoro::Task<void> flushAndSave() = 0;

    // ---- The user ----------------------------------------------------------
    virtual void showSnack(const QString& text, int ms) = 0;
    // The note the user picks among these; none when cancelled.
    virtual QCoro::Task<std::shared_ptr<NoteEntry>> pickNote(QList<std::shared_ptr<NoteEntry>> notes) = 0;
};
