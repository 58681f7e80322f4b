#include "widgets/table/qv_table_header_drags.h"

#include "core/table/table_edit_host.h"
#include "widgets/table/qv_table_context.h"

#include <chrono>
#include <cmath>
#include <utility>

QVTableHeaderDrags::QVTableHeaderDrags(QVTableContext& table) : table_(table) {}

QVTableHeaderDrags::~QVTableHeaderDrags() = default;

void QVTableHeaderDrags::headerDown(Qt::Orientation axis, int index) {
    longPress_ = table_.timers()->startSingleShot(std::chrono::milliseconds(500), [this, axis, index] {
        auto keep = std::move(longPress_);
        if (!table_.mounted()) return;
        if (axis == Qt::Vertical) rowFrom_ = index;
        else colFrom_ = index;
        table_.partChanged();
    });
}

void QVTableHeaderDrags::headerMove(Qt::Orientation axis, int overIndex) {
    int& from = axis == Qt::Vertical ? rowFrom_ : colFrom_;
    int& to = axis == Qt::Vertical ? rowTo_ : colTo_;
    if (from < 0) return;
    // A header does not take its own index.
    const int next = overIndex != from ? overIndex : -1;
    if (next == to) return;
    to = next;
    table_.partChanged();
}

void QVTableHeaderDrags::headerUp() {
    longPress_.reset();
    const int rowFrom = std::exchange(rowFrom_, -1), rowTo = std::exchange(rowTo_, -1);
    const int colFrom = std::exchange(colFrom_, -1), colTo = std::exchange(colTo_, -1);
    if (rowFrom >= 0 && rowTo >= 0) table_.moveRowTo(rowFrom, rowTo);
    else if (colFrom >= 0 && colTo >= 0) table_.moveColumnTo(colFrom, colTo);
    else if (rowFrom >= 0 || colFrom >= 0) table_.partChanged();
}

void QVTableHeaderDrags::headerCancel() {
    longPress_.reset();
    const bool was = rowFrom_ >= 0 || colFrom_ >= 0;
    rowFrom_ = rowTo_ = colFrom_ = colTo_ = -1;
    if (was) table_.partChanged();
}

void QVTableHeaderDrags::cornerDown(const QPointF& pos) { cornerDownPosition_ = pos; }

void QVTableHeaderDrags::cornerMove(const QPointF& pos, bool primaryHeld) {
    if (!cornerDownPosition_ || !primaryHeld) return;
    const QPointF d = pos - *cornerDownPosition_;
    if (std::abs(d.x()) < 6 && std::abs(d.y()) < 6) return;
    cornerDownPosition_.reset();
    if (table::QVTableEditHost* host = table_.host()) host->placeCaretAfterTable(table_.node() ? table_.node()->id() : QString());
}

void QVTableHeaderDrags::cornerUp() { cornerDownPosition_.reset(); }
