#pragma once
// The narrow layout's bars: the bottom navigation bar, the keyboard toolbar
// over the on-screen keyboard (or the canvas bar while a whiteboard is being
// edited) and the sheets its buttons open. Plain rules, checked without a
// window.
#include "ui/sidebar/activity_item.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <chrono>

namespace mobile_bars {

// ---- Bottom navigation bar ----------------------------------------------------
constexpr double kBarRow = 60.0;
constexpr double kAccessoryStrip = 38.0;
// 72 px, or 110 px with the signals strip above the items.
double bottomBarHeight(bool accessory);
// No item is drawn selected while the editor is in front.
bool itemSelected(ActivityItem item, ActivityItem current, bool sidebarCollapsed);
// The signals strip: with the list in front, outside More, with notes listed.
bool accessoryShown(bool sidebarCollapsed, ActivityItem current, int listedCount);
// What a tap does: make the item current with the list in front, or, on the
// current item with the list in front, bring the editor forward.
enum class NavTap { show, collapse };
NavTap navTap(ActivityItem item, ActivityItem current, bool sidebarCollapsed);

// ---- Keyboard toolbar ---------------------------------------------------------
struct ToolbarInputs {
    bool narrow = true;
    bool chatOpen = false;
    double keyboardInset = 0;
    bool canvas = false;
    bool editorFocused = false;
    bool focusMode = false;
    double safeBottom = 0;
    double width = 400;
    double height = 800;
    bool hasPane = false;
    bool penAvailable = false;
};
enum class Toolbar { none, canvasBar, keyboard };
struct ToolbarDecision {
    Toolbar shown = Toolbar::none;
    // Distance of the keyboard toolbar from the window's bottom edge.
    double bottom = 0;
    bool compact = false;
    bool landscape = false;
};
ToolbarDecision decideToolbar(const ToolbarInputs& in);

struct Button {
    QString id;  // "" for a divider, "space" for the flexible gap
    QString icon;
    QString tooltip;
    bool enabled = true;
};
// Left to right; Handwrite only for a pane that can take page ink, Undo,
// Redo and Find only in landscape. Without a pane only Hide Keyboard acts.
QList<Button> toolbarButtons(const ToolbarInputs& in);
QVariantList toMaps(const QList<Button>& buttons);

// ---- Sheets -------------------------------------------------------------------
// Four columns when the screen is wider than tall, else two.
int gridColumns(double width, double height);
// A grid tile runs its action this long after its sheet closed.
constexpr std::chrono::milliseconds kGridActionDelay{250};
struct SheetItem {
    QString id;
    QString icon;
    QString label;
};
// Paste, Paste Plain Text, Undo, Redo, Find, Copy All, Note History, and
// Handwrite for a pane that can take page ink.
QList<SheetItem> moreSheetItems(bool penAvailable);
// The fourteen insertions, less those whose block is not built here.
QList<SheetItem> insertSheetItems(const QStringList& unbuilt);
// "Heading 1".."Heading 6", then "Clear Heading" (level 0).
struct HeadingRow {
    int level = 0;
    QString label;
    int fontSize = 0;
    int weight = 0;
};
QList<HeadingRow> headingRows();
QVariantList toMaps(const QList<SheetItem>& items);

// ---- Canvas bar's more sheet ---------------------------------------------------
struct CanvasFacts {
    bool present = false;  // the whiteboard is still there
    bool hasSelection = false;
    int nodeCount = 0;
    int selectedNodes = 0;
    bool hasClipboard = false;
    bool aiAvailable = false;
};
struct CanvasTile {
    QString id;  // "" for a divider
    bool enabled = true;
};
QList<CanvasTile> canvasMoreTiles(const CanvasFacts& facts);
// The bar's select button: clears a selection of nodes or edges, else selects all.
bool canvasSelectClears(const CanvasFacts& facts);

}  // namespace mobile_bars
