#pragma once
// The editor's slash menu: a paragraph that starts with "/" offers the insert
// menu's blocks under the caret; a choice removes the typed command and runs
// the block's insert action after the frame.
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class EditorContext;

// What the menu needs of the editor beyond its context.
class EditorSlashMenuHost {
public:
    virtual ~EditorSlashMenuHost() = default;
    // The ids the editor offers for a query (the editor may narrow them).
    virtual QStringList offeredInsertMenuItems(const QString& query) const = 0;
    // The window's overlay: its box, and a global point in its coordinates.
    virtual std::optional<QRectF> overlayRect() const = 0;
    virtual QPointF toOverlay(const QPointF& global) const = 0;
    // The menus the overlay draws changed.
    virtual void menusChanged() = 0;
};

class EditorSlashMenu {
public:
    EditorSlashMenu(EditorContext& context, EditorSlashMenuHost& host);
    EditorSlashMenu(const EditorSlashMenu&) = delete;
    EditorSlashMenu& operator=(const EditorSlashMenu&) = delete;

    struct SlashMenuState {
        bool showing = false;
        QString query;
        QString paragraphId;
        int highlighted = 0;
    };
    SlashMenuState slashMenu_;

    // Ids of the insert menu items the query keeps and the host gave an action for.
    QStringList filterInsertMenuItems(const QString& query) const;
    // Selection listener: opens, updates or closes the menu.
    void checkForSlashCommandTrigger();
    // Top-left of the menu in overlay coordinates; none when it cannot show.
    std::optional<QPointF> slashMenuPosition() const;
    void applySlashSelection(const QString& id);
    void hideWysInsertMenu();

private:
    EditorContext& context_;
    EditorSlashMenuHost& host_;
};
