#pragma once
// What a drawing block's context menus offer and how a drawing is written
// to a file: the entries of the block's menu (outside edit mode) and of the
// drawing's own menu (while editing), each ending in one action, and the
// SVG, PNG and JPG files of an export.
#include "core/ink/ink_raster_exporter.h"
#include "models/decoration.h"
#include "models/ink/ink_canvas_attrs.h"
#include "models/ink/ink_entity.h"
#include "models/ink/ink_stroke.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

enum class InkContextAction {
    toggleEditing,
    selectionCut,
    selectionCopy,
    selectionDelete,
    paste,
    undo,
    redo,
    toggleNavMode,
    resetView,
    copyPng,
    exportPng,
    exportJpg,
    exportSvg,
    clear,
    deleteBlock
};

// One row of a menu; no action and no label make a divider.
struct InkContextEntry {
    std::optional<InkContextAction> action;
    QString icon;
    QString label;
    bool enabled = true;
    bool checked = false;
    bool destructive = false;
    bool divider() const { return !action && label.isEmpty(); }
};

struct InkContextMenuState {
    bool readOnly = false;
    bool canUndo = false;
    bool canRedo = false;
    // Strokes on the drawing (fills and text boxes alone do not count).
    bool hasStrokes = false;
    bool canResetView = false;
    bool navMode = false;
    bool hasSelection = false;
    // The in-process ink clipboard holds something.
    bool canPaste = false;
};

// The block's menu outside edit mode.
QList<InkContextEntry> inkBlockMenuEntries(const InkContextMenuState& s);
// The drawing's menu while editing.
QList<InkContextEntry> inkContextMenuEntries(const InkContextMenuState& s);

// "ink_canvas_" + the time in milliseconds + "." + the format.
QString inkExportFileName(qint64 msSinceEpoch, const QString& format);

struct InkExportInput {
    InkCanvasAttrs attrs;
    QList<Decoration> decorations;
    InkEntityList extraEntities;
    QColor paperColor;
    // The strokes of visible layers.
    QList<InkStroke> strokes;
};

// Renders the drawing as "svg", "png" or "jpg" and writes it to `path`
// through a temporary file renamed over the old one, so a failed write
// leaves an earlier file as it was. The error's text; empty on success.
QString writeInkExportFile(const QString& path, const QString& format, const InkExportInput& in);
// The transparent PNG of the clipboard copy: strokes, fills, text boxes and
// decorations without the paper.
InkExportResult inkClipboardPng(const InkExportInput& in);
