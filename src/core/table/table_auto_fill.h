#pragma once
// Continuing a cell into its neighbours: a drag of the fill handle writes a
// counting series into the cells passed over, a double press fills the column
// below as far as the data beside it reaches.
#include "core/table/qv_table_node.h"
#include "utils/clock.h"
#include "utils/tap_time.h"

#include <memory>

namespace table {

class QVTableEditHost;

struct CellWrite {
    int row = 0;
    int col = 0;
    QString text;
    bool operator==(const CellWrite&) const = default;
};

// The last run of digits counted up by `step` ("Item 9" to "Item 10"); a
// text without one is returned unchanged.
QString incrementTextPattern(const QString& text, qint64 step);

// The k-th value after `source`: a number counts up (forward) or down by k,
// any other text counts up its last run of digits.
QString autoFillValue(const QString& source, int k, bool forward);

// The cells a fill drag from (sr, sc) to (er, ec) writes, in fill order. A
// drag that ends in another row runs down or up the source column only;
// within the source row it runs left or right. Views tint these cells.
QList<CellWrite> planAutoFill(const QVTableNode& node, int sr, int sc, int er, int ec);

struct ColumnFill {
    QList<CellWrite> writes;
    int endRow = 0;  // the selection then runs from the source to here
};
// The double press: rows below (row, col) down to where the column beside it
// has data, else the next ten rows. None for a blank source or the last row.
std::optional<ColumnFill> planColumnFill(const QVTableNode& node, int row, int col);

// Writes the cells as one change of the document (one undo step), then marks
// the document changed once. Nothing for an empty list.
void applyCellWrites(QVTableEditHost& host, const QString& tableId, const QList<CellWrite>& writes);

// Presses on the fill handle: a press starts a drag, unless it comes within
// 300 ms of the press that started the last drag, which makes it a double
// press (fill the column). A third quick press starts a drag again. Presses
// are timed by their events' own times, so a busy table still pairs a quick
// double press; one without a time (0 or none) goes by the clock.
class FillHandlePresses {
public:
    static constexpr qint64 kDoublePressMs = 300;
    enum class Action { StartDrag, FillColumn };

    explicit FillHandlePresses(std::shared_ptr<const Clock> clock = Clock::system()) : clock_(std::move(clock)) {}

    Action press(int pointerId, std::optional<qint64> inputMs);
    // Forgets the pointer; true when it was the one that pressed.
    bool release(int pointerId);
    bool pressed() const { return pressed_; }
    std::optional<int> pointer() const { return pointer_; }

private:
    std::shared_ptr<const Clock> clock_;
    std::optional<TapTime> lastTap_;
    std::optional<int> pointer_;
    bool pressed_ = false;
};

}  // namespace table
