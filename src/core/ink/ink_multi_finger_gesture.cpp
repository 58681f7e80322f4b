#include "core/ink/ink_multi_finger_gesture.h"

#include <QtCore/QLineF>

#include <algorithm>

qsizetype InkMultiFingerGestureDetector::indexOf(int pointerId) const {
    for (qsizetype i = 0; i < tracks_.size(); ++i)
        if (tracks_[i].pointerId == pointerId) return i;
    return -1;
}

void InkMultiFingerGestureDetector::onPointerDown(const InkPointerEvent& e) {
    if (e.isStylus()) {
        styluses_.insert(e.pointerId);
        if (!tracks_.isEmpty() || panning_) {
            const bool wasPanning = panning_;
            reset();
            if (wasPanning) call(cb_.onPanZoomCancelled ? cb_.onPanZoomCancelled : cb_.onPanZoomEnd);
        }
        return;
    }
    if (e.kind != InkPointerKind::touch || !styluses_.isEmpty()) return;
    if (!gestureStartUs_) gestureStartUs_ = e.timeUs;
    const qsizetype at = indexOf(e.pointerId);
    if (at >= 0) tracks_.removeAt(at);
    tracks_.append(Track{e.pointerId, e.position, e.position, 0});
    mostFingers_ = std::max(mostFingers_, int(tracks_.size()));
    if (tracks_.size() >= 2 && !started_) {
        started_ = true;
        call(cb_.onMultiFingerStart);
    }
}

void InkMultiFingerGestureDetector::onPointerMove(const InkPointerEvent& e) {
    const qsizetype at = indexOf(e.pointerId);
    if (at < 0) return;
    Track& t = tracks_[at];
    t.current = e.position;
    const double travel = QLineF(t.start, t.current).length();
    t.travel = std::max(t.travel, travel);
    mostTravel_ = std::max(mostTravel_, t.travel);
    if (tracks_.size() < 2) return;
    if (!panning_) {
        if (mostTravel_ > kSlop) {
            panning_ = true;
            if (cb_.onPanZoomStart) cb_.onPanZoomStart(centroid(), fingerDistance());
        }
    } else if (cb_.onPanZoomUpdate) {
        cb_.onPanZoomUpdate(centroid(), fingerDistance());
    }
}

void InkMultiFingerGestureDetector::onPointerUp(const InkPointerEvent& e) {
    if (styluses_.remove(e.pointerId)) return;
    const qsizetype at = indexOf(e.pointerId);
    if (at < 0) return;
    tracks_.removeAt(at);
    if (tracks_.isEmpty()) finalise(e.timeUs);
}

void InkMultiFingerGestureDetector::finalise(qint64 nowUs) {
    const std::optional<qint64> start = gestureStartUs_;
    const int fingers = mostFingers_;
    const double travel = mostTravel_;
    const bool wasPanning = panning_;
    reset();
    if (wasPanning) {
        call(cb_.onPanZoomEnd);
        return;
    }
    if (!start || nowUs - *start > kTapLimitUs || travel > kSlop) return;
    if (fingers >= 3) call(cb_.onThreeFingerTap);
    else if (fingers == 2) call(cb_.onTwoFingerTap);
}

void InkMultiFingerGestureDetector::reset() {
    gestureStartUs_.reset();
    mostFingers_ = 0;
    mostTravel_ = 0;
    started_ = false;
    panning_ = false;
    tracks_.clear();
}

QPointF InkMultiFingerGestureDetector::centroid() const {
    if (tracks_.isEmpty()) return {};
    QPointF sum;
    for (const Track& t : tracks_) sum += t.current;
    return sum / double(tracks_.size());
}

double InkMultiFingerGestureDetector::fingerDistance() const {
    if (tracks_.size() < 2) return 1.0;
    return std::max(1.0, QLineF(tracks_[0].current, tracks_[1].current).length());
}
