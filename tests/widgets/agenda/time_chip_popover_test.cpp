// The time chip's texts, typed input and quick buttons, and the popover's
// edits as the host receives them.
#include "widgets/agenda/time_chip_popover.h"

#include "utils/bilingual.h"

#include <gtest/gtest.h>

namespace tcp = time_chip_popover;

namespace tessik::detail_time_chip_popover_test {

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

struct Language {
    explicit Language(bool chinese) : was_(interfaceIsChinese()) { setInterfaceChinese(chinese); }
    ~Language() { setInterfaceChinese(was_); }
    bool was_;
};

// Every edit the host receives.
struct Host {
    struct Change {
        qint64 startMs;
        std::optional<qint64> endMs;
        bool allDay;
    };
    QList<Change> changes;
    tcp::TimePopoverContent::Changed callback() {
        return [this](qint64 s, std::optional<qint64> e, bool a) { changes.append({s, e, a}); };
    }
};

TEST(TimeChipPopover, NaturalTimeInBothLanguages) {
    const QDateTime now = at(2026, 3, 11, 10, 30);  // a Wednesday
    struct Case {
        QDateTime t;
        bool allDay;
        const char* en;
        const char* zh;
    };
    const Case cases[] = {
        {at(2026, 3, 11, 8, 0), false, "Today 08:00", "今天 08:00"},
        {at(2026, 3, 12, 9, 0), false, "Tomorrow 09:00", "明天 09:00"},
        {at(2026, 3, 10, 23, 59), false, "Yesterday 23:59", "昨天 23:59"},
        {at(2026, 3, 13, 14, 5), false, "Fri 14:05", "周五 14:05"},
        {at(2026, 3, 17, 7, 0), false, "Tue 07:00", "周二 07:00"},
        {at(2026, 3, 18, 9, 0), false, "3/18 09:00", "3月18日 09:00"},  // seven days on
        {at(2026, 3, 9, 9, 0), false, "3/9 09:00", "3月9日 09:00"},     // two days back
        {at(2027, 1, 5, 8, 30), false, "2027/1/5 08:30", "2027/1/5 08:30"},
        {at(2025, 12, 31, 8, 30), false, "2025/12/31 08:30", "2025/12/31 08:30"},
        {at(2026, 3, 13, 0, 0), true, "All day · Fri", "全天 · 周五"},
        {at(2026, 3, 11, 0, 0), true, "All day · Today", "全天 · 今天"},
    };
    for (const bool chinese : {false, true}) {
        Language lang(chinese);
        for (const Case& c : cases) {
            EXPECT_EQ(tcp::formatChipNaturalTime(c.t.toMSecsSinceEpoch(), c.allDay, now),
                      QString::fromUtf8(chinese ? c.zh : c.en));
        }
        EXPECT_EQ(tcp::chipText(std::nullopt, false, now), chinese ? QStringLiteral("+ 时间") : QStringLiteral("+ Time"));
    }
}

TEST(TimeChipPopover, OnlyAPastTimeOfDayIsOverdue) {
    const qint64 now = at(2026, 3, 11, 10, 30).toMSecsSinceEpoch();
    const qint64 earlier = at(2026, 3, 11, 8, 0).toMSecsSinceEpoch();
    EXPECT_TRUE(tcp::isOverdue(earlier, false, now));
    EXPECT_FALSE(tcp::isOverdue(earlier, true, now));
    EXPECT_FALSE(tcp::isOverdue(now + 1, false, now));
    EXPECT_FALSE(tcp::isOverdue(std::nullopt, false, now));
}

TEST(TimeChipPopover, TypedTimes) {
    struct Case {
        const char* text;
        int hour, minute;  // -1: refused
    };
    const Case cases[] = {
        {"9", 9, 0},     {"9:5", 9, 5},    {"9pm", 21, 0},  {"21pm", 21, 0}, {"12am", 0, 0},   {"12pm", 12, 0},
        {"13pm", 13, 0}, {"1:2:3", 1, 2},  {" 7:45 AM ", 7, 45}, {"9 pm", 21, 0}, {"0:00", 0, 0}, {"930", -1, -1},
        {"24", -1, -1},  {"9:", -1, -1},   {"9:60", -1, -1}, {"", -1, -1},   {"pm", -1, -1},   {"9x", -1, -1},
    };
    for (const Case& c : cases) {
        const auto t = tcp::parseTime(QString::fromLatin1(c.text));
        if (c.hour < 0) {
            EXPECT_FALSE(t.has_value()) << c.text;
        } else {
            EXPECT_EQ(t, std::optional<QTime>(QTime(c.hour, c.minute))) << c.text;
        }
    }
}

TEST(TimeChipPopover, TypedDates) {
    struct Case {
        const char* text;
        int year;
        QDate date;  // invalid: refused
    };
    const Case cases[] = {
        {"3/15", 2026, QDate(2026, 3, 15)},     {"12-25", 2026, QDate(2026, 12, 25)},
        {"2026-3-15", 2025, QDate(2026, 3, 15)}, {"2026/03/15", 2025, QDate(2026, 3, 15)},
        {"3/15/2026", 2025, QDate(2026, 3, 15)}, {"2/30", 2026, QDate(2026, 3, 2)},
        {"2/30", 2028, QDate(2028, 3, 1)},      {"4/31/2026", 2025, QDate(2026, 5, 1)},
        {"15/3", 2026, QDate()},                {"2026/13/1", 2026, QDate()},
        {"3/0", 2026, QDate()},                 {"3/15/2026/1", 2026, QDate()},
        {"", 2026, QDate()},                    {"3", 2026, QDate()},
        {"3/x", 2026, QDate()},
    };
    for (const Case& c : cases) {
        const auto d = tcp::parseDate(QString::fromLatin1(c.text), c.year);
        if (!c.date.isValid()) {
            EXPECT_FALSE(d.has_value()) << c.text;
        } else {
            EXPECT_EQ(d, std::optional<QDate>(c.date)) << c.text;
        }
    }
}

TEST(TimeChipPopover, QuickButtons) {
    struct Case {
        tcp::Quick button;
        QDateTime now, expected;
    };
    const Case cases[] = {
        {tcp::Quick::tonight, at(2026, 3, 11, 19, 59, 30), at(2026, 3, 11, 21, 0)},
        {tcp::Quick::tonight, at(2026, 3, 11, 20, 0), at(2026, 3, 12, 21, 0)},
        {tcp::Quick::tonight, at(2026, 12, 31, 22, 0), at(2027, 1, 1, 21, 0)},
        {tcp::Quick::tomorrow, at(2026, 2, 28, 23, 0), at(2026, 3, 1, 9, 0)},
        {tcp::Quick::nextWeek, at(2026, 3, 15, 10, 0), at(2026, 3, 16, 9, 0)},  // Sunday
        {tcp::Quick::nextWeek, at(2026, 3, 16, 8, 0), at(2026, 3, 23, 9, 0)},   // Monday
        {tcp::Quick::oneHour, at(2026, 3, 11, 10, 30, 17), at(2026, 3, 11, 11, 30, 17)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tcp::quickTime(c.button, c.now), c.expected) << c.now.toString(Qt::ISODate).toStdString();
    }
    Language zh(true);
    QStringList labels;
    for (tcp::Quick b : tcp::kQuickButtons) labels << tcp::quickLabel(b);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("1小时"), QStringLiteral("今晚"), QStringLiteral("明天"), QStringLiteral("+1周")}));
}

TEST(TimeChipPopover, WithoutATimeThePopoverStartsAnHourAheadAndReportsACompleteTime) {
    auto clock = std::make_shared<ManualClock>(at(2026, 3, 11, 10, 30, 17).toMSecsSinceEpoch());
    Host host;
    tcp::TimePopoverContent p(std::nullopt, std::nullopt, false, clock, host.callback());
    EXPECT_EQ(p.dateTime(), at(2026, 3, 11, 11, 30, 17));
    EXPECT_EQ(p.dateText(), QStringLiteral("3/11"));
    EXPECT_EQ(p.timeText(), QStringLiteral("11:30"));
    EXPECT_TRUE(host.changes.isEmpty());
    p.setAllDay(true);
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_EQ(host.changes[0].startMs, at(2026, 3, 11, 11, 30, 17).toMSecsSinceEpoch());
    EXPECT_TRUE(host.changes[0].allDay);
}

TEST(TimeChipPopover, EditsReachTheHostWithTheEndUnchanged) {
    auto clock = std::make_shared<ManualClock>(at(2026, 3, 11, 19, 59).toMSecsSinceEpoch());
    const qint64 end = at(2026, 4, 1, 12, 0).toMSecsSinceEpoch();
    Host host;
    tcp::TimePopoverContent p(at(2026, 3, 12, 8, 15, 40).toMSecsSinceEpoch(), end, true, clock, host.callback());
    EXPECT_EQ(p.header(), QStringLiteral("All day · Tomorrow"));

    // A quick button switches all-day off.
    p.applyQuick(tcp::Quick::tonight);
    EXPECT_FALSE(p.allDay());
    EXPECT_EQ(p.timeText(), QStringLiteral("21:00"));

    // A refused time shows the last one again and reports nothing.
    p.setTimeText(QStringLiteral("930"));
    p.commitTime();
    EXPECT_EQ(p.timeText(), QStringLiteral("21:00"));
    ASSERT_EQ(host.changes.size(), 1);

    p.setTimeText(QStringLiteral("9:05pm"));
    p.commitTime();
    EXPECT_EQ(p.dateTime(), at(2026, 3, 11, 21, 5));

    // A date keeps the time of day and drops the seconds; another year shows its year.
    p.setDateText(QStringLiteral("2027/2/30"));
    p.commitDate();
    EXPECT_EQ(p.dateTime(), at(2027, 3, 2, 21, 5));
    EXPECT_EQ(p.dateText(), QStringLiteral("2027/3/2"));
    p.setDateText(QStringLiteral("15/3"));
    p.commitDate();
    EXPECT_EQ(p.dateText(), QStringLiteral("2027/3/2"));

    // Switching all-day keeps the time of day.
    p.setAllDay(true);
    ASSERT_EQ(host.changes.size(), 4);
    for (const auto& c : host.changes) EXPECT_EQ(c.endMs, std::optional<qint64>(end));
    EXPECT_EQ(host.changes.last().startMs, at(2027, 3, 2, 21, 5).toMSecsSinceEpoch());
    EXPECT_TRUE(host.changes.last().allDay);
    EXPECT_EQ(p.lastPickableDate(), QDate(2026, 3, 11).addDays(1825));
}

TEST(TimeChipPopover, FieldsDropWhatTheyDoNotTake) {
    EXPECT_EQ(tcp::dateFieldFilter(QStringLiteral("20a26/3-1５ ")), QStringLiteral("2026/3-1"));
    EXPECT_EQ(tcp::timeFieldFilter(QStringLiteral("9:3O PM!x")), QStringLiteral("9:3PM"));
}

}  // namespace tessik::detail_time_chip_popover_test
