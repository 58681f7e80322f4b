// Repeat rules against independent reckonings: Python's zoneinfo for the
// local clock across daylight-saving changes, python3-lunardate for the
// Chinese calendar.
#include "services/notifications/repeat_rules.h"
#include "support/json_text.h"
#include "support/time_zone.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>

namespace repeat_rules_test {

using repeat_rules::computeNextOccurrence;

qint64 local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

// The Python oracle's answers, one a line, for the cases given as JSON on its
// standard input: each the rule, the current time in ms and the repeat days.
QList<qint64> oracle(const QString& script, const Json& cases, const char* tz) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QString::fromLatin1(tz));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    p.write(json::dump(cases));
    p.closeWriteChannel();
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString()
                               << " (python3 and python3-lunardate are in install-deps)";
    QList<qint64> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty()) out << line.trimmed().toLongLong();
    }
    return out;
}

// The rules as the Part defines them, with calendar days at the same local
// clock time for the day rules; -1 for none.
const char* kRulesInPython = R"(
import json, sys
from datetime import datetime, timedelta, date
from zoneinfo import ZoneInfo
import os
z = ZoneInfo(os.environ["TZ"])
def ms(dt): return int(round(dt.timestamp() * 1000))
def at(d, c, keep):
    return datetime(d.year, d.month, d.day, c.hour, c.minute, c.second if keep else 0,
                    c.microsecond if keep else 0, tzinfo=z)
def nxt(rule, cur, days):
    c = datetime.fromtimestamp(cur / 1000, z)
    d = c.date()
    if rule in ("daily", "weekly", "biweekly"):
        return ms(at(d + timedelta(days={"daily": 1, "weekly": 7, "biweekly": 14}[rule]), c, True))
    if rule == "monthly":
        y, m = (d.year + 1, 1) if d.month == 12 else (d.year, d.month + 1)
        last = (date(y + (m == 12), m % 12 + 1, 1) - timedelta(days=1)).day
        return ms(at(date(y, m, min(d.day, last)), c, False))
    if rule == "yearly":
        last = (date(d.year + 1 + (d.month == 12), d.month % 12 + 1, 1) - timedelta(days=1)).day
        return ms(at(date(d.year + 1, d.month, min(d.day, last)), c, False))
    if rule in ("weekdays", "custom"):
        if rule == "custom":
            wanted = set()
            for piece in (days or "").split(","):
                try: wanted.add(int(piece.strip()))
                except ValueError: pass
            if not wanted: return -1
        for i in range(1, 9 if rule == "custom" else 8):
            n = d + timedelta(days=i)
            if (rule == "weekdays" and n.isoweekday() <= 5) or (rule == "custom" and n.isoweekday() in wanted):
                return ms(at(n, c, False))
        return -1
    if rule == "lunar_yearly":
        from lunardate import LunarDate
        l = LunarDate.fromSolarDate(d.year, d.month, d.day)
        try:
            s = LunarDate(l.year + 1, l.month, l.day, l.isLeapMonth).toSolarDate()
        except ValueError:
            s = date(d.year + 1, d.month, 1) + timedelta(days=d.day - 1)
        return ms(at(s, c, False))
    return -1
for rule, cur, days in json.load(sys.stdin):
    print(nxt(rule, cur, days))
)";

struct Case {
    const char* rule;
    qint64 currentMs;
    const char* days = nullptr;
};

void expectAgainstOracle(const QList<Case>& cases, const char* tz) {
    Json input = Json::array();
    for (const Case& c : cases) input.push_back(Json::array({c.rule, c.currentMs, c.days ? Json(c.days) : Json()}));
    const QList<qint64> want = oracle(QString::fromUtf8(kRulesInPython), input, tz);
    ASSERT_EQ(want.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::optional<QString> days = c.days ? std::optional<QString>(QString::fromUtf8(c.days)) : std::nullopt;
        const std::optional<QDateTime> got = computeNextOccurrence(c.currentMs, days, std::nullopt, QString::fromUtf8(c.rule));
        SCOPED_TRACE(testing::Message() << c.rule << " from "
                                        << QDateTime::fromMSecsSinceEpoch(c.currentMs).toString(Qt::ISODateWithMs).toStdString()
                                        << " days " << (c.days ? c.days : "-"));
        if (want[i] < 0) {
            EXPECT_FALSE(got.has_value());
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->toMSecsSinceEpoch(), want[i]) << "got " << got->toString(Qt::ISODateWithMs).toStdString();
        }
    }
}

TEST(RepeatRules, MonthEndsLeapDaysAndWeekdaysAsTheCalendarHasThem) {
    ScopedTimeZone tz("America/New_York");
    // The Part's own cases first.
    EXPECT_EQ(computeNextOccurrence(local(2026, 1, 31, 10, 15, 30), {}, {}, QStringLiteral("monthly"))->toMSecsSinceEpoch(),
              local(2026, 2, 28, 10, 15));
    EXPECT_EQ(computeNextOccurrence(local(2028, 1, 31, 10, 15, 30), {}, {}, QStringLiteral("monthly"))->toMSecsSinceEpoch(),
              local(2028, 2, 29, 10, 15));
    EXPECT_EQ(computeNextOccurrence(local(2028, 2, 29, 8, 0), {}, {}, QStringLiteral("yearly"))->toMSecsSinceEpoch(),
              local(2029, 2, 28, 8, 0));
    EXPECT_EQ(computeNextOccurrence(local(2026, 3, 11, 9, 0), QStringLiteral("1,3"), {}, QStringLiteral("custom"))
                  ->toMSecsSinceEpoch(),
              local(2026, 3, 16, 9, 0));
    expectAgainstOracle({{"monthly", local(2026, 12, 15, 7, 5)},
                         {"monthly", local(2026, 3, 31, 23, 59, 59, 999)},
                         {"monthly", local(2027, 8, 31, 0, 0)},
                         {"yearly", local(2026, 12, 31, 18, 0)},
                         {"yearly", local(2024, 2, 29, 12, 0)},
                         {"weekdays", local(2026, 3, 6, 9, 0)},   // Friday
                         {"weekdays", local(2026, 3, 9, 9, 0)},   // Monday
                         {"weekdays", local(2026, 3, 7, 23, 59)}, // Saturday night
                         {"custom", local(2026, 3, 11, 9, 0), "3"},
                         {"custom", local(2026, 3, 11, 9, 0), " 7 ,x,2"},
                         {"custom", local(2026, 3, 11, 9, 0), "x, 9"},
                         {"custom", local(2026, 3, 11, 9, 0), ""},
                         {"daily", local(2026, 12, 31, 23, 30, 5, 250)},
                         {"biweekly", local(2026, 2, 20, 6, 45)},
                         {"hourly", local(2026, 2, 20, 6, 45)}},
                        "America/New_York");
}

TEST(RepeatRules, ARepeatKeepsItsLocalClockTimeAcrossDaylightSavingChanges) {
    ScopedTimeZone tz("America/New_York");
    // 2026: clocks go forward on 8 March at 02:00, back on 1 November at 02:00.
    EXPECT_EQ(computeNextOccurrence(local(2026, 3, 7, 9, 0), {}, {}, QStringLiteral("daily"))->time(), QTime(9, 0));
    EXPECT_EQ(computeNextOccurrence(local(2026, 3, 7, 23, 30), {}, {}, QStringLiteral("daily"))->date(), QDate(2026, 3, 8));
    expectAgainstOracle({{"daily", local(2026, 3, 7, 23, 30)},
                         {"daily", local(2026, 3, 7, 9, 0)},
                         {"daily", local(2026, 10, 31, 23, 30)},
                         {"daily", local(2026, 10, 31, 1, 30)},
                         {"daily", local(2026, 3, 7, 2, 30)},  // lands in the hour that is skipped
                         {"weekly", local(2026, 3, 4, 9, 0, 15, 250)},
                         {"biweekly", local(2026, 10, 25, 8, 0)},
                         {"weekdays", local(2026, 3, 6, 23, 45)},
                         {"weekdays", local(2026, 10, 30, 0, 15)},
                         {"custom", local(2026, 3, 7, 0, 30), "7"},
                         {"custom", local(2026, 3, 8, 23, 30), "1"},
                         {"custom", local(2026, 10, 31, 23, 59), "7,1"},
                         {"monthly", local(2026, 2, 8, 2, 30)},
                         {"monthly", local(2026, 10, 1, 1, 30)}},
                        "America/New_York");
}

TEST(RepeatRules, LunarYearlyFollowsTheChineseCalendarAndFallsBackToTheSolarDate) {
    ScopedTimeZone tz("Asia/Shanghai");
    // Every fifth day over a dozen years: new years, leap months (2023's
    // second, 2025's sixth) and thirtieth days that the next year lacks.
    QList<Case> cases;
    for (QDate d(2019, 1, 1); d < QDate(2031, 1, 1); d = d.addDays(5)) {
        cases.append({"lunar_yearly", QDateTime(d, QTime(8, 30, 12), Qt::LocalTime).toMSecsSinceEpoch()});
    }
    expectAgainstOracle(cases, "Asia/Shanghai");
    EXPECT_EQ(repeat_rules::toLunar(QDate(2024, 2, 10)), (repeat_rules::LunarDate{2024, 1, false, 1}));
    EXPECT_EQ(repeat_rules::toLunar(QDate(2023, 4, 10)), (repeat_rules::LunarDate{2023, 2, true, 20}));
    EXPECT_EQ(repeat_rules::fromLunar({2025, 8, false, 15}), QDate(2025, 10, 6));
    // 2024 has no leap month; the twelfth month of 2024 has 29 days.
    EXPECT_EQ(repeat_rules::fromLunar({2024, 2, true, 1}), std::nullopt);
    EXPECT_EQ(repeat_rules::fromLunar({2024, 12, false, 30}), std::nullopt);
}

TEST(RepeatRules, TheEndIsInclusiveAndTheFirstOccurrenceAfterNowStaysWithinIt) {
    ScopedTimeZone tz("America/New_York");
    const qint64 start = local(2026, 1, 5, 9, 0);
    const qint64 next = local(2026, 1, 6, 9, 0);
    EXPECT_EQ(computeNextOccurrence(start, {}, next, QStringLiteral("daily"))->toMSecsSinceEpoch(), next);
    EXPECT_FALSE(computeNextOccurrence(start, {}, next - 1, QStringLiteral("daily")));
    EXPECT_FALSE(computeNextOccurrence(start, {}, {}, QString()));

    using repeat_rules::firstOccurrenceAfter;
    // Years of a daily series are stepped over, still at its clock time.
    const qint64 now = local(2030, 7, 1, 12, 0);
    EXPECT_EQ(firstOccurrenceAfter(local(2020, 1, 1, 9, 0), {}, {}, QStringLiteral("daily"), now), local(2030, 7, 2, 9, 0));
    EXPECT_EQ(firstOccurrenceAfter(local(2020, 1, 1, 13, 0), {}, {}, QStringLiteral("daily"), now), local(2030, 7, 1, 13, 0));
    // 2030-07-01 is a Monday.
    EXPECT_EQ(firstOccurrenceAfter(local(2020, 1, 3, 9, 0), {}, {}, QStringLiteral("weekly"), now), local(2030, 7, 5, 9, 0));
    EXPECT_EQ(firstOccurrenceAfter(local(2021, 6, 5, 8, 0), QStringLiteral("2,4"), {}, QStringLiteral("custom"), now),
              local(2030, 7, 2, 8, 0));
    EXPECT_EQ(firstOccurrenceAfter(local(2029, 1, 31, 10, 0), {}, {}, QStringLiteral("monthly"), now), local(2030, 7, 28, 10, 0));
    // An end before now ends the series; a time still ahead is itself.
    EXPECT_FALSE(firstOccurrenceAfter(local(2020, 1, 1, 9, 0), {}, local(2030, 7, 1, 9, 0), QStringLiteral("daily"), now));
    EXPECT_EQ(firstOccurrenceAfter(now + 5, {}, {}, QStringLiteral("daily"), now), now + 5);
}

}  // namespace repeat_rules_test
