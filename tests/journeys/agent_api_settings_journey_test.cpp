// A new user on a desktop without a keychain turns the Agent API on in the
// settings center: the server answers at once, while the center is still
// open; the token field shows the token behind its eye and Copy copies it;
// the pane says the token is kept in a file. LAN access on and a restart
// listen on every interface, LAN access off goes back to 127.0.0.1 at once,
// and a new port typed into its field moves the server as the field is left
// (`ss -ltn` sees each); a request line of 70 KB is refused once. An MCP
// client configured with the copied token creates a note, and after a
// restart of the app the same token still works. In English and Chinese.
#include "journeys/journey.h"
#include "support/helpers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtNetwork/QTcpSocket>

namespace journeys::agent_api_settings {

const QString kPassword = QStringLiteral("lan-door-3");

// The addresses a process listens on at `port`, as `ss -ltn` lists them
// ("127.0.0.1", "0.0.0.0").
QStringList listening(quint16 port) {
    QProcess p;
    p.start(QStringLiteral("ss"), {QStringLiteral("-ltnH")});
    p.waitForFinished(10'000);
    QStringList out;
    const QString suffix = QStringLiteral(":%1").arg(port);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() < 4 || !fields[3].endsWith(suffix)) continue;
        out << fields[3].chopped(suffix.size());
    }
    return out;
}

// Waits until `ss` shows what is wanted; the last answer.
QStringList waitForListening(quint16 port, const QStringList& wanted) {
    QElapsedTimer t;
    t.start();
    QStringList seen;
    while ((seen = listening(port)) != wanted && t.elapsed() < 20'000) QThread::msleep(100);
    return seen;
}

int statusOf(quint16 port) {
    QProcess p;
    p.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                     QStringLiteral("%{http_code}"), QStringLiteral("http://127.0.0.1:%1/api/v1/status").arg(port)});
    p.waitForFinished(10'000);
    return p.readAllStandardOutput().toInt();
}

bool answersWithin(quint16 port, int ms) {
    QElapsedTimer t;
    t.start();
    while (statusOf(port) != 200 && t.elapsed() < ms) QThread::msleep(100);
    return statusOf(port) == 200;
}

// One MCP tool call through the official SDK, as an outside client makes it.
Json callTool(quint16 port, const QString& token, const char* name, const Json& arguments) {
    QProcess p;
    p.start(QStringLiteral("node"), {testSourcePath(QStringLiteral("journeys/mcp_tool_call.mjs")),
                                     QStringLiteral("http://127.0.0.1:%1/api/v1/mcp").arg(port), token, QString::fromLatin1(name),
                                     QString::fromUtf8(json::dump(arguments))});
    p.waitForFinished(60'000);
    return json::parseObject(p.readAllStandardOutput().trimmed()).value_or(Json{{"failure", p.readAllStandardError().toStdString()}});
}

// From the search field: Ctrl+comma there opens the center whatever the
// editor shows.
void openAgentApiPane(AppRun& app) {
    app.click(QStringLiteral("explorerSearchField"));
    app.key(QStringLiteral("ctrl+comma"));
    app.click(QStringLiteral("settingsNav_aiSettings"));
}

void closeSettings(AppRun& app) {
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
}

// What the server sends back on a connection of its own until it closes it.
QByteArray answerTo(quint16 port, const QByteArray& request) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000)) return {};
    s.write(request);
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < 15'000) {
        if (s.waitForReadyRead(500)) got += s.readAll();
    }
    return got + s.readAll();
}


class AgentApiSettingsJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(AgentApiSettingsJourney, TheServerFollowsItsSwitchesAndItsTokenOutlivesARestartWithoutAKeychain) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    const quint16 port = freePort();
    quint16 moved = freePort();
    while (moved == port) moved = freePort();
    writeAppSettings(j.folders(), Json{{"locale", locale.toStdString()}, {"ai", Json{{"agentApiPort", port}}}});
    QString token;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and open the AI section", [&] {
            createVault(*app, QStringLiteral("Lan"), kPassword);
            openAgentApiPane(*app);
            app->click(QStringLiteral("settingsAiEnabled"));
        });
        j.step("switched on with consent, the server answers while the center is open", [&] {
            clickOpening(*app, scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiSwitch")),
                         QStringLiteral("aiDataFlowConsentDialog"));
            app->click(QStringLiteral("consentAcknowledgeRow"));
            app->click(app->waitFor(QStringLiteral("consentConfirmButton"), [](const Item& i) { return i.enabled; }));
            app->waitGone(QStringLiteral("aiDataFlowConsentDialog"));
            check(app->map().shown(QStringLiteral("settingsDialog")).has_value(), QStringLiteral("the center is still open"));
            check(answersWithin(port, 15'000), QStringLiteral("the server did not start"));
            check(waitForListening(port, {QStringLiteral("127.0.0.1")}) == QStringList{QStringLiteral("127.0.0.1")},
                  QStringLiteral("listens on ") + listening(port).join(u' '));
        });
        j.step("the eye shows the token and Copy copies it", [&] {
            // The pane grows as the server starts, which can take the field
            // out of sight.
            const Item masked = scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiTokenInput"));
            check(masked.text == QString(16, QChar(0x2022)), QStringLiteral("the field shows ") + masked.text);
            token = revealAgentApiToken(*app, j);
            const QString copied = copyAgentApiToken(*app, j);
            check(copied == token, QStringLiteral("the clipboard holds ") + copied);
            // Without a keychain the pane says where the token is kept.
            scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiTokenFile"));
            keepScreen(j, QStringLiteral("agent_api_token_file_") + locale, 800);
        });
        j.step("a request line of 70 KB gets one answer, then the close", [&] {
            const QByteArray answer =
                answerTo(port, "GET /" + QByteArray(70 * 1024, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            check(answer.startsWith("HTTP/1.1 414 ") && answer.count("HTTP/1.1 ") == 1,
                  QStringLiteral("answered: ") + QString::fromLatin1(answer.left(400)));
        });
        j.step("LAN access on listens on every interface after the restart; off goes back at once", [&] {
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiRemote")));
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiRestart")));
            QStringList seen = waitForListening(port, {QStringLiteral("0.0.0.0")});
            check(seen == QStringList{QStringLiteral("0.0.0.0")}, QStringLiteral("after the restart: ") + seen.join(u' '));
            keepScreen(j, QStringLiteral("agent_api_lan_on_") + locale, 800);
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiRemote")));
            seen = waitForListening(port, {QStringLiteral("127.0.0.1")});
            check(seen == QStringList{QStringLiteral("127.0.0.1")}, QStringLiteral("LAN off: ") + seen.join(u' '));
            check(answersWithin(port, 10'000), QStringLiteral("the server on the loopback address"));
        });
        j.step("a new port moves the server as its field is left", [&] {
            app->click(scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiPortInput")));
            app->key(QStringLiteral("ctrl+a"));
            app->type(QString::number(moved));
            check(listening(port) == QStringList{QStringLiteral("127.0.0.1")}, QStringLiteral("moved while typed"));
            app->key(QStringLiteral("Tab"));
            const QStringList seen = waitForListening(moved, {QStringLiteral("127.0.0.1")});
            check(seen == QStringList{QStringLiteral("127.0.0.1")}, QStringLiteral("on the new port: ") + seen.join(u' '));
            check(waitForListening(port, {}).isEmpty(), QStringLiteral("still on the old port"));
            keepScreen(j, QStringLiteral("agent_api_moved_") + locale, 800);
            closeSettings(*app);
        });
        j.step("an MCP client with the copied token creates a note", [&] {
            const Json made = callTool(moved, token, "create_note", Json{{"title", "From the client"}, {"content", "Made over MCP."}});
            check(made.value("isError", true) == false && made.value("result", Json::object()).contains("id"),
                  QStringLiteral("create_note: ") + QString::fromUtf8(json::dump(made)));
            app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == QLatin1String("From the client"); });
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the token is in an owner-only file and not in the settings file", [&] {
            const QString path = j.folders().support + QStringLiteral("/agent_api_token");
            QFile f(path);
            check(f.open(QIODevice::ReadOnly), QStringLiteral("no token file"));
            check(f.readAll().trimmed() == token.toLatin1(), QStringLiteral("the file holds another token"));
            const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            check(!(QFileInfo(path).permissions() & others), QStringLiteral("others may read the token file"));
            QFile settings(j.folders().support + QStringLiteral("/app_settings.json"));
            check(settings.open(QIODevice::ReadOnly) && !settings.readAll().contains(token.toLatin1()),
                  QStringLiteral("the settings file holds the token"));
        });
        j.step("after a restart the same token still works", [&] {
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            check(answersWithin(moved, 20'000), QStringLiteral("the server did not start at launch"));
            const Json made = callTool(moved, token, "create_note", Json{{"title", "After the restart"}, {"content", "Still in."}});
            check(made.value("isError", true) == false && made.value("result", Json::object()).contains("id"),
                  QStringLiteral("create_note: ") + QString::fromUtf8(json::dump(made)));
            app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == QLatin1String("After the restart"); });
            openAgentApiPane(*app);
            const QString shown = revealAgentApiToken(*app, j);
            check(shown == token, QStringLiteral("the pane shows another token"));
            keepScreen(j, QStringLiteral("agent_api_restarted_") + locale, 800);
            closeSettings(*app);
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, AgentApiSettingsJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::agent_api_settings
