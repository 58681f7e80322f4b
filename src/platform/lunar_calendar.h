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

}  // namespace lunar_calendar
