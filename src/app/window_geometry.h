#pragma once
#include <QtCore/QSize>
#include <QtCore/QSizeF>

#include <optional>

// The main window's first size: 85% of the screen's logical size, at most
// 1200 × 800; when that falls below 680 × 480 in either dimension, or the
// screen is not known, 1200 × 800 (not the minimum).
namespace window_geometry {

inline constexpr QSize kMinimum{680, 480};
inline constexpr QSize kMaximum{1200, 800};

QSize initialSize(std::optional<QSizeF> screenLogicalSize);

}  // namespace window_geometry
