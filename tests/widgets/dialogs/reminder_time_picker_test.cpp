// The reminder dialogs' time picker: the pills by the clock, typed dates and
// times, the summary in both languages, the repeat rule with its weekdays,
// end and lunar hint, and what the host reads on confirm.
#include "utils/bilingual.h"
#include "widgets/dialogs/reminder_time_picker.h"

#include <gtest/gtest.h>

namespace tessik::detail_reminder_time_picker_test {

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

struct Language {
    explicit Language(bool chinese) : was_(interfaceIsChinese()) { setInterfaceChinese(chinese); }
    ~Language() { setInterfaceChinese(was_); }
    bool was_;
};

std::shared_ptr<ManualClock> clockAt(const QDateTime& now) { return std::make_shared<ManualClock>(now.toMSecsSinceEpoch()); }

QString pillLabel(const ReminderTimePickerState& p, int i) { return p.pills().at(i).toMap().value("label").toString(); }

TEST(ReminderTimePicker, PillsFollowTheClockAndCarryIntoTheNextMonthAndYear) {
    Language en(false);
    struct Case {
        QDateTime now;
        int pill;
        QString label;
        QDateTime expected;
    };
    const QList<Case> cases = {
        {at(2026, 3, 11, 19, 59, 30), 1, "Tonight", at(2026, 3, 11, 21, 0)},
        {at(2026, 3, 11, 20, 0), 1, "In 3 hours", at(2026, 3, 11, 23, 0)},
        {at(2026, 3, 11, 10, 15, 42), 0, "In 1 hour", at(2026, 3, 11, 11, 15, 42)},
        {at(2026, 1, 31, 22, 0), 2, "Tomorrow morning", at(2026, 2, 1, 9, 0)},
        {at(2026, 12, 28, 8, 0), 3, "Next week", at(2027, 1, 4, 9, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString() + " pill " + std::to_string(c.pill));
        ReminderTimePickerInputs in;
        in.initialAllDay = true;
        ReminderTimePickerState p(in, clockAt(c.now));
        EXPECT_EQ(pillLabel(p, c.pill), c.label);
        p.choosePill(c.pill);
        EXPECT_EQ(p.selectedDateTime(), c.expected);
        EXPECT_FALSE(p.isAllDay()) << "a pill is a time of day";
        EXPECT_EQ(p.selectedPresetIndex(), c.pill);
        EXPECT_TRUE(p.pills().at(c.pill).toMap().value("selected").toBool());
    }
}

TEST(ReminderTimePicker, StartsAnHourAheadAndTypedInputKeepsTheOtherHalf) {
    const QDateTime now = at(2024, 3, 11, 10, 15, 42);  // 2024 is a leap year
    ReminderTimePickerState p({}, clockAt(now));
    EXPECT_EQ(p.selectedDateTime(), at(2024, 3, 11, 11, 15, 42)) << "seconds kept";
    EXPECT_EQ(p.dateText(), "3/11");
    EXPECT_EQ(p.timeText(), "11:15");
    p.choosePill(2);

    struct Case {
        const char* typed;
        QDate expected;  // invalid: refused, the previous date stays
    };
    const QList<Case> dates = {
        {"3/5", QDate(2024, 3, 5)},      {"2026-3-5", QDate(2026, 3, 5)}, {"3/5/2026", QDate(2026, 3, 5)},
        {"2/30", QDate(2024, 3, 1)},     {"2023/2/30", QDate(2023, 3, 2)}, {"13/5", {}},
        {"3/32", {}},                    {"3//5", {}},                    {"", {}},
    };
    for (const Case& c : dates) {
        SCOPED_TRACE(c.typed);
        const QDateTime before = p.selectedDateTime();
        p.setDateText(QString::fromLatin1(c.typed));
        p.commitDate();
        if (c.expected.isValid()) {
            EXPECT_EQ(p.selectedDateTime(), QDateTime(c.expected, QTime(9, 0)));
            EXPECT_FALSE(p.selectedPresetIndex()) << "a typed date removes the pill's mark";
        } else {
            EXPECT_EQ(p.selectedDateTime(), before);
        }
        EXPECT_EQ(p.dateText(), p.selectedDateTime().date().year() == 2024
                                    ? QStringLiteral("%1/%2").arg(p.selectedDateTime().date().month()).arg(p.selectedDateTime().date().day())
                                    : p.selectedDateTime().toString("yyyy/M/d"));
    }

    p.pickDate("2024-05-20");
    p.setTimeText("9pm");
    p.commitTime();
    EXPECT_EQ(p.selectedDateTime(), at(2024, 5, 20, 21, 0));
    p.setTimeText("930");
    p.commitTime();
    EXPECT_EQ(p.timeText(), "21:00") << "refused, the field shows the time again";
    p.setTimeText("7:0x5!");
    EXPECT_EQ(p.timeText(), "7:05") << "only digits, ':' and a, p, m get in";
    p.pickTime(6, 45);
    EXPECT_EQ(p.selectedDateTime(), at(2024, 5, 20, 6, 45));

    p.setAllDay(true);
    EXPECT_EQ(p.selectedDateTime(), at(2024, 5, 20, 6, 45)) << "all-day keeps the time of day";
    EXPECT_TRUE(p.isAllDay());
}

TEST(ReminderTimePicker, SummaryInBothLanguages) {
    const QDateTime now = at(2026, 3, 11, 10, 30);  // a Wednesday
    struct Case {
        QDateTime t;
        bool allDay;
        const char* en;
        const char* zh;
    };
    const QList<Case> cases = {
        {at(2026, 3, 11, 15, 5), false, "Today, 3:05 PM", "今天, 下午 3:05"},
        {at(2026, 3, 12, 0, 30), false, "Tomorrow, 12:30 AM", "明天, 凌晨 12:30"},
        {at(2026, 3, 13, 9, 0), false, "Day after tomorrow, 9:00 AM", "后天, 上午 9:00"},
        {at(2026, 3, 17, 20, 0), false, "Tue, 8:00 PM", "周二, 晚上 8:00"},
        {at(2026, 3, 18, 12, 0), false, "3/18, 12:00 PM", "3月18日, 下午 12:00"},
        {at(2026, 3, 10, 9, 0), false, "Yesterday, 9:00 AM", "昨天, 上午 9:00"},
        {at(2027, 1, 5, 9, 0), false, "2027/1/5, 9:00 AM", "2027年1月5日, 上午 9:00"},
        {at(2026, 3, 14, 9, 0), true, "Sat · All day", "周六 · 全天"},
    };
    for (const Case& c : cases) {
        for (const bool chinese : {false, true}) {
            Language lang(chinese);
            const TimeSummaryParts parts = ReminderTimePickerState::formatTimeSummaryParts(c.t, c.allDay, now, chinese);
            EXPECT_EQ(parts.text(), QString::fromUtf8(chinese ? c.zh : c.en));
            EXPECT_EQ(parts.timeText.has_value(), !c.allDay);
        }
    }
}

TEST(ReminderTimePicker, RepeatRuleWeekdaysEndAndLunarHint) {
    const QDateTime now = at(2024, 2, 1, 10, 0);
    {
        ReminderTimePickerInputs in;
        in.initialRecurringPattern = QStringLiteral("custom");
        in.initialRecurringDays = QStringLiteral("3, 1,x,1");
        ReminderTimePickerState p(in, clockAt(now));
        EXPECT_EQ(p.recurringDays(), QStringLiteral("1,3"));
        EXPECT_TRUE(p.showsWeekdays());
        p.toggleDay(3);
        p.toggleDay(7);
        EXPECT_EQ(p.recurringDays(), QStringLiteral("1,7"));
        p.choosePattern(QStringLiteral("weekly"));
        EXPECT_EQ(p.recurringDays(), std::nullopt) << "weekdays belong to the custom rule only";
        p.choosePattern(QStringLiteral("custom"));
        EXPECT_EQ(p.recurringDays(), QStringLiteral("1,7")) << "the days come back";
        p.toggleDay(1);
        p.toggleDay(7);
        EXPECT_EQ(p.recurringDays(), std::nullopt);
    }
    {
        Language en(false);
        ReminderTimePickerInputs in;
        in.initialDateTime = at(2024, 2, 10, 9, 0);  // 正月初一
        ReminderTimePickerState p(in, clockAt(now));
        EXPECT_FALSE(p.showsEnd());
        p.choosePattern(QStringLiteral("daily"));
        EXPECT_EQ(p.endText(), "Never ends");
        EXPECT_TRUE(p.endButtonPressed()) << "without an end the button opens the chooser";
        p.pickEnd(QString());
        EXPECT_EQ(p.recurringEndMs(), at(2024, 3, 11, 9, 0).toMSecsSinceEpoch()) << "OK without a tap: 30 days on";
        p.pickEnd(QStringLiteral("2024-06-30"));
        EXPECT_EQ(p.recurringEndMs(), at(2024, 6, 30, 0, 0).toMSecsSinceEpoch());
        EXPECT_EQ(p.endText(), "Set end date: 2024-06-30");
        EXPECT_EQ(p.endButtonText(), "Clear");
        p.choosePattern(QString());
        EXPECT_FALSE(p.showsEnd());
        EXPECT_EQ(p.recurringPattern(), std::nullopt);
        EXPECT_EQ(p.recurringEndMs(), at(2024, 6, 30, 0, 0).toMSecsSinceEpoch()) << "None leaves the end in place";
        p.choosePattern(QStringLiteral("daily"));
        EXPECT_FALSE(p.endButtonPressed()) << "with an end the button clears it";
        EXPECT_EQ(p.recurringEndMs(), std::nullopt);

        bool offered = false;
        for (const QVariant& v : p.patterns()) offered |= v.toMap().value("key") == QStringLiteral("lunar_yearly");
        EXPECT_FALSE(offered) << "the lunar year is offered in Chinese only";
        p.choosePattern(QStringLiteral("lunar_yearly"));
        EXPECT_EQ(p.lunarHint(), "Repeats yearly on Lunar正月初一");
        EXPECT_TRUE(p.showsEnd());
    }
    {
        Language zh(true);
        ReminderTimePickerInputs in;
        in.initialDateTime = at(2024, 2, 10, 9, 0);
        in.initialRecurringPattern = QStringLiteral("lunar_yearly");
        ReminderTimePickerState p(in, clockAt(now));
        EXPECT_EQ(p.lunarHint(), QStringLiteral("每年 农历正月初一 重复"));
        bool offered = false;
        for (const QVariant& v : p.patterns()) {
            const QVariantMap m = v.toMap();
            if (m.value("key") == QStringLiteral("lunar_yearly")) offered = m.value("selected").toBool();
        }
        EXPECT_TRUE(offered);
    }
}

TEST(ReminderTimePicker, DateChooserRanges) {
    const QDateTime now = at(2026, 3, 11, 10, 0);
    ReminderTimePickerInputs in;
    in.initialDateTime = at(2026, 3, 1, 8, 0);  // before now
    ReminderTimePickerState p(in, clockAt(now));
    const QVariantMap r = p.datePickerRange();
    EXPECT_EQ(r.value("first").toString(), "2026-03-11");
    EXPECT_EQ(r.value("initial").toString(), "2026-03-11") << "a past time starts the chooser on today";
    EXPECT_EQ(r.value("last").toString(), now.addDays(1095).date().toString(Qt::ISODate));
    const QVariantMap e = p.endPickerRange();
    EXPECT_EQ(e.value("first").toString(), "2026-03-01");
    EXPECT_EQ(e.value("initial").toString(), "2026-03-31");
}

}  // namespace tessik::detail_reminder_time_picker_test
