#include "app/home_page/layout/home_layout_calendar.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_context.h"
#include "app/home_page/layout/home_layout_context.h"
#include "app/home_page/layout/home_layout_peers.h"
#include "models/note_model.h"
#include "services/notifications/reminder_store.h"
#include "widgets/dialogs/year_month_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtQuick/QQuickItem>

#include <memory>

HomeLayoutCalendar::HomeLayoutCalendar(HomeLayoutContext& context) : context_(context) {}

void HomeLayoutCalendar::refreshCalendar(const note_tiles::Context& ctx) {
    HomePageContext& page = context_.page();
    ExplorerState& explorer = context_.explorer();
    const qint64 nowMs = page.services().clock->nowMs();
    if (!calendarMonth_.isValid()) {
        const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime).date();
        calendarMonth_ = QDate(today.year(), today.month(), 1);
    }
    explorer_calendar::Inputs in;
    in.month = calendarMonth_;
    in.selectedDay = calendarSelected_;
    in.nowMs = nowMs;
    in.baseNotes = context_.baseNotes();
    in.allNotes = page.listedNotes();
    if (const ReminderStore& store = ReminderStore::instance(); store.loadedForVault()) in.standalone = store.listPending();
    if (const QString query = explorer.query(); !query.isEmpty()) {
        in.score = [&explorer, query](const NoteEntry& n) { return explorer.searchScore(n, query); };
    }
    const AppSettings& s = page.pageSettings();
    calendar_.setContent(explorer_calendar::build(in), calendarMonth_,
                         {s.calFilterNotes, s.calFilterReminders, s.calFilterDueDates, context_.peers().offersQuickReminder(),
                          calendarLunar_, calendarUsHolidays_},
                         ctx);
}

void HomeLayoutCalendar::calendarStepMonth(int delta) {
    if (!calendarMonth_.isValid()) return;
    calendarMonth_ = calendarMonth_.addMonths(delta);
    calendarSelected_.reset();
    context_.refreshLists();
}

void HomeLayoutCalendar::calendarSelectDay(const QString& iso) {
    const QDate day = QDate::fromString(iso, Qt::ISODate);
    if (!day.isValid()) return;
    calendarSelected_ = day;
    context_.refreshLists();
}

void HomeLayoutCalendar::calendarToggleFilter(const QString& name) {
    HomePageContext& page = context_.page();
    AppSettings settings = page.pageSettings();
    if (name == QLatin1String("notes")) settings.calFilterNotes = !settings.calFilterNotes;
    else if (name == QLatin1String("reminders")) settings.calFilterReminders = !settings.calFilterReminders;
    else if (name == QLatin1String("dueDates")) settings.calFilterDueDates = !settings.calFilterDueDates;
    else return;
    page.setPageSettings(settings);
    context_.refreshLists();
    page.saveAppSettings();
}

void HomeLayoutCalendar::calendarOpenYearMonth(QQuickItem* at) {
    QCoro::connect(runYearMonthDialog(at), this, [] {});
}

QCoro::Task<void> HomeLayoutCalendar::runYearMonthDialog(QQuickItem* at) {
    if (!calendarMonth_.isValid()) co_return;
    std::weak_ptr<bool> alive = context_.alive();
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(context_.page().services().clock->nowMs(), Qt::LocalTime).date();
    const std::optional<YearMonthChoice> choice = co_await YearMonthDialog::show(at, calendarMonth_, today);
    if (alive.expired() || !choice) co_return;
    calendarShowChoice(*choice);
}

bool HomeLayoutCalendar::calendarOffersReminders() const { return context_.peers().offersQuickReminder(); }

void HomeLayoutCalendar::calendarRemindOnDay(const QString& iso) {
    const QDate day = QDate::fromString(iso, Qt::ISODate);
    if (!day.isValid()) return;
    context_.peers().openQuickReminder(QDateTime(day, QTime(9, 0)));
}

void HomeLayoutCalendar::calendarReminderAction(int index, const QString& action) {
    const QList<CalReminderItem> items = calendar_.data().remindersByDay.value(calendar_.data().shownKey);
    if (index < 0 || index >= items.size()) return;
    context_.peers().calendarReminderAction(items[index], action);
}

void HomeLayoutCalendar::calendarShowChoice(const YearMonthChoice& choice) {
    calendarMonth_ = choice.month;
    calendarSelected_ = choice.selected;
    context_.refreshLists();
}

void HomeLayoutCalendar::calendarToggleLabels(const QString& name) {
    if (name == QLatin1String("lunar")) calendarLunar_ = !calendarLunar_;
    else if (name == QLatin1String("usHolidays")) calendarUsHolidays_ = !calendarUsHolidays_;
    else return;
    context_.refreshLists();
}
