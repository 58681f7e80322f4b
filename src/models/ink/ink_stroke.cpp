#include "models/ink/ink_stroke.h"

#include <QtCore/QHashFunctions>

InkPoint::InkPoint(double x, double y, std::optional<double> pressure, std::optional<double> tiltX,
                   std::optional<double> tiltY, std::optional<qint64> timestamp)
    : x_(x), y_(y) {
    if (pressure) {
        pressure_ = *pressure;
        present_ |= kPressure;
    }
    if (tiltX) {
        tiltX_ = *tiltX;
        present_ |= kTiltX;
    }
    if (tiltY) {
        tiltY_ = *tiltY;
        present_ |= kTiltY;
    }
    if (timestamp) {
        timestamp_ = *timestamp;
        present_ |= kTimestamp;
    }
}

bool InkPoint::operator==(const InkPoint& o) const {
    if (x_ != o.x_ || y_ != o.y_ || present_ != o.present_) return false;
    if (has(kPressure) && pressure_ != o.pressure_) return false;
    if (has(kTiltX) && tiltX_ != o.tiltX_) return false;
    if (has(kTiltY) && tiltY_ != o.tiltY_) return false;
    if (has(kTimestamp) && timestamp_ != o.timestamp_) return false;
    return true;
}

size_t qHash(const InkPoint& p, size_t seed) {
    // Absent and present-but-zero differ in equality, so they differ here too.
    auto opt = [](const std::optional<double>& v) { return v ? qHash(*v, 1) : size_t(0); };
    return qHashMulti(seed, p.x(), p.y(), opt(p.pressure()), opt(p.tiltX()), opt(p.tiltY()),
                      p.timestamp() ? qHash(*p.timestamp(), 1) : size_t(0));
}

size_t qHash(const InkStroke& s, size_t seed) {
    return qHashMulti(seed, s.id, s.layerId, static_cast<int>(s.tool), s.color, s.width, s.textured,
                      qHashRange(s.points.cbegin(), s.points.cend()));
}
