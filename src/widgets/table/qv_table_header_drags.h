#pragma once
// Moving rows and columns by their headers: a press held 500 ms on a header
// starts moving it, the header under the pointer becomes the drop target and
// the release drops. A mouse drag of 6 px from the corner puts the editor's
// caret after the table, once.
#include "utils/timer_source.h"

#include <QtCore/QPointF>

#include <memory>
#include <optional>

class QVTableContext;

class QVTableHeaderDrags {
public:
    explicit QVTableHeaderDrags(QVTableContext& table);
    ~QVTableHeaderDrags();
    QVTableHeaderDrags(const QVTableHeaderDrags&) = delete;
    QVTableHeaderDrags& operator=(const QVTableHeaderDrags&) = delete;

    void headerDown(Qt::Orientation axis, int index);
    void headerMove(Qt::Orientation axis, int overIndex);
    void headerUp();
    void headerCancel();
    void cornerDown(const QPointF& pos);
    void cornerMove(const QPointF& pos, bool primaryHeld);
    void cornerUp();

    // The header being moved and the one it would drop on; -1 for none.
    int rowFrom() const { return rowFrom_; }
    int rowTo() const { return rowTo_; }
    int colFrom() const { return colFrom_; }
    int colTo() const { return colTo_; }

private:
    QVTableContext& table_;
    int rowFrom_ = -1;
    int colFrom_ = -1;
    int rowTo_ = -1;
    int colTo_ = -1;
    std::optional<QPointF> cornerDownPosition_;
    std::unique_ptr<TimerSource::Handle> longPress_;
};
