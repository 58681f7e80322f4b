#pragma once
// The calendar's day cell: what one day of the month grid draws, from the
// month's markers and the chosen sub-labels (US holidays, the lunar calendar).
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
    // A theme colour name: "error", "secondary", "tertiary" or "onSurface".
    QString color;
};

// Which sub-labels the month shows; both off on every start.
struct Labels {
    bool lunar = false;
    bool usHolidays = false;
};

struct Look {
    int day = 0;
    QString subLabel;         // empty for none
    bool emphasised = false;  // a holiday, festival, solar term or month name
    bool smallNumber = false; // a label row is reserved while either label kind is on
    bool dimmed = false;  // outside the month shown
    bool bold = false;    // shown or today
    Fill fill = Fill::none;
    QList<Marker> markers;  // at most two
};

Look look(const QDate& date, const QDate& month, const QDate& today, const QDate& shown, const DayFacts& facts,
          const Filters& filters, const Labels& labels = {});
QVariantMap toMap(const Look& look);

// The US holiday of a date by its fixed date or weekday rule, in English only;
// empty for none.
QString usHoliday(const QDate& date);
// The sub-label of a date: a US holiday when shown, else (with the lunar
// calendar on) a festival, a solar term, a lunar month's name on its first day
// or the lunar day. Empty for none.
QString subLabel(const QDate& date, const Labels& labels);
// The lunar month and day of a date: "正月初一", "闰四月十五"; empty when it
// does not convert.
QString lunarDateName(const QDate& date);
// Every sub-label of two or more characters but the thirty lunar day names.
bool isEmphasised(const QString& subLabel);

}  // namespace calendar_day_cell
