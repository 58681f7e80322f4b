#pragma once
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QSizeF>

#include <optional>

class AppSettings;

// The main window's first size: 85% of the screen's logical size, at most
// 1200 × 800; when that falls below 680 × 480 in either dimension, or the
// screen is not known, 1200 × 800 (not the minimum).
namespace window_geometry {

inline constexpr QSize kMinimum{680, 480};
inline constexpr QSize kMaximum{1200, 800};

QSize initialSize(std::optional<QSizeF> screenLogicalSize);

// The stored main window frame ("windowLayout") to put back at start.
struct RestoredLayout {
    // None when the size is not stored or below 300 in either dimension.
    std::optional<QRect> frame;
    bool maximize = false;
};
// Nothing unless "remember" is on and both width and height are stored. The
// size is held to 300 .. 0.95 of the room (when it is known); a frame that
// would lie off the screen is centred, and kept from the top and 40 from the
// bottom.
RestoredLayout restoredLayout(const AppSettings& settings, std::optional<QSize> room);
// The settings with the frame recorded: a maximised window keeps the last
// normal frame.
AppSettings withLayout(AppSettings settings, const QRect& frame, bool maximized);

// An editor window: 1200 × 800 at 60 right and 60 down of the main window,
// held inside a 1366 × 768 screen; at (100, 100) when the main window's
// corner is not known.
QRect editorWindowFrame(std::optional<QPoint> mainCorner);

}  // namespace window_geometry
