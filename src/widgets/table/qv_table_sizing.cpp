#include "widgets/table/qv_table_sizing.h"

#include "core/doc_editor/editor.h"
#include "core/table/table_edit_host.h"
#include "core/table/table_edit_requests.h"
#include "core/table/table_metadata.h"
#include "widgets/table/qv_table_context.h"

#include <QtGui/QFont>

#include <algorithm>
#include <cmath>

QVTableSizing::QVTableSizing(QVTableContext& table) : table_(table) {}

int QVTableSizing::rows() const { return table_.node() ? table_.node()->rowCount() : 0; }

int QVTableSizing::cols() const { return table_.node() ? table_.node()->colCount() : 0; }

void QVTableSizing::dropOverrides() {
    columnWidthsOverride_.reset();
    rowHeightsOverride_.reset();
}

void QVTableSizing::setWidthFitContent() {
    QList<double> fitted;
    const QFont font = table_.cellFont(1, true);
    for (int c = 0; c < cols(); ++c) fitted << table_.calculateAutoFitWidth(c, font);
    widthMode_ = QVTableWidthMode::fitContent;
    columnWidthsOverride_ = fitted;
    table_.partChanged();
    persistColumnWidths();
}

void QVTableSizing::autoFitAllRows() {
    QList<double> fitted;
    for (int r = 0; r < rows(); ++r) fitted << table_.calculateAutoFitHeight(r, table_.cellFont(r, true));
    rowHeightsOverride_ = fitted;
    persistRowHeights();
    table_.partChanged();
}

void QVTableSizing::resetTableWidth() {
    widthMode_ = QVTableWidthMode::fitWindow;
    table_.partChanged();
}

void QVTableSizing::setFrameAlign(QVTableFrameAlign align) {
    if (align == frameAlign_) return;
    frameAlign_ = align;
    table_.partChanged();
    if (align != QVTableFrameAlign::left && widthMode_ == QVTableWidthMode::fitWindow && !columnWidthsOverride_) {
        setWidthFitContent();
    } else if (align == QVTableFrameAlign::left && widthMode_ == QVTableWidthMode::fitContent && !frameWidth_) {
        widthMode_ = QVTableWidthMode::fitWindow;
        columnWidthsOverride_.reset();
        table_.partChanged();
        storeMetadata(table::metakey::kColumnWidths, Json(), false);
    }
}

void QVTableSizing::storeMetadata(const char* key, Json value, bool markDirty) {
    docedit::Editor* editor = table_.editor();
    const table::TableNodePtr& node = table_.node();
    if (!editor || !node) return;
    editor->execute(docedit::request<table::QVUpdateTableMetadataRequest>(node->id(), QString::fromLatin1(key),
                                                                           std::move(value)));
    if (table::QVTableEditHost* host = table_.host(); markDirty && host) host->markDocumentDirty();
}

void QVTableSizing::persistColumnWidths() {
    if (!columnWidthsOverride_) return;
    Json list = Json::array();
    for (double w : *columnWidthsOverride_) list.push_back(qint64(std::round(w)));
    storeMetadata(table::metakey::kColumnWidths, std::move(list));
}

void QVTableSizing::persistRowHeights() {
    if (!rowHeightsOverride_) return;
    Json list = Json::array();
    for (double h : *rowHeightsOverride_) list.push_back(qint64(std::round(h)));
    storeMetadata(table::metakey::kRowHeights, std::move(list));
}

void QVTableSizing::persistFrameWidth() {
    storeMetadata(table::metakey::kFrameWidth, frameWidth_ ? Json(qint64(std::round(*frameWidth_))) : Json());
}

void QVTableSizing::columnResizeStart(int col) {
    resizingCol_ = col;
    if (!columnWidthsOverride_) columnWidthsOverride_ = table_.laidOutColumnWidths();
    table_.partChanged();
}

void QVTableSizing::columnResizeUpdate(int col, double dx) {
    if (resizingCol_ != col || !columnWidthsOverride_ || col < 0 || col >= columnWidthsOverride_->size()) return;
    (*columnWidthsOverride_)[col] = std::clamp((*columnWidthsOverride_)[col] + dx, 60.0, 800.0);
    table_.partChanged();
}

void QVTableSizing::columnResizeEnd(int col) {
    if (resizingCol_ != col) return;
    persistColumnWidths();
    resizingCol_ = -1;
    table_.partChanged();
}

void QVTableSizing::columnResizeDoubleTap(int col) {
    const double w = table_.calculateAutoFitWidth(col, table_.cellFont(1, true));
    if (!columnWidthsOverride_) columnWidthsOverride_ = table_.laidOutColumnWidths();
    if (col >= 0 && col < columnWidthsOverride_->size()) (*columnWidthsOverride_)[col] = w;
    table_.partChanged();
    persistColumnWidths();
}

void QVTableSizing::rowResizeStart(int row) {
    resizingRow_ = row;
    if (!rowHeightsOverride_) rowHeightsOverride_ = table_.getAllRowHeights(rows());
    table_.partChanged();
}

void QVTableSizing::rowResizeUpdate(int row, double dy) {
    if (resizingRow_ != row || !rowHeightsOverride_ || row < 0 || row >= rowHeightsOverride_->size()) return;
    (*rowHeightsOverride_)[row] = std::clamp((*rowHeightsOverride_)[row] + dy, 28.0, 500.0);
    table_.partChanged();
}

void QVTableSizing::rowResizeEnd(int row) {
    if (resizingRow_ != row) return;
    persistRowHeights();
    resizingRow_ = -1;
    table_.partChanged();
}

void QVTableSizing::rowResizeDoubleTap(int row) {
    const double h = table_.calculateAutoFitHeight(row, table_.cellFont(1, true));
    if (!rowHeightsOverride_) rowHeightsOverride_ = table_.getAllRowHeights(rows());
    if (row >= 0 && row < rowHeightsOverride_->size()) (*rowHeightsOverride_)[row] = h;
    table_.partChanged();
    persistRowHeights();
}

bool QVTableSizing::tableResizePointerDown(Qt::MouseButtons buttons, const QPointF& global) {
    if (buttons != Qt::LeftButton || cols() < 1) return false;
    resizeDownPosition_ = global;
    const double w = table_.availableWidth();
    resizeStartWidth_ = frameWidth_ ? *frameWidth_ : (w > 0 ? w : 800.0);
    resizeStartColumnWidths_ =
        table_.laidOutColumnWidths().size() == cols() ? table_.laidOutColumnWidths() : table_.getAllColumnWidths(cols());
    frameResizing_ = true;
    table_.partChanged();
    return true;
}

void QVTableSizing::tableResizePointerMove(const QPointF& global) {
    if (!resizeDownPosition_ || !resizeStartWidth_ || !resizeStartColumnWidths_) return;
    const double upper = table_.availableWidth() > 0 ? table_.availableWidth() : 20000.0;
    const double start = *resizeStartWidth_;
    const double next = std::clamp(start + (global.x() - resizeDownPosition_->x()), std::min(360.0, upper), upper);
    const double ratio = start > 0 ? next / start : 1.0;
    QList<double> widths;
    for (int c = 0; c < cols(); ++c) {
        widths << (c < resizeStartColumnWidths_->size()
                       ? std::clamp(resizeStartColumnWidths_->at(c) * ratio, 60.0, 2000.0)
                       : 140.0);
    }
    frameWidth_ = next;
    columnWidthsOverride_ = widths;
    table_.partChanged();
}

void QVTableSizing::tableResizePointerUp() {
    resizeDownPosition_.reset();
    resizeStartWidth_.reset();
    resizeStartColumnWidths_.reset();
    if (!table_.mounted()) return;
    frameResizing_ = false;
    table_.partChanged();
    persistColumnWidths();
    persistFrameWidth();
}
