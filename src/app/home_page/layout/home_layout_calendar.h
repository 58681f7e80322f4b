#pragma once
// The explorer's month calendar: the month shown, the day chosen, the cells'
// sub-labels and what the cells and the day panel do. The views reach it as
// the layout's `calendarView`.
#include "app/home_page/layout/explorer_calendar.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class HomeLayoutContext;
class QQuickItem;
struct YearMonthChoice;

class HomeLayoutCalendar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home layout")
    Q_PROPERTY(ExplorerCalendarModel* calendar READ calendar CONSTANT)

public:
    explicit HomeLayoutCalendar(HomeLayoutContext& context);

    ExplorerCalendarModel* calendar() { return &calendar_; }
    QDate calendarMonth() const { return calendarMonth_; }
    std::optional<QDate> calendarSelectedDay() const { return calendarSelected_; }
    // The arrows: the month before or after, no day chosen.
    Q_INVOKABLE void calendarStepMonth(int delta);
    // A tap on a cell ("YYYY-MM-DD"); the month shown stays.
    Q_INVOKABLE void calendarSelectDay(const QString& iso);
    // "notes", "reminders" or "dueDates": flipped and saved with the settings.
    Q_INVOKABLE void calendarToggleFilter(const QString& name);
    // "lunar" or "usHolidays": the cells' sub-labels, kept while the page lives.
    Q_INVOKABLE void calendarToggleLabels(const QString& name);
    // The year and month dialog over `context`; a choice shows its month and selects its day.
    Q_INVOKABLE void calendarOpenYearMonth(QQuickItem* at);
    // The cell menu's "Remind me on this day..." and the day panel's
    // "+ Set reminder on this day": the quick reminder dialog at 09:00.
    Q_INVOKABLE bool calendarOffersReminders() const;
    Q_INVOKABLE void calendarRemindOnDay(const QString& iso);
    // The shown day's reminder card at `index`: "dismiss", "reschedule" or a snooze choice.
    Q_INVOKABLE void calendarReminderAction(int index, const QString& action);
    QCoro::Task<void> runYearMonthDialog(QQuickItem* at);
    void calendarShowChoice(const YearMonthChoice& choice);

    // The month's cells from the notes the lists start from (the current month at first).
    void refreshCalendar(const note_tiles::Context& ctx);

private:
    HomeLayoutContext& context_;
    ExplorerCalendarModel calendar_;
    QDate calendarMonth_;
    std::optional<QDate> calendarSelected_;
    bool calendarLunar_ = false;
    bool calendarUsHolidays_ = false;
};
