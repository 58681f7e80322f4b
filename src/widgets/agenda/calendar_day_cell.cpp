#include "widgets/agenda/calendar_day_cell.h"

#include <algorithm>

namespace calendar_day_cell {

Look look(const QDate& date, const QDate& month, const QDate& today, const QDate& shown, const DayFacts& facts,
          const Filters& filters) {
    Look out;
    out.day = date.day();
    out.dimmed = date.year() != month.year() || date.month() != month.month();
    const bool isShown = date == shown;
    const bool isToday = date == today;
    out.bold = isShown || isToday;
    out.fill = isShown && isToday ? Fill::shownToday : isShown ? Fill::shown : isToday ? Fill::today : Fill::none;

    QList<Marker> all;
    if (filters.reminders) {
        const auto& rs = facts.reminders;
        if (std::any_of(rs.begin(), rs.end(), [](const CalReminderItem& r) { return r.past; })) {
            all.append({QStringLiteral("dot"), QStringLiteral("error")});
        }
        bool upcoming = false, standalone = false, repeats = false;
        for (const CalReminderItem& r : rs) {
            if (r.past) continue;
            upcoming = true;
            standalone = standalone || r.standalone;
            repeats = repeats || r.recurring;
        }
        if (upcoming) {
            all.append({repeats ? QStringLiteral("ring") : QStringLiteral("dot"),
                        standalone ? QStringLiteral("secondary") : QStringLiteral("tertiary")});
        }
    }
    if (filters.dueDates && facts.hasDueDates) all.append({QStringLiteral("diamond"), QStringLiteral("tertiary")});
    if (filters.notes && facts.hasNotes) all.append({QStringLiteral("dot"), QStringLiteral("primary")});
    out.markers = all.mid(0, 2);
    return out;
}

QVariantMap toMap(const Look& look) {
    QVariantList markers;
    for (const Marker& m : look.markers) {
        markers << QVariantMap{{QStringLiteral("shape"), m.shape}, {QStringLiteral("color"), m.color}};
    }
    const char* fill = look.fill == Fill::shownToday ? "shownToday"
                     : look.fill == Fill::shown      ? "shown"
                     : look.fill == Fill::today      ? "today"
                                                     : "none";
    return {{QStringLiteral("day"), look.day},
            {QStringLiteral("dimmed"), look.dimmed},
            {QStringLiteral("bold"), look.bold},
            {QStringLiteral("fill"), QString::fromLatin1(fill)},
            {QStringLiteral("markers"), markers}};
}

}  // namespace calendar_day_cell
