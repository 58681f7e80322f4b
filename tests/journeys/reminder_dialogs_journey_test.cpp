// Reminders set as a user sets them: in the Calendar a day's "+ Set reminder
// on this day" opens the quick reminder dialog, where "Tonight" and a weekly
// repeat make a reminder that the day then lists with its time; Control+
// Shift+R makes another for tomorrow morning; both are in the vault after a
// restart, and the dialog speaks Chinese.
#include "journeys/journey.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace journeys::reminder_dialogs {

const QString kPassword = QStringLiteral("lantern-over-the-bay-4");

bool textIs(const ItemMap& m, const QString& name, const QString& text) { return shownWithText(m, name, text).has_value(); }

QString dayCell(const QDate& day) { return QStringLiteral("calendarDay_") + day.toString(Qt::ISODate); }

TEST(ReminderDialogsJourney, ADaysButtonAndTheShortcutSetRemindersTheCalendarShows) {
    Journey j;
    const auto shoot = [&j](const char* name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    // At noon "Tonight" is 21:00 of the same day, and tomorrow stays one day on.
    const QDate today = QDate::currentDate();
    const QDate tomorrow = today.addDays(1);
    const QMap<QString, QString> onToday = clockAtNoonOf(today);
    j.run([&] {
        AppRun* app = &j.start(onToday);
        const QString folder = j.folders().vault(QStringLiteral("Plans"));
        j.step("create the vault and open the Calendar on today", [&] {
            createVault(*app, QStringLiteral("Plans"), kPassword);
            app->click(QStringLiteral("activity_calendar"));
            app->click(dayCell(today));
            app->waitFor(QStringLiteral("calendarSetReminder"));
        });
        j.step("the day's button: Tonight, every week", [&] {
            app->click(QStringLiteral("calendarSetReminder"));
            app->waitFor(QStringLiteral("quickReminderTitleInput"), [](const Item& i) { return i.focus; });
            app->waitFor(QStringLiteral("reminderSummaryDate"), [](const Item& i) { return !i.text.isEmpty(); });
            app->type(QStringLiteral("Water the plants"));
            app->click(QStringLiteral("reminderPill_1"));
            app->waitFor(QStringLiteral("reminderSummaryTime"), [](const Item& i) { return i.text == QStringLiteral("9:00 PM"); });
            app->click(QStringLiteral("reminderMoreToggle"));
            app->click(QStringLiteral("reminderRepeat_weekly"));
            app->waitFor(QStringLiteral("reminderEndText"), [](const Item& i) { return i.text == QStringLiteral("Never ends"); });
            QThread::msleep(300);
            shoot("quick-reminder-en");
            app->click(QStringLiteral("quickReminderConfirm"));
            app->waitGone(QStringLiteral("quickReminderDialog"));
            app->waitUntil([](const ItemMap& m) {
                return textIs(m, QStringLiteral("calendarReminderTitle_0"), QStringLiteral("Water the plants")) &&
                       textIs(m, QStringLiteral("calendarReminderTime_0"), QStringLiteral("21:00")) &&
                       textIs(m, QStringLiteral("calendarReminderPill"), QStringLiteral("1"));
            }, QStringLiteral("today lists the reminder at 21:00"));
            shoot("calendar-reminder-en");
        });
        j.step("snooze it from its card", [&] {
            app->click(QStringLiteral("calendarReminderSnooze_0"));
            app->waitFor(QStringLiteral("frostedMenuRow0"));
            app->waitUntil([](const ItemMap& m) {
                for (const Item& label : m.all(QStringLiteral("rowLabel"))) {
                    if (label.text == QStringLiteral("In 1 hour")) return true;
                }
                return false;
            }, QStringLiteral("the card's snooze menu"));
            shoot("calendar-snooze-en");
            const qint64 snoozed = app->passingMark();
            app->click(QStringLiteral("frostedMenuRow0"));
            app->waitForPassing(QStringLiteral("snackBar"), QStringLiteral("Reminder snoozed"), snoozed);
            app->waitFor(QStringLiteral("calendarReminderTitle_0"), [](const Item& i) { return i.text == QStringLiteral("Water the plants"); });
        });
        j.step("Control+Shift+R: tomorrow morning", [&] {
            app->key(QStringLiteral("ctrl+shift+r"));
            app->waitFor(QStringLiteral("quickReminderTitleInput"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Call the dentist"));
            app->click(QStringLiteral("reminderPill_2"));
            app->waitFor(QStringLiteral("reminderSummaryDate"), [](const Item& i) { return i.text == QStringLiteral("Tomorrow"); });
            app->click(QStringLiteral("quickReminderConfirm"));
            app->waitGone(QStringLiteral("quickReminderDialog"));
            app->click(dayCell(tomorrow));
            app->waitUntil([](const ItemMap& m) {
                return textIs(m, QStringLiteral("calendarReminderTitle_0"), QStringLiteral("Call the dentist")) &&
                       textIs(m, QStringLiteral("calendarReminderTime_0"), QStringLiteral("09:00"));
            }, QStringLiteral("tomorrow lists the dentist at 09:00"));
            const qint64 dismissed = app->passingMark();
            app->click(QStringLiteral("calendarReminderDismiss_0"));
            app->waitForPassing(QStringLiteral("snackBar"), QStringLiteral("Reminder dismissed"), dismissed);
            app->waitGone(QStringLiteral("calendarReminderTitle_0"));
            app->click(QStringLiteral("activity_library"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(QDir(folder + QStringLiteral("/reminders")).entryList(QDir::Files).size(), 2) << "one file a reminder";

        QMap<QString, QString> chinese = onToday;
        chinese.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        app = &j.start(chinese);
        j.step("after a restart, in Chinese: the day keeps its reminder and the dialog speaks Chinese", [&] {
            app->waitFor(QStringLiteral("bootstrapUnlockScreen"));
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("activity_calendar"));
            app->click(dayCell(today));
            app->waitUntil([](const ItemMap& m) {
                return textIs(m, QStringLiteral("calendarReminderTitle_0"), QStringLiteral("Water the plants"));
            }, QStringLiteral("today's reminder after the restart"));
            shoot("calendar-reminder-zh");
            app->key(QStringLiteral("ctrl+shift+r"));
            app->waitFor(QStringLiteral("quickReminderConfirm"), [](const Item& i) { return i.text == QStringLiteral("创建"); });
            app->waitFor(QStringLiteral("reminderPill_1"), [](const Item& i) { return i.text == QStringLiteral("今晚"); });
            app->click(QStringLiteral("reminderMoreToggle"));
            app->waitFor(QStringLiteral("reminderRepeat_lunar_yearly"));
            QThread::msleep(300);
            shoot("quick-reminder-zh");
            app->click(QStringLiteral("quickReminderCancel"));
            app->waitGone(QStringLiteral("quickReminderDialog"));
            app->click(QStringLiteral("activity_library"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(QDir(folder + QStringLiteral("/reminders")).entryList(QDir::Files).size(), 2) << "Cancel adds nothing";
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

// Three reminders set for the next whole minute through Control+Shift+R
// fire together: the panel at the top shows their three cards, newest on
// top, and Done takes one away for good.
QDateTime setForTheNextMinute(AppRun& app, const QString& title) {
    app.key(QStringLiteral("ctrl+shift+r"));
    app.waitFor(QStringLiteral("quickReminderTitleInput"), [](const Item& i) { return i.focus; });
    app.type(title);
    app.click(QStringLiteral("reminderMoreToggle"));
    // Reckoned late, so that few inputs lie between it and the save.
    QDateTime due = QDateTime::currentDateTime().addSecs(25);
    due.setTime(QTime(due.time().hour(), due.time().minute()));
    due = due.addSecs(60);
    app.click(QStringLiteral("reminderDateFieldInput"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(due.toString(QStringLiteral("yyyy/M/d")));
    app.key(QStringLiteral("Return"));
    app.click(QStringLiteral("reminderTimeFieldInput"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(due.toString(QStringLiteral("HH:mm")));
    app.key(QStringLiteral("Return"));
    app.waitFor(QStringLiteral("reminderTimeField"), [&](const Item& i) { return i.text == due.toString(QStringLiteral("HH:mm")); });
    app.click(QStringLiteral("quickReminderConfirm"));
    app.waitGone(QStringLiteral("quickReminderDialog"));
    return due;
}

struct Language {
    const char* lang;
    const char* kind;      // the standalone kind on a card
    const char* tomorrow;  // the snooze menu's last entry
};

class FiredRemindersJourney : public ::testing::TestWithParam<Language> {};

TEST_P(FiredRemindersJourney, ThreeFiredRemindersShowAsCardsAndDoneTakesOneAway) {
    const Language language = GetParam();
    Journey j;
    const auto shoot = [&j](const char* name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    j.run([&] {
        QMap<QString, QString> env;
        if (QString::fromLatin1(language.lang) == QStringLiteral("zh")) env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        AppRun* app = &j.start(env);
        j.step("create the vault and set three reminders for the next minute", [&] {
            createVault(*app, QStringLiteral("Alarms"), kPassword);
            setForTheNextMinute(*app, QStringLiteral("Stretch"));
            setForTheNextMinute(*app, QStringLiteral("Drink water"));
            setForTheNextMinute(*app, QStringLiteral("Stand up"));
        });
        j.step("they fire: three cards at the top", [&] {
            app->waitUntil([](const ItemMap& m) {
                return m.shown(QStringLiteral("firedReminder_2")) && m.shown(QStringLiteral("firedReminderDone_0")) &&
                       m.shown(QStringLiteral("firedReminderTitle_0"));
            }, QStringLiteral("three fired cards"), 150000);
            const ItemMap m = app->settledMap();
            QStringList titles;
            for (int i = 0; i < 3; ++i) titles << m.shown(QStringLiteral("firedReminderTitle_%1").arg(i))->text;
            titles.sort();
            EXPECT_EQ(titles, (QStringList{"Drink water", "Stand up", "Stretch"}));
            EXPECT_TRUE(m.shown(QStringLiteral("firedReminderWhen_0"))->text.endsWith(QStringLiteral("· ") + QString::fromUtf8(language.kind)));
            EXPECT_FALSE(m.shown(QStringLiteral("firedReminderView_0"))) << "no note to view";
            QThread::msleep(400);
            shoot(QString::fromLatin1(language.lang) == QStringLiteral("zh") ? "fired-panel-zh" : "fired-panel-en");
        });
        j.step("Done takes the top card away", [&] {
            const QString top = app->map().shown(QStringLiteral("firedReminderTitle_0"))->text;
            app->click(QStringLiteral("firedReminderDone_0"));
            app->waitUntil([&](const ItemMap& m) {
                return !m.shown(QStringLiteral("firedReminder_2")) && m.shown(QStringLiteral("firedReminder_1")) &&
                       m.shown(QStringLiteral("firedReminderTitle_0"))->text != top &&
                       m.shown(QStringLiteral("firedReminderTitle_1"))->text != top;
            }, QStringLiteral("two cards left"));
            app->click(QStringLiteral("firedReminderSnooze_0"));
            app->waitFor(QStringLiteral("frostedMenuRow5"));
            app->waitUntil([&](const ItemMap& m) {
                for (const Item& label : m.all(QStringLiteral("rowLabel"))) {
                    if (label.text == QString::fromUtf8(language.tomorrow)) return true;
                }
                return false;
            }, QStringLiteral("the snooze menu"));
            shoot(QString::fromLatin1(language.lang) == QStringLiteral("zh") ? "fired-snooze-zh" : "fired-snooze-en");
            app->click(QStringLiteral("frostedMenuRow5"));
            app->waitUntil([](const ItemMap& m) {
                return !m.shown(QStringLiteral("firedReminder_1")) && m.shown(QStringLiteral("firedReminder_0"));
            }, QStringLiteral("one card left after the snooze"));
            app->click(QStringLiteral("firedReminderClose_0"));
            app->waitGone(QStringLiteral("firedReminder_0"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, FiredRemindersJourney,
                         ::testing::Values(Language{"en", "Reminder", "Tomorrow 9:00 AM"}, Language{"zh", "独立提醒", "明早 9:00"}),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.lang); });

}  // namespace journeys::reminder_dialogs
