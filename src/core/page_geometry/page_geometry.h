#pragma once
// The sheet a note is laid out on: paper sizes, margins and content offsets
// in logical pixels (96 per inch), the page zoom's steps and limits, the
// space kept below the text for ink, and the pane's width thresholds.
#include "core/app_settings/app_settings.h"

#include <QtCore/QList>
#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <optional>

namespace page_geometry {

inline constexpr double kPxPerMm = 96.0 / 25.4;
inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 4.0;
inline constexpr double kZoomStep = 0.1;
inline constexpr double kInkTailUnit = 128;

struct PaperPreset {
    QString id;
    QString label;
    double widthMm = 0;
    double heightMm = 0;

    static const QList<PaperPreset>& all();
    // Exact id match, or none.
    static std::optional<PaperPreset> byId(const std::optional<QString>& id);
};

// The "pageLayout" values the geometry reads.
struct PageSetup {
    bool fixed = false;
    QString paperPreset = QStringLiteral("A4");
    QString orientation = QStringLiteral("portrait");
    double widthMm = 210;
    double heightMm = 297;
    double marginTopMm = 25.4;
    double marginRightMm = 25.4;
    double marginBottomMm = 25.4;
    double marginLeftMm = 25.4;

    static PageSetup fromSettings(const AppSettings& s);
    bool operator==(const PageSetup&) const = default;
};

inline double mmToPx(double mm) { return mm * kPxPerMm; }
// The sheet whatever the size mode; custom or unknown presets use the own size.
QSizeF pageSizePx(const PageSetup& setup);
QMarginsF marginsPx(const PageSetup& setup);
// Content offsets of the flowing layout at a window width.
inline double flowTopOffset() { return 20; }
double flowLeftOffset(double windowWidth);

double clampZoom(double zoom);
// Changes smaller than this are not worth a save.
bool zoomDiffers(double a, double b);
// A wheel with Ctrl/Cmd held: a delta of 0 or more zooms out.
inline double wheelZoomStep(double deltaY) { return deltaY >= 0 ? -kZoomStep : kZoomStep; }
// The zoom a pinch asks for, rounded to 0.05; none without a start or for a
// scale within 0.005 of 1.
std::optional<double> pinchZoom(std::optional<double> startZoom, double scale);

// Space below the document so ink drawn past its end stays reachable: a
// multiple of 128, never negative. `contentHeight` includes `currentPad`.
double inkTailPad(double inkBottom, double contentHeight, double currentPad, double viewportHeight, bool penMode);

// The pane's width thresholds.
inline bool showsEdgeHandle(double windowWidth) { return windowWidth >= 600; }
// Above this the outline sits beside the editor; otherwise it is a drawer.
inline bool isWideWindow(double windowWidth) { return windowWidth > 900; }
inline bool toolboxFitsPane(double paneWidth) { return paneWidth >= 500; }
inline constexpr double kSidePanelWidth = 280;

}  // namespace page_geometry
