#pragma once
#include <QtCore/QSize>
#include <QtCore/QSizeF>

#include <optional>

// The main window's first size: 85% of the screen's logical size, clamped
// between the minimum and the maximum; the maximum when the screen size is
// not known.
namespace window_geometry {

inline constexpr QSize kMinimum{680, 480};
inline constexpr QSize kMaximum{1200, 800};

QSize initialSize(std::optional<QSizeF> screenLogicalSize);

}  // namespace window_geometry
