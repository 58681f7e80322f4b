// A task's reminder reaches the desktop as the settings center says: with
// the privacy level at Normal the notification shows the note's title, not
// its content, and with system notifications off nothing arrives.
#include "journeys/journey.h"
#include "journeys/notification_desktop.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <algorithm>

namespace journeys::notifications {

// A reminder saved after its time arms nothing, and the desktop would get
// nothing for a reason other than the one checked.
void checkArmed(const AppRun& app, const QDateTime& due) {
    check(!app.log().contains(QLatin1String("[Reminders] not armed")),
          QStringLiteral("the reminder at ") + due.toString(Qt::ISODate) + QStringLiteral(" was saved after its time"));
}

// Waits until `at` has passed on this machine's clock by `after` ms.
void sleepUntil(const QDateTime& at, qint64 after) {
    const qint64 ms = QDateTime::currentDateTime().msecsTo(at) + after;
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

void setNotifications(AppRun& app, bool on, const QString& level) {
    app.click(QStringLiteral("activitySettings"));
    app.click(QStringLiteral("settingsNav_notifications"));
    const Item sw = app.waitFor(QStringLiteral("settingsSystemNotifications"));
    if (sw.checked != on) {
        app.click(QStringLiteral("settingsSystemNotifications"));
        app.waitFor(QStringLiteral("settingsSystemNotifications"), [on](const Item& i) { return i.checked == on; });
    }
    if (on) {
        app.click(QStringLiteral("settingsPrivacy_") + level);
        app.waitFor(QStringLiteral("settingsPrivacy_") + level, [](const Item& i) { return i.checked == true; });
    }
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
}

TEST(NotificationsJourney, AReminderShowsTheNotesTitleAtNormalAndNothingWhenOff) {
    Journey j;
    NotificationDesktop desktop(j.folders());
    j.run([&] {
        AppRun* app = &j.start(desktop.appEnvironment());
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Reminders"), QStringLiteral("bell-and-title-7")); });
        j.step("Notifications at Normal", [&] {
            app->click(QStringLiteral("editorEmptyState"));
            setNotifications(*app, true, QStringLiteral("normal"));
        });
        QDateTime due;
        j.step("a task called Dentist, due within a minute or so", [&] {
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Bring the insurance card"));
            app->click(QStringLiteral("edgeToolboxZone"));
            waitForToolboxOpen(*app);
            app->click(QStringLiteral("toolboxTab_1"));
            app->click(QStringLiteral("propertiesTitle"));
            app->waitFor(QStringLiteral("propertiesTitleField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("Dentist"));
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("propertiesTitle"), [](const Item& i) { return i.text == QLatin1String("Dentist"); });
            app->click(QStringLiteral("propertiesKindBadge"));
            app->click(QStringLiteral("frostedMenuRow1"));
            app->waitGone(QStringLiteral("frostedMenuPanel"));
            due = dueAtTheNextMinute(*app);
        });
        j.step("the desktop shows the title, not the content", [&] {
            // A timer on a loaded machine fires late by far less than this.
            Deadline late(int(std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(due.addSecs(90)))));
            QList<Json> got;
            while ((got = desktop.received()).isEmpty() && !late.passed()) QThread::msleep(100);
            checkArmed(*app, due);
            check(got.size() == 1, QStringLiteral("one notification within 90 s of its time"));
            check(got[0].value("summary", "") == "Note Reminder" && got[0].value("body", "") == "Dentist",
                  QStringLiteral("Note Reminder / Dentist, got ") + json::dumpString(got[0]));
            check(got[0].value("app", "") == "Tessik Notes", QStringLiteral("sent by Tessik Notes"));
        });
        j.step("switched off, the next reminder stays off the desktop", [&] {
            setNotifications(*app, false, {});
            due = dueAtTheNextMinute(*app);
            // Waited past its time: the in-app panel still gets it, the desktop nothing. A
            // notification the switch let through is handed over within milliseconds of it.
            sleepUntil(due, 15'000);
            checkArmed(*app, due);
            check(desktop.received().size() == 1, QStringLiteral("nothing more reached the desktop"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::notifications
