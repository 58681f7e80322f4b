#include "core/page_geometry/page_geometry.h"

#include <algorithm>
#include <cmath>

namespace page_geometry {

const QList<PaperPreset>& PaperPreset::all() {
    static const QList<PaperPreset> presets = {
        {QStringLiteral("A4"), QStringLiteral("A4"), 210.0, 297.0},
        {QStringLiteral("Letter"), QStringLiteral("Letter"), 215.9, 279.4},
        {QStringLiteral("Legal"), QStringLiteral("Legal"), 215.9, 355.6},
        {QStringLiteral("A5"), QStringLiteral("A5"), 148.0, 210.0},
        {QStringLiteral("Custom"), QStringLiteral("Custom"), 210.0, 297.0},
    };
    return presets;
}

std::optional<PaperPreset> PaperPreset::byId(const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    for (const PaperPreset& p : all()) {
        if (p.id == *id) return p;
    }
    return std::nullopt;
}

PageSetup PageSetup::fromSettings(const AppSettings& s) {
    PageSetup p;
    p.fixed = s.pageSizeMode == u"fixed";
    p.paperPreset = s.pagePaperPreset;
    p.orientation = s.pageOrientation;
    p.widthMm = s.pageWidthMm;
    p.heightMm = s.pageHeightMm;
    p.marginTopMm = s.pageMarginTopMm;
    p.marginRightMm = s.pageMarginRightMm;
    p.marginBottomMm = s.pageMarginBottomMm;
    p.marginLeftMm = s.pageMarginLeftMm;
    return p;
}

QSizeF pageSizePx(const PageSetup& setup) {
    double w = setup.widthMm;
    double h = setup.heightMm;
    if (setup.paperPreset != u"Custom") {
        if (const std::optional<PaperPreset> preset = PaperPreset::byId(setup.paperPreset)) {
            w = preset->widthMm;
            h = preset->heightMm;
        }
    }
    if (setup.orientation == u"landscape") std::swap(w, h);
    return {mmToPx(w), mmToPx(h)};
}

QMarginsF marginsPx(const PageSetup& setup) {
    return {mmToPx(setup.marginLeftMm), mmToPx(setup.marginTopMm), mmToPx(setup.marginRightMm),
            mmToPx(setup.marginBottomMm)};
}

double flowLeftOffset(double windowWidth) {
    if (windowWidth < 600) return 14;
    if (windowWidth < 960) return 28;
    return 60;
}

double clampZoom(double zoom) {
    if (std::isnan(zoom)) return 1.0;
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

bool zoomDiffers(double a, double b) { return std::abs(a - b) >= 0.001; }

std::optional<double> pinchZoom(std::optional<double> startZoom, double scale) {
    if (!startZoom || std::abs(scale - 1.0) < 0.005) return std::nullopt;
    const double z = clampZoom(*startZoom * scale);
    // std::round rounds halves away from zero.
    return std::round(z * 20.0) / 20.0;
}

double inkTailPad(double inkBottom, double contentHeight, double currentPad, double viewportHeight, bool penMode) {
    if (inkBottom <= 0 || contentHeight <= 0) return 0;
    const double margin = penMode ? viewportHeight / 4.0 : 24.0;
    const double need = inkBottom + margin - (contentHeight - currentPad);
    if (need <= 0) return 0;
    return std::ceil(need / kInkTailUnit) * kInkTailUnit;
}

}  // namespace page_geometry
