#pragma once
// What the note passwords ask of the other parts of the page: the tabs that
// hold protected notes, the vault's dialog host and the tag edits waiting
// for a locked note. The page answers (home_page_parts.cpp).
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>

class NoteEntry;
class QQuickItem;
namespace library {
class LibraryTagHooks;
}

class HomePageNotePasswordsPeers {
public:
    virtual ~HomePageNotePasswordsPeers() = default;

    // Where the unlock-note dialog opens; null before the view gave one.
    virtual QQuickItem* dialogHost() const = 0;
    // The library's tag edits kept for locked notes; null without a library.
    virtual library::LibraryTagHooks* tagHooks() const = 0;

    // ---- Tabs (nothing without a tabs part) -------------------------------
    virtual void showTabsSnack(const QString& text) = 0;
    // Every pane of a protected note starts its save chain.
    virtual void flushProtectedPanes() = 0;
    virtual void closeProtectedTabs() = 0;
    virtual void saveSessionState() = 0;
    // The re-masked current note is asked for again, then the panes rebuild.
    virtual void reloadMaskedCurrent(std::shared_ptr<NoteEntry> current) = 0;
};
