#include "core/table/table_edit_commands.h"

#include "core/table/table_edit_requests.h"
#include "core/table/table_metadata.h"
#include "core/table/table_number.h"

#include <algorithm>

namespace table {

namespace detail_table_edit_commands {

enum class Axis { Rows, Columns };

// newIndexOf[old] is where an old row or column goes, -1 when it is removed.
struct IndexMap {
    QList<int> newIndexOf;
    int newCount = 0;
    // A region keeps its shape only under inserts and removals; a move or sort
    // that scatters its rows drops it.
    bool permutation = false;
};

IndexMap insertMap(int count, int at) {
    IndexMap m{{}, count + 1, false};
    for (int i = 0; i < count; ++i) m.newIndexOf << (i < at ? i : i + 1);
    return m;
}

IndexMap removeMap(int count, int at) {
    IndexMap m{{}, count - 1, false};
    for (int i = 0; i < count; ++i) m.newIndexOf << (i < at ? i : i == at ? -1 : i - 1);
    return m;
}

// order[newIndex] = old index.
IndexMap permutationMap(const QList<int>& order) {
    IndexMap m{QList<int>(order.size(), -1), int(order.size()), true};
    for (int n = 0; n < order.size(); ++n) m.newIndexOf[order[n]] = n;
    return m;
}

Json remapList(const Json& list, const IndexMap& map, const Json& fill) {
    Json out = Json::array();
    QList<int> oldOf(map.newCount, -1);
    for (int o = 0; o < map.newIndexOf.size(); ++o)
        if (map.newIndexOf[o] >= 0) oldOf[map.newIndexOf[o]] = o;
    for (int n = 0; n < map.newCount; ++n) {
        const int o = oldOf[n];
        out.push_back(o >= 0 && size_t(o) < list.size() ? list[o] : fill);
    }
    return out;
}

Json remapCellMap(const Json& map, Axis axis, const IndexMap& m) {
    Json out = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto cell = parseCellKey(it.key());
        if (!cell) {
            out[it.key()] = it.value();
            continue;
        }
        int& index = axis == Axis::Rows ? cell->first : cell->second;
        if (index < 0) continue;
        if (index < m.newIndexOf.size()) {
            index = m.newIndexOf[index];
            if (index < 0) continue;
        }
        out[cellKey(cell->first, cell->second)] = it.value();
    }
    return out;
}

std::optional<MergedRegion> remapRegion(MergedRegion r, Axis axis, const IndexMap& m) {
    int& start = axis == Axis::Rows ? r.startRow : r.startCol;
    int& end = axis == Axis::Rows ? r.endRow : r.endCol;
    if (start < 0 || end < start) return std::nullopt;
    QList<int> mapped;
    for (int i = start; i <= end; ++i) {
        const int n = i < m.newIndexOf.size() ? m.newIndexOf[i] : i + (m.newCount - int(m.newIndexOf.size()));
        if (n >= 0) mapped << n;
    }
    if (mapped.isEmpty()) return std::nullopt;
    if (m.permutation) {
        for (int k = 1; k < mapped.size(); ++k)
            if (mapped[k] != mapped[k - 1] + 1) return std::nullopt;
        start = mapped.first();
        end = mapped.last();
    } else {
        // Inserted lines inside the region widen it; removed ones narrow it.
        start = mapped.first();
        end = mapped.last();
    }
    if (r.startRow == r.endRow && r.startCol == r.endCol) return std::nullopt;
    return r;
}

Json remapMetadata(const Json& meta, Axis axis, const IndexMap& m) {
    if (!meta.is_object() || meta.empty()) return meta;
    Json out = meta;
    auto list = [&](const char* key, const Json& fill) {
        auto it = out.find(key);
        if (it != out.end() && it->is_array() && !it->empty()) *it = remapList(*it, m, fill);
    };
    if (axis == Axis::Rows) {
        list(metakey::kRowHeights, TableMetadata::kDefaultRowHeight);
    } else {
        list(metakey::kColumnWidths, TableMetadata::kDefaultColumnWidth);
        list(metakey::kColumnAligns, "left");
    }
    for (const char* key : {metakey::kCellAligns, metakey::kCellColors, metakey::kCellFontColors,
                            metakey::kCellFontSizes}) {
        auto it = out.find(key);
        if (it != out.end() && it->is_object()) *it = remapCellMap(*it, axis, m);
    }
    auto regions = out.find(metakey::kMergedCells);
    if (regions != out.end() && regions->is_array()) {
        Json kept = Json::array();
        for (const MergedRegion& r : TableMetadata(meta).mergedCells())
            if (auto moved = remapRegion(r, axis, m)) kept.push_back(moved->toJson());
        *regions = std::move(kept);
    }
    return out;
}

void insertAt(QList<CellRow>& cells, QList<CellImageRow>& images, Axis axis, int at, int other) {
    if (axis == Axis::Rows) {
        cells.insert(at, CellRow(other));
        images.insert(at, CellImageRow(other));
    } else {
        for (auto& row : cells) row.insert(at, docedit::AttributedText());
        for (auto& row : images) row.insert(at, std::nullopt);
    }
}

// Stable merge sort that only ever asks `before(a, b)` and indexes inside
// its buffers, so an inconsistent order still ends with every row kept.
template <class Before>
void stableMergeSort(QList<int>& items, Before before) {
    QList<int> buffer(items.size());
    for (qsizetype width = 1; width < items.size(); width *= 2) {
        for (qsizetype lo = 0; lo < items.size(); lo += 2 * width) {
            const qsizetype mid = std::min(lo + width, items.size());
            const qsizetype hi = std::min(lo + 2 * width, items.size());
            qsizetype i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buffer[k++] = before(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid) buffer[k++] = items[i++];
            while (j < hi) buffer[k++] = items[j++];
        }
        std::swap(items, buffer);
    }
}

}  // namespace detail_table_edit_commands

TableNodePtr withCellText(const QVTableNode& node, int row, int col, const QString& text) {
    using namespace detail_table_edit_commands;
    if (!node.contains(row, col)) return nullptr;
    auto cells = node.cells();
    cells[row][col] = docedit::AttributedText(text);
    return node.copyWith(std::move(cells));
}

TableNodePtr withRowInserted(const QVTableNode& node, int index) {
    using namespace detail_table_edit_commands;
    const int rows = node.rowCount();
    const int at = std::clamp(index, 0, rows);
    auto cells = node.cells();
    auto images = node.cellImages();
    insertAt(cells, images, Axis::Rows, at, node.colCount());
    return node.copyWith(std::move(cells), std::move(images),
                         remapMetadata(node.tableMetadata(), Axis::Rows, insertMap(rows, at)));
}

TableNodePtr withRowRemoved(const QVTableNode& node, int index) {
    using namespace detail_table_edit_commands;
    const int rows = node.rowCount();
    if (rows < 2) return nullptr;
    const int at = std::clamp(index, 0, rows - 1);
    auto cells = node.cells();
    auto images = node.cellImages();
    cells.removeAt(at);
    images.removeAt(at);
    return node.copyWith(std::move(cells), std::move(images),
                         remapMetadata(node.tableMetadata(), Axis::Rows, removeMap(rows, at)));
}

TableNodePtr withColumnInserted(const QVTableNode& node, int index) {
    using namespace detail_table_edit_commands;
    const int cols = node.colCount();
    const int at = std::clamp(index, 0, cols);
    auto cells = node.cells();
    auto images = node.cellImages();
    insertAt(cells, images, Axis::Columns, at, 0);
    return node.copyWith(std::move(cells), std::move(images),
                         remapMetadata(node.tableMetadata(), Axis::Columns, insertMap(cols, at)));
}

TableNodePtr withColumnRemoved(const QVTableNode& node, int index) {
    using namespace detail_table_edit_commands;
    const int cols = node.colCount();
    if (cols < 2) return nullptr;
    const int at = std::clamp(index, 0, cols - 1);
    auto cells = node.cells();
    auto images = node.cellImages();
    for (auto& row : cells) row.removeAt(at);
    for (auto& row : images) row.removeAt(at);
    return node.copyWith(std::move(cells), std::move(images),
                         remapMetadata(node.tableMetadata(), Axis::Columns, removeMap(cols, at)));
}

namespace detail_table_edit_commands {
QList<int> movedOrder(int count, int from, int to) {
    QList<int> order;
    for (int i = 0; i < count; ++i) order << i;
    order.removeAt(from);
    order.insert(to, from);
    return order;
}
}  // namespace detail_table_edit_commands

TableNodePtr withRowMoved(const QVTableNode& node, int from, int to) {
    using namespace detail_table_edit_commands;
    const int rows = node.rowCount();
    if (from == to || from < 0 || to < 0 || from >= rows || to >= rows) return nullptr;
    const QList<int> order = movedOrder(rows, from, to);
    QList<CellRow> cells;
    QList<CellImageRow> images;
    for (int o : order) {
        cells << node.cells().at(o);
        images << node.cellImages().at(o);
    }
    return node.copyWith(std::move(cells), std::move(images),
                         remapMetadata(node.tableMetadata(), Axis::Rows, permutationMap(order)));
}

TableNodePtr withColumnMoved(const QVTableNode& node, int from, int to) {
    using namespace detail_table_edit_commands;
    const int cols = node.colCount();
    if (from == to || from < 0 || to < 0 || from >= cols || to >= cols) return nullptr;
    auto cells = node.cells();
    auto images = node.cellImages();
    for (auto& row : cells) row.insert(to, row.takeAt(from));
    for (auto& row : images) row.insert(to, row.takeAt(from));
    return node.copyWith(std::move(cells), std::move(images),
                         remapMetadata(node.tableMetadata(), Axis::Columns, permutationMap(movedOrder(cols, from, to))));
}

TableNodePtr withCellsMerged(const QVTableNode& node, int startRow, int startCol, int endRow, int endCol) {
    using namespace detail_table_edit_commands;
    const int rows = node.rowCount();
    const int cols = node.colCount();
    startRow = std::clamp(startRow, 0, rows - 1);
    endRow = std::clamp(endRow, 0, rows - 1);
    startCol = std::clamp(startCol, 0, cols - 1);
    endCol = std::clamp(endCol, 0, cols - 1);
    if (startRow == endRow && startCol == endCol) return nullptr;
    const MergedRegion region{std::min(startRow, endRow), std::min(startCol, endCol), std::max(startRow, endRow),
                              std::max(startCol, endCol)};
    auto cells = node.cells();
    auto images = node.cellImages();
    QString merged;
    std::optional<QString> firstImage;
    for (int r = region.startRow; r <= region.endRow; ++r) {
        for (int c = region.startCol; c <= region.endCol; ++c) {
            QString text = cells[r][c].text();
            text.remove(QChar(docedit::AttributedText::kPlaceholderChar));
            text = text.trimmed();
            if (!text.isEmpty()) {
                if (!merged.isEmpty()) merged += u'\n';
                merged += text;
            }
            if (!firstImage && images[r][c]) firstImage = images[r][c];
            images[r][c] = std::nullopt;
            if (r != region.startRow || c != region.startCol) cells[r][c] = docedit::AttributedText();
        }
    }
    cells[region.startRow][region.startCol] = docedit::AttributedText(merged);
    // The merged cell shows one image: the region's first.
    images[region.startRow][region.startCol] = firstImage;
    Json meta = node.tableMetadata();
    Json list = Json::array();
    for (const MergedRegion& r : TableMetadata(node.tableMetadata()).mergedCells())
        if (!r.overlaps(region)) list.push_back(r.toJson());
    list.push_back(region.toJson());
    meta[metakey::kMergedCells] = std::move(list);
    return node.copyWith(std::move(cells), std::move(images), std::move(meta));
}

TableNodePtr withCellsUnmerged(const QVTableNode& node, int row, int col) {
    using namespace detail_table_edit_commands;
    const auto regions = TableMetadata(node.tableMetadata()).mergedCells();
    Json list = Json::array();
    bool removed = false;
    for (const MergedRegion& r : regions) {
        if (r.contains(row, col)) {
            removed = true;
        } else {
            list.push_back(r.toJson());
        }
    }
    if (!removed) return nullptr;
    Json meta = node.tableMetadata();
    meta[metakey::kMergedCells] = std::move(list);
    return node.copyWith(std::nullopt, std::nullopt, std::move(meta));
}

int compareSortKeys(const QString& a, const QString& b) {
    const auto na = parseTableNumber(a);
    const auto nb = parseTableNumber(b);
    if (na && nb) return *na < *nb ? -1 : *nb < *na ? 1 : 0;
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

TableNodePtr withRowsSorted(const QVTableNode& node, int col, bool ascending) {
    using namespace detail_table_edit_commands;
    const int rows = node.rowCount();
    if (col < 0 || col >= node.colCount() || rows < 3) return nullptr;
    QList<QString> keys;
    for (int r = 0; r < rows; ++r) keys << node.cellAt(r, col).text().toLower();
    QList<int> data;
    for (int r = 1; r < rows; ++r) data << r;
    // The mixed order is no strict weak order (10 < "1a" < 9 < 10): the merge
    // sort keeps every row whatever it answers.
    stableMergeSort(data, [&](int x, int y) {
        const int c = compareSortKeys(keys[x], keys[y]);
        return ascending ? c < 0 : c > 0;
    });
    QList<int> order{0};
    order += data;
    QList<CellRow> cells;
    QList<CellImageRow> images;
    for (int o : order) {
        cells << node.cells().at(o);
        images << node.cellImages().at(o);
    }
    return node.copyWith(std::move(cells), std::move(images),
                         remapMetadata(node.tableMetadata(), Axis::Rows, permutationMap(order)));
}

TableNodePtr withMetadataEntry(const QVTableNode& node, const QString& key, const Json& value) {
    using namespace detail_table_edit_commands;
    Json meta = node.tableMetadata();
    meta[key.toStdString()] = value;
    return node.copyWith(std::nullopt, std::nullopt, std::move(meta));
}

TableNodePtr withCellImage(const QVTableNode& node, int row, int col, const std::optional<QString>& imageRef) {
    using namespace detail_table_edit_commands;
    if (!node.contains(row, col)) return nullptr;
    auto images = node.cellImages();
    images[row][col] = imageRef;
    return node.copyWith(std::nullopt, std::move(images));
}

TableNodePtr withCells(const QVTableNode& node, const QList<QVTableCellWrite>& writes) {
    std::optional<QList<CellRow>> cells;
    std::optional<QList<CellImageRow>> images;
    for (const QVTableCellWrite& w : writes) {
        if (!node.contains(w.row, w.col)) continue;
        if (w.text) {
            if (!cells) cells = node.cells();
            (*cells)[w.row][w.col] = docedit::AttributedText(*w.text);
        }
        if (w.image) {
            const auto& now = images ? (*images)[w.row][w.col] : node.cellImages()[w.row][w.col];
            if (now != *w.image) {
                if (!images) images = node.cellImages();
                (*images)[w.row][w.col] = *w.image;
            }
        }
    }
    if (!cells && !images) return nullptr;
    return node.copyWith(std::move(cells), std::move(images));
}

namespace detail_table_edit_commands {

// One command class per request; each finds its table and swaps in the node
// its operation builds.
template <class Request>
class TableCommand : public docedit::EditCommand {
public:
    using Op = std::function<TableNodePtr(const QVTableNode&, const Request&)>;
    TableCommand(QString name, const Request& request, Op op)
        : name_(std::move(name)), request_(request), op_(std::move(op)) {}
    QString name() const override { return name_; }
    void execute(docedit::CommandContext& ctx) override {
        auto table = docedit::nodeAs<QVTableNode>(ctx.document.nodeById(request_.nodeId));
        if (!table) return;
        TableNodePtr replacement = op_(*table, request_);
        if (!replacement) return;
        ctx.document.replaceNode(request_.nodeId, replacement);
    }

private:
    QString name_;
    Request request_;
    Op op_;
};

template <class Request>
docedit::CommandPtr make(const char* name, const docedit::EditRequest& r,
                         typename TableCommand<Request>::Op op) {
    return std::make_unique<TableCommand<Request>>(QString::fromLatin1(name), static_cast<const Request&>(r),
                                                   std::move(op));
}

}  // namespace detail_table_edit_commands

docedit::CommandPtr qvTableRequestHandler(const docedit::EditRequest& request) {
    using namespace detail_table_edit_commands;
    const auto* r = &request;
    if (dynamic_cast<const QVUpdateTableCellTextRequest*>(r))
        return make<QVUpdateTableCellTextRequest>("QVUpdateTableCellTextCommand", request, [](auto& n, auto& q) {
            return withCellText(n, q.row, q.col, q.text);
        });
    if (dynamic_cast<const QVInsertTableRowRequest*>(r))
        return make<QVInsertTableRowRequest>("QVInsertTableRowCommand", request,
                                             [](auto& n, auto& q) { return withRowInserted(n, q.index); });
    if (dynamic_cast<const QVRemoveTableRowRequest*>(r))
        return make<QVRemoveTableRowRequest>("QVRemoveTableRowCommand", request,
                                             [](auto& n, auto& q) { return withRowRemoved(n, q.index); });
    if (dynamic_cast<const QVInsertTableColumnRequest*>(r))
        return make<QVInsertTableColumnRequest>("QVInsertTableColumnCommand", request,
                                                [](auto& n, auto& q) { return withColumnInserted(n, q.index); });
    if (dynamic_cast<const QVRemoveTableColumnRequest*>(r))
        return make<QVRemoveTableColumnRequest>("QVRemoveTableColumnCommand", request,
                                                [](auto& n, auto& q) { return withColumnRemoved(n, q.index); });
    if (dynamic_cast<const QVMoveTableRowRequest*>(r))
        return make<QVMoveTableRowRequest>("QVMoveTableRowCommand", request,
                                           [](auto& n, auto& q) { return withRowMoved(n, q.from, q.to); });
    if (dynamic_cast<const QVMoveTableColumnRequest*>(r))
        return make<QVMoveTableColumnRequest>("QVMoveTableColumnCommand", request,
                                              [](auto& n, auto& q) { return withColumnMoved(n, q.from, q.to); });
    if (dynamic_cast<const QVMergeTableCellsRequest*>(r))
        return make<QVMergeTableCellsRequest>("QVMergeTableCellsCommand", request, [](auto& n, auto& q) {
            return withCellsMerged(n, q.startRow, q.startCol, q.endRow, q.endCol);
        });
    if (dynamic_cast<const QVUnmergeTableCellsRequest*>(r))
        return make<QVUnmergeTableCellsRequest>("QVUnmergeTableCellsCommand", request,
                                                [](auto& n, auto& q) { return withCellsUnmerged(n, q.row, q.col); });
    if (dynamic_cast<const QVSortTableByColumnRequest*>(r))
        // Sorting always keeps the first row as a header.
        return make<QVSortTableByColumnRequest>("QVSortTableByColumnCommand", request,
                                                [](auto& n, auto& q) { return withRowsSorted(n, q.col, q.ascending); });
    if (dynamic_cast<const QVUpdateTableMetadataRequest*>(r))
        return make<QVUpdateTableMetadataRequest>("QVUpdateTableMetadataCommand", request,
                                                  [](auto& n, auto& q) { return withMetadataEntry(n, q.key, q.value); });
    if (dynamic_cast<const QVUpdateTableCellImageRequest*>(r))
        return make<QVUpdateTableCellImageRequest>("QVUpdateTableCellImageCommand", request, [](auto& n, auto& q) {
            return withCellImage(n, q.row, q.col, q.imageRef);
        });
    if (dynamic_cast<const QVUpdateTableCellsRequest*>(r))
        return make<QVUpdateTableCellsRequest>("QVUpdateTableCellsCommand", request,
                                               [](auto& n, auto& q) { return withCells(n, q.writes); });
    return nullptr;
}

}  // namespace table
