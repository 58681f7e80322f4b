#include "platform/lunar_calendar.h"

#include <array>
#include <cmath>

namespace tessik::detail_solar_terms {

constexpr double kDeg = M_PI / 180.0;

// Julian day of a date at 0:00 UT.
double julianDay(int y, int m, int d) {
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    const int a = y / 100;
    const int b = 2 - a + a / 4;
    return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + d + b - 1524.5;
}

// Terrestrial minus universal time in seconds (Espenak and Meeus' polynomials).
double deltaT(double year) {
    double t = 0;
    if (year < 1920) {
        t = year - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t - 0.000197 * t * t * t * t;
    }
    if (year < 1941) {
        t = year - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (year < 1961) {
        t = year - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (year < 1986) {
        t = year - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (year < 2005) {
        t = year - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * t * t * t * t +
               0.00002373599 * t * t * t * t * t;
    }
    if (year < 2050) {
        t = year - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (year - 1820) / 100;
    return -20 + 32 * u * u - 0.5628 * (2150 - year);
}

// The sun's apparent longitude in degrees at a universal-time Julian day: the
// equation of centre with the largest perturbations by Venus, Jupiter and the
// Moon, aberration and nutation. About ten arcseconds, four minutes of time.
double sunLongitude(double jdUt) {
    const double jde = jdUt + deltaT(2000 + (jdUt - 2451545.0) / 365.25) / 86400;
    const double t = (jde - 2451545.0) / 36525;
    const double t0 = (jde - 2415020.0) / 36525;
    const double l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
    const double m = (357.52911 + 35999.05029 * t - 0.0001537 * t * t) * kDeg;
    double c = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(m) + (0.019993 - 0.000101 * t) * std::sin(2 * m) +
               0.000289 * std::sin(3 * m);
    c += 0.00134 * std::cos((153.23 + 22518.7541 * t0) * kDeg) + 0.00154 * std::cos((216.57 + 45037.5082 * t0) * kDeg) +
         0.00200 * std::cos((312.69 + 32964.3577 * t0) * kDeg) +
         0.00179 * std::sin((350.74 + 445267.1142 * t0 - 0.00144 * t0 * t0) * kDeg) +
         0.00178 * std::sin((231.19 + 20.20 * t0) * kDeg);
    const double omega = (125.04 - 1934.136 * t) * kDeg;
    const double l = std::fmod(l0 + c - 0.00569 - 0.00478 * std::sin(omega), 360.0);
    return l < 0 ? l + 360 : l;
}

// Terms whose moment lies within two minutes of Beijing's midnight, closer than
// the series above can tell: the day the almanacs publish for them.
struct Published {
    int year, month, day, term;
};
constexpr std::array<Published, 5> kNearMidnight{{
    {1917, 12, 8, 20},  // 大雪
    {1923, 2, 19, 1},   // 雨水
    {1948, 3, 5, 2},    // 惊蛰
    {1979, 1, 20, 23},  // 大寒
    {2008, 5, 21, 7},   // 小满
}};

// 立春 begins at 315 degrees; the index counts the fifteen-degree steps from there.
int termIndex(double longitude) {
    return (static_cast<int>(longitude / 15) + 3) % 24;
}

std::optional<int> computed(const QDate& date) {
    const double start = julianDay(date.year(), date.month(), date.day()) - 8.0 / 24;
    const int before = termIndex(sunLongitude(start));
    const int after = termIndex(sunLongitude(start + 1));
    if (before == after) return std::nullopt;
    return after;
}

}  // namespace tessik::detail_solar_terms

namespace lunar_calendar {

std::optional<int> solarTermOn(const QDate& solar) {
    namespace d = tessik::detail_solar_terms;
    if (!solar.isValid() || solar.year() < 1901 || solar.year() > 2099) return std::nullopt;
    for (const d::Published& p : d::kNearMidnight) {
        const QDate published(p.year, p.month, p.day);
        if (solar == published) return p.term;
        // The series' day for the same term lies one day beside the published one.
        if (std::abs(solar.daysTo(published)) == 1 && d::computed(solar) == std::optional<int>(p.term)) {
            return std::nullopt;
        }
    }
    return d::computed(solar);
}

}  // namespace lunar_calendar
