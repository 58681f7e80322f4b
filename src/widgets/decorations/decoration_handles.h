#pragma once
// The scale and rotate handles around a selected decoration: which handle a
// point takes, and what a drag on one makes of the scale or the rotation. The
// handles sit on the unrotated box and reuse the drawing selection's geometry.
#include "core/ink/ink_selection_transform.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <Qt>

#include <optional>

class QColor;
class QPainter;

inline constexpr double kDecorationHandleHitRadius = 18;

// The tether, the eight scale squares and the round rotate handle around a
// selected decoration's box, in the paper's ink; `hovered` drawn filled.
void paintDecorationHandles(QPainter& p, const QRectF& box, const QColor& paper, SelectionHandle hovered, bool dragging);

// Rotate first, then the corners, then the edges; none beyond 18.
SelectionHandle decorationHandleAt(QPointF point, const QRectF& rect);
// Open hand over the rotate handle (closed while it is dragged), the resize
// cursors over the others; none leaves the cursor to what lies beneath.
std::optional<Qt::CursorShape> decorationHandleCursor(SelectionHandle hovered, bool rotating);

// One drag on a handle, from its start values: every update gives the
// absolute new value, never an increment of the last one.
class DecorationHandleDrag {
public:
    // None when the press is on no handle (the drag then moves the decoration).
    static std::optional<DecorationHandleDrag> begin(QPointF press, const QRectF& rect, double scale, double rotation);

    SelectionHandle handle() const { return handle_; }
    bool rotates() const { return handle_ == SelectionHandle::rotate; }
    // The pointer moved by `delta` since the last update.
    void move(QPointF delta) { accum_ += delta; }
    // Scale handles: the start scale times the motion along the line from
    // the pivot through the handle, held to [0.1, 20].
    double scale() const;
    // The rotate handle: the start rotation plus the angle swept about the
    // box's centre; Shift snaps it to steps of π/12. Never wrapped.
    double rotation(bool snap) const;

private:
    SelectionHandle handle_ = SelectionHandle::none;
    double startScale_ = 1;
    double startRotation_ = 0;
    QRectF startRect_;
    QPointF startHandlePos_;
    QPointF accum_;
};
