#include "widgets/table/qv_table_selection.h"

#include "widgets/table/qv_table_context.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace detail_qv_table_selection {

// A drag this near an edge scrolls, faster the nearer.
constexpr double kEdgeZone = 36;
constexpr double kEdgeSpeed = 18;

}  // namespace detail_qv_table_selection

using namespace detail_qv_table_selection;

QVTableSelection::QVTableSelection(QVTableContext& table) : table_(table) {}

QVTableSelection::~QVTableSelection() { *alive_ = false; }

int QVTableSelection::rows() const { return table_.node() ? table_.node()->rowCount() : 0; }

int QVTableSelection::cols() const { return table_.node() ? table_.node()->colCount() : 0; }

QList<int> QVTableSelection::selectionBounds() const {
    const int ar = rangeAnchorRow_.value_or(activeRow_);
    const int ac = rangeAnchorCol_.value_or(activeCol_);
    return {std::min(ar, activeRow_), std::max(ar, activeRow_), std::min(ac, activeCol_), std::max(ac, activeCol_)};
}

bool QVTableSelection::inRect(int row, int col) const {
    if (!hasRect()) return false;
    const auto b = selectionBounds();
    return row >= b[0] && row <= b[1] && col >= b[2] && col <= b[3];
}

void QVTableSelection::clearRectSelection(bool notify) {
    if (!rangeAnchorRow_ || !rangeAnchorCol_) return;
    rangeAnchorRow_.reset();
    rangeAnchorCol_.reset();
    if (notify) table_.partChanged();
}

void QVTableSelection::fitTo(int rows, int cols) {
    activeRow_ = std::clamp(activeRow_, 0, std::max(0, rows - 1));
    activeCol_ = std::clamp(activeCol_, 0, std::max(0, cols - 1));
    if (rangeAnchorRow_ && (*rangeAnchorRow_ < 0 || *rangeAnchorRow_ >= rows)) rangeAnchorRow_.reset();
    if (rangeAnchorCol_ && (*rangeAnchorCol_ < 0 || *rangeAnchorCol_ >= cols)) rangeAnchorCol_.reset();
}

void QVTableSelection::scheduleHoverUpdate(std::optional<int> row, std::optional<int> col) {
    if (!table_.mounted()) return;
    pendingHoverRow_ = row;
    pendingHoverCol_ = col;
    if (hoverUpdateScheduled_) return;
    hoverUpdateScheduled_ = true;
    table_.environment().postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        hoverUpdateScheduled_ = false;
        if (!table_.mounted()) return;
        if (pendingHoverRow_ != hoverRow_ || pendingHoverCol_ != hoverCol_) {
            hoverRow_ = pendingHoverRow_;
            hoverCol_ = pendingHoverCol_;
            table_.partChanged();
        }
    });
}

// ---- Drag auto-scroll ----------------------------------------------------------

double QVTableSelection::edgeStep(double p, double extent) {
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

void QVTableSelection::startDragAutoScroll() {
    if (autoScrollTimer_) return;
    scheduleAutoScrollTick();
}

void QVTableSelection::scheduleAutoScrollTick() {
    autoScrollTimer_ = table_.timers()->startSingleShot(std::chrono::milliseconds(16), [this] {
        // The handle is replaced before the tick, so a tick may stop the timer.
        auto keep = std::move(autoScrollTimer_);
        scheduleAutoScrollTick();
        tickDragAutoScroll();
    });
}

void QVTableSelection::stopDragAutoScroll() {
    autoScrollTimer_.reset();
    lastDragGlobalPosition_.reset();
}

void QVTableSelection::tickDragAutoScroll() {
    if (!dragPointer_ || !dragSelecting_ || !lastDragGlobalPosition_) return;
    const QPointF global = *lastDragGlobalPosition_;
    QVTableStateEnvironment& env = table_.environment();
    const QVTableLayout& layout = table_.lastLayout();
    bool hScrolled = false;
    if (auto p = env.globalToHViewport(global); p && layout.overflow) {
        const double step = edgeStep(p->x(), layout.gridViewportWidth);
        if (std::abs(step) > 0.01) {
            const double next = std::clamp(table_.hOffset() + step, 0.0, table_.hMaxExtent());
            if (std::abs(next - table_.hOffset()) > 0.01) {
                table_.setHOffset(next);
                hScrolled = true;
            }
        }
    }
    if (auto* s = env.verticalScrollable(); s && s->laidOut()) {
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

void QVTableSelection::updateActiveCellFromGlobalPosition(const QPointF& global) {
    const auto g = table_.environment().globalToGrid(global);
    const QSizeF cell = table_.averageCellSize();
    if (!g || cell.width() <= 0 || cell.height() <= 0 || rows() < 1 || cols() < 1) return;
    const int r = std::clamp(int(std::floor(g->y() / cell.height())), 0, rows() - 1);
    const int c = std::clamp(int(std::floor(g->x() / cell.width())), 0, cols() - 1);
    if (r != activeRow_ || c != activeCol_) {
        activeRow_ = r;
        activeCol_ = c;
        table_.partChanged();
    }
}
