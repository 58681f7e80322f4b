#include "widgets/agenda/calendar_day_cell.h"

#include <gtest/gtest.h>

namespace dc = calendar_day_cell;

namespace tessik::detail_calendar_day_cell_test {

QStringList markerText(const dc::Look& look) {
    QStringList out;
    for (const auto& m : look.markers) out << m.shape + QLatin1Char(':') + m.color;
    return out;
}

CalReminderItem reminderItem(bool past, bool standalone = false, bool recurring = false) {
    CalReminderItem r;
    r.past = past;
    r.standalone = standalone;
    r.recurring = recurring;
    return r;
}


TEST(CalendarDayCell, MarkersInTheirOrderAtMostTwo) {
    struct Case {
        const char* what;
        dc::DayFacts facts;
        dc::Filters filters;
        QStringList markers;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"notes only", {{}, false, true}, {}, {"dot:onSurface"}},
        {"a past and an upcoming note reminder, notes", {{reminderItem(true), reminderItem(false)}, false, true}, {},
         {"dot:error", "dot:tertiary"}},
        {"an upcoming standalone one that repeats", {{reminderItem(false, true, true)}, false, false}, {}, {"ring:secondary"}},
        {"reminders off: due and notes", {{reminderItem(true)}, true, true}, {true, false, true}, {"diamond:secondary", "dot:onSurface"}},
        {"every filter off", {{reminderItem(false)}, true, true}, {false, false, false}, {}},
    };
    const QDate day(2025, 3, 20);
    for (const Case& c : cases) {
        EXPECT_EQ(markerText(dc::look(day, QDate(2025, 3, 1), QDate(2025, 3, 1), QDate(2025, 3, 2), c.facts, c.filters)),
                  c.markers)
            << c.what;
    }
}

TEST(CalendarDayCell, FillAndTypeFollowTheShownDayAndToday) {
    const QDate month(2025, 3, 1), today(2025, 3, 20);
    struct Case {
        QDate date, shown;
        dc::Fill fill;
        bool bold, dimmed;
    };
    const Case cases[] = {
        {today, today, dc::Fill::shownToday, true, false},
        {QDate(2025, 3, 4), QDate(2025, 3, 4), dc::Fill::shown, true, false},
        {today, QDate(2025, 3, 4), dc::Fill::today, true, false},
        {QDate(2025, 2, 27), QDate(2025, 3, 4), dc::Fill::none, false, true},
    };
    for (const Case& c : cases) {
        const dc::Look look = dc::look(c.date, month, today, c.shown, {}, {});
        EXPECT_EQ(look.fill, c.fill) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(look.bold, c.bold);
        EXPECT_EQ(look.dimmed, c.dimmed);
        EXPECT_EQ(look.day, c.date.day());
    }
}

}  // namespace tessik::detail_calendar_day_cell_test
