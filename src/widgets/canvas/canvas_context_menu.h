#pragma once
// The whiteboard's right-click menu without its view: the rows of the node,
// edge and canvas menus with their conditions, the small maps from the
// shared tables' keys to actions, and where the menu and its submenus open.
// The board carries out what the menu returns.
#include "models/canvas/canvas_data.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <functional>
#include <optional>

enum class CanvasMenuAction {
    addTextNode,
    addNoteRefNode,
    editNode,
    changeColor,
    editEdgeLabel,
    changeEdgeColor,
    openNote,
    collapseToggle,
    deleteSelected,
    groupSelected,
    fitToView,
    fitReadable,
    copy,
    paste,
    cut,
    duplicate,
    alignLeft,
    alignRight,
    alignTop,
    alignBottom,
    alignCenterH,
    alignCenterV,
    distributeH,
    distributeV,
    distributeSpaceH,
    distributeSpaceV,
    togglePin,
    tidySelection,
    autoLayoutAuto,
    autoLayoutPresetFlowchart,
    autoLayoutPresetMindmap,
    autoLayoutPresetNetwork,
    autoLayoutPresetOrgChart,
    autoLayoutPresetLogicTree,
    snapToGrid,
    arrowForward,
    arrowBackward,
    arrowBoth,
    arrowNone,
    importJsonCanvas,
    exportJsonCanvas,
    exportPng,
    addWebEmbedNode,
    aiGenerate,
    addImageNode,
    addFileNode,
    shapeRect,
    shapeRounded,
    shapeCircle,
    shapeDiamond,
    shapeCapsule,
    shapeHexagon,
    borderSolid,
    borderDashed,
    borderNone,
    applyStylePreset0,
    applyStylePreset1,
    applyStylePreset2,
    applyStylePreset3,
    applyStylePreset4,
    applyStylePreset5,
    applyStylePreset6,
    applyStylePreset7,
    emojiBadge,
    edgeStyleBezier,
    edgeStyleStraight,
    edgeStyleOrthogonal,
    edgeStyleBracket,
    defaultEdgeStyleBezier,
    defaultEdgeStyleStraight,
    defaultEdgeStyleOrthogonal,
    defaultEdgeStyleBracket,
    applyDefaultStyleToAllEdges,
    edgeWidthThin,
    edgeWidthMedium,
    edgeWidthThick,
    edgeDashedToggle,
    reverseEdgeDirection,
    // Carried out by the board, never offered by the menu.
    addGroup,
    toggleFrame,
};

// 0 to 7 for the eight preset actions, none for any other.
std::optional<int> presetIndexFromAction(CanvasMenuAction action);
// The shared tables' keys to actions; a key no table holds gives none, so
// unknown input never runs a command nobody chose.
std::optional<CanvasMenuAction> canvasAlignModeToAction(const QString& key);
std::optional<CanvasMenuAction> canvasDistributeModeToAction(const QString& key);
std::optional<CanvasMenuAction> canvasEdgeStyleToAction(const QString& key);
std::optional<CanvasMenuAction> canvasDefaultEdgeStyleToAction(const QString& key);
std::optional<CanvasMenuAction> canvasLayoutPresetIdToAction(const QString& id);
// A preset's label by its id; an id without one shows itself.
QString canvasPresetLabel(const QString& id);

struct CanvasMenuItem {
    std::optional<CanvasMenuAction> action;
    QString icon;
    QString label;
    QString shortcut;
    QString trailing;
    bool isDivider = false;
    bool hasSubmenu = false;
    bool disabled = false;
    QList<CanvasMenuItem> children;
    // Run instead of completing with an action (the group rows).
    std::function<void()> callback;

    static CanvasMenuItem divider();
    // A row with an action, a callback row, a dimmed row, a submenu.
    static CanvasMenuItem plain(CanvasMenuAction action, QString icon, QString label, QString shortcut = {},
                                QString trailing = {});
    static CanvasMenuItem withCallback(QString icon, QString label, std::function<void()> callback);
    static CanvasMenuItem dimmed(QString label);
    static CanvasMenuItem submenu(QString icon, QString label, QList<CanvasMenuItem> children);
};

struct CanvasGroupTarget {
    QString id;
    QString label;
};

struct CanvasContextMenuInputs {
    bool aiAvailable = false;
    bool nodeInGroup = false;
    std::optional<QString> parentGroupLabel;
    const CanvasData* data = nullptr;
    std::function<QList<CanvasGroupTarget>()> groupTargets;
    bool canPaste = false;
    std::optional<QString> edgeId;
    std::optional<CanvasNode> node;
    std::function<void(const QString& groupId)> onAddToGroup;
    std::function<void()> onRemoveFromGroup;
    QStringList selectedIds;
    bool snapToGrid = false;
};

// The rows for what lies under the pointer: a node, else an edge, else the canvas.
QList<CanvasMenuItem> buildCanvasContextMenu(const CanvasContextMenuInputs& in);
// The rows whose action the board can carry out; a submenu left empty goes,
// and so do dividers left leading, trailing or doubled.
QList<CanvasMenuItem> keepOffered(QList<CanvasMenuItem> rows, const std::function<bool(CanvasMenuAction)>& offered);

namespace canvas_context_menu {
constexpr double kWidth = 240;
constexpr double kSubmenuWidth = 210;
constexpr double kRowHeight = 36;
constexpr double kDividerHeight = 9;
constexpr double kInset = 4;
constexpr double kMargin = 8;

double panelHeight(const QList<CanvasMenuItem>& rows);
// The top of row `index` inside its panel.
double rowTop(const QList<CanvasMenuItem>& rows, int index);
// The menu's top-left for a press at `at` (overlay coordinates), kept 8 inside.
QPointF menuOrigin(QPointF at, double height, QSizeF overlay);
// A submenu beside the menu at `menu`, level with its row, on the left when
// the right has no room.
QPointF submenuOrigin(QPointF menu, double itemTop, double height, QSizeF overlay);
}  // namespace canvas_context_menu
