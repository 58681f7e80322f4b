#pragma once
// The table's edit requests. Each names the table by node id and says what to
// change; qvTableRequestHandler turns it into a command that replaces the
// table node by a new one with the same id. Row and column indexes are 0-based.
#include "core/doc_editor/edit_requests.h"
#include "utils/json.h"

#include <optional>

namespace table {

#define QVTABLE_REQUEST_NAME(n) \
    QString name() const override { return QStringLiteral(n); }

struct QVUpdateTableCellTextRequest : docedit::EditRequest {
    QVUpdateTableCellTextRequest(QString nodeId, int row, int col, QString text)
        : nodeId(std::move(nodeId)), row(row), col(col), text(std::move(text)) {}
    QVTABLE_REQUEST_NAME("QVUpdateTableCellText")
    QString nodeId;
    int row;
    int col;
    QString text;
};

struct QVInsertTableRowRequest : docedit::EditRequest {
    QVInsertTableRowRequest(QString nodeId, int index) : nodeId(std::move(nodeId)), index(index) {}
    QVTABLE_REQUEST_NAME("QVInsertTableRow")
    QString nodeId;
    int index;
};

struct QVRemoveTableRowRequest : docedit::EditRequest {
    QVRemoveTableRowRequest(QString nodeId, int index) : nodeId(std::move(nodeId)), index(index) {}
    QVTABLE_REQUEST_NAME("QVRemoveTableRow")
    QString nodeId;
    int index;
};

struct QVInsertTableColumnRequest : docedit::EditRequest {
    QVInsertTableColumnRequest(QString nodeId, int index) : nodeId(std::move(nodeId)), index(index) {}
    QVTABLE_REQUEST_NAME("QVInsertTableColumn")
    QString nodeId;
    int index;
};

struct QVRemoveTableColumnRequest : docedit::EditRequest {
    QVRemoveTableColumnRequest(QString nodeId, int index) : nodeId(std::move(nodeId)), index(index) {}
    QVTABLE_REQUEST_NAME("QVRemoveTableColumn")
    QString nodeId;
    int index;
};

struct QVMoveTableRowRequest : docedit::EditRequest {
    QVMoveTableRowRequest(QString nodeId, int from, int to) : nodeId(std::move(nodeId)), from(from), to(to) {}
    QVTABLE_REQUEST_NAME("QVMoveTableRow")
    QString nodeId;
    int from;
    int to;
};

struct QVMoveTableColumnRequest : docedit::EditRequest {
    QVMoveTableColumnRequest(QString nodeId, int from, int to) : nodeId(std::move(nodeId)), from(from), to(to) {}
    QVTABLE_REQUEST_NAME("QVMoveTableColumn")
    QString nodeId;
    int from;
    int to;
};

// Two opposite corners, in any order.
struct QVMergeTableCellsRequest : docedit::EditRequest {
    QVMergeTableCellsRequest(QString nodeId, int startRow, int startCol, int endRow, int endCol)
        : nodeId(std::move(nodeId)), startRow(startRow), startCol(startCol), endRow(endRow), endCol(endCol) {}
    QVTABLE_REQUEST_NAME("QVMergeTableCells")
    QString nodeId;
    int startRow;
    int startCol;
    int endRow;
    int endCol;
};

// Any cell of the region.
struct QVUnmergeTableCellsRequest : docedit::EditRequest {
    QVUnmergeTableCellsRequest(QString nodeId, int row, int col) : nodeId(std::move(nodeId)), row(row), col(col) {}
    QVTABLE_REQUEST_NAME("QVUnmergeTableCells")
    QString nodeId;
    int row;
    int col;
};

struct QVSortTableByColumnRequest : docedit::EditRequest {
    QVSortTableByColumnRequest(QString nodeId, int col, bool ascending, bool hasHeaderRow = true)
        : nodeId(std::move(nodeId)), col(col), ascending(ascending), hasHeaderRow(hasHeaderRow) {}
    QVTABLE_REQUEST_NAME("QVSortTableByColumn")
    QString nodeId;
    int col;
    bool ascending;
    bool hasHeaderRow;
};

// A null value is stored as null, which every reader takes as missing.
struct QVUpdateTableMetadataRequest : docedit::EditRequest {
    QVUpdateTableMetadataRequest(QString nodeId, QString key, Json value)
        : nodeId(std::move(nodeId)), key(std::move(key)), value(std::move(value)) {}
    QVTABLE_REQUEST_NAME("QVUpdateTableMetadata")
    QString nodeId;
    QString key;
    Json value;
};

struct QVUpdateTableCellImageRequest : docedit::EditRequest {
    QVUpdateTableCellImageRequest(QString nodeId, int row, int col, std::optional<QString> imageRef)
        : nodeId(std::move(nodeId)), row(row), col(col), imageRef(std::move(imageRef)) {}
    QVTABLE_REQUEST_NAME("QVUpdateTableCellImage")
    QString nodeId;
    int row;
    int col;
    std::optional<QString> imageRef;
};

// One cell of a many-cell write. A missing text or image is left as it is;
// an image of none removes the cell's picture.
struct QVTableCellWrite {
    int row = 0;
    int col = 0;
    std::optional<QString> text;
    std::optional<std::optional<QString>> image;
};

// Many cells of one table in one command, so a paste, fill or clear of a wide
// range builds the new node once instead of once per cell. Cells outside the
// table are skipped; a later write of the same cell wins.
struct QVUpdateTableCellsRequest : docedit::EditRequest {
    QVUpdateTableCellsRequest(QString nodeId, QList<QVTableCellWrite> writes)
        : nodeId(std::move(nodeId)), writes(std::move(writes)) {}
    QVTABLE_REQUEST_NAME("QVUpdateTableCells")
    QString nodeId;
    QList<QVTableCellWrite> writes;
};

#undef QVTABLE_REQUEST_NAME

// The command for a table request, or null so the editor asks its next handler.
docedit::CommandPtr qvTableRequestHandler(const docedit::EditRequest& request);

}  // namespace table
