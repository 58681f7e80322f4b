#include "app/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace window_geometry {

QSize initialSize(std::optional<QSizeF> screen) {
    if (!screen || screen->width() <= 0 || screen->height() <= 0) return kMaximum;
    const double w = screen->width() * 0.85;
    const double h = screen->height() * 0.85;
    // 0.85 is not exact in binary; 800 × 0.85 must still reach 680.
    constexpr double kSlack = 1e-9;
    if (w + kSlack < kMinimum.width() || h + kSlack < kMinimum.height()) return kMaximum;
    return {static_cast<int>(std::lround(std::min<double>(w, kMaximum.width()))),
            static_cast<int>(std::lround(std::min<double>(h, kMaximum.height())))};
}

}  // namespace window_geometry
