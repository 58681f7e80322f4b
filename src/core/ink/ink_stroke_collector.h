#pragma once
// Capture of one live stroke at a time: which pointer may draw, thinning of
// samples in time, One Euro smoothing of positions, pressure and tilt of a
// stylus, and the hand-over of the finished or cancelled stroke.
#include "core/ink/ink_pointer_event.h"
#include "models/ink/ink_stroke.h"
#include "models/ink/ink_tool.h"

#include <QtCore/QList>
#include <QtCore/QPointF>

#include <functional>
#include <optional>

// A low-pass filter whose cutoff rises with speed: steady hands lose jitter,
// fast strokes keep up.
class OneEuroFilter {
public:
    OneEuroFilter(double minCutoff, double beta, double derivativeCutoff = 1.0)
        : minCutoff_(minCutoff), beta_(beta), dCutoff_(derivativeCutoff) {}
    // `timeUs` in microseconds.
    double filter(qint64 timeUs, double x);

private:
    double minCutoff_;
    double beta_;
    double dCutoff_;
    std::optional<double> prev_;
    double prevDerivative_ = 0;
    std::optional<qint64> prevTime_;
};

class PointSmoother {
public:
    PointSmoother(double minCutoff, double beta) : x_(minCutoff, beta), y_(minCutoff, beta) {}
    QPointF apply(const QPointF& p, qint64 timeUs) { return {x_.filter(timeUs, p.x()), y_.filter(timeUs, p.y())}; }

private:
    OneEuroFilter x_;
    OneEuroFilter y_;
};

class InkStrokeCollector;

// The owner's handle on whichever collector is attached to it now.
class InkStrokeCollectorController {
public:
    InkStrokeCollectorController() = default;
    InkStrokeCollectorController(const InkStrokeCollectorController&) = delete;
    InkStrokeCollectorController& operator=(const InkStrokeCollectorController&) = delete;
    ~InkStrokeCollectorController();
    // Drops the live stroke (on-cancel is called); nothing without one.
    void cancelActiveStroke();
    bool isAttached() const { return collector_ != nullptr; }

private:
    friend class InkStrokeCollector;
    InkStrokeCollector* collector_ = nullptr;
};

class InkStrokeCollector {
public:
    using StrokeCallback = std::function<void(const InkStroke&)>;
    struct Config {
        InkTool tool = InkTool::pen;
        quint32 color = 0xFF111111;
        double width = 2.5;
        int layerId = 0;
        std::function<qint64()> nextStrokeId;
        StrokeCallback onStart;  // optional (the erasers' start)
        StrokeCallback onUpdate;
        StrokeCallback onComplete;
        std::function<void()> onCancel;
        qint64 minSampleIntervalUs = 8000;
        bool smoothing = true;
        double minCutoff = 2.5;
        double beta = 0.03;
        // Wall clock in microseconds for the points' time since the stroke
        // began; a steady clock when not given.
        std::function<qint64()> nowUs;
    };
    static constexpr qint64 kTouchAfterStylusUs = 400'000;

    explicit InkStrokeCollector(Config config, InkStrokeCollectorController* controller = nullptr);
    ~InkStrokeCollector();
    InkStrokeCollector(const InkStrokeCollector&) = delete;
    InkStrokeCollector& operator=(const InkStrokeCollector&) = delete;

    // Replaces the owner's settings; a live stroke keeps the id it has.
    void setConfig(Config config);
    const Config& config() const { return config_; }
    // Moves the attachment; the old controller is detached.
    void setController(InkStrokeCollectorController* controller);

    // Each returns whether the collector took the event (it claims every
    // event of the pointer it follows, and the downs it starts with).
    bool pointerDown(const InkPointerEvent& e);
    bool pointerMove(const InkPointerEvent& e);
    bool pointerUp(const InkPointerEvent& e);
    bool pointerCancel(const InkPointerEvent& e);
    // Aborting through the controller.
    void cancelActiveStroke();

    bool isDrawing() const { return activePointer_.has_value(); }
    std::optional<int> activePointer() const { return activePointer_; }
    InkStroke snapshot() const;

private:
    friend class InkStrokeCollectorController;
    bool end(const InkPointerEvent& e, bool cancelled);
    void reset();
    // False when thinned out.
    bool sample(const InkPointerEvent& e, bool force, bool smooth);
    qint64 wallUs() const;

    Config config_;
    InkStrokeCollectorController* controller_ = nullptr;
    std::optional<int> activePointer_;
    InkPointerKind activeKind_ = InkPointerKind::other;
    qint64 strokeId_ = 0;
    qint64 startWallUs_ = 0;
    std::optional<qint64> lastSampleUs_;
    std::optional<PointSmoother> smoother_;
    QList<InkPoint> points_;
    std::optional<qint64> lastStylusLiftUs_;
};
