#include "core/table/table_clipboard.h"

#include "core/table/table_edit_host.h"
#include "core/table/table_edit_requests.h"
#include "platform/clipboard.h"
#include "utils/bilingual.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>

#include <algorithm>

namespace table {

TableCellSelection::Bounds TableCellSelection::bounds() const {
    if (!anchor) return {activeRow, activeCol, activeRow, activeCol};
    return {std::min(anchor->first, activeRow), std::min(anchor->second, activeCol),
            std::max(anchor->first, activeRow), std::max(anchor->second, activeCol)};
}

TableImageClipboard& TableImageClipboard::instance() {
    static TableImageClipboard clipboard;
    return clipboard;
}

void TableImageClipboard::set(const CopiedCells& copied) {
    grid = copied.images;
    copiedText = copied.images ? std::optional<QString>(copied.text) : std::nullopt;
}

std::optional<ImageGrid> TableImageClipboard::gridFor(const QString& clipboardText) const {
    if (!grid || copiedText.value_or(QString()) != clipboardText) return std::nullopt;
    return grid;
}

CopiedCells copyCells(const QVTableNode& node, const TableCellSelection& selection) {
    CopiedCells out;
    if (!selection.picked.isEmpty()) {
        auto cells = selection.picked;
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        int lastRow = -1;
        for (const auto& [r, c] : cells) {
            if (!node.contains(r, c)) continue;
            if (lastRow >= 0) out.text += r != lastRow ? u'\n' : u'\t';
            out.text += cellPlainText(node.cellAt(r, c));
            lastRow = r;
        }
        return out;
    }
    const auto b = selection.bounds();
    ImageGrid images;
    QStringList lines;
    for (int r = b.r0; r <= b.r1; ++r) {
        QStringList cells;
        QList<std::optional<QString>> row;
        for (int c = b.c0; c <= b.c1; ++c) {
            if (!node.contains(r, c)) continue;
            cells << cellPlainText(node.cellAt(r, c));
            row << node.cellImageAt(r, c);
        }
        lines << cells.join(u'\t');
        images << row;
    }
    out.text = lines.join(u'\n');
    out.images = images;
    return out;
}

void copyCellsToClipboard(const QVTableNode& node, const TableCellSelection& selection) {
    const CopiedCells copied = copyCells(node, selection);
    Clipboard::instance().setText(copied.text);
    TableImageClipboard::instance().set(copied);
}

QList<QStringList> parsePastedCells(const QString& input) {
    QString text = input;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (!text.contains(u'\t') && text.contains(QStringLiteral("\\t"))) text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    if (!text.contains(u'\n') && text.contains(QStringLiteral("\\n"))) text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QList<QStringList> rows;
    for (const QString& line : std::as_const(lines)) rows << line.split(u'\t');
    return rows;
}

namespace detail_table_clipboard {
void appendImageWrites(QList<QVTableCellWrite>& writes, const ImageGrid& grid, int ar, int ac, int rows, int cols) {
    for (int i = 0; i < grid.size() && ar + i < rows; ++i)
        for (int j = 0; j < grid[i].size() && ac + j < cols; ++j)
            writes << QVTableCellWrite{ar + i, ac + j, std::nullopt, grid[i][j]};
}
}  // namespace detail_table_clipboard

void clearCells(QVTableEditHost& host, const QVTableNode& node, const TableCellSelection::Bounds& b) {
    QList<QVTableCellWrite> writes;
    for (int r = b.r0; r <= b.r1; ++r) {
        for (int c = b.c0; c <= b.c1; ++c) {
            if (!node.contains(r, c)) continue;
            QVTableCellWrite w{r, c, std::nullopt, std::nullopt};
            if (!node.cellAt(r, c).isEmpty()) w.text = QString();
            if (node.cellImageAt(r, c)) w.image = std::optional<QString>();
            if (w.text || w.image) writes << w;
        }
    }
    if (!writes.isEmpty())
        host.applyTableMutation(tabletag::kCell, {docedit::request<QVUpdateTableCellsRequest>(node.id(), writes)});
}

void cutCells(QVTableEditHost& host, const QVTableNode& node, const TableCellSelection& selection) {
    copyCellsToClipboard(node, selection);
    clearCells(host, node, selection.bounds());
}

bool pasteText(QVTableEditHost& host, const QVTableNode& node, int ar, int ac, const QString& clipboardText) {
    const QString& id = node.id();
    auto& images = TableImageClipboard::instance();
    if (clipboardText.isEmpty()) {
        auto grid = images.gridFor(QString());
        if (!grid) return false;
        QList<QVTableCellWrite> writes;
        detail_table_clipboard::appendImageWrites(writes, *grid, ar, ac, node.rowCount(), node.colCount());
        if (!writes.isEmpty())
            host.applyTableMutation(tabletag::kCellImage, {docedit::request<QVUpdateTableCellsRequest>(id, writes)});
        return true;
    }
    const QList<QStringList> rows = parsePastedCells(clipboardText);
    if (rows.isEmpty()) return false;
    int width = 0;
    for (const QStringList& row : rows) width = std::max(width, int(row.size()));

    const int needRows = ar + int(rows.size());
    const int needCols = ac + width;
    int rowCount = node.rowCount();
    int colCount = node.colCount();
    docedit::RequestBatch batch;
    QString tag = tabletag::kCell;
    if (rowCount < needRows || colCount < needCols) {
        host.suspendEditorImeForOverlay();
        host.placeCaretAfterTable(id);
        tag = rowCount < needRows ? tabletag::kRowInsert : tabletag::kColInsert;
        for (; rowCount < needRows; ++rowCount) batch << docedit::request<QVInsertTableRowRequest>(id, rowCount);
        for (; colCount < needCols; ++colCount) batch << docedit::request<QVInsertTableColumnRequest>(id, colCount);
    }
    QList<QVTableCellWrite> writes;
    for (int j = 0; j < rows.size(); ++j)
        for (int k = 0; k < rows[j].size(); ++k) writes << QVTableCellWrite{ar + j, ac + k, rows[j][k], std::nullopt};

    // Images copied with this very text come along, into the grown block too.
    QString normalized = clipboardText;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    auto grid = images.gridFor(clipboardText);
    if (!grid) grid = images.gridFor(normalized);
    if (grid) {
        detail_table_clipboard::appendImageWrites(writes, *grid, ar, ac, rowCount, colCount);
        if (tag == tabletag::kCell) tag = tabletag::kCellImage;
    }
    batch << docedit::request<QVUpdateTableCellsRequest>(id, writes);
    host.applyTableMutation(tag, batch);
    return true;
}

std::optional<QString> chooseClipboardImageFormat(const QStringList& formats, const QString& plainText) {
    for (const char* type : {"image/png", "image/jpeg", "image/gif", "image/webp"}) {
        if (!formats.contains(QLatin1String(type))) continue;
        if (plainText.contains(u'\t') && plainText.contains(u'\n')) return std::nullopt;
        return QString::fromLatin1(type);
    }
    return std::nullopt;
}

QCoro::Task<bool> pasteImageToCell(QVTableEditHost& host, QString tableId, int row, int col,
                                   std::function<bool()> alive) {
    Clipboard& clipboard = Clipboard::instance();
    const QStringList formats = clipboard.formats();
    const QString text = formats.contains(QStringLiteral("text/plain")) ? clipboard.text() : QString();
    const auto type = chooseClipboardImageFormat(formats, text);
    if (!type) co_return false;
    try {
        const QByteArray bytes = clipboard.data(*type);
        if (bytes.isEmpty()) co_return false;
        const std::optional<QString> ref = co_await host.saveImageBytes(bytes);
        if (!ref) co_return false;
        if (alive && alive()) host.updateCellImage(col, tableId, *ref, row);
        co_return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Table] Image paste error: " << e.what();
        co_return false;
    }
}

QCoro::Task<bool> insertImageFileToCell(QVTableEditHost& host, QString tableId, int row, int col, QString path,
                                        std::function<bool()> alive) {
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        const std::optional<QString> ref = co_await host.saveImageBytes(bytes);
        if (!ref) co_return false;
        if (alive && !alive()) co_return false;
        host.updateCellImage(col, tableId, *ref, row);
        co_return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Table] Image insert error: " << e.what();
        co_return false;
    }
}

QCoro::Task<> pasteFromClipboard(QVTableEditHost& host, std::function<std::shared_ptr<const QVTableNode>()> node,
                                 int activeRow, int activeCol, std::function<bool()> alive) {
    auto current = node();
    if (!current) co_return;
    const QString tableId = current->id();
    if (co_await pasteImageToCell(host, tableId, activeRow, activeCol, alive)) co_return;
    if (alive && !alive()) co_return;
    current = node();
    if (!current) co_return;
    pasteText(host, *current, activeRow, activeCol, Clipboard::instance().text());
}

QString tableAsCsv(const QVTableNode& node) {
    QStringList lines;
    for (int r = 0; r < node.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < node.colCount(); ++c) {
            QString text = cellPlainText(node.cellAt(r, c));
            // A lone CR ends a record for CSV readers as well: quote it too.
            if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
                text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                text = u'"' + text + u'"';
            }
            fields << text;
        }
        lines << fields.join(u',');
    }
    return lines.join(u'\n');
}

QString copyLinkForSnackBar(const QString& url) {
    Clipboard::instance().setText(url);
    return bilingual(QStringLiteral("Link copied: "), QStringLiteral("链接已复制：")) + url;
}

QString mathDialogInsertion(const std::optional<QString>& latex) {
    if (!latex || latex->isEmpty()) return {};
    return u'$' + *latex + u'$';
}

QString symbolPanelInsertion(const QString& text, bool isLatex) { return isLatex ? u'$' + text + u'$' : text; }

}  // namespace table
