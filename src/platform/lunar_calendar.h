#pragma once
// The Chinese lunar calendar as published (1900 to 2100): a solar date as
// lunar year, month (1-12), leap flag and day, and back. None outside that
// range and for a lunar date that does not exist.
#include <QtCore/QDate>

#include <optional>

namespace lunar_calendar {

struct LunarDay {
    int year = 0;
    int month = 0;
    bool leap = false;
    int day = 0;
    bool operator==(const LunarDay&) const = default;
};

std::optional<LunarDay> toLunar(const QDate& solar);
std::optional<QDate> toSolar(const LunarDay& lunar);

// The solar term that begins on a date in China's time (UTC+8), as its index
// from 0 (立春) to 23 (大寒); none on the other days and outside 1901 to 2099.
std::optional<int> solarTermOn(const QDate& solar);

}  // namespace lunar_calendar
