#pragma once
// How a table changes its document: through the rich editor that holds it.
// Each structural or cell operation sends one table request inside one editor
// mutation (history step, draft save, rebuild) labelled with its tag. A user
// action that touches many cells (paste, fill, clear, duplication) sends all
// its requests in one mutation instead, so it is one undo step and one save.
#include "core/doc_editor/editor.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace table {

namespace tabletag {
inline const QString kCell = QStringLiteral("tableCell");
inline const QString kRowInsert = QStringLiteral("tableRow+");
inline const QString kRowRemove = QStringLiteral("tableRow-");
inline const QString kColInsert = QStringLiteral("tableCol+");
inline const QString kColRemove = QStringLiteral("tableCol-");
inline const QString kRowMove = QStringLiteral("tableRowMove");
inline const QString kColMove = QStringLiteral("tableColMove");
inline const QString kMerge = QStringLiteral("tableMerge");
inline const QString kUnmerge = QStringLiteral("tableUnmerge");
inline const QString kSort = QStringLiteral("tableSort");
inline const QString kCellImage = QStringLiteral("tableCellImage");
}  // namespace tabletag

struct TableActiveCell {
    int row = 0;
    int col = 0;
    QString tableId;
    bool operator==(const TableActiveCell&) const = default;
};

class QVTableEditHost {
public:
    virtual ~QVTableEditHost() = default;

    // The cell the user works in, for images the editor inserts or pastes.
    std::optional<TableActiveCell> activeCell;

    // One editor mutation that runs the requests in order under `tag`.
    virtual void applyTableMutation(const QString& tag, const docedit::RequestBatch& requests) = 0;

    void insertColumn(int index, const QString& tableId);
    void insertRow(int index, const QString& tableId);
    void removeColumn(int index, const QString& tableId);
    void removeRow(int index, const QString& tableId);
    // Nothing when from equals to.
    void moveColumn(int from, const QString& tableId, int to);
    void moveRow(int from, const QString& tableId, int to);
    void mergeCells(int endCol, int endRow, const QString& tableId, int startCol, int startRow);
    void unmergeCells(int col, const QString& tableId, int row);
    // The first row always stays as the header, whatever `hasHeaderRow` says.
    void sortByColumn(bool ascending, int col, bool hasHeaderRow, const QString& tableId);
    void updateCellImage(int col, const QString& tableId, const std::optional<QString>& imageRef, int row);
    void updateCellText(int col, const QString& text, const QString& tableId, int row);

    virtual void markDocumentDirty() = 0;
    // False once the editor is being torn down: a table going with it writes nothing.
    virtual bool acceptsEdits() const { return true; }
    virtual QStringList latexFavoriteIds() const = 0;
    virtual void updateLatexFavorites(const QStringList& ids) = 0;
    virtual std::optional<QString> paperColorHex() const = 0;
    virtual void placeCaretAfterTable(const QString& tableId) = 0;
    virtual void requestEditorUndo() = 0;
    virtual void requestEditorRedo() = 0;
    virtual void suspendEditorImeForOverlay() = 0;
    virtual void resumeEditorImeAfterOverlay() = 0;
    // An open cell editor holds text the document does not have yet: while it
    // is open it leaves its commit here (an empty function once it closes),
    // and the editor runs it before the note is saved, closed or switched.
    virtual void setOpenCellCommit(const QString& tableId, std::function<void()> commit) {
        Q_UNUSED(tableId)
        Q_UNUSED(commit)
    }
    // The bytes of a stored cell image, or none.
    virtual QCoro::Task<std::optional<QByteArray>> resolveResourceBytes(QString imageRef) = 0;
    // Stores image bytes with the note; the reference to put in a cell, or none.
    virtual QCoro::Task<std::optional<QString>> saveImageBytes(QByteArray bytes) = 0;
};

}  // namespace table
