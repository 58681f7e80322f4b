#pragma once
// What a part of the table (the fill handle, the formula aids) sees of it:
// its node and host, the open cell edit, hit tests and the selection, and a
// way to say that its own state changed. Parts never include the table's
// state header.
#include "core/table/qv_table_node.h"
#include "core/table/table_metadata.h"
#include "utils/timer_source.h"
#include "widgets/table/qv_table_types.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <memory>
#include <optional>

class QFont;
namespace docedit {
class Editor;
}

namespace table {
class QVTableEditHost;
}
class QColor;
class QVTableAutoFill;
class QVTableCellEditor;
class QVTableFormulaEditing;
class QVTableMenuPresenter;
class QVTableSelection;
class QVTableSizing;

class QVTableContext {
public:
    virtual ~QVTableContext() = default;

    virtual const table::TableNodePtr& node() const = 0;
    virtual table::QVTableEditHost* host() const = 0;
    virtual const std::shared_ptr<TimerSource>& timers() const = 0;
    virtual QVTableStateEnvironment& environment() const = 0;
    virtual bool mounted() const = 0;
    virtual docedit::Editor* editor() const = 0;

    // The cell edit: whether one is open, on which cell, its text and caret
    // (-1 without a valid selection).
    virtual bool editingInline() const = 0;
    virtual QVTableCell editedCell() const = 0;
    virtual const QString& editText() const = 0;
    virtual int editCaret() const = 0;
    // Replaces the edit's text and puts a collapsed selection at `caret`,
    // without telling anyone: the part says what changed after.
    virtual void setEditBuffer(const QString& text, int caret) = 0;
    virtual void focusCellEditor() = 0;
    // Writes a changed text and closes the edit.
    virtual void commitCellEdit() = 0;

    // The other parts.
    virtual QVTableSelection& selection() const = 0;
    virtual QVTableCellEditor& cellEditor() const = 0;
    virtual QVTableFormulaEditing& formulas() const = 0;
    virtual QVTableAutoFill& autoFill() const = 0;
    virtual QVTableSizing& sizing() const = 0;
    virtual QVTableMenuPresenter& menus() const = 0;
    // Moves the active cell (a wrap past the last cell adds a row), tells the
    // host which it is, and puts the document's selection on the table.
    virtual void moveActiveCell(int dRow, int dCol, bool extend, bool wrap) = 0;
    virtual void notifyActiveCell() = 0;
    virtual void selectThisNode() = 0;
    virtual std::optional<table::MergedRegion> getMergedRegionAt(int row, int col) const = 0;
    // A column's alignment; setting one writes it as one edit.
    virtual QVColumnAlign getColumnAlign(int col) const = 0;
    virtual void setColumnAlign(int col, QVColumnAlign align) = 0;
    // The text colour at an opacity.
    virtual QColor ink(double opacity) const = 0;
    // The cell under a point in grid coordinates.
    virtual QVTableCell cellAt(const QPointF& gridPos) const = 0;
    // A cell's size on average, for hit tests of rows not laid out.
    virtual QSizeF averageCellSize() const = 0;
    // A rectangle from `anchor` with `active` as the active cell.
    virtual void selectRect(QVTableCell anchor, QVTableCell active) = 0;
    // Moves a row or a column to another index, as one edit.
    virtual void moveRowTo(int from, int to) = 0;
    virtual void moveColumnTo(int from, int to) = 0;
    // Sizes: what the last layout gave the columns and the table, what each
    // column and row has now, and what fits a column's or a row's text.
    virtual const QVTableLayout& lastLayout() const = 0;
    virtual const QList<double>& laidOutColumnWidths() const = 0;
    virtual double availableWidth() const = 0;
    virtual QList<double> getAllColumnWidths(int count) const = 0;
    virtual QList<double> getAllRowHeights(int count) const = 0;
    virtual QFont cellFont(int row, bool boldHeader) const = 0;
    virtual double calculateAutoFitWidth(int col, const QFont& font) const = 0;
    virtual double calculateAutoFitHeight(int row, const QFont& font) const = 0;

    // The columns' horizontal scroll.
    virtual double hOffset() const = 0;
    virtual double hMaxExtent() const = 0;
    virtual void setHOffset(double x) = 0;

    // The part's state changed: lay out and repaint.
    virtual void partChanged() = 0;
};
