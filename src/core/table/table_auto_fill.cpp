#include "core/table/table_auto_fill.h"

#include "core/doc_codec/ecma_regex.h"
#include "core/table/table_edit_host.h"
#include "core/table/table_edit_requests.h"
#include "core/table/table_number.h"

#include <QtCore/QRegularExpression>

namespace table {

QString incrementTextPattern(const QString& text, qint64 step) {
    // Read as the stored formats' dialect: "." stops at every line terminator.
    static const QRegularExpression pattern = doc_codec::ecmaRegex(QStringLiteral("^(.*?)(\\d+)(\\D*)$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return text;
    bool ok = false;
    const qint64 n = m.captured(2).toLongLong(&ok);
    qint64 next = 0;
    if (!ok || __builtin_add_overflow(n, step, &next)) return text;
    return m.captured(1) + QString::number(next) + m.captured(3);
}

QString autoFillValue(const QString& source, int k, bool forward) {
    if (auto number = parseTableNumber(source.trimmed())) return formatTableNumber(forward ? *number + k : *number - k);
    return incrementTextPattern(source, k);
}

QList<CellWrite> planAutoFill(const QVTableNode& node, int sr, int sc, int er, int ec) {
    QList<CellWrite> out;
    if (!node.contains(sr, sc)) return out;
    const QString source = cellPlainText(node.cellAt(sr, sc));
    if (er != sr) {
        const int dir = er > sr ? 1 : -1;
        const int last = std::clamp(er, 0, node.rowCount() - 1);
        int k = 1;
        for (int r = sr + dir; dir > 0 ? r <= last : r >= last; r += dir, ++k)
            out << CellWrite{r, sc, autoFillValue(source, k, dir > 0)};
    } else if (ec != sc) {
        const int dir = ec > sc ? 1 : -1;
        const int last = std::clamp(ec, 0, node.colCount() - 1);
        int k = 1;
        for (int c = sc + dir; dir > 0 ? c <= last : c >= last; c += dir, ++k)
            out << CellWrite{sr, c, autoFillValue(source, k, dir > 0)};
    }
    return out;
}

std::optional<ColumnFill> planColumnFill(const QVTableNode& node, int row, int col) {
    if (!node.contains(row, col)) return std::nullopt;
    const QString source = cellPlainText(node.cellAt(row, col));
    if (source.trimmed().isEmpty()) return std::nullopt;
    const int lastRow = node.rowCount() - 1;
    auto scan = [&](int beside) {
        int end = row;
        for (int r = row + 1; r <= lastRow; ++r) {
            if (node.cellAt(r, beside).text().trimmed().isEmpty()) break;
            end = r;
        }
        return end;
    };
    int end = row;
    if (col > 0) end = scan(col - 1);
    if (end == row && col < node.colCount() - 1) end = scan(col + 1);
    if (end == row) end = std::min(row + 10, lastRow);
    if (end == row) return std::nullopt;
    ColumnFill fill;
    fill.endRow = end;
    for (int r = row + 1, k = 1; r <= end; ++r, ++k) fill.writes << CellWrite{r, col, autoFillValue(source, k, true)};
    return fill;
}

void applyCellWrites(QVTableEditHost& host, const QString& tableId, const QList<CellWrite>& writes) {
    if (writes.isEmpty()) return;
    QList<QVTableCellWrite> cells;
    for (const CellWrite& w : writes) cells << QVTableCellWrite{w.row, w.col, w.text, std::nullopt};
    host.applyTableMutation(tabletag::kCell, {docedit::request<QVUpdateTableCellsRequest>(tableId, cells)});
    host.markDocumentDirty();
}

FillHandlePresses::Action FillHandlePresses::press(int pointerId, std::optional<qint64> inputMs) {
    pressed_ = true;
    const TapTime now = TapTime::of(inputMs, *clock_);
    const std::optional<qint64> since = lastTap_ ? now.since(*lastTap_) : std::nullopt;
    if (!since || *since >= kDoublePressMs) {
        lastTap_ = now;
        pointer_ = pointerId;
        return Action::StartDrag;
    }
    lastTap_.reset();
    pressed_ = false;
    return Action::FillColumn;
}

bool FillHandlePresses::release(int pointerId) {
    if (pointer_ != pointerId) return false;
    pointer_.reset();
    pressed_ = false;
    return true;
}

}  // namespace table
