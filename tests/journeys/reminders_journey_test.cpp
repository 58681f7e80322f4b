// A new user's reminders reach the desktop: a task's due date set in the
// toolbox's Properties and a note's daily reminder given through the Agent
// API each arrive as a notification at its time, in the privacy level's
// words; a tap on one brings the window up on its note; after a restart the
// daily one comes again the next day. In English and in Chinese.
#include "journeys/journey.h"
#include "journeys/notification_desktop.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QThread>

namespace journeys::reminders {

const QString kPassword = QStringLiteral("bell-twice-8");
const QString kToken = QStringLiteral("7a1c3e5f7b9d1f3a5c7e9b1d3f5a7c9e1b3d5f7a9c1e3b5d7f9a1c3e5b7d9f1a");

struct Look {
    const char* locale;
    const char* noteReminder;  // the summary of a note's (and a standalone) reminder at "normal"
};

class RemindersJourney : public ::testing::TestWithParam<Look> {};

Json curlJson(quint16 port, const QString& method, const QString& path, const Json& body = Json()) {
    QStringList args{QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("10"), QStringLiteral("-X"), method,
                     QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken};
    if (!body.is_null()) {
        args << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json") << QStringLiteral("--data-binary")
             << QString::fromUtf8(json::dump(body));
    }
    args << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    p.waitForFinished(30'000);
    return json::parse(QString::fromUtf8(p.readAllStandardOutput())).value_or(Json());
}

// The first notification the desktop got with that body, waited for until
// `by` has passed by 90 s (a timer on a loaded machine fires later by far
// less), the `nth` one counted from 1.
Json waitForNotification(NotificationDesktop& desktop, const QString& body, const QDateTime& by, int nth = 1) {
    const QDateTime until = by.addSecs(90);
    for (;;) {
        int seen = 0;
        for (const Json& n : desktop.received()) {
            if (QString::fromStdString(n.value("body", "")) == body && ++seen == nth) return n;
        }
        check(QDateTime::currentDateTime() < until, QStringLiteral("no notification \"%1\" (%2) by %3")
                                                        .arg(body)
                                                        .arg(nth)
                                                        .arg(until.toString(Qt::ISODate)));
        QThread::msleep(100);
    }
}

// The first whole minute at least `lead` seconds ahead.
QDateTime nextMinute(qint64 lead) {
    QDateTime t = QDateTime::currentDateTime().addSecs(lead);
    t.setTime(QTime(t.time().hour(), t.time().minute()));
    return t.addSecs(60);
}

TEST_P(RemindersJourney, ADueDateAndADailyReminderArriveATapOpensTheNoteAndTheDailyOneComesAgainAfterARestart) {
    const Look look = GetParam();
    Journey j;
    NotificationDesktop desktop(j.folders());
    const quint16 port = freePort();
    writeAppSettings(j.folders(), Json{{"locale", look.locale},
                                       {"notifications", Json{{"enabled", true}, {"privacyLevel", "normal"}}},
                                       {"ai", Json{{"enabled", true},
                                                   {"agentApiEnabled", true},
                                                   {"agentApiConsentGiven", true},
                                                   {"agentApiPort", port},
                                                   {"agentApiToken", kToken.toStdString()}}}});
    QDateTime daily;
    j.run([&] {
        AppRun* app = &j.start(desktop.appEnvironment());
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Reminders"), kPassword); });
        j.step("a note called Standup", [&] {
            app->click(QStringLiteral("editorEmptyState"));
            newNoteWithBodyAndTitle(*app, QStringLiteral("Standup"), QStringLiteral("Blockers first"));
        });
        QString standupId;
        j.step("the Agent API gives it a daily reminder", [&] {
            const Json notes = curlJson(port, QStringLiteral("GET"), QStringLiteral("/api/v1/notes"));
            for (const Json& n : notes.value("notes", Json::array())) {
                if (n.value("title", "") == "Standup") standupId = QString::fromStdString(n.value("id", ""));
            }
            check(!standupId.isEmpty(), QStringLiteral("Standup is not listed: ") + QString::fromUtf8(json::dump(notes)));
            daily = nextMinute(50);
            const Json reminder{{"at", daily.toString(Qt::ISODate).toStdString()}, {"recurring", "daily"}};
            const Json answer = curlJson(port, QStringLiteral("PATCH"), QStringLiteral("/api/v1/notes/") + standupId,
                                         Json{{"reminder", reminder}});
            check(json::dumpString(answer).contains(QLatin1String("reminder")),
                  QStringLiteral("the update did not take the reminder: ") + json::dumpString(answer));
        });
        QDateTime due;
        j.step("a task called Dentist, due within a minute or so, in the Properties", [&] {
            newNoteWithBodyAndTitle(*app, QStringLiteral("Dentist"), QStringLiteral("Bring the insurance card"));
            app->click(QStringLiteral("edgeToolboxZone"));
            waitForToolboxOpen(*app);
            app->click(QStringLiteral("toolboxTab_1"));
            app->click(QStringLiteral("propertiesKindBadge"));
            app->click(QStringLiteral("frostedMenuRow1"));
            app->waitGone(QStringLiteral("frostedMenuPanel"));
            due = dueAtTheNextMinute(*app);
        });
        j.step("the due date arrives on the desktop with the note's title", [&] {
            const Json n = waitForNotification(desktop, QStringLiteral("Dentist"), due);
            check(QString::fromStdString(n.value("summary", "")) == QString::fromUtf8(look.noteReminder),
                  QStringLiteral("summary ") + json::dumpString(n));
            check(n["actions"][0] == "default", QStringLiteral("a tap is offered"));
        });
        Json standup;
        j.step("the daily reminder arrives at its time", [&] {
            standup = waitForNotification(desktop, QStringLiteral("Standup"), daily);
            check(QString::fromStdString(standup.value("summary", "")) == QString::fromUtf8(look.noteReminder),
                  QStringLiteral("summary ") + json::dumpString(standup));
            check(app->map().shown(QStringLiteral("titleField"))->text == QLatin1String("Dentist"), QStringLiteral("Dentist is open"));
        });
        j.step("a tap on it brings the window up on Standup", [&] {
            const Item window = app->waitFor(QStringLiteral("titleField"));
            xdo(j, {QStringLiteral("windowminimize"), QString::number(window.window)});
            desktop.tap(quint32(standup.value("id", 0)));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Standup"); });
            const ToolResult active = j.desktop().xdo({QStringLiteral("getactivewindow")});
            check(active.code == 0 && active.out.trimmed().toULongLong() == window.window,
                  QStringLiteral("the window is not the active one: ") + QString::fromUtf8(active.out));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        // The next day, a minute before the reminder's time.
        const QDateTime restartAt = QDateTime::currentDateTime();
        const qint64 ahead = restartAt.secsTo(daily.addDays(1)) - 60;
        app = &j.start([&] {
            QMap<QString, QString> env = desktop.appEnvironment();
            const QMap<QString, QString> moved = clockMovedBy(QStringLiteral("+%1s").arg(ahead));
            for (auto it = moved.begin(); it != moved.end(); ++it) env.insert(it.key(), it.value());
            return env;
        }());
        j.step("the next day, unlocked again", [&] { unlockAtLaunch(*app, kPassword); });
        j.step("the daily reminder comes again", [&] {
            // The application's clock runs `ahead` seconds in front of this one.
            const Json again = waitForNotification(desktop, QStringLiteral("Standup"), restartAt.addSecs(60), 2);
            check(QString::fromStdString(again.value("summary", "")) == QString::fromUtf8(look.noteReminder),
                  QStringLiteral("summary ") + json::dumpString(again));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, RemindersJourney,
                         ::testing::Values(Look{"en", "Note Reminder"}, Look{"zh", "笔记提醒"}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             return std::string(info.param.locale) == "en" ? std::string("English") : std::string("Chinese");
                         });

}  // namespace journeys::reminders
