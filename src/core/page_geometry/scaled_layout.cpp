#include "core/page_geometry/scaled_layout.h"

#include <algorithm>

namespace scaled_layout {

QSizeF Constraints::constrain(QSizeF size) const {
    return {std::clamp(size.width(), minWidth, std::max(minWidth, maxWidth)),
            std::clamp(size.height(), minHeight, std::max(minHeight, maxHeight))};
}

Constraints childConstraints(const Constraints& box, double s) {
    if (s == 1 || !(s > 0)) return box;
    const auto div = [s](double v) { return v == kUnbounded ? kUnbounded : v / s; };
    return {box.minWidth / s, div(box.maxWidth), box.minHeight / s, div(box.maxHeight)};
}

QSizeF boxSize(QSizeF childSize, const Constraints& box, double s) {
    return box.constrain(s == 1 ? childSize : childSize * s);
}

QPointF toChild(QPointF boxPoint, double s) { return s == 1 || !(s > 0) ? boxPoint : boxPoint / s; }

double intrinsic(const std::function<double(double)>& childExtent, double extent, double s) {
    if (!childExtent) return 0;
    if (s == 0) return childExtent(extent) * s;
    return childExtent(extent == kUnbounded ? kUnbounded : extent / s) * s;
}

}  // namespace scaled_layout
