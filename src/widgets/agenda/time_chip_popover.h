#pragma once
// The time chip of an agenda row and its popover, without a window: the
// natural-language time, the typed time and date, the quick buttons and the
// popover's edits. Every accepted edit goes straight to the host.
#include "utils/clock.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace time_chip_popover {

// "Today 09:00", "周三 14:05", "3/15 08:30", "2027/1/5 08:30", "All day · Fri".
QString formatChipNaturalTime(qint64 ms, bool allDay, const QDateTime& now);
// The chip's own text: "+ Time" without a time.
QString chipText(std::optional<qint64> startAtMs, bool allDay, const QDateTime& now);
// A time in the past that is not all-day.
bool isOverdue(std::optional<qint64> startAtMs, bool allDay, qint64 nowMs);

// "9", "9:5", "9pm", "12am"; none for anything else ("930", "24", "9:", "9:60").
std::optional<QTime> parseTime(const QString& text);
// "3/15", "12-25", "2026-3-15", "3/15/2026"; a day past the month's end
// carries into the next month. None for anything else.
std::optional<QDate> parseDate(const QString& text, int currentYear);
QString fmtTime(const QDateTime& dt);
// Month/day in the current year, else year/month/day.
QString fmtDate(const QDateTime& dt, int currentYear);
// What the two fields let through as they are typed or pasted.
QString dateFieldFilter(const QString& typed);
QString timeFieldFilter(const QString& typed);

enum class Quick { oneHour, tonight, tomorrow, nextWeek };
inline constexpr Quick kQuickButtons[] = {Quick::oneHour, Quick::tonight, Quick::tomorrow, Quick::nextWeek};
QString quickLabel(Quick button);
QDateTime quickTime(Quick button, const QDateTime& now);

// The open popover: starts from the chip's values and reports every accepted
// change with the end it was opened with.
class TimePopoverContent {
public:
    using Changed = std::function<void(qint64 startMs, std::optional<qint64> endMs, bool allDay)>;
    TimePopoverContent(std::optional<qint64> startAtMs, std::optional<qint64> endAtMs, bool allDay,
                       std::shared_ptr<const Clock> clock, Changed onChanged);

    QDateTime dateTime() const { return dateTime_; }
    bool allDay() const { return allDay_; }
    QString header() const;
    QString dateText() const { return dateText_; }
    QString timeText() const { return timeText_; }
    void setDateText(const QString& typed) { dateText_ = dateFieldFilter(typed); }
    void setTimeText(const QString& typed) { timeText_ = timeFieldFilter(typed); }

    void applyQuick(Quick button);
    // Enter in a field: a text that does not read is replaced by the last value.
    void commitTime();
    void commitDate();
    void pickTime(const QTime& time);
    void pickDate(const QDate& date);
    void setAllDay(bool allDay);
    QDate firstPickableDate() const { return QDate(2020, 1, 1); }
    QDate lastPickableDate() const;

private:
    void sync();
    void emitChange();

    std::shared_ptr<const Clock> clock_;
    Changed onChanged_;
    std::optional<qint64> endAtMs_;
    QDateTime dateTime_;
    bool allDay_ = false;
    QString dateText_;
    QString timeText_;
};

}  // namespace time_chip_popover
