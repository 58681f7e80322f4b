// The selection commands of QVTableComponentState: moving the active cell,
// whole rows and columns, hit tests, and the activity and header strips that
// follow the document's selection.
#include "widgets/table/qv_table_component_state.h"
#include "widgets/table/qv_table_commands.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_cell_editor.h"

#include "core/doc_codec/ecma_regex.h"
#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/editor.h"
#include "core/table/table_clipboard.h"
#include "core/table/table_edit_host.h"
#include "core/table/table_edit_requests.h"
#include "core/table/table_formula_evaluator.h"

#include <QtCore/QDebug>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <optional>
#include <cmath>

// ---- Activity and header strips ------------------------------------------------

void QVTableComponentState::refreshActivity() {
    if (!mounted_) return;
    if (active()) {
        chromeHideTimer_.reset();
        if (!chromeVisible_) {
            env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.lock() || !mounted_ || chromeVisible_) return;
                chromeVisible_ = true;
                setState();
            });
        }
    } else if (chromeVisible_ && !chromeHideTimer_) {
        chromeHideTimer_ = timers_->startSingleShot(std::chrono::milliseconds(100), [this] {
            auto keep = std::move(chromeHideTimer_);
            if (!mounted_) return;
            if (!active()) {
                chromeVisible_ = false;
                setState();
            }
        });
    }
    // Focus and range go when the selection leaves the table.
    if (!selectionOnTable() && !commands_->menuOpen() && (env_->tableHasFocus() || selection_->hasRect())) {
        env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock() || !mounted_ || commands_->menuOpen() || selectionOnTable()) return;
            if (env_->tableHasFocus()) env_->releaseTableFocus();
            if (selection_->hasRect()) {
                selection_->rangeAnchorRow_.reset();
                selection_->rangeAnchorCol_.reset();
                setState();
            }
        });
    }
}

bool QVTableComponentState::selectionOnTable() const {
    if (!editor_ || !node_) return false;
    const auto& sel = editor_->composer().selection();
    return sel && (sel->base.nodeId == node_->id() || sel->extent.nodeId == node_->id());
}

void QVTableComponentState::onDocumentSelectionChanged() {
    if (!mounted_) return;
    const bool now = selectionOnTable();
    if (now != nodeSelected_) {
        nodeSelected_ = now;
        setState();
    }
}

// ---- Selection -----------------------------------------------------------------

std::optional<table::MergedRegion> QVTableComponentState::getMergedRegionAt(int row, int col) const {
    if (!node_) return std::nullopt;
    return table::TableMetadata(node_->tableMetadata()).regionAt(row, col);
}

void QVTableComponentState::moveActiveCell(int dRow, int dCol, bool extend, bool wrap) {
    if (rows() < 1 || cols() < 1) return;
    if (mounted_) formulas_->clearReferences();
    if (extend) {
        if (!selection_->rangeAnchorRow_) selection_->rangeAnchorRow_ = selection_->activeRow_;
        if (!selection_->rangeAnchorCol_) selection_->rangeAnchorCol_ = selection_->activeCol_;
    } else {
        selection_->clearRectSelection(false);
    }
    int r = selection_->activeRow_ + dRow;
    int c = selection_->activeCol_ + dCol;
    if (wrap) {
        if (dCol > 0 && c >= cols()) {
            c = 0;
            ++r;
        } else if (dCol < 0 && c < 0) {
            c = cols() - 1;
            --r;
        }
    }
    if (wrap && dCol > 0 && r >= rows()) {
        auto* s = env_->verticalScrollable();
        if (s) pendingScrollRestore() = s->pixels();
        else pendingScrollRestore().reset();
        const int oldRows = rows();
        // Set before the insert: the editor may retire this state while it
        // applies the edit, and the fresh table takes the cell it left.
        selection_->activeRow_ = oldRows;
        selection_->activeCol_ = 0;
        if (host_) host_->insertRow(oldRows, nodeId());
        return;
    }
    selection_->activeRow_ = std::clamp(r, 0, rows() - 1);
    selection_->activeCol_ = std::clamp(c, 0, cols() - 1);
    setState();
    notifyActiveCell();
    selectThisNode();
}

int QVTableComponentState::rowFromY(double y) const {
    const auto& tops = layout_.rowTops;
    const int n = int(layout_.rowHeights.size());
    if (n == 0) return 0;
    if (y < 0) return 0;
    for (int i = 0; i < n; ++i) {
        if (y < tops[i + 1]) return i;
    }
    return n - 1;
}

int QVTableComponentState::colFromX(double x) const {
    const auto& widths = layout_.columnWidths;
    double sum = 0;
    for (int j = 0; j < widths.size(); ++j) {
        sum += widths[j];
        if (x < sum) return j;
    }
    return std::max(0, int(widths.size()) - 1);
}

QVTableCell QVTableComponentState::hitTestCell(const QPointF& p) const {
    int row;
    if (!layoutRowHeights_.isEmpty()) {
        const int n = std::min<int>(layoutRowHeights_.size(), rows());
        double sum = 0;
        row = n - 1;
        for (int i = 0; i < n; ++i) {
            sum += layoutRowHeights_[i];
            if (p.y() < sum) {
                row = i;
                break;
            }
        }
    } else {
        row = int(std::floor(p.y() / hitRowHeight_));
    }
    int col;
    if (!layoutColumnWidths_.isEmpty()) {
        const int n = std::min<int>(layoutColumnWidths_.size(), cols());
        double sum = 0;
        col = n - 1;
        for (int j = 0; j < n; ++j) {
            sum += layoutColumnWidths_[j];
            if (p.x() < sum) {
                col = j;
                break;
            }
        }
    } else {
        col = int(std::floor(p.x() / avgColumnWidth_));
    }
    return {std::clamp(row, 0, std::max(0, rows() - 1)), std::clamp(col, 0, std::max(0, cols() - 1))};
}

void QVTableComponentState::selectWholeRow(int row, bool shift, std::optional<QPointF> menu) {
    cellEditor_->commitInlineCellEdit();
    if (shift) {
        if (!selection_->rangeAnchorRow_) selection_->rangeAnchorRow_ = selection_->activeRow_;
    } else {
        selection_->rangeAnchorRow_ = row;
    }
    selection_->rangeAnchorCol_ = cols() - 1;
    selection_->activeRow_ = row;
    selection_->activeCol_ = 0;
    if (!menu) {
        setState();
        selectThisNode();
        return;
    }
    selectionMadeThisPress_ = true;
    selectThisNode();
    setState();
    Q_EMIT menuRequested(MenuKind::RowHeader, *menu);
}

void QVTableComponentState::selectWholeColumn(int col, bool shift, std::optional<QPointF> menu) {
    cellEditor_->commitInlineCellEdit();
    selection_->rangeAnchorRow_ = rows() - 1;
    selection_->activeRow_ = 0;
    if (shift) {
        if (!selection_->rangeAnchorCol_) selection_->rangeAnchorCol_ = selection_->activeCol_;
    } else {
        selection_->rangeAnchorCol_ = col;
    }
    selection_->activeCol_ = col;
    if (!menu) {
        setState();
        selectThisNode();
        return;
    }
    selectionMadeThisPress_ = true;
    selectThisNode();
    setState();
    Q_EMIT menuRequested(MenuKind::ColumnHeader, *menu);
}

void QVTableComponentState::selectAll(std::optional<QPointF> menu) {
    cellEditor_->commitInlineCellEdit();
    selection_->rangeAnchorRow_ = rows() - 1;
    selection_->rangeAnchorCol_ = cols() - 1;
    selection_->activeRow_ = 0;
    selection_->activeCol_ = 0;
    setState();
    if (!menu) {
        selectThisNode();
        return;
    }
    selectionMadeThisPress_ = true;
    selectThisNode();
    Q_EMIT menuRequested(MenuKind::Table, *menu);
}

void QVTableComponentState::selectThisNode() {
    if (!editor_ || !node_) return;
    editor_->execute(docedit::request<docedit::ChangeSelectionRequest>(
        docedit::DocumentSelection::collapsed({node_->id(), docedit::NodePosition::upstream()}),
        docedit::reason::kUserInteraction));
    if (env_->tableHasFocus() || cellEditor_->inlineEditing()) return;
    env_->requestTableFocus();
    env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && mounted_ && !cellEditor_->inlineEditing() && !env_->tableHasFocus()) env_->requestTableFocus();
    });
}

void QVTableComponentState::notifyActiveCell() {
    if (host_) host_->activeCell = table::TableActiveCell{selection_->activeRow_, selection_->activeCol_, nodeId()};
}

// ---- Horizontal scroll ---------------------------------------------------------

double QVTableComponentState::hMaxExtent() const {
    return layout_.overflow ? std::max(0.0, layout_.totalColumnWidth - layout_.gridViewportWidth) : 0.0;
}

void QVTableComponentState::setHOffset(double x) {
    const double next = std::clamp(x, 0.0, hMaxExtent());
    if (next == hOffset_) return;
    hOffset_ = next;
    setState();
}
