#pragma once
// What the kinds ask of the other parts of the page: the tabs that restyle
// a note's pane, ask about a kind's style and hold the active note, the
// vault's dialog host and the layout's tiles. The page answers
// (home_page_parts.cpp); without the part concerned a call does nothing.
#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <utility>

class NoteEntry;
class QQuickItem;

class HomePageKindsPeers {
public:
    virtual ~HomePageKindsPeers() = default;

    // Where the kind picker opens; null before the view gave one.
    virtual QQuickItem* dialogHost() const = 0;
    // The library's tiles follow changed kinds and styles.
    virtual void refreshTiles() = 0;

    // ---- Tabs -----------------------------------------------------------------
    virtual bool hasTabs() const = 0;
    // The tabs' question dialog; none when dismissed (or without tabs).
    virtual QCoro::Task<std::optional<QString>> ask(QString title, QString text,
                                                    QList<std::pair<QString, QString>> buttons) = 0;
    virtual void restylePaneOf(const std::shared_ptr<NoteEntry>& note) = 0;
    // The active editor starts a to-do list when its note became a task.
    virtual void insertTodoSkeletonIfTask() = 0;
    virtual void flushCurrentEditorMetaChange() = 0;
    // The note of the active tab; null without tabs.
    virtual std::shared_ptr<NoteEntry> activeTabNote() const = 0;
};
