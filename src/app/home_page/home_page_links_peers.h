#pragma once
// What the links ask of the other parts of the page: the notes the explorer
// shows, the tabs that open a target, ask about a missing one and scroll to
// a place, and the library's scan after a note is made. The page answers
// (home_page_parts.cpp); without the part concerned a call does nothing.
#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <utility>

class NoteEntry;

class HomePageLinksPeers {
public:
    virtual ~HomePageLinksPeers() = default;

    // The notes the explorer lists now, after its filters.
    virtual QList<std::shared_ptr<NoteEntry>> explorerNotes() const = 0;
    virtual QCoro::Task<void> scanLibrary() = 0;

    // ---- Tabs ---------------------------------------------------------------
    virtual bool hasTabs() const = 0;
    virtual void showTabsSnack(const QString& text) = 0;
    // The tabs' question dialog; none when dismissed (or without tabs).
    virtual QCoro::Task<std::optional<QString>> ask(QString title, QString text,
                                                    QList<std::pair<QString, QString>> buttons) = 0;
    virtual QCoro::Task<void> openNoteInTab(std::shared_ptr<NoteEntry> entry) = 0;
    // The block the next opened note scrolls to.
    virtual void setPendingScrollBlockId(std::optional<QString> blockId) = 0;
    virtual void scrollToBlockId(const QString& blockId) = 0;
};
