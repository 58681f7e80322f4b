// The day cell's sub-labels: the rules' own cases, and whole years against
// outside reckonings (python3-holidays, python3-lunardate, lunar-javascript).
#include "widgets/agenda/calendar_day_cell.h"

#include "platform/lunar_calendar.h"
#include "support/helpers.h"
#include "support/missing_package.h"
#include "support/node_oracle.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QSet>

namespace dc = calendar_day_cell;

namespace tessik::detail_calendar_day_labels_test {

const dc::Labels kLunar{true, false};
const dc::Labels kUs{false, true};
const dc::Labels kBoth{true, true};

QString outside(const QString& name) { return testSourcePath(QStringLiteral("widgets/agenda/outside/") + name); }

// python3-holidays and python3-lunardate for the years given; null when either
// is missing (the caller skips, naming the package).
std::optional<Json> pythonOracle(int from, int to, std::string* missing) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {outside(QStringLiteral("calendar_oracles.py"))});
    p.write(json::dump(Json{{"from", from}, {"to", to}}));
    p.closeWriteChannel();
    p.waitForFinished(60000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (err.contains(QLatin1String("No module named 'holidays'"))) {
        *missing = missingPackage("python3-holidays", QStringLiteral("the outside reckoning of US holidays"));
        return std::nullopt;
    }
    if (err.contains(QLatin1String("No module named 'lunardate'"))) {
        *missing = missingPackage("python3-lunardate", QStringLiteral("the outside reckoning of lunar dates"));
        return std::nullopt;
    }
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    return json::parse(p.readAllStandardOutput());
}

TEST(CalendarDayLabels, TheRulesOwnCases) {
    struct Case {
        QDate date;
        dc::Labels labels;
        const char* label;
        bool emphasised;
    };
    const Case cases[] = {
        {QDate(2025, 11, 27), kUs, "ThanksGv", true},
        {QDate(2025, 5, 26), kUs, "Memorial", true},
        {QDate(2025, 5, 19), kUs, "", false},
        {QDate(2025, 1, 20), kUs, "MLK Day", true},
        {QDate(2025, 5, 11), kUs, "Mother's", true},
        {QDate(2025, 9, 1), kUs, "Labor Day", true},
        {QDate(2025, 2, 14), kUs, "Valentine", true},
        {QDate(2025, 6, 15), kUs, "Father's", true},
        {QDate(2025, 12, 31), kUs, "NewYearEve", true},
        {QDate(2024, 2, 10), kLunar, "春节", true},
        {QDate(2024, 2, 9), kLunar, "除夕", true},
        {QDate(2024, 9, 17), kLunar, "中秋节", true},
        {QDate(2024, 12, 21), kLunar, "冬至", true},
        {QDate(2025, 2, 3), kLunar, "立春", true},
        {QDate(2025, 2, 12), kLunar, "元宵节", true},
        // 2025's leap sixth month starts on 25 July; 28 February is the first of the second month.
        {QDate(2025, 7, 25), kLunar, "闰六月", true},
        {QDate(2025, 2, 28), kLunar, "二月", true},
        {QDate(2024, 12, 31), kLunar, "腊月", true},
        {QDate(2025, 3, 10), kLunar, "十一", false},
        {QDate(2025, 3, 19), kLunar, "二十", false},
        {QDate(2025, 3, 20), kLunar, "春分", true},
        {QDate(2025, 3, 21), kLunar, "廿二", false},
        {QDate(2025, 3, 2), kLunar, "初三", false},
        // 2025's twelfth month has 29 days: its 29th is New Year's Eve.
        {QDate(2026, 2, 16), kLunar, "除夕", true},
        // A US holiday wins over the lunar text; with the lunar calendar off, no label.
        {QDate(2025, 1, 1), kBoth, "New Year", true},
        {QDate(2025, 1, 2), kBoth, "初三", false},
        {QDate(2025, 1, 2), kUs, "", false},
        {QDate(2024, 2, 10), {}, "", false},
    };
    for (const Case& c : cases) {
        const QString label = dc::subLabel(c.date, c.labels);
        EXPECT_EQ(label, QString::fromUtf8(c.label)) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(dc::isEmphasised(label), c.emphasised) << c.label;
    }
}

TEST(CalendarDayLabels, TheCellReservesTheLabelRowWhileEitherKindIsOn) {
    const QDate day(2025, 5, 19), month(2025, 5, 1);
    const dc::Look plain = dc::look(day, month, month, month, {}, {});
    EXPECT_FALSE(plain.smallNumber);
    EXPECT_TRUE(plain.subLabel.isEmpty());
    const dc::Look us = dc::look(day, month, month, month, {}, {}, kUs);
    EXPECT_TRUE(us.smallNumber);
    EXPECT_TRUE(us.subLabel.isEmpty());
    const QVariantMap map = dc::toMap(dc::look(QDate(2025, 5, 26), month, month, month, {}, {}, kUs));
    EXPECT_EQ(map.value(QStringLiteral("subLabel")).toString(), QStringLiteral("Memorial"));
    EXPECT_TRUE(map.value(QStringLiteral("emphasised")).toBool());
    EXPECT_TRUE(map.value(QStringLiteral("smallNumber")).toBool());
}

TEST(CalendarDayLabels, UsHolidaysAgreeWithPythonHolidays) {
    std::string missing;
    const auto oracle = pythonOracle(2020, 2030, &missing);
    if (!oracle) GTEST_SKIP() << missing;
    const QHash<QString, QString> ours{
        {QStringLiteral("New Year's Day"), QStringLiteral("New Year")},
        {QStringLiteral("Martin Luther King, Jr. Day"), QStringLiteral("MLK Day")},
        {QStringLiteral("Washington's Birthday"), QStringLiteral("Presidents")},
        {QStringLiteral("Memorial Day"), QStringLiteral("Memorial")},
        {QStringLiteral("Juneteenth National Independence Day"), QStringLiteral("Juneteenth")},
        {QStringLiteral("Independence Day"), QStringLiteral("July 4")},
        {QStringLiteral("Labor Day"), QStringLiteral("Labor Day")},
        {QStringLiteral("Columbus Day"), QStringLiteral("Columbus")},
        {QStringLiteral("Veterans Day"), QStringLiteral("Veterans")},
        {QStringLiteral("Thanksgiving"), QStringLiteral("ThanksGv")},
        {QStringLiteral("Christmas Day"), QStringLiteral("Christmas")},
    };
    QHash<QString, QString> federal;  // day -> our name
    for (const Json& row : (*oracle)["us"]) {
        const QString name = json::toQ(row[1].get<std::string>());
        if (!ours.contains(name)) continue;
        federal.insert(json::toQ(row[0].get<std::string>()), ours.value(name));
    }
    ASSERT_GE(federal.size(), 100);
    const QSet<QString> known(federal.begin(), federal.end());
    for (QDate d(2020, 1, 1); d.year() <= 2030; d = d.addDays(1)) {
        const QString key = d.toString(Qt::ISODate);
        const QString name = dc::usHoliday(d);
        if (federal.contains(key)) {
            EXPECT_EQ(name, federal.value(key)) << key.toStdString();
        } else if (known.contains(name)) {
            ADD_FAILURE() << key.toStdString() << " is " << name.toStdString() << " only here";
        }
    }
}

TEST(CalendarDayLabels, LunarDaysAndLeapMonthsAgreeWithPythonLunardate) {
    std::string missing;
    const auto oracle = pythonOracle(2024, 2026, &missing);
    if (!oracle) GTEST_SKIP() << missing;
    const QString months = QStringLiteral("正二三四五六七八九十冬腊");
    int leapFirsts = 0;
    ASSERT_EQ((*oracle)["lunar"].size(), 366u + 365u + 365u);
    for (const Json& row : (*oracle)["lunar"]) {
        const QDate d = QDate::fromString(json::toQ(row[0].get<std::string>()), Qt::ISODate);
        const int year = row[1].get<int>(), month = row[2].get<int>(), day = row[3].get<int>();
        const bool leap = row[4].get<bool>();
        const auto lunar = lunar_calendar::toLunar(d);
        ASSERT_TRUE(lunar.has_value()) << d.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(*lunar, (lunar_calendar::LunarDay{year, month, leap, day})) << d.toString(Qt::ISODate).toStdString();
        // Where no festival or term takes the day, the label is the month on its first day.
        const QString label = dc::subLabel(d, kLunar);
        if (day == 1 && !lunar_calendar::solarTermOn(d) && !(month == 1 && !leap)) {
            EXPECT_EQ(label, (leap ? QStringLiteral("闰") : QString()) + months.mid(month - 1, 1) + QStringLiteral("月"))
                << d.toString(Qt::ISODate).toStdString();
            leapFirsts += leap ? 1 : 0;
        }
    }
    EXPECT_EQ(leapFirsts, 1);  // 2025's leap sixth month
}

TEST(CalendarDayLabels, SolarTermsAgreeWithLunarJavascript) {
    const QStringList names{QStringLiteral("立春"), QStringLiteral("雨水"), QStringLiteral("惊蛰"), QStringLiteral("春分"),
                            QStringLiteral("清明"), QStringLiteral("谷雨"), QStringLiteral("立夏"), QStringLiteral("小满"),
                            QStringLiteral("芒种"), QStringLiteral("夏至"), QStringLiteral("小暑"), QStringLiteral("大暑"),
                            QStringLiteral("立秋"), QStringLiteral("处暑"), QStringLiteral("白露"), QStringLiteral("秋分"),
                            QStringLiteral("寒露"), QStringLiteral("霜降"), QStringLiteral("立冬"), QStringLiteral("小雪"),
                            QStringLiteral("大雪"), QStringLiteral("冬至"), QStringLiteral("小寒"), QStringLiteral("大寒")};
    // The years the calendar is used in most, and the whole range it covers.
    for (const auto& [from, to] : {std::pair{2024, 2026}, std::pair{1901, 2099}}) {
        const Json oracle = askNode({outside(QStringLiteral("solar_terms.js"))}, Json{{"from", from}, {"to", to}});
        ASSERT_TRUE(oracle.is_array());
        ASSERT_EQ(oracle.size(), std::size_t(24 * (to - from + 1)));
        QHash<QString, QString> published;
        for (const Json& row : oracle) {
            published.insert(json::toQ(row[0].get<std::string>()), json::toQ(row[1].get<std::string>()));
        }
        for (QDate d(from, 1, 1); d.year() <= to; d = d.addDays(1)) {
            const auto term = lunar_calendar::solarTermOn(d);
            const QString ours = term ? names.value(*term) : QString();
            EXPECT_EQ(ours, published.value(d.toString(Qt::ISODate))) << d.toString(Qt::ISODate).toStdString();
        }
    }
}

}  // namespace tessik::detail_calendar_day_labels_test
