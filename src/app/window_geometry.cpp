#include "app/window_geometry.h"

#include "core/app_settings/app_settings.h"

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

RestoredLayout restoredLayout(const AppSettings& settings, std::optional<QSize> room) {
    RestoredLayout out;
    if (!settings.rememberWindowLayout || !settings.mainWindowWidth || !settings.mainWindowHeight) return out;
    out.maximize = settings.mainWindowMaximized.value_or(false);
    double w = *settings.mainWindowWidth;
    double h = *settings.mainWindowHeight;
    if (w < 300 || h < 300) return out;
    double x = settings.mainWindowX.value_or(0);
    double y = settings.mainWindowY.value_or(0);
    if (room && room->width() > 0 && room->height() > 0) {
        const double vw = room->width();
        const double vh = room->height();
        w = std::clamp(w, 300.0, std::max(300.0, 0.95 * vw));
        h = std::clamp(h, 300.0, std::max(300.0, 0.95 * vh));
        if (x + w < 100 || x > vw - 100 || y < -20 || y > vh - 100) {
            x = (vw - w) / 2;
            y = (vh - h) / 2;
        }
        if (y < 0) y = 0;
        if (y + h > vh - 40) y = std::clamp(vh - h - 40, 0.0, vh);
    }
    out.frame = QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(w)), int(std::lround(h)));
    return out;
}

AppSettings withLayout(AppSettings settings, const QRect& frame, bool maximized) {
    settings.mainWindowMaximized = maximized;
    if (!maximized) {
        settings.mainWindowX = frame.x();
        settings.mainWindowY = frame.y();
        settings.mainWindowWidth = frame.width();
        settings.mainWindowHeight = frame.height();
    }
    return settings;
}

QRect editorWindowFrame(std::optional<QPoint> mainCorner) {
    constexpr QSize kSize{1200, 800};
    constexpr QSize kScreen{1366, 768};
    if (!mainCorner) return {QPoint(100, 100), kSize};
    int x = mainCorner->x() + 60;
    int y = mainCorner->y() + 60;
    if (x + kSize.width() > kScreen.width()) x = 100;
    if (y + kSize.height() > kScreen.height()) y = 60;
    return {QPoint(x, y), kSize};
}

}  // namespace window_geometry
