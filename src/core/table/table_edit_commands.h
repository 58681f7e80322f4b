#pragma once
// What each table edit does to a node. Every operation returns the new node,
// or null when the edit does not apply (then the document is left alone).
// Row and column edits carry the table's per-row, per-column and per-cell
// settings with the rows and columns they belong to, so formatting never
// lands on another cell.
#include "core/table/qv_table_node.h"
#include "core/table/table_edit_requests.h"

namespace table {

TableNodePtr withCellText(const QVTableNode& node, int row, int col, const QString& text);
TableNodePtr withRowInserted(const QVTableNode& node, int index);
TableNodePtr withRowRemoved(const QVTableNode& node, int index);
TableNodePtr withColumnInserted(const QVTableNode& node, int index);
TableNodePtr withColumnRemoved(const QVTableNode& node, int index);
TableNodePtr withRowMoved(const QVTableNode& node, int from, int to);
TableNodePtr withColumnMoved(const QVTableNode& node, int from, int to);
TableNodePtr withCellsMerged(const QVTableNode& node, int startRow, int startCol, int endRow, int endCol);
TableNodePtr withCellsUnmerged(const QVTableNode& node, int row, int col);
// The first row is a header and stays.
TableNodePtr withRowsSorted(const QVTableNode& node, int col, bool ascending);
TableNodePtr withMetadataEntry(const QVTableNode& node, const QString& key, const Json& value);
TableNodePtr withCellImage(const QVTableNode& node, int row, int col, const std::optional<QString>& imageRef);
// Null when no write lands inside the table or an image write changes nothing.
TableNodePtr withCells(const QVTableNode& node, const QList<QVTableCellWrite>& writes);

// The order the sort puts two keys in: numbers by value when both read as
// numbers, else code unit by code unit. <0, 0 or >0.
int compareSortKeys(const QString& a, const QString& b);

}  // namespace table
