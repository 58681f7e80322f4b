#pragma once
// Dragging one body block by its gutter grip: the drop target while the
// pointer moves, scrolling near the editor's edges, and the move on release.
// Between drags it keeps the block under the mouse, for which the gutter
// shows its grip. Every change of what listeners read emits changed().
#include "core/editor/block_move.h"
#include "utils/timer_source.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <memory>
#include <optional>

enum class DropZone { before, after, deadZone };

// Where a global y falls in a block: its upper 45 % drop before it, its
// lower 45 % after it, the middle is neither.
DropZone calculateDropZone(double globalY, double top, double height);
// Scroll step per tick for a pointer `y` below the editor's top: upwards in
// the top 48 px, downwards in the bottom 48 px (the top band wins).
double calculateAutoScrollDelta(double y, double height);

class BlockDragController : public QObject {
    Q_OBJECT
public:
    BlockDragController(BlockDragLayoutProvider& layout, BlockMoveContext& moveContext,
                        std::shared_ptr<TimerSource> timers = TimerSource::system(), QObject* parent = nullptr);
    ~BlockDragController() override;

    BlockDragLayoutProvider& layoutProvider() const { return layout_; }

    void startDrag(const QString& nodeId, QPointF globalPos, int pointerId);
    // The pointer that drives the drag moved, went up or was cancelled; the
    // view that grabbed it reports these.
    void onDragUpdate(QPointF globalPos);
    void onDragEnd();
    void cancelDrag();
    void onBlockHover(const std::optional<QString>& nodeId);
    void dispose();

    bool isDragging() const { return isDragging_; }
    const std::optional<QString>& hoveredNodeId() const { return hoveredNodeId_; }
    const std::optional<QString>& draggedNodeId() const { return draggedNodeId_; }
    std::optional<int> dropIndex() const { return dropIndex_; }
    QPointF dragPosition() const { return dragPosition_; }
    std::optional<double> indicatorY() const { return indicatorY_; }
    std::optional<int> pointer() const { return pointer_; }
    bool autoScrolling() const { return autoScrollTimer_ != nullptr; }

Q_SIGNALS:
    void changed();

private:
    void updateDropTarget(QPointF pos);
    void updateAutoScroll(QPointF pos);
    void doAutoScroll();
    void scheduleAutoScrollTick();
    void stopAutoScroll();
    void endDrag();

    BlockMoveContext& moveContext_;
    BlockDragLayoutProvider& layout_;
    std::shared_ptr<TimerSource> timers_;
    std::optional<QString> hoveredNodeId_;
    bool isDragging_ = false;
    std::optional<QString> draggedNodeId_;
    std::optional<int> dropIndex_;
    QPointF dragPosition_;
    std::optional<double> indicatorY_;
    std::optional<int> pointer_;
    std::unique_ptr<TimerSource::Handle> autoScrollTimer_;
    bool disposed_ = false;
};
