// Outside clients that connect and then never read: sixteen on the event
// stream while an agent creates notes, and one on the AI chat while the
// model streams an answer of about 50 MB. The app drops the chat's client
// once a megabyte waits for it, and its memory stays where it was; before,
// it queued the whole answer for the client.
#include "journeys/journey.h"
#include "journeys/model_server.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtNetwork/QTcpSocket>

#include <cstdio>

namespace journeys::agent_api_back_pressure {

const QString kPassword = QStringLiteral("quiet-door-5");

// The process's resident memory, in MB.
double residentMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// A connection that sends its request and reads nothing more: no event loop
// runs on this thread, its own buffer holds a byte and the system's a few KB.
std::unique_ptr<QTcpSocket> silentClient(quint16 port, const QByteArray& request) {
    auto s = std::make_unique<QTcpSocket>();
    s->setReadBufferSize(1);
    s->connectToHost(QHostAddress::LocalHost, port);
    check(s->waitForConnected(5000), QStringLiteral("no connection to the Agent API"));
    s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    s->write(request);
    check(s->waitForBytesWritten(5000), QStringLiteral("the request was not sent"));
    return s;
}

// The state `ss` gives the app's end of a client's connection ("ESTAB";
// "FIN-WAIT-1" once the app let it go while the system still holds what it
// had sent), empty once it is gone.
QString appsEndOf(quint16 clientPort) {
    QProcess p;
    p.start(QStringLiteral("ss"), {QStringLiteral("-tnH"), QStringLiteral("dport = :%1").arg(clientPort)});
    p.waitForFinished(10'000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified().section(u' ', 0, 0);
}

int post(quint16 port, const QString& token, const QString& path, const Json& body) {
    QProcess p;
    p.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                     QStringLiteral("%{http_code}"), QStringLiteral("--max-time"), QStringLiteral("20"),
                                     QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + token, QStringLiteral("-H"),
                                     QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-binary"),
                                     json::dump(body), QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    p.waitForFinished(30'000);
    return p.readAllStandardOutput().toInt();
}

int statusOfApp(quint16 port) {
    QProcess p;
    p.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                     QStringLiteral("%{http_code}"), QStringLiteral("http://127.0.0.1:%1/api/v1/status").arg(port)});
    p.waitForFinished(10'000);
    return p.readAllStandardOutput().toInt();
}

QByteArray requestFor(const QString& method, const QString& path, const QString& token, const QByteArray& body = {}) {
    QByteArray r = method.toLatin1() + ' ' + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                   token.toLatin1() + "\r\n";
    if (!body.isEmpty()) r += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

TEST(AgentApiBackPressureJourney, ClientsThatNeverReadLeaveTheAppsMemoryFlat) {
    Journey j;
    const quint16 port = freePort();
    // 6,000 pieces of 8 KB: the answer is about 50 MB on the wire.
    ModelServer model(QString(8000, u'z'), 6000);
    writeAppSettings(j.folders(), Json{{"ai", Json{{"agentApiPort", port}}}});
    QString token;
    j.run([&] {
        AppRun& app = j.start();
        j.step("a vault, the local model and the Agent API on", [&] {
            createVault(app, QStringLiteral("Quiet"), kPassword);
            app.click(QStringLiteral("editorEmptyState"));
            setUpLocalAi(app, j.desktop(), model.openAiBase());
            app.click(QStringLiteral("explorerSearchField"));
            app.key(QStringLiteral("ctrl+comma"));
            app.click(QStringLiteral("settingsNav_aiSettings"));
            clickOpening(app, scrollSettingsTo(app, j.desktop(), QStringLiteral("settingsAgentApiSwitch")),
                         QStringLiteral("consentAcknowledgeRow"));
            app.click(QStringLiteral("consentAcknowledgeRow"));
            app.click(app.waitFor(QStringLiteral("consentConfirmButton"), [](const Item& i) { return i.enabled; }));
            app.waitGone(QStringLiteral("aiDataFlowConsentDialog"));
            app.click(QStringLiteral("settingsClose"));
            app.waitGone(QStringLiteral("settingsDialog"));
            QElapsedTimer t;
            t.start();
            while (statusOfApp(port) != 200 && t.elapsed() < 20'000) QThread::msleep(100);
            app.click(QStringLiteral("explorerSearchField"));
            app.key(QStringLiteral("ctrl+comma"));
            app.click(QStringLiteral("settingsNav_aiSettings"));
            token = revealAgentApiToken(app, j);
            app.click(QStringLiteral("settingsClose"));
            app.waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("sixteen event streams that never read while notes are created", [&] {
            const double before = residentMb(app.pid());
            std::vector<std::unique_ptr<QTcpSocket>> streams;
            for (int i = 0; i < 16; ++i) streams.push_back(silentClient(port, requestFor(QStringLiteral("GET"), QStringLiteral("/api/v1/events"), token)));
            for (int i = 0; i < 50; ++i) {
                const int status = post(port, token, QStringLiteral("/api/v1/notes"),
                                        Json{{"title", "Quiet " + std::to_string(i)}, {"content", "Made while nobody reads."}});
                check(status == 200 || status == 201, QStringLiteral("note %1: %2").arg(i).arg(status));
            }
            app.waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == QLatin1String("Quiet 49"); });
            const double after = residentMb(app.pid());
            std::printf("[rss] event streams: %.1f MB before, %.1f MB after 50 notes\n", before, after);
        });
        j.step("an AI chat that never reads is dropped and the memory stays", [&] {
            const double before = residentMb(app.pid());
            const auto chat = silentClient(port, requestFor(QStringLiteral("POST"), QStringLiteral("/api/v1/ai/chat"), token,
                                                            R"({"userPrompt":"Write a lot."})"));
            double peak = before;
            QElapsedTimer t;
            t.start();
            QString state;
            while ((state = appsEndOf(chat->localPort())) == QLatin1String("ESTAB") && t.elapsed() < 60'000) {
                peak = std::max(peak, residentMb(app.pid()));
                QThread::msleep(100);
            }
            const double after = residentMb(app.pid());
            std::printf("[rss] AI chat: %.1f MB before, %.1f MB at most while it streamed, %.1f MB after (%lld ms, %s)\n", before,
                        peak, after, qint64(t.elapsed()), qPrintable(state));
            check(state != QLatin1String("ESTAB"), QStringLiteral("the app still writes to a client that reads nothing"));
            check(peak - before < 40, QStringLiteral("the app grew from %1 to %2 MB").arg(before).arg(peak));
            check(statusOfApp(port) == 200, QStringLiteral("the server answers others"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::agent_api_back_pressure
