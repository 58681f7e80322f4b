#include "widgets/editor/page_zoom_control.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <algorithm>
#include <cmath>

QString PageZoomModel::percentText(double zoom) {
    return QString::number(qint64(std::round(zoom * 100.0))) + QLatin1Char('%');
}

int PageZoomModel::divisionsFor(double minZoom, double maxZoom) {
    return std::max(1, int(std::round((maxZoom - minZoom) / 0.1)));
}

double PageZoomModel::snapToDivision(double value, double from, double to, int divisions) {
    if (divisions <= 0 || to <= from) return std::clamp(value, from, to);
    const double step = (to - from) / divisions;
    const double k = std::round((std::clamp(value, from, to) - from) / step);
    return from + k * step;
}

void PageZoomModel::setZoom(qreal z) {
    if (qFuzzyCompare(z, zoom_)) return;
    zoom_ = z;
    Q_EMIT zoomChanged();
}

void PageZoomModel::setMinZoom(qreal z) {
    if (qFuzzyCompare(z, min_)) return;
    min_ = z;
    Q_EMIT rangeChanged();
    Q_EMIT zoomChanged();
}

void PageZoomModel::setMaxZoom(qreal z) {
    if (qFuzzyCompare(z, max_)) return;
    max_ = z;
    Q_EMIT rangeChanged();
    Q_EMIT zoomChanged();
}

void PageZoomModel::setDisablePopover(bool d) {
    if (d == disablePopover_) return;
    disablePopover_ = d;
    if (d) hidePopover();
    Q_EMIT rangeChanged();
}

void PageZoomModel::setCompact(bool c) {
    if (c == compact_) return;
    compact_ = c;
    Q_EMIT rangeChanged();
}

void PageZoomModel::setPaperColorHex(const QString& hex) {
    if (hex == paper_) return;
    paper_ = hex;
    Q_EMIT rangeChanged();
}

QString PageZoomModel::semanticLabel() const { return bilingual(QStringLiteral("Zoom"), QStringLiteral("缩放")) + QStringLiteral(": ") + label(); }

QString PageZoomModel::tooltip() {
    return bilingual(QStringLiteral("Page zoom (Ctrl + scroll to adjust)"), QStringLiteral("页面缩放（Ctrl + 滚轮调整）"));
}

qreal PageZoomModel::sliderValue() const { return std::clamp(zoom_ * 100.0, sliderFrom(), sliderTo()); }

QColor PageZoomModel::paper() const { return QVcolorWithFallback(paper_, Qt::white); }

QColor PageZoomModel::mutedInk() const { return QVgetMutedInkColor(paper()); }

QColor PageZoomModel::strongInk() const { return QVgetHighContrastInkColor(paper()); }

void PageZoomModel::togglePopover() {
    if (popoverOpen_) hidePopover();
    else showPopover();
}

void PageZoomModel::showPopover() {
    if (disablePopover_ || popoverOpen_) return;
    popoverOpen_ = true;
    Q_EMIT popoverChanged();
}

void PageZoomModel::hidePopover() {
    if (!popoverOpen_) return;
    popoverOpen_ = false;
    Q_EMIT popoverChanged();
}

void PageZoomModel::handleSliderValue(qreal percent) {
    handleZoom(snapToDivision(percent, sliderFrom(), sliderTo(), divisions()) / 100.0);
}

void PageZoomModel::handleZoom(qreal factor) { Q_EMIT zoomRequested(std::clamp(factor, min_, max_)); }

void PageZoomModel::handleReset() {
    Q_EMIT zoomRequested(1.0);
    hidePopover();
}
