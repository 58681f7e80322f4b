#pragma once
// Numbers of the reminder files (times in milliseconds, minutes, offsets),
// read whole: a fraction is cut, and a value no calendar date or integer can
// hold is refused rather than converted.
#include "utils/json.h"

#include <QtCore/QtGlobal>

#include <cmath>
#include <optional>

namespace reminder_numbers {

// QDateTime's range, about 270,000 years either side of 1970.
inline constexpr double kTimeLimitMs = 8.64e15;
inline constexpr double kIntLimit = 2147483647.0;

inline std::optional<qint64> whole(const Json& v, double limit) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        if (double(u) > limit) return std::nullopt;
        return qint64(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<qint64>();
        if (std::abs(double(i)) > limit) return std::nullopt;
        return i;
    }
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > limit) return std::nullopt;
    return qint64(std::trunc(d));
}

}  // namespace reminder_numbers
