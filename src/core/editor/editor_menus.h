#pragma once
// What the editor's floating pieces show and where: the selection toolbar, the
// context menu with its submenus, the header field menu and the slash menu.
// Pure decisions, so views only draw and tests need no window.
#include "core/blocks/text_style_palettes.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <utility>

namespace editor_menus {

// ---- Rows -------------------------------------------------------------------
struct MenuRow {
    enum Kind { Action, Submenu, Gap, Caption };
    Kind kind = Action;
    QString id;  // what the row does; the view hands it back on a tap
    QString label;
    QString icon;
    bool enabled = true;
    bool selected = false;
    double gap = 0;  // height of a Gap row
    bool danger = false;  // drawn in the danger colour (deletes)

    static MenuRow action(QString id, QString label, QString icon, bool enabled = true, bool selected = false) {
        return {Action, std::move(id), std::move(label), std::move(icon), enabled, selected, 0};
    }
    static MenuRow submenu(QString id, QString label, QString icon) {
        return {Submenu, std::move(id), std::move(label), std::move(icon), true, false, 0};
    }
    static MenuRow spacer(double height) { return {Gap, {}, {}, {}, true, false, height}; }
    static MenuRow caption(QString label) { return {Caption, {}, std::move(label), {}, true, false, 0}; }
};

// What the context menu knows when it opens; nothing changes while it is open.
struct ContextMenuFlags {
    bool hasRange = false;
    bool hasPasteable = false;
    bool aiAvailable = false;
    bool orderedItem = false;
    bool canExport = false;
};

constexpr double kContextMenuWidth = 260;
constexpr double kContextRowHeight = 38;
constexpr double kSubmenuOverlap = 4;

QList<MenuRow> contextMenuRows(const ContextMenuFlags& flags);
// Offset of a submenu row's top edge from the panel's top.
double contextSubmenuItemTop(const QString& submenuId, const ContextMenuFlags& flags);

// level: 1..6 heading, 0 plain paragraph, none marks no row.
QList<MenuRow> paragraphSubmenuRows(std::optional<int> level);
QList<MenuRow> insertSubmenuRows();
QList<MenuRow> aiSubmenuRows(bool hasRange);
QList<MenuRow> listNumberSubmenuRows(bool hasOwnStartNumber);
// The Format submenu's fixed rows; the colour panels and the size row sit
// under their captions ("highlightPanel", "textColorPanel", "fontSizeRow").
QList<MenuRow> formatSubmenuRows(bool hasRange);
QList<MenuRow> headerFieldMenuRows(bool hasSelection, bool hasPaste);

struct SubmenuFrame {
    QString title;
    double width = 0;
    double height = 0;  // used only for placement
};
// "format", "paragraph", "insert", "ai", "listNumber".
SubmenuFrame submenuFrame(const QString& submenuId);

// ---- Placement --------------------------------------------------------------
struct ContextMenuPlacement {
    double left = 0;
    double top = 0;
    double estimatedHeight = 0;
    double availableHeight = 0;
    bool needsScroll = false;
};
// All in overlay coordinates; W×H the overlay, topLimit/bottomLimit the
// padded band the menu stays in.
ContextMenuPlacement placeContextMenu(const QSizeF& overlay, QPointF pointer, double topLimit, double bottomLimit,
                                      const ContextMenuFlags& flags);
QPointF placeSubmenu(double mainLeft, double mainTop, double itemTop, double width, double height, double overlayWidth,
                     double topLimit, double bottomLimit);

struct ToolbarPlacement {
    double left = 0;
    double top = 0;
    double maxWidth = 0;
    double estimatedHeight = 0;
};
// submenu: "", "highlight", "textColor", "ai" or "align".
ToolbarPlacement placeSelectionToolbar(const QSizeF& window, const QRectF& selection, bool expanded,
                                       const QString& submenu);

constexpr double kHeaderFieldMenuWidth = 180;
QRectF placeHeaderFieldMenu(const QSizeF& screen, QPointF pointer, int rowCount);

constexpr double kSlashMenuWidth = 248;
constexpr double kSlashMenuMaxHeight = 340;
// caretRect in overlay coordinates.
QPointF placeSlashMenu(const QRectF& caretRect, const QSizeF& overlay, int itemCount);

// ---- Slash trigger ----------------------------------------------------------
// The word after a slash at offset 0 when the text before the caret is "/"
// followed only by ASCII word characters; none otherwise.
std::optional<QString> slashQuery(const QString& textBeforeCaret);

// ---- Colours ----------------------------------------------------------------
// The 22 palette keys' names in the interface's language; any other text as is.
QString colorLabelFor(const QString& key);
// Moves the hex to the front; at most 3 stay.
void pushRecentColor(QStringList& list, const QString& hex);
// (hex without "#", display name) for each key the palette holds, in key order.
QList<std::pair<QString, QString>> buildColorRow(const QList<blocks::PaletteEntry>& palette, const QStringList& keys);
QStringList warmKeys(const QList<blocks::PaletteEntry>& palette);
QStringList coolKeys(const QList<blocks::PaletteEntry>& palette);
// A recent colour's name: highlight palette, else text palette, else its digits.
QString recentColorName(const QString& hex);

// ---- Font size --------------------------------------------------------------
const QList<double>& fontSizePresets();
constexpr double kCustomFontSizeMin = 8;
constexpr double kCustomFontSizeMax = 96;
// Whole numbers without decimals, others with one.
QString formatFontSize(double size);
// A custom size typed into the dialog; none keeps the dialog open.
std::optional<double> parseCustomFontSize(const QString& text);
struct FontSizeSegment {
    QString key;
    QString label;
    QString tooltip;
    double scale = 1;
};
QList<FontSizeSegment> formatFontSizeSegments();

// ---- Start number dialog ----------------------------------------------------
// Enter: a whole number of at least 1 closes with it, anything else keeps the
// dialog open (none). OK: the same number, or none closing without a change.
std::optional<qint64> parseStartNumber(const QString& text);

// ---- Format painter ---------------------------------------------------------
constexpr qint64 kPainterDoubleTapMs = 400;
// A tap within 400 ms of the previous one locks the painter (none: no
// previous tap, or one timed apart).
inline bool painterTapLocks(std::optional<qint64> sinceLastTapMs) {
    return sinceLastTapMs && *sinceLastTapMs < kPainterDoubleTapMs;
}

}  // namespace editor_menus
