#include "widgets/table/qv_table_commands.h"

#include "widgets/table/qv_table_cell_editor.h"
#include "widgets/table/qv_table_context.h"
#include "widgets/table/qv_table_menu_presenter.h"
#include "widgets/table/qv_table_menus.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_sizing.h"

#include "core/doc_editor/editor.h"
#include "core/table/table_auto_fill.h"
#include "core/table/table_clipboard.h"
#include "core/table/table_edit_host.h"
#include "core/table/table_edit_requests.h"
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace detail_qv_table_commands {

constexpr double kTableMenuWidth = 240;
constexpr double kCellMenuWidth = 264;

int alignIndex(QVColumnAlign a) { return a == QVColumnAlign::center ? 1 : a == QVColumnAlign::right ? 2 : 0; }
int frameIndex(QVTableFrameAlign a) {
    return a == QVTableFrameAlign::center ? 1 : a == QVTableFrameAlign::right ? 2 : 0;
}

QString hexOf(const QColor& c) { return QString::asprintf("#%02x%02x%02x", c.red(), c.green(), c.blue()); }

}  // namespace detail_qv_table_commands

using namespace detail_qv_table_commands;

QVTableCommands::QVTableCommands(QVTableContext& table) : table_(table) {}

QVTableCommands::~QVTableCommands() { *alive_ = false; }

QString QVTableCommands::nodeId() const { return table_.node() ? table_.node()->id() : QString(); }

int QVTableCommands::rows() const { return table_.node() ? table_.node()->rowCount() : 0; }

int QVTableCommands::cols() const { return table_.node() ? table_.node()->colCount() : 0; }


void QVTableCommands::showTableActionsMenu(QPointF global, bool columnOps, bool tableAlign, bool rowOps,
                                                 bool style, bool size, bool showSortOps) {
    table_.selectThisNode();
    table_menus::Sections sections{columnOps, tableAlign, rowOps, style, size, showSortOps};
    const auto items = table_menus::tableActionsMenu(sections, rows(), alignIndex(table_.getColumnAlign(table_.selection().activeCol_)),
                                                     frameIndex(table_.sizing().frameAlign()), zebraStripes_);
    if (items.isEmpty()) return;
    const int row = table_.selection().activeRow_;
    const int col = table_.selection().activeCol_;
    const auto anchorRow = table_.selection().rangeAnchorRow_;
    const auto anchorCol = table_.selection().rangeAnchorCol_;
    menuOpen_ = true;
    table_.menus().present(items, kTableMenuWidth, global, alignIndex(table_.getColumnAlign(table_.selection().activeCol_)),
                [this, row, col, anchorRow, anchorCol, alive = std::weak_ptr<bool>(alive_)](std::optional<QString> id) {
                    if (!alive.lock()) return;
                    menuOpen_ = false;
                    if (!table_.mounted()) return;
                    // What the pointer did while the menu was open changes nothing.
                    table_.selection().activeRow_ = std::clamp(row, 0, std::max(0, rows() - 1));
                    table_.selection().activeCol_ = std::clamp(col, 0, std::max(0, cols() - 1));
                    table_.selection().rangeAnchorRow_ = anchorRow;
                    table_.selection().rangeAnchorCol_ = anchorCol;
                    table_.partChanged();
                    if (id) runTableAction(*id);
                });
}

void QVTableCommands::showTableGlobalContextMenu(QPointF global) {
    showTableActionsMenu(global, false, true, false, true, true, true);
}

void QVTableCommands::showColumnHeaderContextMenu(QPointF global) {
    showTableActionsMenu(global, true, false, false, false, false, true);
}

void QVTableCommands::showRowHeaderContextMenu(QPointF global) {
    showTableActionsMenu(global, false, false, true, false, false);
}

void QVTableCommands::showCellContextMenu(QPointF global, bool inlineEditing) {
    auto alive = std::weak_ptr<bool>(alive_);
    if (inlineEditing) {
        table_.cellEditor().setCellMenuOpen(true);
        menuOpen_ = true;
        table_.menus().present(table_menus::inlineEditingMenu(FileOpenDialog::hasInstance()), kTableMenuWidth, global,
                        alignIndex(table_.getColumnAlign(table_.selection().activeCol_)), [this, alive](std::optional<QString> id) {
                            if (!alive.lock()) return;
                            table_.cellEditor().setCellMenuOpen(false);
                            menuOpen_ = false;
                            if (!table_.mounted()) return;
                            if (id) table_.cellEditor().runEditMenuAction(*id);
                            if (table_.mounted() && table_.cellEditor().inlineEditing()) table_.cellEditor().focusCellEditor();
                        });
        return;
    }
    const bool hasImage = table_.node() && table_.node()->cellImageAt(table_.selection().activeRow_, table_.selection().activeCol_).has_value();
    const auto items = table_menus::cellContextMenu(canMerge(), canUnmerge(), hasImage);
    const int row = table_.selection().activeRow_;
    const int col = table_.selection().activeCol_;
    const auto anchorRow = table_.selection().rangeAnchorRow_;
    const auto anchorCol = table_.selection().rangeAnchorCol_;
    menuOpen_ = true;
    table_.menus().present(items, kCellMenuWidth, global, alignIndex(table_.getColumnAlign(table_.selection().activeCol_)),
                [this, row, col, anchorRow, anchorCol, alive](std::optional<QString> id) {
                    if (!alive.lock()) return;
                    menuOpen_ = false;
                    if (!table_.mounted()) return;
                    table_.selection().activeRow_ = std::clamp(row, 0, std::max(0, rows() - 1));
                    table_.selection().activeCol_ = std::clamp(col, 0, std::max(0, cols() - 1));
                    table_.selection().rangeAnchorRow_ = anchorRow;
                    table_.selection().rangeAnchorCol_ = anchorCol;
                    table_.partChanged();
                    if (!id) return;
                    handleCellMenuAction(*id);
                    table_.partChanged();
                });
}

void QVTableCommands::runTableAction(const QString& id) {
    if (id == QLatin1String("col_align_left")) table_.setColumnAlign(table_.selection().activeCol_, QVColumnAlign::left);
    else if (id == QLatin1String("col_align_center")) table_.setColumnAlign(table_.selection().activeCol_, QVColumnAlign::center);
    else if (id == QLatin1String("col_align_right")) table_.setColumnAlign(table_.selection().activeCol_, QVColumnAlign::right);
    else if (id == QLatin1String("frame_align_left")) table_.sizing().setFrameAlign(QVTableFrameAlign::left);
    else if (id == QLatin1String("frame_align_center")) table_.sizing().setFrameAlign(QVTableFrameAlign::center);
    else if (id == QLatin1String("frame_align_right")) table_.sizing().setFrameAlign(QVTableFrameAlign::right);
    else if (id == QLatin1String("toggle_zebra")) toggleZebraStripes();
    else if (id == QLatin1String("width_fit_content")) table_.sizing().setWidthFitContent();
    else if (id == QLatin1String("height_fit_content")) table_.sizing().autoFitAllRows();
    else if (id == QLatin1String("width_reset")) table_.sizing().resetTableWidth();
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

void QVTableCommands::handleCellMenuAction(const QString& id) {
    if (id == QLatin1String("cut")) cutSelectedCells();
    else if (id == QLatin1String("copy")) copySelectionToClipboard();
    else if (id == QLatin1String("paste")) pasteFromClipboard();
    else if (id == QLatin1String("clear_cell")) clearSelectedCells();
    else if (id == QLatin1String("merge_cells")) mergeSelectedCells();
    else if (id == QLatin1String("unmerge_cells")) unmergeActiveCell();
    else if (id == QLatin1String("clear_cell_image")) {
        if (table_.host()) table_.host()->updateCellImage(table_.selection().activeCol_, nodeId(), std::nullopt, table_.selection().activeRow_);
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

void QVTableCommands::setSelectedCellsValue(const char* key, std::optional<Json> value) {
    if (!table_.editor() || !table_.node()) return;
    const auto b = table_.selection().selectionBounds();
    Json map = Json::object();
    if (auto it = table_.node()->tableMetadata().find(key); it != table_.node()->tableMetadata().end() && it->is_object()) map = *it;
    for (int r = b[0]; r <= b[1]; ++r) {
        for (int c = b[2]; c <= b[3]; ++c) {
            const std::string k = table::cellKey(r, c);
            if (value) map[k] = *value;
            else map.erase(k);
        }
    }
    table_.editor()->execute(
        docedit::request<table::QVUpdateTableMetadataRequest>(nodeId(), QString::fromLatin1(key), std::move(map)));
    if (table_.host()) table_.host()->markDocumentDirty();
    table_.partChanged();
}

void QVTableCommands::setSelectedCellsColor(std::optional<QColor> color) {
    setSelectedCellsValue(table::metakey::kCellColors,
                          color ? std::optional(Json(hexOf(*color).toStdString())) : std::nullopt);
}

void QVTableCommands::setSelectedCellsFontColor(std::optional<QColor> color) {
    setSelectedCellsValue(table::metakey::kCellFontColors,
                          color ? std::optional(Json(hexOf(*color).toStdString())) : std::nullopt);
}

void QVTableCommands::setSelectedCellsFontSize(std::optional<double> factor) {
    if (factor && *factor == 1.0) factor.reset();
    setSelectedCellsValue(table::metakey::kCellFontSizes, factor ? std::optional(Json(*factor)) : std::nullopt);
}

void QVTableCommands::toggleZebraStripes() {
    zebraStripes_ = !zebraStripes_;
    table_.partChanged();
}

// ---- Structural operations -----------------------------------------------------

void QVTableCommands::addRowBeforeActive() {
    if (!table_.host()) return;
    prepareForStructuralEdit();
    table_.host()->insertRow(table_.selection().activeRow_, nodeId());
}

void QVTableCommands::addRowAfterActive() {
    if (!table_.host()) return;
    prepareForStructuralEdit();
    table_.host()->insertRow(table_.selection().activeRow_ + 1, nodeId());
}

void QVTableCommands::addColBeforeActive() {
    if (!table_.host()) return;
    prepareForStructuralEdit();
    table_.host()->insertColumn(table_.selection().activeCol_, nodeId());
}

void QVTableCommands::addColAfterActive() {
    if (!table_.host()) return;
    prepareForStructuralEdit();
    table_.host()->insertColumn(table_.selection().activeCol_ + 1, nodeId());
}

void QVTableCommands::removeActiveRow() {
    if (!table_.host()) return;
    prepareForStructuralEdit();
    table_.host()->removeRow(table_.selection().activeRow_, nodeId());
}

void QVTableCommands::removeActiveCol() {
    if (!table_.host()) return;
    prepareForStructuralEdit();
    table_.host()->removeColumn(table_.selection().activeCol_, nodeId());
}

void QVTableCommands::moveRowTo(int from, int to) {
    if (!table_.host() || from == to) return;
    prepareForStructuralEdit();
    table_.selection().activeRow_ = to;
    table_.host()->moveRow(from, nodeId(), to);
}

void QVTableCommands::moveColumnTo(int from, int to) {
    if (!table_.host() || from == to) return;
    prepareForStructuralEdit();
    table_.selection().activeCol_ = to;
    table_.sizing().dropColumnWidths();
    table_.host()->moveColumn(from, nodeId(), to);
}

void QVTableCommands::duplicateActiveRow() {
    if (!table_.host() || !table_.node()) return;
    const QString id = nodeId();
    const int row = table_.selection().activeRow_;
    prepareForStructuralEdit();
    // The copy's texts go in with the new row as one change.
    docedit::RequestBatch batch;
    batch << docedit::request<table::QVInsertTableRowRequest>(id, row + 1);
    QList<table::QVTableCellWrite> writes;
    for (int c = 0; c < cols(); ++c) {
        const QString text = table::cellPlainText(table_.node()->cellAt(row, c));
        if (!text.isEmpty()) writes << table::QVTableCellWrite{row + 1, c, text, std::nullopt};
    }
    if (!writes.isEmpty()) batch << docedit::request<table::QVUpdateTableCellsRequest>(id, writes);
    table_.selection().activeRow_ = row + 1;
    table_.host()->applyTableMutation(table::tabletag::kRowInsert, batch);
}

bool QVTableCommands::canMerge() const {
    const auto b = table_.selection().selectionBounds();
    return b[0] != b[1] || b[2] != b[3];
}

bool QVTableCommands::canUnmerge() const { return table_.getMergedRegionAt(table_.selection().activeRow_, table_.selection().activeCol_).has_value(); }

void QVTableCommands::mergeSelectedCells() {
    if (!table_.host() || !canMerge()) return;
    const auto b = table_.selection().selectionBounds();
    prepareForStructuralEdit();
    table_.host()->mergeCells(b[3], b[1], nodeId(), b[2], b[0]);
}

void QVTableCommands::unmergeActiveCell() {
    if (!table_.host() || !canUnmerge()) return;
    prepareForStructuralEdit();
    table_.host()->unmergeCells(table_.selection().activeCol_, nodeId(), table_.selection().activeRow_);
}

void QVTableCommands::sortColumnAscending() {
    if (!table_.host()) return;
    prepareForStructuralEdit();
    table_.host()->sortByColumn(true, table_.selection().activeCol_, true, nodeId());
}

void QVTableCommands::sortColumnDescending() {
    if (!table_.host()) return;
    prepareForStructuralEdit();
    table_.host()->sortByColumn(false, table_.selection().activeCol_, true, nodeId());
}

void QVTableCommands::clearSelectedCells() {
    if (!table_.host() || !table_.node()) return;
    const auto b = table_.selection().selectionBounds();
    table_.selection().clearRectSelection(false);
    table::clearCells(*table_.host(), *table_.node(), table::TableCellSelection::Bounds{b[0], b[2], b[1], b[3]});
    table_.partChanged();
    table_.selectThisNode();
}

void QVTableCommands::cutSelectedCells() {
    copySelectionToClipboard();
    clearSelectedCells();
}

void QVTableCommands::exportTableAsCSV() {
    if (table_.node()) Clipboard::instance().setText(table::tableAsCsv(*table_.node()));
}

void QVTableCommands::copySelectionToClipboard() {
    if (!table_.node()) return;
    table::TableCellSelection sel;
    sel.activeRow = table_.selection().activeRow_;
    sel.activeCol = table_.selection().activeCol_;
    if (table_.selection().hasRect()) sel.anchor = std::make_pair(*table_.selection().rangeAnchorRow_, *table_.selection().rangeAnchorCol_);
    QList<std::pair<int, int>> picked;
    for (const auto& c : table_.selection().multiSelectedCells_) picked << std::make_pair(c.row, c.col);
    std::sort(picked.begin(), picked.end());
    sel.picked = picked;
    table::copyCellsToClipboard(*table_.node(), sel);
}


void QVTableCommands::pasteFromClipboard() {
    if (!table_.host() || !table_.node()) return;
    std::weak_ptr<bool> alive = alive_;
    table::pasteFromClipboard(
        *table_.host(), [this, alive] { return alive.lock() ? table_.node() : table::TableNodePtr(); }, table_.selection().activeRow_, table_.selection().activeCol_,
        [this, alive] { return bool(alive.lock()) && table_.mounted(); });
}


void QVTableCommands::prepareForStructuralEdit() {
    if (!table_.host()) return;
    table_.host()->suspendEditorImeForOverlay();
    table_.host()->placeCaretAfterTable(nodeId());
}

