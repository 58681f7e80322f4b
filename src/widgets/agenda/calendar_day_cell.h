#pragma once
// The calendar's day cell: what one day of the month grid draws, from the
// month's markers. Lunar and holiday labels come with the agenda.
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

// One reminder entry of the calendar: a note's reminder, a standalone
// reminder or a note's due date.
struct CalReminderItem {
    QString reminderId;
    QString noteId;
    QString title;
    qint64 timeMs = 0;
    std::optional<qint64> endMs;
    bool allDay = false;
    bool past = false;
    bool recurring = false;
    bool dueDate = false;
    bool standalone = false;
    QString color;
};

namespace calendar_day_cell {

// What the month knows of one day.
struct DayFacts {
    QList<CalReminderItem> reminders;
    bool hasDueDates = false;
    bool hasNotes = false;
};

struct Filters {
    bool notes = true;
    bool reminders = true;
    bool dueDates = true;
};

enum class Fill { none, shownToday, shown, today };

struct Marker {
    // "dot", "ring" or "diamond".
    QString shape;
    // A theme colour name: "error", "secondary", "tertiary" or "primary".
    QString color;
};

struct Look {
    int day = 0;
    bool dimmed = false;  // outside the month shown
    bool bold = false;    // shown or today
    Fill fill = Fill::none;
    QList<Marker> markers;  // at most two
};

Look look(const QDate& date, const QDate& month, const QDate& today, const QDate& shown, const DayFacts& facts,
          const Filters& filters);
QVariantMap toMap(const Look& look);

}  // namespace calendar_day_cell
