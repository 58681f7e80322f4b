#pragma once
// The table's cursor model: the active cell, the rectangle anchored at
// another cell, the cells picked one by one, the hovered row and column, and
// a drag selecting cells, which scrolls while the pointer nears an edge.
// The grid paints from its fields; the table's commands move them.
#include "utils/timer_source.h"
#include "widgets/table/qv_table_types.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSet>

#include <memory>
#include <optional>

class QVTableContext;

class QVTableSelection {
public:
    explicit QVTableSelection(QVTableContext& table);
    ~QVTableSelection();
    QVTableSelection(const QVTableSelection&) = delete;
    QVTableSelection& operator=(const QVTableSelection&) = delete;

    QList<int> selectionBounds() const;  // top, bottom, left, right
    bool hasRect() const { return rangeAnchorRow_.has_value() && rangeAnchorCol_.has_value(); }
    bool hasMultiSelection() const { return !multiSelectedCells_.isEmpty(); }
    bool inRect(int row, int col) const;
    void clearRectSelection(bool notify = true);
    // The table now has `rows` × `cols`: what fell outside goes.
    void fitTo(int rows, int cols);

    // The hovered cell changes after the frame; the last one asked for wins.
    void scheduleHoverUpdate(std::optional<int> row, std::optional<int> col);

    // ---- Drag auto-scroll ----
    // How far a drag at `p` along an extent scrolls per tick: nothing away
    // from the edges, faster the nearer.
    static double edgeStep(double p, double extent);
    void startDragAutoScroll();
    void stopDragAutoScroll();
    void tickDragAutoScroll();
    void updateActiveCellFromGlobalPosition(const QPointF& global);
    bool autoScrollRunning() const { return autoScrollTimer_ != nullptr; }

    int activeRow_ = 0;
    int activeCol_ = 0;
    std::optional<int> rangeAnchorRow_;
    std::optional<int> rangeAnchorCol_;
    QSet<QVTableCell> multiSelectedCells_;
    std::optional<int> hoverRow_;
    std::optional<int> hoverCol_;
    // A primary press on a cell is held, and it has moved far enough to select.
    bool dragPointer_ = false;
    bool dragSelecting_ = false;
    std::optional<QPointF> lastDragGlobalPosition_;

private:
    void scheduleAutoScrollTick();
    int rows() const;
    int cols() const;

    QVTableContext& table_;
    bool hoverUpdateScheduled_ = false;
    std::optional<int> pendingHoverRow_;
    std::optional<int> pendingHoverCol_;
    std::unique_ptr<TimerSource::Handle> autoScrollTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
