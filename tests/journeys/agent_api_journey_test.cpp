// A user whose settings file, from an older build, has the Agent API on with
// its token: the running app answers curl on 127.0.0.1 at the configured
// port, the status route without a token, every other route only with the
// token; the event stream opens once a vault is open; the token leaves the
// settings file for the keychain.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QThread>

namespace journeys::agent_api {

const QString kPassword = QStringLiteral("agent-door-7");
const QString kToken = QStringLiteral("5f3c0a9e1b7d4c2a8e6f0b1d3c5a7e9f2b4d6c8a0e1f3b5d7c9a2e4f6b8d0c1a");

Json settingsFile(const UserFolders& folders) {
    QFile f(folders.support + QStringLiteral("/app_settings.json"));
    if (!f.open(QIODevice::ReadOnly)) return Json::object();
    return json::parseObject(f.readAll()).value_or(Json::object());
}

struct Curl {
    int status = 0;
    QByteArray body;
};

// curl against the running app; `maxSeconds` ends a stream.
Curl curl(quint16 port, const QString& path, const QString& token = {}, int maxSeconds = 10) {
    QStringList args = {QStringLiteral("-s"), QStringLiteral("-N"), QStringLiteral("--max-time"), QString::number(maxSeconds),
                        QStringLiteral("-w"), QStringLiteral("\n%{http_code}")};
    if (!token.isEmpty()) args << QStringLiteral("-H") << QStringLiteral("Authorization: Bearer ") + token;
    args << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    p.waitForFinished(30'000);
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype nl = out.lastIndexOf('\n');
    return Curl{out.mid(nl + 1).toInt(), out.left(nl)};
}

// A write: `method` with a JSON body.
Curl curlSend(quint16 port, const QString& method, const QString& path, const QString& token, const Json& body) {
    QProcess p;
    p.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("10"), QStringLiteral("-w"),
                                     QStringLiteral("\n%{http_code}"), QStringLiteral("-X"), method, QStringLiteral("-H"),
                                     QStringLiteral("Authorization: Bearer ") + token, QStringLiteral("-H"),
                                     QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-binary"),
                                     json::dump(body), QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    p.waitForFinished(30'000);
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype nl = out.lastIndexOf('\n');
    return Curl{out.mid(nl + 1).toInt(), out.left(nl)};
}

TEST(AgentApiJourney, TheRunningAppAnswersCurlWithTheTokenAndRefusesWithout) {
    Journey j;
    const quint16 port = freePort();
    {
        QDir().mkpath(j.folders().support);
        QFile f(j.folders().support + QStringLiteral("/app_settings.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json::dump(Json{{"app", Json{{"ai", Json{{"enabled", true},
                                                         {"agentApiEnabled", true},
                                                         {"agentApiConsentGiven", true},
                                                         {"agentApiPort", port},
                                                         {"agentApiToken", kToken.toStdString()}}}}}}));
    }
    j.run([&] {
        AppRun* app = &j.start();
        j.step("the status route answers at launch without a token", [&] {
            app->waitFor(QStringLiteral("welcomeArea"));
            // The server starts right after the window shows.
            Curl status;
            Deadline t(15'000);
            while ((status = curl(port, QStringLiteral("/api/v1/status"))).status == 0 && !t.passed()) QThread::msleep(100);
            check(status.status == 200, QStringLiteral("status answered %1").arg(status.status));
            const Json body = json::parseObject(status.body).value_or(Json::object());
            check(body.value("server_status", std::string()) == "ok" && body.value("app", std::string()) == "Tessik Notes",
                  QStringLiteral("status body ") + QString::fromUtf8(status.body));
        });
        j.step("another route needs the token", [&] {
            const Curl refused = curl(port, QStringLiteral("/api/v1/notes"));
            check(refused.status == 401 && refused.body == R"({"error":"Unauthorized"})",
                  QStringLiteral("without a token: %1 %2").arg(refused.status).arg(QString::fromUtf8(refused.body)));
            check(curl(port, QStringLiteral("/api/v1/notes"), QStringLiteral("wrong")).status == 401,
                  QStringLiteral("a wrong token is refused"));
            // Past the token the notes need an open vault, and none is open yet.
            const Curl admitted = curl(port, QStringLiteral("/api/v1/notes"), kToken);
            check(admitted.status == 500, QStringLiteral("with the token: %1").arg(admitted.status));
        });
        j.step("with a vault open the event stream opens", [&] {
            createVault(*app, QStringLiteral("Agent"), kPassword);
            const Curl events = curl(port, QStringLiteral("/api/v1/events"), kToken, 2);
            check(events.status == 200 && events.body.startsWith("event: connected\ndata: {\"ts\":"),
                  QStringLiteral("events: %1 %2").arg(events.status).arg(QString::fromUtf8(events.body.left(200))));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the token has left the settings file", [&] {
            const Json ai = settingsFile(j.folders()).value("app", Json::object()).value("ai", Json::object());
            check(!ai.contains("agentApiToken"), QStringLiteral("the file still holds a token"));
            check(ai.value("agentApiEnabled", false), QStringLiteral("the Agent API is still on"));
        });
        // The notes route asked before a vault was open is logged as it is answered.
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers"),
                                    QStringLiteral("[AgentAPI-Server] EXCEPTION for GET /api/v1/notes: EncryptedRepo not initialized")}),
                  QStringList());
    });
}


TEST(AgentApiJourney, TheSettingsCenterTurnsItOnBehindConsentAndPausesIt) {
    Journey j;
    const quint16 port = freePort();
    {
        QFile f(j.folders().support + QStringLiteral("/app_settings.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json::dump(Json{{"app", Json{{"ai", Json{{"agentApiPort", port}}}}}}));
    }
    QString token;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and open the AI section", [&] {
            createVault(*app, QStringLiteral("Door"), kPassword);
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_aiSettings"));
            app->click(QStringLiteral("settingsAiEnabled"));
        });
        j.step("the Agent API switch asks for consent first", [&] {
            clickOpening(*app, scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiSwitch")),
                         QStringLiteral("aiDataFlowConsentDialog"));
            check(!app->waitFor(QStringLiteral("consentConfirmButton")).enabled, QStringLiteral("confirm is off until ticked"));
            app->click(QStringLiteral("consentAcknowledgeRow"));
            app->click(app->waitFor(QStringLiteral("consentConfirmButton"), [](const Item& i) { return i.enabled; }));
            app->waitGone(QStringLiteral("aiDataFlowConsentDialog"));
        });
        j.step("closing the settings center starts the server", [&] {
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            Curl status;
            Deadline t(15'000);
            while ((status = curl(port, QStringLiteral("/api/v1/status"))).status == 0 && !t.passed()) QThread::msleep(100);
            check(status.status == 200, QStringLiteral("status answered %1").arg(status.status));
        });
        j.step("copy the token from the pane", [&] {
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_aiSettings"));
            token = copyAgentApiToken(*app, j);
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("curl gets in with the copied token, 401 without", [&] {
            const Curl events = curl(port, QStringLiteral("/api/v1/events"), token, 2);
            check(events.status == 200 && events.body.startsWith("event: connected"),
                  QStringLiteral("events: %1 %2").arg(events.status).arg(QString::fromUtf8(events.body.left(120))));
            check(curl(port, QStringLiteral("/api/v1/events")).status == 401, QStringLiteral("without the token"));
            check(curl(port, QStringLiteral("/api/v1/status")).status == 200, QStringLiteral("the status route"));
        });
        j.step("Pause in the pane refuses at once", [&] {
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_aiSettings"));
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiPause")));
            Curl paused;
            Deadline t(10'000);
            while ((paused = curl(port, QStringLiteral("/api/v1/events"), token, 2)).status != 403 && !t.passed()) {
                QThread::msleep(100);
            }
            check(paused.status == 403 && paused.body.contains("\"error\":\"ai_paused\""),
                  QStringLiteral("paused: %1 %2").arg(paused.status).arg(QString::fromUtf8(paused.body)));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

// An agent renames a note the user has in the list but not in front: the
// library's row takes the new title while the user stays where they are.
TEST(AgentApiJourney, ANoteAnAgentRenamesTakesItsNewTitleInTheList) {
    Journey j;
    const quint16 port = freePort();
    writeAppSettings(j.folders(), Json{{"ai", Json{{"enabled", true},
                                                   {"agentApiEnabled", true},
                                                   {"agentApiConsentGiven", true},
                                                   {"agentApiAllowModify", true},
                                                   {"agentApiPort", port},
                                                   {"agentApiToken", kToken.toStdString()}}}});
    j.run([&] {
        AppRun* app = &j.start();
        QString id;
        j.step("two notes, the second open", [&] {
            createVault(*app, QStringLiteral("Pantry"), kPassword);
            newNoteWithBodyAndTitle(*app, QStringLiteral("Lentils"), QStringLiteral("red and green"));
            newNoteWithBodyAndTitle(*app, QStringLiteral("Rice"), QStringLiteral("basmati"));
            waitForTitleRow(*app, QStringLiteral("Lentils"));
        });
        j.step("the agent finds the first note", [&] {
            Deadline t(15'000);
            while (id.isEmpty() && !t.passed()) {
                const Curl listed = curl(port, QStringLiteral("/api/v1/notes"), kToken);
                const Json body = json::parseObject(listed.body).value_or(Json::object());
                for (const Json& n : body.value("notes", Json::array())) {
                    if (n.value("title", std::string()) == "Lentils") id = QString::fromStdString(n.value("id", std::string()));
                }
                if (id.isEmpty()) QThread::msleep(200);
            }
            check(!id.isEmpty(), QStringLiteral("no note titled Lentils listed"));
        });
        j.step("the agent renames it: its row follows", [&] {
            const Curl renamed = curlSend(port, QStringLiteral("PATCH"), QStringLiteral("/api/v1/notes/") + id, kToken,
                                          Json{{"title", "Red lentils"}});
            check(renamed.status == 200, QStringLiteral("rename: %1 %2").arg(renamed.status).arg(QString::fromUtf8(renamed.body)));
            waitForTitleRow(*app, QStringLiteral("Red lentils"));
            check(!shownWithText(app->map(), QStringLiteral("tileTitle"), QStringLiteral("Lentils")),
                  QStringLiteral("the old title is still shown"));
            check(app->map().shown(QStringLiteral("titleField"))->text == QLatin1String("Rice"), QStringLiteral("the open note changed"));
        });
        EXPECT_EQ(quit(*app), 0);
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::agent_api
