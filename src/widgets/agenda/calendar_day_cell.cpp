#include "widgets/agenda/calendar_day_cell.h"

#include "platform/lunar_calendar.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <array>

namespace tessik::detail_calendar_day_cell {

struct Fixed {
    int month, day;
    const char* name;
};
constexpr std::array<Fixed, 10> kFixedHolidays{{
    {1, 1, "New Year"},
    {2, 14, "Valentine"},
    {3, 17, "St.Patrick"},
    {6, 19, "Juneteenth"},
    {7, 4, "July 4"},
    {10, 31, "Halloween"},
    {11, 11, "Veterans"},
    {12, 24, "Xmas Eve"},
    {12, 25, "Christmas"},
    {12, 31, "NewYearEve"},
}};

// The n-th weekday of a month; week 0 stands for the last one.
struct Floating {
    int month, weekday, week;
    const char* name;
};
constexpr std::array<Floating, 8> kFloatingHolidays{{
    {1, 1, 3, "MLK Day"},
    {2, 1, 3, "Presidents"},
    {5, 7, 2, "Mother's"},
    {5, 1, 0, "Memorial"},
    {6, 7, 3, "Father's"},
    {9, 1, 1, "Labor Day"},
    {10, 1, 2, "Columbus"},
    {11, 4, 4, "ThanksGv"},
}};

struct Festival {
    int month, day;
    const char16_t* name;
};
constexpr std::array<Festival, 8> kFestivals{{
    {1, 1, u"春节"},
    {1, 15, u"元宵节"},
    {2, 2, u"龙头节"},
    {5, 5, u"端午节"},
    {7, 7, u"七夕节"},
    {8, 15, u"中秋节"},
    {9, 9, u"重阳节"},
    {12, 8, u"腊八节"},
}};

constexpr std::array<const char16_t*, 24> kSolarTerms{
    u"立春", u"雨水", u"惊蛰", u"春分", u"清明", u"谷雨", u"立夏", u"小满", u"芒种", u"夏至", u"小暑", u"大暑",
    u"立秋", u"处暑", u"白露", u"秋分", u"寒露", u"霜降", u"立冬", u"小雪", u"大雪", u"冬至", u"小寒", u"大寒"};

constexpr std::array<const char16_t*, 12> kLunarMonths{u"正", u"二", u"三", u"四", u"五", u"六",
                                                       u"七", u"八", u"九", u"十", u"冬", u"腊"};

QString lunarDayName(int day) {
    static const QString digits = QStringLiteral("一二三四五六七八九十");
    if (day == 10) return QStringLiteral("初十");
    if (day == 20) return QStringLiteral("二十");
    if (day == 30) return QStringLiteral("三十");
    const QString ones = digits.mid((day - 1) % 10, 1);
    if (day < 10) return QStringLiteral("初") + ones;
    if (day < 20) return QStringLiteral("十") + ones;
    return QStringLiteral("廿") + ones;
}

QString festival(const lunar_calendar::LunarDay& lunar, const QDate& date) {
    if (!lunar.leap) {
        for (const Festival& f : kFestivals) {
            if (f.month == lunar.month && f.day == lunar.day) return QString::fromUtf16(f.name);
        }
    }
    if (lunar.month == 12 && lunar.day > 28) {
        const auto next = lunar_calendar::toLunar(date.addDays(1));
        if (next && next->year != lunar.year) return QStringLiteral("除夕");
    }
    return {};
}

}  // namespace tessik::detail_calendar_day_cell

namespace calendar_day_cell {

Look look(const QDate& date, const QDate& month, const QDate& today, const QDate& shown, const DayFacts& facts,
          const Filters& filters, const Labels& labels) {
    Look out;
    out.day = date.day();
    out.subLabel = subLabel(date, labels);
    out.emphasised = isEmphasised(out.subLabel);
    out.smallNumber = labels.lunar || labels.usHolidays;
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
    if (filters.dueDates && facts.hasDueDates) all.append({QStringLiteral("diamond"), QStringLiteral("secondary")});
    if (filters.notes && facts.hasNotes) all.append({QStringLiteral("dot"), QStringLiteral("onSurface")});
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
            {QStringLiteral("subLabel"), look.subLabel},
            {QStringLiteral("emphasised"), look.emphasised},
            {QStringLiteral("smallNumber"), look.smallNumber},
            {QStringLiteral("dimmed"), look.dimmed},
            {QStringLiteral("bold"), look.bold},
            {QStringLiteral("fill"), QString::fromLatin1(fill)},
            {QStringLiteral("markers"), markers}};
}

QString usHoliday(const QDate& date) {
    namespace d = tessik::detail_calendar_day_cell;
    if (!date.isValid()) return {};
    for (const d::Fixed& f : d::kFixedHolidays) {
        if (f.month == date.month() && f.day == date.day()) return QString::fromLatin1(f.name);
    }
    const int week = (date.day() - 1) / 7 + 1;
    const bool last = date.day() + 7 > date.daysInMonth();
    for (const d::Floating& f : d::kFloatingHolidays) {
        if (f.month != date.month() || f.weekday != date.dayOfWeek()) continue;
        if (f.week == 0 ? last : f.week == week) return QString::fromLatin1(f.name);
    }
    return {};
}

QString subLabel(const QDate& date, const Labels& labels) {
    namespace d = tessik::detail_calendar_day_cell;
    if (labels.usHolidays) {
        const QString holiday = usHoliday(date);
        if (!holiday.isEmpty()) return holiday;
    }
    if (!labels.lunar) return {};
    const auto lunar = lunar_calendar::toLunar(date);
    if (!lunar) return {};
    const QString fest = d::festival(*lunar, date);
    if (!fest.isEmpty()) return fest.size() > 4 ? fest.left(3) : fest;
    if (const auto term = lunar_calendar::solarTermOn(date)) return QString::fromUtf16(d::kSolarTerms[std::size_t(*term)]);
    if (lunar->day == 1) {
        return (lunar->leap ? QStringLiteral("闰") : QString()) + QString::fromUtf16(d::kLunarMonths[std::size_t(lunar->month - 1)]) +
               QStringLiteral("月");
    }
    return d::lunarDayName(lunar->day);
}

QString lunarDateName(const QDate& date) {
    namespace d = tessik::detail_calendar_day_cell;
    const auto lunar = lunar_calendar::toLunar(date);
    if (!lunar || lunar->month < 1 || lunar->month > 12 || lunar->day < 1 || lunar->day > 30) return {};
    return (lunar->leap ? QStringLiteral("闰") : QString()) + QString::fromUtf16(d::kLunarMonths[std::size_t(lunar->month - 1)]) +
           QStringLiteral("月") + d::lunarDayName(lunar->day);
}

bool isEmphasised(const QString& label) {
    namespace d = tessik::detail_calendar_day_cell;
    if (label.size() < 2) return false;
    for (int day = 1; day <= 30; ++day) {
        if (label == d::lunarDayName(day)) return false;
    }
    return true;
}

}  // namespace calendar_day_cell
