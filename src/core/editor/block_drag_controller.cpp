#include "core/editor/block_drag_controller.h"

#include "core/editor/editor_scroll_port.h"

#include <algorithm>

namespace detail_block_drag_controller {

constexpr double kEdgeBand = 48;
constexpr double kMaxStep = 10;
constexpr std::chrono::milliseconds kTick{16};

bool isVirtualId(const QString& id) {
    return id == QLatin1String("__qv_virtual_header__") || id == QLatin1String("__qv_virtual_footer__");
}

}  // namespace detail_block_drag_controller

DropZone calculateDropZone(double globalY, double top, double height) {
    const double ratio = height > 0 ? std::clamp((globalY - top) / height, 0.0, 1.0) : 0.5;
    if (ratio < 0.45) return DropZone::before;
    if (ratio > 0.55) return DropZone::after;
    return DropZone::deadZone;
}

double calculateAutoScrollDelta(double y, double height) {
    using namespace detail_block_drag_controller;
    if (y < kEdgeBand) {
        const double t = std::clamp(1.0 - y / kEdgeBand, 0.0, 1.0);
        return -kMaxStep * t * t;
    }
    if (y > height - kEdgeBand) {
        const double t = std::clamp(1.0 - (height - y) / kEdgeBand, 0.0, 1.0);
        return kMaxStep * t * t;
    }
    return 0;
}

BlockDragController::BlockDragController(BlockDragLayoutProvider& layout, BlockMoveContext& moveContext,
                                         std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent), moveContext_(moveContext), layout_(layout), timers_(std::move(timers)) {
    if (!timers_) timers_ = TimerSource::system();
}

BlockDragController::~BlockDragController() { stopAutoScroll(); }

void BlockDragController::startDrag(const QString& nodeId, QPointF globalPos, int pointerId) {
    if (disposed_ || isDragging_ || detail_block_drag_controller::isVirtualId(nodeId)) return;
    isDragging_ = true;
    draggedNodeId_ = nodeId;
    dragPosition_ = globalPos;
    pointer_ = pointerId;
    dropIndex_.reset();
    indicatorY_.reset();
    Q_EMIT changed();
}

void BlockDragController::onDragUpdate(QPointF globalPos) {
    if (!isDragging_) return;
    dragPosition_ = globalPos;
    updateDropTarget(globalPos);
    updateAutoScroll(globalPos);
    Q_EMIT changed();
}

void BlockDragController::updateDropTarget(QPointF pos) {
    const auto hit = layout_.hitTestNodeAtGlobalY(pos.y());
    if (!hit) return;
    const int index = int(layout_.getBodyNodeIds().indexOf(hit->first));
    if (index < 0) return;
    const QRectF& rect = hit->second;
    const DropZone zone = calculateDropZone(pos.y(), rect.top(), rect.height());
    switch (zone) {
    case DropZone::before:
        dropIndex_ = index;
        indicatorY_ = rect.top();
        break;
    case DropZone::after:
        dropIndex_ = index + 1;
        indicatorY_ = rect.bottom();
        break;
    case DropZone::deadZone:
        // Over the dragged block's own middle nothing changes; over another
        // block's, a first target goes in front of it.
        if (hit->first != draggedNodeId_ && !dropIndex_) {
            dropIndex_ = index;
            indicatorY_ = rect.top();
        }
        break;
    }
}

void BlockDragController::updateAutoScroll(QPointF pos) {
    const auto editor = layout_.getEditorGlobalRect();
    if (!editor) return;
    const double delta = calculateAutoScrollDelta(pos.y() - editor->top(), editor->height());
    if (delta == 0) {
        stopAutoScroll();
        return;
    }
    if (!autoScrollTimer_) scheduleAutoScrollTick();
}

void BlockDragController::scheduleAutoScrollTick() {
    autoScrollTimer_ = timers_->startSingleShot(detail_block_drag_controller::kTick, [this] {
        // The tick re-arms first: a stop inside it ends the chain.
        scheduleAutoScrollTick();
        doAutoScroll();
    });
}

void BlockDragController::doAutoScroll() {
    const auto editor = layout_.getEditorGlobalRect();
    if (!editor) {
        stopAutoScroll();
        return;
    }
    const double delta = calculateAutoScrollDelta(dragPosition_.y() - editor->top(), editor->height());
    if (delta == 0) {
        stopAutoScroll();
        return;
    }
    EditorScrollPort* scroll = layout_.scrollController();
    if (!scroll || !scroll->hasPosition()) return;
    const double current = scroll->offset();
    const double next = std::clamp(current + delta, 0.0, std::max(0.0, scroll->maxExtent()));
    if (next == current) return;
    scroll->jumpTo(next);
    // The blocks moved under a still pointer.
    updateDropTarget(dragPosition_);
    Q_EMIT changed();
}

void BlockDragController::stopAutoScroll() { autoScrollTimer_.reset(); }

void BlockDragController::onDragEnd() {
    if (!isDragging_) return;
    stopAutoScroll();
    if (draggedNodeId_ && dropIndex_) {
        const QStringList body = layout_.getBodyNodeIds();
        const int from = int(body.indexOf(*draggedNodeId_));
        const int drop = *dropIndex_;
        if (from >= 0 && (drop >= body.size() || (drop != from && drop != from + 1))) {
            const docedit::Document* doc = moveContext_.document();
            const int base = doc ? doc->indexOf(body.first()) : -1;
            if (base >= 0) BlockMoveEngine::moveBlocks(moveContext_, {*draggedNodeId_}, std::nullopt, base + drop);
        }
    }
    endDrag();
}

void BlockDragController::cancelDrag() {
    stopAutoScroll();
    if (!isDragging_) return;
    endDrag();
}

void BlockDragController::endDrag() {
    isDragging_ = false;
    draggedNodeId_.reset();
    dropIndex_.reset();
    indicatorY_.reset();
    pointer_.reset();
    if (!disposed_) Q_EMIT changed();
}

void BlockDragController::onBlockHover(const std::optional<QString>& nodeId) {
    if (disposed_ || isDragging_ || nodeId == hoveredNodeId_) return;
    hoveredNodeId_ = nodeId;
    Q_EMIT changed();
}

void BlockDragController::dispose() {
    cancelDrag();
    disposed_ = true;
}
