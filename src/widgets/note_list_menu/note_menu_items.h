#pragma once
// The entry lists of the note menus: the single-note menu, the selection's
// menu and their "More..." submenus. Plain values, so the lists are checked
// without a window; the menu turns them into frosted entries when it opens.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <memory>

class NoteEntry;

// One row of a first-level note menu; a divider carries no id.
struct NoteMenuEntry {
    QString id;
    QString label;
    QString icon;
    QColor color;  // invalid: the menu's own text colour
    QString shortcutHint;
    bool divider = false;
};

// One item of a "More..." submenu.
struct MoreMenuItem {
    QString id;
    QString label;
    QString icon;
    QString group;
    QString shortcutHint;
};

namespace NoteMenuItems {

inline constexpr double kMenuWidth = 250;
inline constexpr double kMoreMenuWidth = 260;
inline constexpr double kMenuMaxHeight = 480;

QList<NoteMenuEntry> buildSingleSelect(const NoteEntry& entry, bool showOpenInNewWindow);
QList<MoreMenuItem> buildSingleSelectMore();
QList<NoteMenuEntry> buildMultiSelect(const QList<std::shared_ptr<NoteEntry>>& selectedNotes, int count);
QList<MoreMenuItem> buildMultiSelectMore(int count);

// Rows whose action nobody handles are left out, "More..." too when its
// submenu would be empty; dividers that end up leading, trailing or doubled go.
QList<NoteMenuEntry> keepHandled(QList<NoteMenuEntry> entries, const std::function<bool(const QString&)>& handled,
                                 bool moreHasItems);
QList<MoreMenuItem> keepHandled(QList<MoreMenuItem> items, const std::function<bool(const QString&)>& handled);

// The submenu's rows: a header (preceded by a divider past the first) each
// time the group changes, then the items. Headers and dividers carry no id.
struct MoreMenuRow {
    enum class Kind { divider, header, item };
    Kind kind = Kind::item;
    QString id;
    QString label;
    QString icon;
    QString shortcutHint;
};
QList<MoreMenuRow> moreMenuRows(const QList<MoreMenuItem>& items);

}  // namespace NoteMenuItems
