#pragma once
// Cells to and from the clipboard. The clipboard carries plain text only
// (tab-separated cells, one line per row); cell images travel beside it in a
// process-wide record that a paste uses only while the clipboard still holds
// the text copied with them.
#include "core/table/qv_table_node.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace table {

class QVTableEditHost;

using ImageGrid = QList<QList<std::optional<QString>>>;

// The cells a user works on: the active cell, the rectangle from an anchor,
// and cells picked one by one.
struct TableCellSelection {
    int activeRow = 0;
    int activeCol = 0;
    std::optional<std::pair<int, int>> anchor;  // row, column
    QList<std::pair<int, int>> picked;
    struct Bounds {
        int r0, c0, r1, c1;
    };
    Bounds bounds() const;
};

struct CopiedCells {
    QString text;
    // None for picked cells: their images are not carried.
    std::optional<ImageGrid> images;
};

class TableImageClipboard {
public:
    static TableImageClipboard& instance();
    std::optional<ImageGrid> grid;
    std::optional<QString> copiedText;
    void set(const CopiedCells& copied);
    // The grid, when the clipboard text is still the one copied with it.
    std::optional<ImageGrid> gridFor(const QString& clipboardText) const;
};

// The selected cells as text: picked cells in reading order (a tab within a
// row, a line feed between rows, no gaps), else the rectangle.
CopiedCells copyCells(const QVTableNode& node, const TableCellSelection& selection);
// Writes the text to the clipboard, then the images beside it.
void copyCellsToClipboard(const QVTableNode& node, const TableCellSelection& selection);

// Pasted text as rows of cells: line ends made "\n", the two characters "\t"
// and "\n" taken as tab and line feed when the text has none of the real one,
// trailing empty lines dropped.
QList<QStringList> parsePastedCells(const QString& text);

// Empties the texts and images of the rectangle, as one change.
void clearCells(QVTableEditHost& host, const QVTableNode& node, const TableCellSelection::Bounds& bounds);
// Copy, then clear the rectangle.
void cutCells(QVTableEditHost& host, const QVTableNode& node, const TableCellSelection& selection);

// Pastes `clipboardText` at the active cell as one change: the table grows to
// fit the block, every cell of it is written, and images copied with that
// text follow. False when there was nothing to paste.
bool pasteText(QVTableEditHost& host, const QVTableNode& node, int activeRow, int activeCol,
               const QString& clipboardText);

// The image type to paste from what the clipboard offers (PNG, JPEG, GIF,
// WebP in that order), or none; a table copied from a spreadsheet (text with
// tabs and line feeds beside the image) is pasted as text.
std::optional<QString> chooseClipboardImageFormat(const QStringList& formats, const QString& plainText);

// Stores the clipboard's image in the active cell. True when one was stored;
// `alive` says whether the caller is still there after the wait.
QCoro::Task<bool> pasteImageToCell(QVTableEditHost& host, QString tableId, int row, int col,
                                   std::function<bool()> alive);

// Stores the image file at `path` in the cell (its text stays). Errors are
// logged and change nothing.
QCoro::Task<bool> insertImageFileToCell(QVTableEditHost& host, QString tableId, int row, int col, QString path,
                                        std::function<bool()> alive);

// The whole paste: an image when one is offered, else the text.
QCoro::Task<> pasteFromClipboard(QVTableEditHost& host, std::function<std::shared_ptr<const QVTableNode>()> node,
                                 int activeRow, int activeCol, std::function<bool()> alive);

// The table as CSV: fields with a comma, quote, line feed or carriage return
// are quoted with quotes doubled.
QString tableAsCsv(const QVTableNode& node);

// What a tapped link in a cell does: it goes to the clipboard, and the text
// returned is the note to show.
QString copyLinkForSnackBar(const QString& url);

// Text to put at the cell editor's caret for a formula from the math dialog
// (always inline) or an item of the symbol panel; empty for nothing.
QString mathDialogInsertion(const std::optional<QString>& latex);
QString symbolPanelInsertion(const QString& text, bool isLatex);

}  // namespace table
