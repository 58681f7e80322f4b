#include "core/table/table_edit_host.h"

#include "core/table/table_edit_requests.h"

namespace table {

void QVTableEditHost::insertColumn(int index, const QString& tableId) {
    applyTableMutation(tabletag::kColInsert, {docedit::request<QVInsertTableColumnRequest>(tableId, index)});
}

void QVTableEditHost::insertRow(int index, const QString& tableId) {
    applyTableMutation(tabletag::kRowInsert, {docedit::request<QVInsertTableRowRequest>(tableId, index)});
}

void QVTableEditHost::removeColumn(int index, const QString& tableId) {
    applyTableMutation(tabletag::kColRemove, {docedit::request<QVRemoveTableColumnRequest>(tableId, index)});
}

void QVTableEditHost::removeRow(int index, const QString& tableId) {
    applyTableMutation(tabletag::kRowRemove, {docedit::request<QVRemoveTableRowRequest>(tableId, index)});
}

void QVTableEditHost::moveColumn(int from, const QString& tableId, int to) {
    if (from == to) return;
    applyTableMutation(tabletag::kColMove, {docedit::request<QVMoveTableColumnRequest>(tableId, from, to)});
}

void QVTableEditHost::moveRow(int from, const QString& tableId, int to) {
    if (from == to) return;
    applyTableMutation(tabletag::kRowMove, {docedit::request<QVMoveTableRowRequest>(tableId, from, to)});
}

void QVTableEditHost::mergeCells(int endCol, int endRow, const QString& tableId, int startCol, int startRow) {
    applyTableMutation(tabletag::kMerge,
                       {docedit::request<QVMergeTableCellsRequest>(tableId, startRow, startCol, endRow, endCol)});
}

void QVTableEditHost::unmergeCells(int col, const QString& tableId, int row) {
    applyTableMutation(tabletag::kUnmerge, {docedit::request<QVUnmergeTableCellsRequest>(tableId, row, col)});
}

void QVTableEditHost::sortByColumn(bool ascending, int col, bool, const QString& tableId) {
    applyTableMutation(tabletag::kSort, {docedit::request<QVSortTableByColumnRequest>(tableId, col, ascending, true)});
}

void QVTableEditHost::updateCellImage(int col, const QString& tableId, const std::optional<QString>& imageRef,
                                      int row) {
    applyTableMutation(tabletag::kCellImage,
                       {docedit::request<QVUpdateTableCellImageRequest>(tableId, row, col, imageRef)});
}

void QVTableEditHost::updateCellText(int col, const QString& text, const QString& tableId, int row) {
    applyTableMutation(tabletag::kCell, {docedit::request<QVUpdateTableCellTextRequest>(tableId, row, col, text)});
}

}  // namespace table
