#pragma once
// Repeat rules of reminders ("daily", "weekdays", "weekly", "biweekly",
// "monthly", "yearly", "lunar_yearly", "custom"), reckoned in the local time
// zone: a repeat keeps its local clock time across a daylight-saving change,
// and day steps are calendar days there.
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <optional>

namespace repeat_rules {

// Whether the rule name makes a reminder repeat (set and not empty).
inline bool repeats(const std::optional<QString>& pattern) { return pattern && !pattern->isEmpty(); }

// The occurrence after `currentMs`, or none when the rule does not repeat,
// "custom" has no readable weekday, or the next one lies after `endMs` (the
// end is inclusive). It may itself lie in the past.
std::optional<QDateTime> computeNextOccurrence(qint64 currentMs, const std::optional<QString>& recurringDays,
                                               std::optional<qint64> recurringEndMs, const QString& pattern);

// The first occurrence of the series through `currentMs` that lies after
// `afterMs`, within the end; `currentMs` itself when it already does. None
// when the series ends first or does not repeat. Long runs of day rules are
// stepped over in whole periods, so a series started years ago costs a few
// steps.
std::optional<qint64> firstOccurrenceAfter(qint64 currentMs, const std::optional<QString>& recurringDays,
                                           std::optional<qint64> recurringEndMs, const QString& pattern, qint64 afterMs);

// The Chinese lunar calendar (the published tables): a solar date as lunar
// year, month (1-12), leap flag and day, and back; none for a lunar date
// that does not exist.
struct LunarDate {
    int year = 0;
    int month = 0;
    bool leap = false;
    int day = 0;
    bool operator==(const LunarDate&) const = default;
};
std::optional<LunarDate> toLunar(const QDate& solar);
std::optional<QDate> fromLunar(const LunarDate& lunar);

}  // namespace repeat_rules
