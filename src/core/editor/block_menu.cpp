#include "core/editor/block_menu.h"

#include <algorithm>

namespace block_menu {

namespace {

// std::clamp without its precondition: in an overlay narrower than the edge
// the lower bound wins.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

double contentHeight(const QList<BlockMenuItem>& items) {
    double h = 2 * kPadding;
    for (const BlockMenuItem& item : items) h += item.divider ? kSeparatorHeight : kRowHeight;
    return h;
}

Placement place(const QList<BlockMenuItem>& items, QPointF at, QSizeF overlay) {
    const double W = overlay.width();
    const double H = overlay.height();
    const double full = contentHeight(items);
    const double limit = std::max(H - 2 * kEdge, 102.0);
    const double h = std::min(full, limit);
    double x = at.x();
    if (x + kWidth + kEdge > W) x = clampTo(W - kWidth - kEdge, kEdge, W);
    double y = at.y();
    if (y + h + kEdge > H) y = clampTo(H - h - kEdge, kEdge, H);
    return {QRectF(x, y, kWidth, h), limit, full > limit};
}

}  // namespace block_menu
