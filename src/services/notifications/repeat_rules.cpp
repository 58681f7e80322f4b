#include "services/notifications/repeat_rules.h"

#include "platform/lunar_calendar.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QTime>

#include <memory>

namespace tessik::detail_repeat_rules {


// The wall-clock time in the local zone. Where the clock shows it twice (it
// goes back) the first; where it never shows it (it goes forward) the
// instant the same offset as before the change gives, an hour on.
QDateTime localAt(const QDate& date, const QTime& time) {
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    auto shows = [&](qint64 ms) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        return t.date() == date && t.time() == time;
    };
    const qint64 before = wall - qint64(QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc()) * 1000;
    if (shows(before)) return QDateTime::fromMSecsSinceEpoch(before, Qt::LocalTime);
    const qint64 after = wall - qint64(QDateTime(date.addDays(1), time, Qt::LocalTime).offsetFromUtc()) * 1000;
    if (shows(after)) return QDateTime::fromMSecsSinceEpoch(after, Qt::LocalTime);
    return QDateTime::fromMSecsSinceEpoch(before, Qt::LocalTime);
}

// The weekday set of "custom"; empty when none is readable.
QSet<int> customDays(const std::optional<QString>& days) {
    QSet<int> out;
    if (!days) return out;
    for (const QString& piece : days->split(QLatin1Char(','))) {
        bool ok = false;
        const int n = piece.trimmed().toInt(&ok);
        if (ok) out.insert(n);
    }
    return out;
}

QDate clampedDay(int year, int month, int day) {
    const QDate first(year, month, 1);
    return QDate(year, month, std::min(day, first.daysInMonth()));
}

// The day rules are periodic in calendar days: a whole number of periods
// can be stepped over at once.
int periodDays(const QString& pattern) {
    if (pattern == u"daily") return 1;
    if (pattern == u"weekly" || pattern == u"weekdays" || pattern == u"custom") return 7;
    if (pattern == u"biweekly") return 14;
    return 0;
}

}  // namespace tessik::detail_repeat_rules

namespace repeat_rules {

std::optional<LunarDate> toLunar(const QDate& solar) {
    const std::optional<lunar_calendar::LunarDay> l = lunar_calendar::toLunar(solar);
    if (!l) return std::nullopt;
    return LunarDate{l->year, l->month, l->leap, l->day};
}

std::optional<QDate> fromLunar(const LunarDate& lunar) {
    return lunar_calendar::toSolar({lunar.year, lunar.month, lunar.leap, lunar.day});
}

std::optional<QDateTime> computeNextOccurrence(qint64 currentMs, const std::optional<QString>& recurringDays,
                                               std::optional<qint64> recurringEndMs, const QString& pattern) {
    namespace d = tessik::detail_repeat_rules;
    const QDateTime c = QDateTime::fromMSecsSinceEpoch(currentMs, Qt::LocalTime);
    const QDate day = c.date();
    const QTime clock = c.time();
    const QTime minute(clock.hour(), clock.minute());
    std::optional<QDateTime> next;
    if (pattern == u"daily" || pattern == u"weekly" || pattern == u"biweekly") {
        // Calendar days at the same local clock time, seconds included.
        next = d::localAt(day.addDays(d::periodDays(pattern)), clock);
    } else if (pattern == u"monthly") {
        const QDate first = day.addMonths(1);
        next = d::localAt(d::clampedDay(first.year(), first.month(), day.day()), minute);
    } else if (pattern == u"yearly") {
        next = d::localAt(d::clampedDay(day.year() + 1, day.month(), day.day()), minute);
    } else if (pattern == u"weekdays") {
        for (int i = 1; i <= 7 && !next; ++i) {
            const QDate candidate = day.addDays(i);
            if (candidate.dayOfWeek() <= 5) next = d::localAt(candidate, minute);
        }
    } else if (pattern == u"custom") {
        const QSet<int> set = d::customDays(recurringDays);
        if (set.isEmpty()) return std::nullopt;
        for (int i = 1; i <= 8 && !next; ++i) {
            const QDate candidate = day.addDays(i);
            if (set.contains(candidate.dayOfWeek())) next = d::localAt(candidate, minute);
        }
    } else if (pattern == u"lunar_yearly") {
        std::optional<QDate> solar;
        if (const std::optional<LunarDate> lunar = toLunar(day)) {
            LunarDate following = *lunar;
            ++following.year;
            solar = fromLunar(following);
        }
        // The same solar month and day next year; a day the month lacks runs
        // over into the next month.
        if (!solar) solar = QDate(day.year() + 1, day.month(), 1).addDays(day.day() - 1);
        next = d::localAt(*solar, minute);
    }
    if (!next || !next->isValid()) return std::nullopt;
    if (recurringEndMs && next->toMSecsSinceEpoch() > *recurringEndMs) return std::nullopt;
    return next;
}

std::optional<qint64> firstOccurrenceAfter(qint64 currentMs, const std::optional<QString>& recurringDays,
                                           std::optional<qint64> recurringEndMs, const QString& pattern, qint64 afterMs) {
    namespace d = tessik::detail_repeat_rules;
    if (currentMs > afterMs) return currentMs;
    qint64 at = currentMs;
    if (const int period = d::periodDays(pattern); period > 0) {
        // Whole periods up to a period before `afterMs`, at the same clock time.
        const QDateTime c = QDateTime::fromMSecsSinceEpoch(currentMs, Qt::LocalTime);
        const QDate target = QDateTime::fromMSecsSinceEpoch(afterMs, Qt::LocalTime).date();
        const qint64 periods = c.date().daysTo(target) / period - 1;
        if (periods > 0) {
            const QDateTime jumped = d::localAt(c.date().addDays(periods * period), c.time());
            if (jumped.isValid() && jumped.toMSecsSinceEpoch() <= afterMs) at = jumped.toMSecsSinceEpoch();
        }
    }
    // A monthly series over centuries still ends here.
    for (int step = 0; step < 20000; ++step) {
        const std::optional<QDateTime> next = computeNextOccurrence(at, recurringDays, recurringEndMs, pattern);
        if (!next) return std::nullopt;
        const qint64 ms = next->toMSecsSinceEpoch();
        if (ms > afterMs) return ms;
        // A rule that stands still would loop for ever.
        if (ms <= at) return std::nullopt;
        at = ms;
    }
    return std::nullopt;
}

}  // namespace repeat_rules
