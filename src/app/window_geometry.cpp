#include "app/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace window_geometry {

QSize initialSize(std::optional<QSizeF> screen) {
    if (!screen || screen->width() <= 0 || screen->height() <= 0) return kMaximum;
    const int w = static_cast<int>(std::floor(screen->width() * 0.85));
    const int h = static_cast<int>(std::floor(screen->height() * 0.85));
    return {std::clamp(w, kMinimum.width(), kMaximum.width()),
            std::clamp(h, kMinimum.height(), kMaximum.height())};
}

}  // namespace window_geometry
