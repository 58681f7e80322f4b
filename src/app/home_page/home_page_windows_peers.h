#pragma once
// What the windows part asks of the other parts of the page: the tabs a
// note leaves or comes back to, the links a sub-window passes on and the
// presenter console of a deck. The page answers (home_page_parts.cpp);
// tests may give their own.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>

class EditorPaneState;
class NoteEntry;
class WindowRegistry;

class HomePageWindowsPeers {
public:
    virtual ~HomePageWindowsPeers() = default;

    // ---- Tabs ------------------------------------------------------------
    // False while the page has no tabs part: nothing moves between windows.
    virtual bool hasTabs() const = 0;
    virtual QList<std::shared_ptr<NoteEntry>> openTabs() const = 0;
    // The first tab that shows the note, or -1.
    virtual int tabIndexOfNoteId(const QString& noteId) const = 0;
    // The live pane of the note's tab, or null.
    virtual EditorPaneState* mountedPaneOf(const QString& noteId) const = 0;
    // The one pane without tabs, or null.
    virtual EditorPaneState* singlePane() const = 0;
    virtual QCoro::Task<void> openNoteInTab(std::shared_ptr<NoteEntry> entry) = 0;
    virtual QCoro::Task<void> loadAndOpenNoteTab(std::shared_ptr<NoteEntry> entry) = 0;
    // Closes the tab without asking and without leaving the registry.
    virtual QCoro::Task<void> closeTabQuietly(int index) = 0;
    virtual void removeTabsOfMovedNotes(const QSet<QString>& files) = 0;
    // A sub-window's "open_note"; false when there is no such note.
    virtual QCoro::Task<bool> activateOrOpenPath(QString path) = 0;
    virtual void reloadNote(int index) = 0;
    virtual void showTabsSnack(const QString& text) = 0;
    // How the tabs reach the other windows once the channel listens.
    struct TabWindowAccess {
        WindowRegistry* registry = nullptr;
        std::function<QCoro::Task<QList<int>>()> subWindowIds;
        std::function<QCoro::Task<Json>(int windowId, QString method, Json args)> invokeWindow;
        std::function<void(QString)> openLink;
    };
    virtual void giveTabsWindowAccess(TabWindowAccess access) = 0;

    // ---- Links and decks -------------------------------------------------
    virtual void openAttachmentLink(const QString& url) = 0;
    virtual void openWikiLink(const QString& target) = 0;
    virtual void applyConsoleIndexFromWindow(const QString& noteId, int index) = 0;
    virtual void clearDeckConsole(const QString& noteId) = 0;
};
