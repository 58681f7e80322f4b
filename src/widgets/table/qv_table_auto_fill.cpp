// The fill handle of the edited cell: a drag continues the source cell into
// the cells passed over, a quick second press fills the column below it.
#include "core/table/table_auto_fill.h"
#include "core/table/table_edit_host.h"
#include "widgets/table/qv_table_component_state.h"

namespace detail_qv_table_auto_fill {

// Double presses are timed on the clock the table's timers run on, so tests drive both.
std::shared_ptr<const Clock> clockOf(const std::shared_ptr<TimerSource>& timers) {
    if (auto* manual = dynamic_cast<ManualTimerSource*>(timers.get())) return manual->clock();
    return Clock::system();
}

}  // namespace detail_qv_table_auto_fill

void QVTableComponentState::fillHandleDown(int pointerId) {
    if (!inlineEditing_) return;
    if (!fillHandlePresses_)
        fillHandlePresses_ =
            std::make_unique<table::FillHandlePresses>(detail_qv_table_auto_fill::clockOf(timers_));
    const int row = editingRow_.value_or(activeRow_);
    const int col = editingCol_.value_or(activeCol_);
    fillHandlePressed_ = true;
    if (fillHandlePresses_->press(pointerId) == table::FillHandlePresses::Action::StartDrag) {
        startAutoFill(row, col);
        return;
    }
    fillHandlePressed_ = false;
    autoFillEntireColumn(row, col);
}

void QVTableComponentState::fillHandleMove(int pointerId, const QPointF& global) {
    if (fillHandlePresses_ && fillHandlePresses_->pointer() == pointerId && autoFillActive_) updateAutoFill(global);
}

void QVTableComponentState::fillHandleUp(int pointerId) {
    if (!fillHandlePresses_ || !fillHandlePresses_->release(pointerId)) return;
    fillHandlePressed_ = false;
    if (autoFillActive_) endAutoFill();
}

void QVTableComponentState::fillHandleCancel(int pointerId) {
    if (!fillHandlePresses_ || !fillHandlePresses_->release(pointerId)) return;
    fillHandlePressed_ = false;
    if (!autoFillActive_) return;
    autoFillActive_ = false;
    autoFillStartRow_ = autoFillStartCol_ = autoFillEndRow_ = autoFillEndCol_ = std::nullopt;
    setState();
}

void QVTableComponentState::startAutoFill(int row, int col) {
    autoFillActive_ = true;
    autoFillStartRow_ = autoFillEndRow_ = row;
    autoFillStartCol_ = autoFillEndCol_ = col;
    setState();
}

void QVTableComponentState::updateAutoFill(const QPointF& global) {
    if (!autoFillActive_) return;
    const auto grid = env_->globalToGrid(global);
    if (!grid) return;
    const QVTableCell cell = hitTestCell(*grid);
    if (autoFillEndRow_ == cell.row && autoFillEndCol_ == cell.col) return;
    autoFillEndRow_ = cell.row;
    autoFillEndCol_ = cell.col;
    setState();
}

void QVTableComponentState::endAutoFill() {
    if (!autoFillActive_) return;
    const auto sr = autoFillStartRow_, sc = autoFillStartCol_, er = autoFillEndRow_, ec = autoFillEndCol_;
    autoFillActive_ = false;
    autoFillStartRow_ = autoFillStartCol_ = autoFillEndRow_ = autoFillEndCol_ = std::nullopt;
    setState();
    if (!sr || !sc || !er || !ec || (*sr == *er && *sc == *ec)) return;
    performAutoFill(*sr, *sc, *er, *ec);
}

void QVTableComponentState::performAutoFill(int sr, int sc, int er, int ec) {
    if (!host_ || !node_) return;
    table::applyCellWrites(*host_, nodeId(), table::planAutoFill(*node_, sr, sc, er, ec));
}

void QVTableComponentState::autoFillEntireColumn(int row, int col) {
    if (!host_ || !node_) return;
    // Planned from the stored text, before the open edit is written.
    const auto fill = table::planColumnFill(*node_, row, col);
    if (!fill) return;
    const QString id = nodeId();
    commitInlineCellEdit();
    table::applyCellWrites(*host_, id, fill->writes);
    rangeAnchorRow_ = row;
    rangeAnchorCol_ = col;
    activeRow_ = fill->endRow;
    activeCol_ = col;
    setState();
}

bool QVTableComponentState::inAutoFillPreview(int row, int col) const {
    if (!autoFillActive_ || !autoFillStartRow_ || !autoFillStartCol_ || !autoFillEndRow_ || !autoFillEndCol_)
        return false;
    if (row == *autoFillStartRow_ && col == *autoFillStartCol_) return false;
    return row >= std::min(*autoFillStartRow_, *autoFillEndRow_) && row <= std::max(*autoFillStartRow_, *autoFillEndRow_) &&
           col >= std::min(*autoFillStartCol_, *autoFillEndCol_) && col <= std::max(*autoFillStartCol_, *autoFillEndCol_);
}
