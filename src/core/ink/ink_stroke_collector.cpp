#include "core/ink/ink_stroke_collector.h"

#include <QtCore/QElapsedTimer>

#include <cmath>
#include <numbers>

namespace tessik::detail_ink_stroke_collector {

double smoothingFactor(double te, double cutoff) {
    const double tau = 1.0 / (2.0 * std::numbers::pi * cutoff);
    return 1.0 / (1.0 + tau / te);
}

qint64 steadyUs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.nsecsElapsed() / 1000;
}

}  // namespace tessik::detail_ink_stroke_collector

double OneEuroFilter::filter(qint64 timeUs, double x) {
    using namespace tessik::detail_ink_stroke_collector;
    double result = x;
    if (!prev_ || !prevTime_) {
        prev_ = x;
        prevDerivative_ = 0;
    } else if (timeUs - *prevTime_ <= 0) {
        prev_ = x;
    } else {
        const double te = double(timeUs - *prevTime_) / 1'000'000.0;
        const double ad = smoothingFactor(te, dCutoff_);
        const double dx = (x - *prev_) / te;
        const double edx = ad * dx + (1 - ad) * prevDerivative_;
        const double cutoff = minCutoff_ + beta_ * std::abs(edx);
        const double a = smoothingFactor(te, cutoff);
        result = a * x + (1 - a) * *prev_;
        prev_ = result;
        prevDerivative_ = edx;
    }
    prevTime_ = timeUs;
    return result;
}

InkStrokeCollectorController::~InkStrokeCollectorController() {
    if (collector_) collector_->controller_ = nullptr;
}

void InkStrokeCollectorController::cancelActiveStroke() {
    if (collector_) collector_->cancelActiveStroke();
}

InkStrokeCollector::InkStrokeCollector(Config config, InkStrokeCollectorController* controller)
    : config_(std::move(config)) {
    setController(controller);
}

InkStrokeCollector::~InkStrokeCollector() { setController(nullptr); }

void InkStrokeCollector::setConfig(Config config) { config_ = std::move(config); }

void InkStrokeCollector::setController(InkStrokeCollectorController* controller) {
    if (controller_ == controller) return;
    if (controller_ && controller_->collector_ == this) controller_->collector_ = nullptr;
    controller_ = controller;
    if (controller_) {
        if (controller_->collector_ && controller_->collector_ != this) controller_->collector_->controller_ = nullptr;
        controller_->collector_ = this;
    }
}

qint64 InkStrokeCollector::wallUs() const {
    return config_.nowUs ? config_.nowUs() : tessik::detail_ink_stroke_collector::steadyUs();
}

bool InkStrokeCollector::pointerDown(const InkPointerEvent& e) {
    if (activePointer_) return false;
    if (e.kind == InkPointerKind::mouse && !e.primaryButton) return false;
    // Palm rejection: a hand resting after the pen lifted.
    if (e.kind == InkPointerKind::touch && lastStylusLiftUs_ && e.timeUs - *lastStylusLiftUs_ < kTouchAfterStylusUs)
        return false;
    activePointer_ = e.pointerId;
    activeKind_ = e.kind;
    strokeId_ = config_.nextStrokeId ? config_.nextStrokeId() : 0;
    startWallUs_ = wallUs();
    lastSampleUs_.reset();
    smoother_.emplace(config_.minCutoff, config_.beta);
    points_.clear();
    sample(e, true, false);
    const InkStroke live = snapshot();
    if (config_.onStart) config_.onStart(live);
    if (config_.onUpdate) config_.onUpdate(live);
    return true;
}

bool InkStrokeCollector::pointerMove(const InkPointerEvent& e) {
    if (!activePointer_ || *activePointer_ != e.pointerId) return false;
    if (sample(e, false, true) && config_.onUpdate) config_.onUpdate(snapshot());
    return true;
}

bool InkStrokeCollector::pointerUp(const InkPointerEvent& e) { return end(e, false); }

bool InkStrokeCollector::pointerCancel(const InkPointerEvent& e) { return end(e, true); }

bool InkStrokeCollector::end(const InkPointerEvent& e, bool cancelled) {
    if (!activePointer_ || *activePointer_ != e.pointerId) return false;
    const bool stylus = activeKind_ == InkPointerKind::stylus || activeKind_ == InkPointerKind::invertedStylus;
    if (cancelled) {
        if (config_.onCancel) config_.onCancel();
    } else {
        sample(e, true, true);
        const InkStroke done = snapshot();
        if (config_.onComplete) config_.onComplete(done);
    }
    if (stylus) lastStylusLiftUs_ = e.timeUs;
    reset();
    return true;
}

void InkStrokeCollector::cancelActiveStroke() {
    if (!activePointer_) return;
    reset();
    if (config_.onCancel) config_.onCancel();
}

void InkStrokeCollector::reset() {
    activePointer_.reset();
    activeKind_ = InkPointerKind::other;
    strokeId_ = 0;
    startWallUs_ = 0;
    lastSampleUs_.reset();
    smoother_.reset();
    points_.clear();
}

bool InkStrokeCollector::sample(const InkPointerEvent& e, bool force, bool smooth) {
    const qint64 t = e.timeUs;
    if (!force && lastSampleUs_ && t - *lastSampleUs_ < config_.minSampleIntervalUs) return false;
    lastSampleUs_ = t;
    std::optional<double> pressure;
    std::optional<double> tiltX;
    if (e.isStylus()) {
        pressure = e.pressure;
        tiltX = e.tilt;
    }
    const qint64 stamp = wallUs() - startWallUs_;
    QPointF pos = e.position;
    if (smooth && config_.smoothing && smoother_) pos = smoother_->apply(pos, t);
    points_.append(InkPoint(pos.x(), pos.y(), pressure, tiltX, std::nullopt, stamp));
    return true;
}

InkStroke InkStrokeCollector::snapshot() const {
    InkStroke s;
    s.id = activePointer_ ? strokeId_ : 0;
    s.layerId = config_.layerId;
    s.tool = config_.tool;
    s.color = config_.color;
    s.width = config_.width;
    s.points = points_;
    s.textured = false;
    return s;
}
