#include "core/ink/ink_canvas_viewport.h"

#include <algorithm>
#include <cmath>

std::optional<QPointF> InkViewMatrix::unmap(const QPointF& view) const {
    if (scale == 0 || !std::isfinite(scale)) return std::nullopt;
    return QPointF((view.x() - tx) / scale, (view.y() - ty) / scale);
}

InkViewMatrix InkViewMatrix::zoomedAbout(const QPointF& a, double r) const {
    // translate(a) × scale(r) × translate(−a) × M
    return {scale * r, a.x() + r * (tx - a.x()), a.y() + r * (ty - a.y())};
}

namespace tessik::detail_ink_canvas_viewport {

bool available(const std::optional<QSizeF>& view, double& w, double& h) {
    if (!view) return false;
    const double W = view->width(), H = view->height();
    if (!(W > 0) || !(H > 0)) return false;
    w = std::clamp(W - 8, 1.0, W);
    h = std::clamp(H - 8, 1.0, H);
    return true;
}

}  // namespace tessik::detail_ink_canvas_viewport

InkViewMatrix InkCanvasViewport::fitAndCenterMatrix() const {
    double w = 0, h = 0;
    const double cw = canvas_.width(), ch = canvas_.height();
    if (!tessik::detail_ink_canvas_viewport::available(view_, w, h) || !(cw > 0) || !(ch > 0)) return {};
    const double s = std::min({w / cw, h / ch, 1.0});
    return {s, (w - cw * s) / 2 + 4, 4};
}

InkViewMatrix InkCanvasViewport::fitWidthMatrix() const {
    const double cw = canvas_.width();
    if (!view_ || !(view_->width() > 0) || !(cw > 0)) return {};
    const double W = view_->width();
    const double w = std::clamp(W - 8, 1.0, W);
    return {w / cw, 4, 4};
}

InkViewMatrix InkCanvasViewport::preferredFit(Mode mode, bool autoPage) const {
    if (mode == Mode::inlineView || autoPage) return fitWidthMatrix();
    return fitAndCenterMatrix();
}

void InkCanvasViewport::setMatrix(const InkViewMatrix& m, bool exactScale) {
    if (m == m_) return;
    m_ = m;
    if (exactScale) {
        shownScale_ = m_.scale;
    } else if (std::lround(20 * shownScale_) != std::lround(20 * m_.scale)) {
        shownScale_ = m_.scale;
    }
    changed();
}

void InkCanvasViewport::changed() {
    if (onChanged) onChanged();
}

void InkCanvasViewport::zoomByFactor(const QPointF& anchor, double f) {
    if (!(f > 0) || !std::isfinite(f)) return;
    const double s = m_.scale;
    const double target = std::clamp(s * f, kMinZoom, kMaxZoom);
    const double r = target / s;
    if (std::abs(r - 1) < 0.0001) return;
    setMatrix(m_.zoomedAbout(anchor, r));
}

QPointF InkCanvasViewport::lastViewportCenter() const {
    if (!view_ || !(view_->width() > 0) || !(view_->height() > 0)) return {};
    return {view_->width() / 2, view_->height() / 2};
}

void InkCanvasViewport::panByDelta(const QPointF& d) {
    if (d.isNull()) return;
    setMatrix(m_.panned(d), false);
}

void InkCanvasViewport::centerOnCanvasPoint(const QPointF& p, const QSizeF& region) {
    const double s = m_.scale;
    InkViewMatrix m{s, region.width() / 2 - p.x() * s, region.height() / 2 - p.y() * s};
    if (m == m_) return;
    m_ = m;
    changed();
}

bool InkCanvasViewport::wheel(const QPointF& at, double dy, bool editing) {
    if (!editing || dy == 0) return false;
    zoomByFactor(at, dy < 0 ? kStep : 1 / kStep);
    return true;
}

void InkCanvasViewport::touchStart(const QPointF& focal, double span) {
    touchLastFocal_ = focal;
    touchLastSpan_ = span;
    touchStart_ = m_;
}

void InkCanvasViewport::touchUpdate(const QPointF& focal, double span) {
    if (!touchLastFocal_) return;
    const QPointF d = focal - *touchLastFocal_;
    double step = std::clamp(span / touchLastSpan_, 0.5, 2.0);
    if (m_.scale * step < kMinZoom || m_.scale * step > kMaxZoom) step = 1;
    touchLastFocal_ = focal;
    touchLastSpan_ = span;
    // The content follows the fingers and zooms about their centroid.
    setMatrix(m_.zoomedAbout(focal, step).panned(d), false);
}

void InkCanvasViewport::touchEnd() {
    touchLastFocal_.reset();
    touchStart_.reset();
    touchLastSpan_ = 1;
    if (shownScale_ != m_.scale) {
        shownScale_ = m_.scale;
        changed();
    }
}

void InkCanvasViewport::touchCancelled() {
    if (touchStart_) setMatrix(*touchStart_, false);
    touchEnd();
}

bool InkCanvasViewport::hasViewportTransform() const {
    const InkViewMatrix f = fitAndCenterMatrix();
    return std::abs(m_.scale - f.scale) > 0.001 || std::abs(m_.tx - f.tx) > 0.5 || std::abs(m_.ty - f.ty) > 0.5;
}

bool InkCanvasViewport::isIdentity() const {
    return std::abs(m_.scale - 1) <= 0.001 && std::abs(m_.tx) < 0.5 && std::abs(m_.ty) < 0.5;
}

QSizeF InkCanvasViewport::minimapSize(const QSizeF& canvas) {
    const double cw = canvas.width(), ch = canvas.height();
    if (!(cw > 0) || !(ch > 0)) return {72, 72};
    const double a = cw / ch;
    double w = a >= 1 ? 140 : 140 * a;
    double h = a >= 1 ? 140 / a : 140;
    if (w < 72 || h < 72) {
        const double k = 72 / std::min(w, h);
        w *= k;
        h *= k;
    }
    return {std::clamp(w, 72.0, 140.0), std::clamp(h, 72.0, 140.0)};
}

QPointF InkCanvasViewport::minimapCanvasPoint(const QPointF& local, const QSizeF& map, const QSizeF& canvas) {
    if (!(map.width() > 0) || !(map.height() > 0)) return {};
    const double fx = std::clamp(local.x() / map.width(), 0.0, 1.0);
    const double fy = std::clamp(local.y() / map.height(), 0.0, 1.0);
    return {fx * canvas.width(), fy * canvas.height()};
}

std::optional<QRectF> InkCanvasViewport::minimapViewRect(const InkViewMatrix& m, const QSizeF& map,
                                                        const QSizeF& canvas) {
    const double cw = canvas.width(), ch = canvas.height(), w = map.width(), h = map.height();
    if (!(cw > 0) || !(ch > 0)) return std::nullopt;
    const auto a = m.unmap(QPointF(0, 0));
    const auto b = m.unmap(QPointF(cw, ch));
    if (!a || !b) return std::nullopt;
    const double x0 = std::clamp(a->x() * w / cw, 0.0, w), y0 = std::clamp(a->y() * h / ch, 0.0, h);
    const double x1 = std::clamp(b->x() * w / cw, 0.0, w), y1 = std::clamp(b->y() * h / ch, 0.0, h);
    const QRectF r = QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized();
    if (r.width() > 1 && r.height() > 1) return r;
    return std::nullopt;
}
