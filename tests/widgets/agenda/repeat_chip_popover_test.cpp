// The repeat chip's word for every rule, and the popover's edits as the host
// receives them.
#include "widgets/agenda/repeat_chip_popover.h"

#include "utils/bilingual.h"

#include <gtest/gtest.h>

namespace rcp = repeat_chip_popover;

namespace tessik::detail_repeat_chip_popover_test {

struct Language {
    explicit Language(bool chinese) : was_(interfaceIsChinese()) { setInterfaceChinese(chinese); }
    ~Language() { setInterfaceChinese(was_); }
    bool was_;
};

struct Host {
    struct Change {
        std::optional<QString> pattern, days;
        std::optional<qint64> endMs;
    };
    QList<Change> changes;
    rcp::RepeatPopoverContent::Changed callback() {
        return [this](std::optional<QString> p, std::optional<QString> d, std::optional<qint64> e) {
            changes.append({p, d, e});
        };
    }
};

qint64 midnight(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch(); }

TEST(RepeatChipPopover, ChipAndRowWordsForEveryRule) {
    struct Case {
        std::optional<QString> pattern;
        const char *chipEn, *chipZh;
    };
    const Case cases[] = {
        {std::nullopt, "No repeat", "不重复"},
        {QString(), "No repeat", "不重复"},
        {QStringLiteral("daily"), "Daily", "每天"},
        {QStringLiteral("weekdays"), "Weekdays", "工作日"},
        {QStringLiteral("weekly"), "Weekly", "每周"},
        {QStringLiteral("biweekly"), "Biweekly", "双周"},
        {QStringLiteral("monthly"), "Monthly", "每月"},
        {QStringLiteral("yearly"), "Yearly", "每年"},
        {QStringLiteral("custom"), "Custom", "自定义"},
        {QStringLiteral("lunar_yearly"), "lunar_yearly", "lunar_yearly"},
    };
    for (const bool chinese : {false, true}) {
        Language lang(chinese);
        for (const Case& c : cases) {
            EXPECT_EQ(rcp::chipLabel(c.pattern), QString::fromUtf8(chinese ? c.chipZh : c.chipEn)) << c.chipEn;
        }
    }
    QStringList rows;
    for (const QString& key : rcp::patternKeys()) rows << rcp::rowLabel(key);
    EXPECT_EQ(rows, (QStringList{"None", "Daily", "Weekdays", "Weekly", "Biweekly", "Monthly", "Yearly", "Custom"}));
    Language zh(true);
    EXPECT_EQ(rcp::rowLabel(QString()), QStringLiteral("不重复"));
    EXPECT_EQ(rcp::weekdayLabel(7), QStringLiteral("日"));
}

TEST(RepeatChipPopover, WithoutARuleNoneIsSelectedAndNothingElseShows) {
    rcp::RepeatPopoverContent p(QString(), std::nullopt, std::nullopt, nullptr, {});
    EXPECT_TRUE(p.isSelected(QString()));
    EXPECT_FALSE(p.showsWeekdays());
    EXPECT_FALSE(p.showsEnd());

    // A key no row offers selects none of them and still shows its end.
    rcp::RepeatPopoverContent lunar(QStringLiteral("lunar_yearly"), std::nullopt, std::nullopt, nullptr, {});
    for (const QString& key : rcp::patternKeys()) EXPECT_FALSE(lunar.isSelected(key)) << key.toStdString();
    EXPECT_TRUE(lunar.showsEnd());
}

TEST(RepeatChipPopover, CustomDaysComeAscendingAndReturnAfterAnotherRule) {
    Host host;
    rcp::RepeatPopoverContent p(std::nullopt, std::nullopt, std::nullopt, nullptr, host.callback());
    p.selectPattern(QStringLiteral("custom"));
    p.toggleDay(3);
    p.toggleDay(1);
    p.selectPattern(QStringLiteral("weekly"));
    p.selectPattern(QStringLiteral("custom"));
    p.toggleDay(3);
    p.toggleDay(1);
    ASSERT_EQ(host.changes.size(), 7);
    const std::optional<QString> none;
    const std::optional<QString> expected[] = {none, QStringLiteral("3"), QStringLiteral("1,3"), none,
                                               QStringLiteral("1,3"), QStringLiteral("1"), none};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(host.changes[i].days, expected[i]) << i;
    EXPECT_EQ(host.changes[0].pattern, std::optional<QString>(QStringLiteral("custom")));
    EXPECT_EQ(host.changes[3].pattern, std::optional<QString>(QStringLiteral("weekly")));
}

TEST(RepeatChipPopover, StoredDaysOutsideTheWeekStayAndNonNumbersGo) {
    Host host;
    rcp::RepeatPopoverContent p(QStringLiteral("custom"), QStringLiteral("5, x,1,9"), std::nullopt, nullptr, host.callback());
    EXPECT_TRUE(p.hasDay(5));
    p.toggleDay(2);
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_EQ(host.changes[0].days, std::optional<QString>(QStringLiteral("1,2,5,9")));
}

TEST(RepeatChipPopover, EndDateIsPickedAsLocalMidnightClearedInOneTapAndDroppedWithNone) {
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 11), QTime(10, 0), Qt::LocalTime).toMSecsSinceEpoch());
    Host host;
    rcp::RepeatPopoverContent p(QStringLiteral("daily"), std::nullopt, std::nullopt, clock, host.callback());
    EXPECT_EQ(p.endText(), QStringLiteral("Never ends"));
    EXPECT_EQ(p.endButtonText(), QStringLiteral("End date"));
    EXPECT_EQ(p.endPickerFirst(), QDate(2026, 3, 11));
    EXPECT_EQ(p.endPickerInitial(), QDate(2026, 4, 10));
    EXPECT_EQ(p.endPickerLast(), QDate(2026, 3, 11).addDays(1825));

    p.pickEndDate(QDate(2026, 6, 30));
    EXPECT_EQ(p.endText(), QStringLiteral("End date: 2026-06-30"));
    EXPECT_EQ(p.endButtonText(), QStringLiteral("Clear"));
    p.clearEnd();
    EXPECT_FALSE(p.endMs().has_value());

    p.pickEndDate(QDate(2026, 6, 30));
    p.selectPattern(QString());
    ASSERT_EQ(host.changes.size(), 4);
    EXPECT_EQ(host.changes[0].endMs, std::optional<qint64>(midnight(2026, 6, 30)));
    EXPECT_FALSE(host.changes[1].endMs.has_value());
    EXPECT_FALSE(host.changes[3].pattern.has_value());
    EXPECT_FALSE(host.changes[3].days.has_value());
    EXPECT_FALSE(host.changes[3].endMs.has_value());
    EXPECT_FALSE(p.showsEnd());
}

}  // namespace tessik::detail_repeat_chip_popover_test
