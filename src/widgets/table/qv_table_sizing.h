#pragma once
// The sizes a user sets on a table: the width mode, the frame's width and
// place, the column widths and row heights being worked on (over the stored
// ones), the divider and frame drags that change them, and their writing
// into the table's metadata. The layout reads them from here.
#include "utils/json.h"
#include "widgets/table/qv_table_types.h"

#include <QtCore/QList>
#include <QtCore/QPointF>

#include <optional>

class QVTableContext;

class QVTableSizing {
public:
    explicit QVTableSizing(QVTableContext& table);

    QVTableWidthMode widthMode() const { return widthMode_; }
    const std::optional<double>& frameWidth() const { return frameWidth_; }
    QVTableFrameAlign frameAlign() const { return frameAlign_; }
    const std::optional<QList<double>>& columnWidthsOverride() const { return columnWidthsOverride_; }
    const std::optional<QList<double>>& rowHeightsOverride() const { return rowHeightsOverride_; }
    // The divider being dragged; -1 for none.
    int resizingCol() const { return resizingCol_; }
    int resizingRow() const { return resizingRow_; }
    bool frameResizing() const { return frameResizing_; }

    // A new node of the table: the working sizes give way to its stored ones.
    void dropOverrides();
    void dropColumnWidths() { columnWidthsOverride_.reset(); }
    // The frame width the table stores, when none is set here yet.
    void adoptStoredFrameWidth(double width) {
        if (!frameWidth_) frameWidth_ = width;
    }

    void setWidthFitContent();
    void autoFitAllRows();
    void resetTableWidth();
    void setFrameAlign(QVTableFrameAlign align);
    void persistColumnWidths();
    void persistRowHeights();
    void persistFrameWidth();

    // Divider drags of the header strips.
    void columnResizeStart(int col);
    void columnResizeUpdate(int col, double dx);
    void columnResizeEnd(int col);
    void columnResizeDoubleTap(int col);
    void rowResizeStart(int row);
    void rowResizeUpdate(int row, double dy);
    void rowResizeEnd(int row);
    void rowResizeDoubleTap(int row);
    // The pointer that pressed a divider went: the drag ends there.
    void endDividerDrags() { resizingCol_ = resizingRow_ = -1; }
    // The frame drag, through the routed pointer.
    bool tableResizePointerDown(Qt::MouseButtons buttons, const QPointF& global);
    void tableResizePointerMove(const QPointF& global);
    void tableResizePointerUp();

private:
    void storeMetadata(const char* key, Json value, bool markDirty = true);
    int rows() const;
    int cols() const;

    QVTableContext& table_;
    QVTableWidthMode widthMode_ = QVTableWidthMode::fitWindow;
    std::optional<double> frameWidth_;
    QVTableFrameAlign frameAlign_ = QVTableFrameAlign::left;
    bool frameResizing_ = false;
    std::optional<QPointF> resizeDownPosition_;
    std::optional<double> resizeStartWidth_;
    std::optional<QList<double>> resizeStartColumnWidths_;
    std::optional<QList<double>> columnWidthsOverride_;
    int resizingCol_ = -1;
    std::optional<QList<double>> rowHeightsOverride_;
    int resizingRow_ = -1;
};
