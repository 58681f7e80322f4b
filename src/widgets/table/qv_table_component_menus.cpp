// The menus of QVTableComponentState, the formatting they apply and the
// structural operations behind their entries.
#include "widgets/table/qv_table_component_state.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_menu_presenter.h"
#include "widgets/table/qv_table_sizing.h"
#include "widgets/table/qv_table_cell_editor.h"

#include "core/doc_editor/editor.h"
#include "core/table/table_auto_fill.h"
#include "core/table/table_clipboard.h"
#include "core/table/table_edit_host.h"
#include "core/table/table_edit_requests.h"
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"


#include <cmath>
#include <utility>

namespace detail_qv_table_component_menus {

constexpr double kTableMenuWidth = 240;
constexpr double kCellMenuWidth = 264;

int alignIndex(QVColumnAlign a) { return a == QVColumnAlign::center ? 1 : a == QVColumnAlign::right ? 2 : 0; }
int frameIndex(QVTableFrameAlign a) {
    return a == QVTableFrameAlign::center ? 1 : a == QVTableFrameAlign::right ? 2 : 0;
}

QString hexOf(const QColor& c) { return QString::asprintf("#%02x%02x%02x", c.red(), c.green(), c.blue()); }

}  // namespace detail_qv_table_component_menus

using namespace detail_qv_table_component_menus;

void QVTableComponentState::onMenuRequested(MenuKind kind, QPointF global) {
    switch (kind) {
    case MenuKind::Cell:
        showCellContextMenu(global);
        break;
    case MenuKind::CellInlineEditing:
        showCellContextMenu(global, true);
        break;
    case MenuKind::Table:
        showTableGlobalContextMenu(global);
        break;
    case MenuKind::RowHeader:
        showRowHeaderContextMenu(global);
        break;
    case MenuKind::ColumnHeader:
        showColumnHeaderContextMenu(global);
        break;
    }
}

void QVTableComponentState::showTableActionsMenu(QPointF global, bool columnOps, bool tableAlign, bool rowOps,
                                                 bool style, bool size, bool showSortOps) {
    selectThisNode();
    table_menus::Sections sections{columnOps, tableAlign, rowOps, style, size, showSortOps};
    const auto items = table_menus::tableActionsMenu(sections, rows(), alignIndex(getColumnAlign(selection_->activeCol_)),
                                                     frameIndex(sizing_->frameAlign()), zebraStripes_);
    if (items.isEmpty()) return;
    const int row = selection_->activeRow_;
    const int col = selection_->activeCol_;
    const auto anchorRow = selection_->rangeAnchorRow_;
    const auto anchorCol = selection_->rangeAnchorCol_;
    menuOpen_ = true;
    menus_->present(items, kTableMenuWidth, global, alignIndex(getColumnAlign(selection_->activeCol_)),
                [this, row, col, anchorRow, anchorCol, alive = std::weak_ptr<bool>(alive_)](std::optional<QString> id) {
                    if (!alive.lock()) return;
                    menuOpen_ = false;
                    if (!mounted_) return;
                    // What the pointer did while the menu was open changes nothing.
                    selection_->activeRow_ = std::clamp(row, 0, std::max(0, rows() - 1));
                    selection_->activeCol_ = std::clamp(col, 0, std::max(0, cols() - 1));
                    selection_->rangeAnchorRow_ = anchorRow;
                    selection_->rangeAnchorCol_ = anchorCol;
                    setState();
                    if (id) runTableAction(*id);
                });
}

void QVTableComponentState::showTableGlobalContextMenu(QPointF global) {
    showTableActionsMenu(global, false, true, false, true, true, true);
}

void QVTableComponentState::showColumnHeaderContextMenu(QPointF global) {
    showTableActionsMenu(global, true, false, false, false, false, true);
}

void QVTableComponentState::showRowHeaderContextMenu(QPointF global) {
    showTableActionsMenu(global, false, false, true, false, false);
}

void QVTableComponentState::showCellContextMenu(QPointF global, bool inlineEditing) {
    auto alive = std::weak_ptr<bool>(alive_);
    if (inlineEditing) {
        cellEditor_->setCellMenuOpen(true);
        menuOpen_ = true;
        menus_->present(table_menus::inlineEditingMenu(FileOpenDialog::hasInstance()), kTableMenuWidth, global,
                        alignIndex(getColumnAlign(selection_->activeCol_)), [this, alive](std::optional<QString> id) {
                            if (!alive.lock()) return;
                            cellEditor_->setCellMenuOpen(false);
                            menuOpen_ = false;
                            if (!mounted_) return;
                            if (id) cellEditor_->runEditMenuAction(*id);
                            if (mounted_ && cellEditor_->inlineEditing()) cellEditor_->focusCellEditor();
                        });
        return;
    }
    const bool hasImage = node_ && node_->cellImageAt(selection_->activeRow_, selection_->activeCol_).has_value();
    const auto items = table_menus::cellContextMenu(canMerge(), canUnmerge(), hasImage);
    const int row = selection_->activeRow_;
    const int col = selection_->activeCol_;
    const auto anchorRow = selection_->rangeAnchorRow_;
    const auto anchorCol = selection_->rangeAnchorCol_;
    menuOpen_ = true;
    menus_->present(items, kCellMenuWidth, global, alignIndex(getColumnAlign(selection_->activeCol_)),
                [this, row, col, anchorRow, anchorCol, alive](std::optional<QString> id) {
                    if (!alive.lock()) return;
                    menuOpen_ = false;
                    if (!mounted_) return;
                    selection_->activeRow_ = std::clamp(row, 0, std::max(0, rows() - 1));
                    selection_->activeCol_ = std::clamp(col, 0, std::max(0, cols() - 1));
                    selection_->rangeAnchorRow_ = anchorRow;
                    selection_->rangeAnchorCol_ = anchorCol;
                    setState();
                    if (!id) return;
                    handleCellMenuAction(*id);
                    setState();
                });
}

void QVTableComponentState::runTableAction(const QString& id) {
    if (id == QLatin1String("col_align_left")) setColumnAlign(selection_->activeCol_, QVColumnAlign::left);
    else if (id == QLatin1String("col_align_center")) setColumnAlign(selection_->activeCol_, QVColumnAlign::center);
    else if (id == QLatin1String("col_align_right")) setColumnAlign(selection_->activeCol_, QVColumnAlign::right);
    else if (id == QLatin1String("frame_align_left")) sizing_->setFrameAlign(QVTableFrameAlign::left);
    else if (id == QLatin1String("frame_align_center")) sizing_->setFrameAlign(QVTableFrameAlign::center);
    else if (id == QLatin1String("frame_align_right")) sizing_->setFrameAlign(QVTableFrameAlign::right);
    else if (id == QLatin1String("toggle_zebra")) toggleZebraStripes();
    else if (id == QLatin1String("width_fit_content")) sizing_->setWidthFitContent();
    else if (id == QLatin1String("height_fit_content")) sizing_->autoFitAllRows();
    else if (id == QLatin1String("width_reset")) sizing_->resetTableWidth();
    else if (id == QLatin1String("export_csv")) exportTableAsCSV();
    else if (id == QLatin1String("sort_asc")) sortColumnAscending();
    else if (id == QLatin1String("sort_desc")) sortColumnDescending();
    else if (id == QLatin1String("ins_row_above")) addRowBeforeActive();
    else if (id == QLatin1String("ins_row_below")) addRowAfterActive();
    else if (id == QLatin1String("del_row")) removeActiveRow();
    else if (id == QLatin1String("ins_col_left")) addColBeforeActive();
    else if (id == QLatin1String("ins_col_right")) addColAfterActive();
    else if (id == QLatin1String("del_col")) removeActiveCol();
}

void QVTableComponentState::handleCellMenuAction(const QString& id) {
    if (id == QLatin1String("cut")) cutSelectedCells();
    else if (id == QLatin1String("copy")) copySelectionToClipboard();
    else if (id == QLatin1String("paste")) pasteFromClipboard();
    else if (id == QLatin1String("clear_cell")) clearSelectedCells();
    else if (id == QLatin1String("merge_cells")) mergeSelectedCells();
    else if (id == QLatin1String("unmerge_cells")) unmergeActiveCell();
    else if (id == QLatin1String("clear_cell_image")) {
        if (host_) host_->updateCellImage(selection_->activeCol_, nodeId(), std::nullopt, selection_->activeRow_);
    } else if (id.startsWith(QLatin1String("ins_")) || id.startsWith(QLatin1String("del_")) ||
               id.startsWith(QLatin1String("col_align_"))) {
        runTableAction(id);
    }
    using namespace table_menus;
    if (auto n = prefixedIndex(id, QStringLiteral("cell_color_"), 7)) {
        const char* stored = kCellPalette[*n].stored;
        setSelectedCellsColor(stored ? std::optional(QColor(QString::fromLatin1(stored))) : std::nullopt);
    } else if (auto n = prefixedIndex(id, QStringLiteral("font_color_"), 7)) {
        const char* stored = kFontPalette[*n].stored;
        setSelectedCellsFontColor(stored ? std::optional(QColor(QString::fromLatin1(stored))) : std::nullopt);
    } else if (auto n = prefixedIndex(id, QStringLiteral("font_size_"), 6)) {
        const double f = kSizePalette[*n].factor;
        setSelectedCellsFontSize(f > 0 ? std::optional(f) : std::nullopt);
    }
}

// ---- Formatting ----------------------------------------------------------------

void QVTableComponentState::setSelectedCellsValue(const char* key, std::optional<Json> value) {
    if (!editor_ || !node_) return;
    const auto b = selection_->selectionBounds();
    Json map = Json::object();
    if (auto it = node_->tableMetadata().find(key); it != node_->tableMetadata().end() && it->is_object()) map = *it;
    for (int r = b[0]; r <= b[1]; ++r) {
        for (int c = b[2]; c <= b[3]; ++c) {
            const std::string k = table::cellKey(r, c);
            if (value) map[k] = *value;
            else map.erase(k);
        }
    }
    editor_->execute(
        docedit::request<table::QVUpdateTableMetadataRequest>(nodeId(), QString::fromLatin1(key), std::move(map)));
    if (host_) host_->markDocumentDirty();
    setState();
}

void QVTableComponentState::setSelectedCellsColor(std::optional<QColor> color) {
    setSelectedCellsValue(table::metakey::kCellColors,
                          color ? std::optional(Json(hexOf(*color).toStdString())) : std::nullopt);
}

void QVTableComponentState::setSelectedCellsFontColor(std::optional<QColor> color) {
    setSelectedCellsValue(table::metakey::kCellFontColors,
                          color ? std::optional(Json(hexOf(*color).toStdString())) : std::nullopt);
}

void QVTableComponentState::setSelectedCellsFontSize(std::optional<double> factor) {
    if (factor && *factor == 1.0) factor.reset();
    setSelectedCellsValue(table::metakey::kCellFontSizes, factor ? std::optional(Json(*factor)) : std::nullopt);
}

void QVTableComponentState::setColumnAlign(int col, QVColumnAlign align) {
    if (!node_ || col < 0 || col >= cols() || getColumnAlign(col) == align) return;
    columnAlignCache_.insert(col, align);
    setState();
    Json list = Json::array();
    if (auto it = node_->tableMetadata().find(table::metakey::kColumnAligns);
        it != node_->tableMetadata().end() && it->is_array()) {
        list = *it;
    }
    while (int(list.size()) < cols()) list.push_back("left");
    const char* names[3] = {"left", "center", "right"};
    list[size_t(col)] = names[alignIndex(align)];
    if (editor_) {
        editor_->execute(docedit::request<table::QVUpdateTableMetadataRequest>(
            nodeId(), QString::fromLatin1(table::metakey::kColumnAligns), std::move(list)));
    }
    if (host_) host_->markDocumentDirty();
}

void QVTableComponentState::toggleZebraStripes() {
    zebraStripes_ = !zebraStripes_;
    setState();
}

// ---- Structural operations -----------------------------------------------------

void QVTableComponentState::addRowBeforeActive() {
    if (!host_) return;
    prepareForStructuralEdit();
    host_->insertRow(selection_->activeRow_, nodeId());
}

void QVTableComponentState::addRowAfterActive() {
    if (!host_) return;
    prepareForStructuralEdit();
    host_->insertRow(selection_->activeRow_ + 1, nodeId());
}

void QVTableComponentState::addColBeforeActive() {
    if (!host_) return;
    prepareForStructuralEdit();
    host_->insertColumn(selection_->activeCol_, nodeId());
}

void QVTableComponentState::addColAfterActive() {
    if (!host_) return;
    prepareForStructuralEdit();
    host_->insertColumn(selection_->activeCol_ + 1, nodeId());
}

void QVTableComponentState::removeActiveRow() {
    if (!host_) return;
    prepareForStructuralEdit();
    host_->removeRow(selection_->activeRow_, nodeId());
}

void QVTableComponentState::removeActiveCol() {
    if (!host_) return;
    prepareForStructuralEdit();
    host_->removeColumn(selection_->activeCol_, nodeId());
}

void QVTableComponentState::moveRowTo(int from, int to) {
    if (!host_ || from == to) return;
    prepareForStructuralEdit();
    selection_->activeRow_ = to;
    host_->moveRow(from, nodeId(), to);
}

void QVTableComponentState::moveColumnTo(int from, int to) {
    if (!host_ || from == to) return;
    prepareForStructuralEdit();
    selection_->activeCol_ = to;
    sizing_->dropColumnWidths();
    host_->moveColumn(from, nodeId(), to);
}

void QVTableComponentState::duplicateActiveRow() {
    if (!host_ || !node_) return;
    const QString id = nodeId();
    const int row = selection_->activeRow_;
    prepareForStructuralEdit();
    // The copy's texts go in with the new row as one change.
    docedit::RequestBatch batch;
    batch << docedit::request<table::QVInsertTableRowRequest>(id, row + 1);
    QList<table::QVTableCellWrite> writes;
    for (int c = 0; c < cols(); ++c) {
        const QString text = table::cellPlainText(node_->cellAt(row, c));
        if (!text.isEmpty()) writes << table::QVTableCellWrite{row + 1, c, text, std::nullopt};
    }
    if (!writes.isEmpty()) batch << docedit::request<table::QVUpdateTableCellsRequest>(id, writes);
    selection_->activeRow_ = row + 1;
    host_->applyTableMutation(table::tabletag::kRowInsert, batch);
}

bool QVTableComponentState::canMerge() const {
    const auto b = selection_->selectionBounds();
    return b[0] != b[1] || b[2] != b[3];
}

bool QVTableComponentState::canUnmerge() const { return getMergedRegionAt(selection_->activeRow_, selection_->activeCol_).has_value(); }

void QVTableComponentState::mergeSelectedCells() {
    if (!host_ || !canMerge()) return;
    const auto b = selection_->selectionBounds();
    prepareForStructuralEdit();
    host_->mergeCells(b[3], b[1], nodeId(), b[2], b[0]);
}

void QVTableComponentState::unmergeActiveCell() {
    if (!host_ || !canUnmerge()) return;
    prepareForStructuralEdit();
    host_->unmergeCells(selection_->activeCol_, nodeId(), selection_->activeRow_);
}

void QVTableComponentState::sortColumnAscending() {
    if (!host_) return;
    prepareForStructuralEdit();
    host_->sortByColumn(true, selection_->activeCol_, true, nodeId());
}

void QVTableComponentState::sortColumnDescending() {
    if (!host_) return;
    prepareForStructuralEdit();
    host_->sortByColumn(false, selection_->activeCol_, true, nodeId());
}

void QVTableComponentState::clearSelectedCells() {
    if (!host_ || !node_) return;
    const auto b = selection_->selectionBounds();
    selection_->clearRectSelection(false);
    table::clearCells(*host_, *node_, table::TableCellSelection::Bounds{b[0], b[2], b[1], b[3]});
    setState();
    selectThisNode();
}

void QVTableComponentState::cutSelectedCells() {
    copySelectionToClipboard();
    clearSelectedCells();
}

void QVTableComponentState::exportTableAsCSV() {
    if (node_) Clipboard::instance().setText(table::tableAsCsv(*node_));
}
