#pragma once
// The fill handle at the edited cell's corner: a drag continues the source
// cell into the cells passed over, a quick second press fills the column
// below it.
#include <QtCore/QPointF>

#include <memory>
#include <optional>

namespace table {
class FillHandlePresses;
}
class QVTableContext;

class QVTableAutoFill {
public:
    explicit QVTableAutoFill(QVTableContext& table);
    ~QVTableAutoFill();
    QVTableAutoFill(const QVTableAutoFill&) = delete;
    QVTableAutoFill& operator=(const QVTableAutoFill&) = delete;

    // Pointer ids are 0 for the mouse, else the touch point's id; the press's
    // time is its event's (0 for none).
    void handleDown(int pointerId, qint64 timestampMs);
    void handleMove(int pointerId, const QPointF& global);
    void handleUp(int pointerId);
    void handleCancel(int pointerId);

    // A drag runs.
    bool active() const { return active_; }
    // The handle is held or dragged: the cell edit stays open meanwhile.
    bool busy() const { return pressed_ || active_; }
    // A cell the running drag would fill is tinted (the whole rectangle but the source).
    bool inPreview(int row, int col) const;

private:
    void start(int row, int col);
    void update(const QPointF& global);
    void end();
    void fillColumn(int row, int col);

    QVTableContext& table_;
    bool active_ = false;
    bool pressed_ = false;
    std::optional<int> startRow_;
    std::optional<int> startCol_;
    std::optional<int> endRow_;
    std::optional<int> endCol_;
    std::unique_ptr<table::FillHandlePresses> presses_;
};
