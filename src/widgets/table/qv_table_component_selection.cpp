// The selection of QVTableComponentState: the active cell and range, the
// activity and header strips that follow them, and scrolling while a drag
// nears an edge.
#include "widgets/table/qv_table_component_state.h"
#include "widgets/table/qv_table_formula_editing.h"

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

namespace detail_qv_table_component_selection {

// A drag this near an edge scrolls, faster the nearer.
constexpr double kEdgeZone = 36;
constexpr double kEdgeSpeed = 18;

}  // namespace detail_qv_table_component_selection

using namespace detail_qv_table_component_selection;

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
    if (!selectionOnTable() && !menuOpen_ && (env_->tableHasFocus() || hasRect())) {
        env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock() || !mounted_ || menuOpen_ || selectionOnTable()) return;
            if (env_->tableHasFocus()) env_->releaseTableFocus();
            if (hasRect()) {
                rangeAnchorRow_.reset();
                rangeAnchorCol_.reset();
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

QList<int> QVTableComponentState::selectionBounds() const {
    const int ar = rangeAnchorRow_.value_or(activeRow_);
    const int ac = rangeAnchorCol_.value_or(activeCol_);
    return {std::min(ar, activeRow_), std::max(ar, activeRow_), std::min(ac, activeCol_), std::max(ac, activeCol_)};
}

bool QVTableComponentState::inRect(int row, int col) const {
    if (!hasRect()) return false;
    const auto b = selectionBounds();
    return row >= b[0] && row <= b[1] && col >= b[2] && col <= b[3];
}

void QVTableComponentState::clearRectSelection(bool notify) {
    if (!rangeAnchorRow_ || !rangeAnchorCol_) return;
    rangeAnchorRow_.reset();
    rangeAnchorCol_.reset();
    if (notify) setState();
}

void QVTableComponentState::moveActiveCell(int dRow, int dCol, bool extend, bool wrap) {
    if (rows() < 1 || cols() < 1) return;
    if (mounted_) formulas_->clearReferences();
    if (extend) {
        if (!rangeAnchorRow_) rangeAnchorRow_ = activeRow_;
        if (!rangeAnchorCol_) rangeAnchorCol_ = activeCol_;
    } else {
        clearRectSelection(false);
    }
    int r = activeRow_ + dRow;
    int c = activeCol_ + dCol;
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
        activeRow_ = oldRows;
        activeCol_ = 0;
        if (host_) host_->insertRow(oldRows, nodeId());
        return;
    }
    activeRow_ = std::clamp(r, 0, rows() - 1);
    activeCol_ = std::clamp(c, 0, cols() - 1);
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
    commitInlineCellEdit();
    if (shift) {
        if (!rangeAnchorRow_) rangeAnchorRow_ = activeRow_;
    } else {
        rangeAnchorRow_ = row;
    }
    rangeAnchorCol_ = cols() - 1;
    activeRow_ = row;
    activeCol_ = 0;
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
    commitInlineCellEdit();
    rangeAnchorRow_ = rows() - 1;
    activeRow_ = 0;
    if (shift) {
        if (!rangeAnchorCol_) rangeAnchorCol_ = activeCol_;
    } else {
        rangeAnchorCol_ = col;
    }
    activeCol_ = col;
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
    commitInlineCellEdit();
    rangeAnchorRow_ = rows() - 1;
    rangeAnchorCol_ = cols() - 1;
    activeRow_ = 0;
    activeCol_ = 0;
    setState();
    if (!menu) {
        selectThisNode();
        return;
    }
    selectionMadeThisPress_ = true;
    selectThisNode();
    Q_EMIT menuRequested(MenuKind::Table, *menu);
}

void QVTableComponentState::scheduleHoverUpdate(std::optional<int> row, std::optional<int> col) {
    if (!mounted_) return;
    pendingHoverRow_ = row;
    pendingHoverCol_ = col;
    if (hoverUpdateScheduled_) return;
    hoverUpdateScheduled_ = true;
    env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        hoverUpdateScheduled_ = false;
        if (!mounted_) return;
        if (pendingHoverRow_ != hoverRow_ || pendingHoverCol_ != hoverCol_) {
            hoverRow_ = pendingHoverRow_;
            hoverCol_ = pendingHoverCol_;
            setState();
        }
    });
}

void QVTableComponentState::selectThisNode() {
    if (!editor_ || !node_) return;
    editor_->execute(docedit::request<docedit::ChangeSelectionRequest>(
        docedit::DocumentSelection::collapsed({node_->id(), docedit::NodePosition::upstream()}),
        docedit::reason::kUserInteraction));
    if (env_->tableHasFocus() || inlineEditing_) return;
    env_->requestTableFocus();
    env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && mounted_ && !inlineEditing_ && !env_->tableHasFocus()) env_->requestTableFocus();
    });
}

void QVTableComponentState::notifyActiveCell() {
    if (host_) host_->activeCell = table::TableActiveCell{activeRow_, activeCol_, nodeId()};
}

void QVTableComponentState::prepareForStructuralEdit() {
    if (!host_) return;
    host_->suspendEditorImeForOverlay();
    host_->placeCaretAfterTable(nodeId());
}

// ---- Drag auto-scroll ----------------------------------------------------------

double QVTableComponentState::edgeStep(double p, double extent) {
    if (p < kEdgeZone) {
        const double d = std::max(p, 0.0);
        const double k = (kEdgeZone - d) / kEdgeZone;
        return -kEdgeSpeed * k * k;
    }
    if (p > extent - kEdgeZone) {
        const double d = std::max(extent - p, 0.0);
        if (d >= kEdgeZone) return 0;
        const double k = (kEdgeZone - d) / kEdgeZone;
        return kEdgeSpeed * k * k;
    }
    return 0;
}

void QVTableComponentState::startDragAutoScroll() {
    if (autoScrollTimer_) return;
    scheduleAutoScrollTick();
}

void QVTableComponentState::scheduleAutoScrollTick() {
    autoScrollTimer_ = timers_->startSingleShot(std::chrono::milliseconds(16), [this] {
        // The handle is replaced before the tick, so a tick may stop the timer.
        auto keep = std::move(autoScrollTimer_);
        scheduleAutoScrollTick();
        tickDragAutoScroll();
    });
}

void QVTableComponentState::stopDragAutoScroll() {
    autoScrollTimer_.reset();
    lastDragGlobalPosition_.reset();
}

void QVTableComponentState::tickDragAutoScroll() {
    if (!dragPointer_ || !dragSelecting_ || !lastDragGlobalPosition_) return;
    const QPointF global = *lastDragGlobalPosition_;
    bool hScrolled = false;
    if (auto p = env_->globalToHViewport(global); p && layout_.overflow) {
        const double step = edgeStep(p->x(), layout_.gridViewportWidth);
        if (std::abs(step) > 0.01) {
            const double next = std::clamp(hOffset_ + step, 0.0, hMaxExtent());
            if (std::abs(next - hOffset_) > 0.01) {
                hOffset_ = next;
                hScrolled = true;
                setState();
            }
        }
    }
    if (auto* s = env_->verticalScrollable(); s && s->laidOut()) {
        const QPointF p = s->fromGlobal(global);
        const double step = edgeStep(p.y(), s->viewportHeight());
        if (std::abs(step) > 0.01) {
            const double target = std::clamp(s->pixels() + step, s->minExtent(), std::max(s->minExtent(), s->maxExtent()));
            if (std::abs(target - s->pixels()) > 0.01) {
                s->jumpTo(target);
                updateActiveCellFromGlobalPosition(global);
                return;
            }
        }
    }
    if (hScrolled) updateActiveCellFromGlobalPosition(global);
}

void QVTableComponentState::updateActiveCellFromGlobalPosition(const QPointF& global) {
    const auto g = env_->globalToGrid(global);
    if (!g || avgColumnWidth_ <= 0 || hitRowHeight_ <= 0 || rows() < 1 || cols() < 1) return;
    const int r = std::clamp(int(std::floor(g->y() / hitRowHeight_)), 0, rows() - 1);
    const int c = std::clamp(int(std::floor(g->x() / avgColumnWidth_)), 0, cols() - 1);
    if (r != activeRow_ || c != activeCol_) {
        activeRow_ = r;
        activeCol_ = c;
        setState();
    }
}

double QVTableComponentState::hMaxExtent() const {
    return layout_.overflow ? std::max(0.0, layout_.totalColumnWidth - layout_.gridViewportWidth) : 0.0;
}

void QVTableComponentState::setHOffset(double x) {
    const double next = std::clamp(x, 0.0, hMaxExtent());
    if (next == hOffset_) return;
    hOffset_ = next;
    setState();
}
