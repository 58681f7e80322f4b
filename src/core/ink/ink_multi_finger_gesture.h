#pragma once
// Two- and three-finger taps and the two-finger pan and pinch of a drawing
// surface. A stylus always wins: fingers are ignored while it touches, and
// its arrival cancels a running gesture.
#include "core/ink/ink_pointer_event.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSet>

#include <functional>
#include <optional>

class InkMultiFingerGestureDetector {
public:
    static constexpr qint64 kTapLimitUs = 350'000;
    static constexpr double kSlop = 24;

    struct Callbacks {
        std::function<void()> onMultiFingerStart;
        std::function<void(QPointF centroid, double distance)> onPanZoomStart;
        std::function<void(QPointF centroid, double distance)> onPanZoomUpdate;
        std::function<void()> onPanZoomEnd;
        std::function<void()> onPanZoomCancelled;  // optional; onPanZoomEnd when absent
        std::function<void()> onTwoFingerTap;
        std::function<void()> onThreeFingerTap;
    };

    explicit InkMultiFingerGestureDetector(Callbacks callbacks) : cb_(std::move(callbacks)) {}

    void onPointerDown(const InkPointerEvent& e);
    void onPointerMove(const InkPointerEvent& e);
    // Also for a cancelled pointer.
    void onPointerUp(const InkPointerEvent& e);

    int trackedFingers() const { return int(tracks_.size()); }
    bool isPanning() const { return panning_; }

private:
    struct Track {
        int pointerId = 0;
        QPointF start;
        QPointF current;
        double travel = 0;
    };
    qsizetype indexOf(int pointerId) const;
    QPointF centroid() const;
    double fingerDistance() const;
    void finalise(qint64 nowUs);
    void reset();
    static void call(const std::function<void()>& f) {
        if (f) f();
    }

    Callbacks cb_;
    QList<Track> tracks_;  // in order of arrival
    QSet<int> styluses_;
    std::optional<qint64> gestureStartUs_;
    int mostFingers_ = 0;
    double mostTravel_ = 0;
    bool started_ = false;
    bool panning_ = false;
};
