// The fired-reminder panel's cards: how long ago in both languages, where
// the panel stands, the snooze choices and their times, and rows that keep
// their place as cards come and go, their times moved on every 30 s.
#include "utils/bilingual.h"
#include "widgets/reminder_floating_panel.h"

#include <QtTest/QSignalSpy>

#include <cmath>

#include <gtest/gtest.h>

namespace tessik::detail_reminder_floating_panel_test {

namespace p = reminder_floating_panel;

struct Language {
    explicit Language(bool chinese) : was_(interfaceIsChinese()) { setInterfaceChinese(chinese); }
    ~Language() { setInterfaceChinese(was_); }
    bool was_;
};

TEST(ReminderFloatingPanel, RelativeTimesKindsAndOverflowInBothLanguages) {
    const qint64 now = 1'800'000'000'000;
    struct Case {
        qint64 agoSecs;
        const char* en;
        const char* zh;
    };
    const QList<Case> cases = {
        {-5, "Just now", "刚刚"},         {29, "Just now", "刚刚"},          {30, "30s ago", "30秒前"},
        {59, "59s ago", "59秒前"},        {60, "1 min ago", "1分钟前"},     {3599, "59 min ago", "59分钟前"},
        {3600, "1 hours ago", "1小时前"}, {86399, "23 hours ago", "23小时前"}, {86400, "1 days ago", "1天前"},
    };
    for (const Case& c : cases) {
        for (const bool chinese : {false, true}) {
            Language lang(chinese);
            EXPECT_EQ(p::relativeTime(now - c.agoSecs * 1000, now), QString::fromUtf8(chinese ? c.zh : c.en)) << c.agoSecs;
        }
    }
    Language zh(true);
    EXPECT_EQ(p::kindText("task"), "任务提醒");
    EXPECT_EQ(p::kindText("standalone"), "独立提醒");
    EXPECT_EQ(p::kindText("note"), "笔记提醒");
    EXPECT_EQ(p::cardTitle(""), "未命名提醒");
    EXPECT_EQ(p::overflowText(2), "还有 2 条提醒");
    EXPECT_EQ(p::overflowText(0), "");
    setInterfaceChinese(false);
    EXPECT_EQ(p::overflowText(2), "+2 more reminders");
    EXPECT_EQ(p::kindText("other"), "Note Reminder");
}

TEST(ReminderFloatingPanel, PlacementAndSnoozeTimes) {
    EXPECT_EQ(p::place(1200), (p::Placement{844, 340})) << "16 from the right";
    EXPECT_EQ(p::place(600), (p::Placement{244, 340}));
    EXPECT_EQ(p::place(500), (p::Placement{80, 340})) << "narrow: centred";
    EXPECT_EQ(p::place(280), (p::Placement{10, 260}));
    EXPECT_EQ(p::place(std::nan("")).width, 340);

    const QDateTime halfPastMidnight(QDate(2026, 3, 11), QTime(0, 30));
    EXPECT_EQ(p::snoozeTarget(SnoozeDuration::tomorrow, halfPastMidnight), QDateTime(QDate(2026, 3, 12), QTime(9, 0)))
        << "the date of now plus 24 hours, not the same day";
    EXPECT_EQ(p::snoozeTarget(SnoozeDuration::min15, halfPastMidnight), halfPastMidnight.addSecs(900));
    EXPECT_EQ(p::snoozeTarget(SnoozeDuration::hour2, halfPastMidnight), halfPastMidnight.addSecs(7200));
    QStringList names;
    for (SnoozeDuration d : p::snoozeChoices()) {
        names << p::snoozeName(d);
        EXPECT_EQ(p::snoozeFromName(p::snoozeName(d)), d);
    }
    EXPECT_EQ(names.first(), "SnoozeDuration.min5");
    EXPECT_EQ(names.last(), "SnoozeDuration.tomorrow");
    EXPECT_EQ(p::snoozeFromName("SnoozeDuration.week"), std::nullopt);
}

FiredReminderCard card(const QString& id, qint64 firedAtMs) {
    FiredReminderCard c;
    c.id = id;
    c.title = id;
    c.reminderType = QStringLiteral("standalone");
    c.reminderId = id;
    c.standalone = true;
    c.firedAtMs = firedAtMs;
    return c;
}

TEST(ReminderFloatingPanelModel, TheThreeNewestKeepTheirRowsAndTheirTimesMoveOn) {
    auto timers = std::make_shared<ManualTimerSource>();
    const std::shared_ptr<ManualClock> clock = timers->clock();
    ReminderFloatingPanelModel m(clock, timers);
    const qint64 t = clock->nowMs();
    EXPECT_FALSE(m.shown());
    m.setEntries({card("d", t), card("c", t), card("b", t), card("a", t)});
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(0), ReminderFloatingPanelModel::IdRole).toString(), "d");
    EXPECT_EQ(m.overflowText(), "+1 more reminders");

    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    // The top card closed: the two below keep their rows, the fourth comes in at the bottom.
    m.setEntries({card("c", t), card("b", t), card("a", t)});
    EXPECT_EQ(removed.size(), 1);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 2);
    EXPECT_EQ(m.data(m.index(2), ReminderFloatingPanelModel::IdRole).toString(), "a");
    EXPECT_EQ(m.overflowText(), "");

    // A newer one goes on top; those shown stay.
    inserted.clear();
    removed.clear();
    m.setEntries({card("e", t), card("c", t), card("b", t), card("a", t)});
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 1) << "the oldest moves into the count";

    EXPECT_TRUE(m.data(m.index(1), ReminderFloatingPanelModel::SubtitleRole).toString().startsWith("Just now"));
    QSignalSpy refreshed(&m, &QAbstractItemModel::dataChanged);
    timers->advance(std::chrono::seconds(29));
    EXPECT_EQ(refreshed.size(), 0);
    timers->advance(std::chrono::seconds(1));
    EXPECT_EQ(refreshed.size(), 1) << "every 30 s while shown";
    EXPECT_EQ(m.data(m.index(1), ReminderFloatingPanelModel::SubtitleRole).toString(), "30s ago · Reminder");
    timers->advance(std::chrono::seconds(30));
    EXPECT_EQ(refreshed.size(), 2);

    m.setEntries({});
    EXPECT_FALSE(m.shown());
    EXPECT_EQ(m.rowCount(), 0);
    refreshed.clear();
    timers->advance(std::chrono::seconds(120));
    EXPECT_EQ(refreshed.size(), 0) << "nothing ticks while nothing is shown";
}

TEST(ReminderFloatingPanelModel, ActionsAndSnoozesReachThePageForKnownCardsOnly) {
    auto timers = std::make_shared<ManualTimerSource>();
    ReminderFloatingPanelModel m(timers->clock(), timers);
    m.setEntries({card("x", 0)});
    QList<QPair<QString, QString>> acts;
    QList<QPair<QString, SnoozeDuration>> snoozes;
    QObject::connect(&m, &ReminderFloatingPanelModel::actionRequested,
                     [&](const FiredReminderCard& c, const QString& a) { acts.append({c.id, a}); });
    QObject::connect(&m, &ReminderFloatingPanelModel::snoozeRequested,
                     [&](const FiredReminderCard& c, SnoozeDuration d) { snoozes.append({c.id, d}); });
    m.act("x", "complete");
    m.act("x", "explode");
    m.act("gone", "close");
    m.snooze("x", "SnoozeDuration.hour1");
    m.snooze("x", "soon");
    ASSERT_EQ(acts.size(), 1);
    EXPECT_EQ(acts.first(), qMakePair(QStringLiteral("x"), QStringLiteral("complete")));
    ASSERT_EQ(snoozes.size(), 1);
    EXPECT_EQ(snoozes.first().second, SnoozeDuration::hour1);
}

}  // namespace tessik::detail_reminder_floating_panel_test
