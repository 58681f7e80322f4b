// The explorer's calendar as a user meets it in a vault with dated notes:
// the Calendar activity shows this month with today's notes and reminder and
// tomorrow's due date, a tapped day lists its notes (or nothing), the arrows
// change the month; the signals bar counts the overdue task; and on the next
// day, in Chinese, the day's welcome panel folds into the focus stack and the
// calendar and topic views speak Chinese.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace journeys::calendar {

const QString kPassword = QStringLiteral("orchard-under-snow-7");

bool textIs(const ItemMap& m, const QString& name, const QString& text) { return shownWithText(m, name, text).has_value(); }

QString dayCell(const QDate& day) { return QStringLiteral("calendarDay_") + day.toString(Qt::ISODate); }

TEST(CalendarJourney, TheMonthItsDaysTheArrowsAndTheNextDaysWelcome) {
    Journey j;
    const auto shoot = [&j](const char* name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    // The screens cross-fade over 400 ms.
    const auto settleThenShoot = [&](const char* name) {
        QThread::msleep(600);
        shoot(name);
    };
    // Every start runs at noon of this day (and of the next), so a run across
    // a midnight still finds its notes on the day it made them.
    const QDate today = QDate::currentDate();
    const QMap<QString, QString> onToday = clockAtNoonOf(today);
    const QString months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    j.run([&] {
        AppRun* app = &j.start(onToday);
        const QString folder = j.folders().vault(QStringLiteral("Days"));
        j.step("the gate's brand, then create the vault and fill it with dated notes", [&] {
            app->waitFor(QStringLiteral("brandTagline"));
            settleThenShoot("gate-en");
            createVault(*app, QStringLiteral("Days"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("calendar_vault_fixture_helper"), folder, kPassword, {}, onToday);
        });
        app = &j.start(onToday);
        j.step("the unlock form, then the Calendar activity shows this month", [&] {
            app->waitFor(QStringLiteral("bootstrapUnlockScreen"));
            app->waitFor(QStringLiteral("brandTagline"));
            settleThenShoot("unlock-en");
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("activity_calendar"));
            app->waitFor(dayCell(today));
            app->waitUntil([&](const ItemMap& m) {
                return textIs(m, QStringLiteral("calendarMonth"), months[today.month() - 1]) &&
                       textIs(m, QStringLiteral("calendarNotesPill"), QStringLiteral("5")) &&
                       textIs(m, QStringLiteral("calendarReminderPill"), QStringLiteral("1")) &&
                       m.shown(QStringLiteral("calendarReminder_0")) && m.shown(QStringLiteral("calendarNote_1")) &&
                       textIs(m, QStringLiteral("calendarDayBarText"),
                              QStringLiteral("%1/%2").arg(today.month()).arg(today.day()));
            }, QStringLiteral("today: five notes and Call's reminder"));
            shoot("calendar-today-en");
        });
        j.step("the signals bar counts the overdue task", [&] {
            app->waitUntil([](const ItemMap& m) {
                const std::optional<Item> s = m.shown(QStringLiteral("signalsSummary"));
                return s && s->text.startsWith(QStringLiteral("1 reminder"));
            }, QStringLiteral("one overdue reminder in the summary"));
        });
        j.step("a tapped day lists its notes, or nothing", [&] {
            app->click(dayCell(today.addDays(1)));
            app->waitUntil([&](const ItemMap& m) {
                return m.shown(QStringLiteral("calendarEnjoy")) && textIs(m, QStringLiteral("calendarNotesPill"), QStringLiteral("0")) &&
                       !m.shown(QStringLiteral("calendarNote_0")) &&
                       textIs(m, QStringLiteral("calendarDayBarText"),
                              QStringLiteral("%1/%2").arg(today.addDays(1).month()).arg(today.addDays(1).day()));
            }, QStringLiteral("tomorrow: nothing made, enjoy the day"));
            shoot("calendar-tomorrow-en");
            app->click(dayCell(today));
            app->waitFor(QStringLiteral("calendarNote_0"));
            app->click(QStringLiteral("calendarNote_0"));
            app->waitFor(QStringLiteral("titleField"));
        });
        j.step("the arrows change the month", [&] {
            const QDate next = QDate(today.year(), today.month(), 1).addMonths(1);
            app->click(QStringLiteral("calendarNextMonth"));
            app->waitUntil([&](const ItemMap& m) {
                return textIs(m, QStringLiteral("calendarMonth"), months[next.month() - 1]) &&
                       textIs(m, QStringLiteral("calendarYear"), QString::number(next.year())) &&
                       textIs(m, QStringLiteral("calendarDayBarText"), QStringLiteral("%1/1").arg(next.month()));
            }, QStringLiteral("next month, from its first day"));
            shoot("calendar-next-month-en");
            app->click(QStringLiteral("calendarPrevMonth"));
            app->waitFor(dayCell(today));
            app->click(QStringLiteral("activity_library"));
            EXPECT_EQ(quit(*app), 0);
        });
        QMap<QString, QString> nextDay = clockAtNoonOf(today.addDays(1));
        nextDay.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        app = &j.start(nextDay);
        j.step("the next day in Chinese: the welcome panel folds into the focus stack", [&] {
            app->waitFor(QStringLiteral("bootstrapUnlockScreen"));
            app->waitFor(QStringLiteral("brandTagline"));
            settleThenShoot("unlock-zh");
            unlockAtLaunch(*app, kPassword);
            app->waitFor(QStringLiteral("welcomePanel"));
            shoot("welcome-zh");
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            app->waitFor(QStringLiteral("focusStack"));
            shoot("focus-stack-zh");
        });
        j.step("the calendar and the topic views in Chinese", [&] {
            const QDate tomorrow = today.addDays(1);
            app->click(QStringLiteral("activity_calendar"));
            app->waitUntil([&](const ItemMap& m) {
                return textIs(m, QStringLiteral("calendarMonth"), QString::number(tomorrow.month()) + QStringLiteral("月")) &&
                       textIs(m, QStringLiteral("calendarDayBarText"),
                              QStringLiteral("%1月%2日").arg(tomorrow.month()).arg(tomorrow.day()));
            }, QStringLiteral("the day after, in Chinese"));
            shoot("calendar-zh");
            app->click(QStringLiteral("activity_topics"));
            app->waitFor(QStringLiteral("topicBoard"));
            shoot("board-zh");
            app->click(QStringLiteral("modeTab_topicTimeline"));
            app->waitFor(QStringLiteral("timelineLabel_0"));
            shoot("timeline-zh");
            app->click(QStringLiteral("activity_library"));
            EXPECT_EQ(quit(*app), 0);
        });
        const VaultDump dump = readVault(folder, kPassword);
        EXPECT_EQ(dump.notes().size(), 5u) << "nothing of the vault was lost";
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::calendar
