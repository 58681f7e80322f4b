#pragma once
// Zoom as layout: content laid out in a space divided by the zoom factor and
// drawn multiplied by it, so it fills the same outer width, its text reflows
// and its height (the page's scroll extent) follows the zoom.
#include <QtCore/QPointF>
#include <QtCore/QSizeF>

#include <functional>
#include <limits>

namespace scaled_layout {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

struct Constraints {
    double minWidth = 0;
    double maxWidth = kUnbounded;
    double minHeight = 0;
    double maxHeight = kUnbounded;
    static Constraints tight(QSizeF size) { return {size.width(), size.width(), size.height(), size.height()}; }
    QSizeF constrain(QSizeF size) const;
    bool operator==(const Constraints&) const = default;
};

// The child's constraints: every bound divided by s (an unbounded one stays so).
Constraints childConstraints(const Constraints& box, double s);
// The box's size for the child's: multiplied by s, within the box's constraints.
QSizeF boxSize(QSizeF childSize, const Constraints& box, double s);
// A point of the box as the child sees it.
QPointF toChild(QPointF boxPoint, double s);
// An intrinsic extent of the box from the child's, asked for extent / s and
// multiplied by s; at s 0 the extent goes to the child undivided.
double intrinsic(const std::function<double(double)>& childExtent, double extent, double s);

}  // namespace scaled_layout
