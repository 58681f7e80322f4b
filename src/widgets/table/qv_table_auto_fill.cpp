#include "widgets/table/qv_table_auto_fill.h"

#include "core/table/table_auto_fill.h"
#include "core/table/table_edit_host.h"
#include "widgets/table/qv_table_context.h"

namespace detail_qv_table_auto_fill {

// Double presses are timed on the clock the table's timers run on, so tests drive both.
std::shared_ptr<const Clock> clockOf(const std::shared_ptr<TimerSource>& timers) {
    if (auto* manual = dynamic_cast<ManualTimerSource*>(timers.get())) return manual->clock();
    return Clock::system();
}

}  // namespace detail_qv_table_auto_fill

QVTableAutoFill::QVTableAutoFill(QVTableContext& table) : table_(table) {}

QVTableAutoFill::~QVTableAutoFill() = default;

void QVTableAutoFill::handleDown(int pointerId, qint64 timestampMs) {
    if (!table_.editingInline()) return;
    if (!presses_)
        presses_ = std::make_unique<table::FillHandlePresses>(detail_qv_table_auto_fill::clockOf(table_.timers()));
    const QVTableCell cell = table_.editedCell();
    pressed_ = true;
    if (presses_->press(pointerId, timestampMs) == table::FillHandlePresses::Action::StartDrag) {
        start(cell.row, cell.col);
        return;
    }
    pressed_ = false;
    fillColumn(cell.row, cell.col);
}

void QVTableAutoFill::handleMove(int pointerId, const QPointF& global) {
    if (presses_ && presses_->pointer() == pointerId && active_) update(global);
}

void QVTableAutoFill::handleUp(int pointerId) {
    if (!presses_ || !presses_->release(pointerId)) return;
    pressed_ = false;
    if (active_) end();
}

void QVTableAutoFill::handleCancel(int pointerId) {
    if (!presses_ || !presses_->release(pointerId)) return;
    pressed_ = false;
    if (!active_) return;
    active_ = false;
    startRow_ = startCol_ = endRow_ = endCol_ = std::nullopt;
    table_.partChanged();
}

void QVTableAutoFill::start(int row, int col) {
    active_ = true;
    startRow_ = endRow_ = row;
    startCol_ = endCol_ = col;
    table_.partChanged();
}

void QVTableAutoFill::update(const QPointF& global) {
    if (!active_) return;
    const auto grid = table_.environment().globalToGrid(global);
    if (!grid) return;
    const QVTableCell cell = table_.cellAt(*grid);
    if (endRow_ == cell.row && endCol_ == cell.col) return;
    endRow_ = cell.row;
    endCol_ = cell.col;
    table_.partChanged();
}

void QVTableAutoFill::end() {
    if (!active_) return;
    const auto sr = startRow_, sc = startCol_, er = endRow_, ec = endCol_;
    active_ = false;
    startRow_ = startCol_ = endRow_ = endCol_ = std::nullopt;
    table_.partChanged();
    if (!sr || !sc || !er || !ec || (*sr == *er && *sc == *ec)) return;
    table::QVTableEditHost* host = table_.host();
    const table::TableNodePtr& node = table_.node();
    if (!host || !node) return;
    table::applyCellWrites(*host, node->id(), table::planAutoFill(*node, *sr, *sc, *er, *ec));
}

void QVTableAutoFill::fillColumn(int row, int col) {
    table::QVTableEditHost* host = table_.host();
    const table::TableNodePtr node = table_.node();
    if (!host || !node) return;
    // Planned from the stored text, before the open edit is written.
    const auto fill = table::planColumnFill(*node, row, col);
    if (!fill) return;
    const QString id = node->id();
    table_.commitCellEdit();
    table::applyCellWrites(*host, id, fill->writes);
    table_.selectRect(QVTableCell{row, col}, QVTableCell{fill->endRow, col});
}

bool QVTableAutoFill::inPreview(int row, int col) const {
    if (!active_ || !startRow_ || !startCol_ || !endRow_ || !endCol_) return false;
    if (row == *startRow_ && col == *startCol_) return false;
    return row >= std::min(*startRow_, *endRow_) && row <= std::max(*startRow_, *endRow_) &&
           col >= std::min(*startCol_, *endCol_) && col <= std::max(*startCol_, *endCol_);
}
