// The Agent API server over real sockets on 127.0.0.1, driven by curl and by
// a raw socket where curl would tidy the request: who is refused, in which
// order, and that a refused request never reaches its handler.
#include "core/agent_api/agent_api_controller.h"
#include "core/agent_api/agent_api_server.h"
#include "core/agent_api/agent_api_tls.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "agent_api_wire.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QPromise>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpSocket>

namespace agent_api_server_test {

const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

using agent_api_wire::parseReply;
using agent_api_wire::Reply;

class AgentApiServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server().resetLimiters();
        server().setClock(clock);
        server().setTimers(timers);
        HttpServerLimits limits;
        limits.headerTimeout = std::chrono::milliseconds(2000);
        server().setHttpLimits(limits);
        AgentApiConfig config;
        config.port = 0;
        config.token = kToken;
        runSync(server().start(config));
        ASSERT_TRUE(server().isRunning());
        port = server().port();
        server().listNotesHandler = [this](AgentApiRequestPtr, AgentApiParams) -> QCoro::Task<Json> {
            ++handled;
            co_return Json{{"ok", true}};
        };
        server().getNoteHandler = [this](AgentApiRequestPtr, AgentApiParams p) -> QCoro::Task<Json> {
            ++handled;
            lastParams = p;
            co_return Json{{"error", "Not found"}, {"status", 404}};
        };
        // Reads the body as the controller does.
        server().createNoteHandler = [this](AgentApiRequestPtr r, AgentApiParams) -> QCoro::Task<Json> {
            ++handled;
            const Json body = co_await AgentApiController::readBody(r);
            co_return Json{{"keys", int(body.size())}};
        };
    }
    void TearDown() override {
        runSync(server().stop());
        for (AgentApiHandler* h : {&server().listNotesHandler, &server().getNoteHandler, &server().createNoteHandler,
                                   &server().updateNoteHandler}) {
            *h = nullptr;
        }
        server().setTimers(TimerSource::system());
        server().setClock(Clock::system());
        server().resetLimiters();
    }
    static AgentApiServer& server() { return AgentApiServer::instance(); }

    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    QByteArray curl(const QStringList& args) { return agent_api_wire::curl(args); }
    Reply get(const QString& path, QStringList extra = {}) { return parseReply(curl(extra << url(path))); }
    QByteArray raw(const QByteArray& bytes, const std::function<void(QTcpSocket&)>& meanwhile = {}) {
        return agent_api_wire::raw(port, bytes, meanwhile);
    }
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000) { return agent_api_wire::waitUntil(done, ms); }
    QByteArray head(const QByteArray& requestLine, const QByteArray& extra = {}) const {
        return requestLine + "\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nAuthorization: Bearer " +
               kToken.toLatin1() + "\r\n" + extra + "\r\n";
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>(clock);
    quint16 port = 0;
    int handled = 0;
    AgentApiParams lastParams;
};

TEST_F(AgentApiServerTest, BadCredentialsAre401AndRunNoHandler) {
    const QString auth = QStringLiteral("Authorization: Bearer ") + kToken;
    struct Case {
        const char* what;
        QStringList headers;
    };
    const QList<Case> cases = {
        {"no Authorization", {}},
        {"a wrong token", {QStringLiteral("Authorization: Bearer ") + QString(64, QLatin1Char('0'))}},
        {"lower-case bearer", {QStringLiteral("Authorization: bearer ") + kToken}},
        {"a doubled header", {auth, auth}},
        {"a trailing space", {auth + QLatin1Char(' ')}},
        {"the token alone", {QStringLiteral("Authorization: ") + kToken}},
        {"a shorter token", {auth.chopped(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList args;
        for (const QString& h : c.headers) args << QStringLiteral("-H") << h;
        // curl drops a trailing space of a header; send that one raw.
        Reply r;
        if (QString(c.what) == QLatin1String("a trailing space")) {
            r = parseReply(raw("GET /api/v1/notes HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken.toLatin1() +
                               " \r\nConnection: close\r\n\r\n"));
        } else {
            r = get(QStringLiteral("/api/v1/notes"), args);
        }
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.body, QByteArray(R"({"error":"Unauthorized"})"));
        EXPECT_FALSE(r.headers.contains(QStringLiteral("access-control-allow-origin")));
    }
    EXPECT_EQ(handled, 0);
    const Reply ok = get(QStringLiteral("/api/v1/notes"), {QStringLiteral("-H"), auth});
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, QByteArray(R"({"ok":true})"));
    EXPECT_EQ(handled, 1);
}

TEST(AgentApiTokens, CompareDigestsSoLengthAndContentDoNotShortenIt) {
    const QByteArray token = kToken.toLatin1();
    QByteArray firstByte = token;
    firstByte[0] = 'x';
    QByteArray lastByte = token;
    lastByte[63] = 'x';
    for (const QByteArray& other : {firstByte, lastByte, token.left(63), token + "0", QByteArray(), QByteArray(4096, 'a')}) {
        EXPECT_FALSE(AgentApiServer::tokensMatch(other, token)) << other.left(70).toStdString();
    }
    EXPECT_TRUE(AgentApiServer::tokensMatch(token, token));
    // No configured token admits nobody, not even an empty one.
    EXPECT_FALSE(AgentApiServer::tokensMatch(QByteArray(), QByteArray()));
}

TEST_F(AgentApiServerTest, RoutesStatusOptionsAndHosts) {
    const QStringList auth = {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken};
    // The status route needs no token, and a wrong one does not hurt it.
    Reply status = get(QStringLiteral("/api/v1/status"), {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer nope")});
    EXPECT_EQ(status.status, 200);
    EXPECT_EQ(status.json()["server_status"], "ok");
    EXPECT_EQ(status.json()["app"], "Tessik Notes");
    EXPECT_EQ(status.json()["endpoints"].size(), 22u);
    EXPECT_EQ(status.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json; charset=utf-8"));

    const Reply options = parseReply(curl({QStringLiteral("-X"), QStringLiteral("OPTIONS"), url(QStringLiteral("/anything"))}));
    EXPECT_EQ(options.status, 200);
    EXPECT_TRUE(options.body.isEmpty());
    EXPECT_FALSE(options.headers.contains(QStringLiteral("access-control-allow-origin")));
    EXPECT_EQ(options.headers.value(QStringLiteral("access-control-allow-headers")), QStringLiteral("Authorization, Content-Type"));

    struct Case {
        const char* what;
        QStringList args;
        QString path;
        int status;
        QByteArray body;
    };
    const QString p = QString::number(port);
    const QList<Case> cases = {
        {"unknown path", auth, QStringLiteral("/api/v1/nothing"), 404, R"({"error":"Not found"})"},
        {"trailing slash", auth, QStringLiteral("/api/v1/notes/"), 404, R"({"error":"Not found"})"},
        {"capital N", auth, QStringLiteral("/api/v1/Notes"), 404, R"({"error":"Not found"})"},
        {"PUT is not 405", auth + QStringList{QStringLiteral("-X"), QStringLiteral("PUT")}, QStringLiteral("/api/v1/notes/a"), 404,
         R"({"error":"Not found"})"},
        {"an empty slot", auth, QStringLiteral("/api/v1/tags"), 501, R"({"error":"Not implemented"})"},
        {"a handler's status", auth, QStringLiteral("/api/v1/notes/a%20b+c"), 404, R"({"error":"Not found"})"},
        {"a foreign Host", auth + QStringList{QStringLiteral("-H"), QStringLiteral("Host: attacker.example")},
         QStringLiteral("/api/v1/status"), 403, R"({"error":"Forbidden host"})"},
        {"a foreign Host with the port", auth + QStringList{QStringLiteral("-H"), QStringLiteral("Host: attacker.example:") + p},
         QStringLiteral("/api/v1/notes"), 403, R"({"error":"Forbidden host"})"},
        {"localhost", auth + QStringList{QStringLiteral("-H"), QStringLiteral("Host: localhost:") + p},
         QStringLiteral("/api/v1/notes"), 200, R"({"ok":true})"},
        {"[::1]", auth + QStringList{QStringLiteral("-H"), QStringLiteral("Host: [::1]:") + p}, QStringLiteral("/api/v1/notes"),
         200, R"({"ok":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = get(c.path, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_FALSE(r.headers.contains(QStringLiteral("access-control-allow-origin")));
    }
    // "%20" decodes to a space, "+" stays.
    EXPECT_EQ(lastParams.value(QStringLiteral("id")), QStringLiteral("a b+c"));
}

TEST_F(AgentApiServerTest, BodiesAreReadUnderTheLimitAndMalformedOnesAre400) {
    const QByteArray okBody = R"({"title":"x","tags":[]})";
    // Declared too large: refused at once, nothing of the body is awaited.
    const Reply declared = parseReply(raw(head("POST /api/v1/notes HTTP/1.1", "Content-Length: 8388609\r\n")));
    EXPECT_EQ(declared.status, 413);
    EXPECT_EQ(declared.body, QByteArray(R"({"error":"Payload Too Large","maxBytes":8388608})"));
    EXPECT_EQ(handled, 0);
    // The batch route has the larger limit: the same length passes the gate
    // (and meets the empty slot).
    const Reply batch = parseReply(raw(head("POST /api/v1/batch HTTP/1.1", "Content-Length: 8388609\r\nConnection: close\r\n")));
    EXPECT_EQ(batch.status, 501);

    QTemporaryDir dir;
    auto fileWith = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QStringLiteral("@") + f.fileName();
    };
    const QStringList auth = {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken};
    struct Case {
        const char* what;
        QByteArray body;
        bool chunked;
        int status;
        QByteArray reply;  // empty: only the status is checked
    };
    const QList<Case> cases = {
        {"an object", okBody, false, 200, R"({"keys":2})"},
        {"chunked object", okBody, true, 200, R"({"keys":2})"},
        {"empty", QByteArray(), false, 200, R"({"keys":0})"},
        {"malformed JSON", "{\"title\":", false, 400, R"({"error":"Request body is not valid JSON"})"},
        {"an array", "[1,2]", false, 400, R"({"error":"Request body must be a JSON object"})"},
        {"bad UTF-8", "{\"t\":\"\xff\xfe\"}", false, 400, R"({"error":"Request body is not valid UTF-8"})"},
        {"chunked past 8 MiB", QByteArray(8 * 1024 * 1024 + 10, ' '), true, 413, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList args = auth;
        args << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json") << QStringLiteral("--data-binary")
             << fileWith(QString::fromLatin1(c.what), c.body);
        if (c.chunked) args << QStringLiteral("-H") << QStringLiteral("Transfer-Encoding: chunked");
        const Reply r = parseReply(curl(args << url(QStringLiteral("/api/v1/notes"))));
        EXPECT_EQ(r.status, c.status);
        if (!c.reply.isEmpty()) {
            EXPECT_EQ(r.body, c.reply);
        }
        if (c.status == 413) {
            EXPECT_EQ(r.json()["maxBytes"], 8388608);
            EXPECT_EQ(r.json()["message"], "Request body exceeds limit (8192KB)");
        }
    }
}

TEST_F(AgentApiServerTest, The61stWriteIs429WithRetryAfterAndReadsStillPass) {
    QStringList args = {QStringLiteral("-w"), QStringLiteral("%{http_code}\\n"),
                        QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"),
                        QStringLiteral("Authorization: Bearer ") + kToken};
    for (int i = 0; i < 60; ++i) args << QStringLiteral("-o") << QStringLiteral("/dev/null") << url(QStringLiteral("/api/v1/notes"));
    const QList<QByteArray> codes =
        agent_api_wire::runServed(QStringLiteral("curl"), QStringList{QStringLiteral("-s")} + args).trimmed().split('\n');
    ASSERT_EQ(codes.size(), 60);
    for (const QByteArray& c : codes) EXPECT_EQ(c, "200");

    clock->advanceMs(15'500);
    const QStringList auth = {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken};
    const Reply refused = parseReply(curl(auth + QStringList{QStringLiteral("-X"), QStringLiteral("POST"), url(QStringLiteral("/api/v1/notes"))}));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.json()["error"], "Too Many Requests");
    // 44.5 s until the first write leaves the window, rounded up.
    EXPECT_EQ(refused.json()["retryAfter"], 45);
    EXPECT_EQ(refused.headers.value(QStringLiteral("retry-after")), QStringLiteral("45"));
    // Reads have their own window; an unauthenticated request counts in none.
    EXPECT_EQ(get(QStringLiteral("/api/v1/notes"), auth).status, 200);
    clock->advanceMs(45'000);
    EXPECT_EQ(parseReply(curl(auth + QStringList{QStringLiteral("-X"), QStringLiteral("POST"), url(QStringLiteral("/api/v1/notes"))})).status, 200);
}

TEST_F(AgentApiServerTest, SlowAndHugeHeadsAreRefusedAndAStuckHandlerIs504) {
    // A head that never ends is cut off when the header time-out passes.
    const QByteArray slow = raw("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n", [&](QTcpSocket&) {
        waitUntil([] { return false; }, 100);
        timers->advance(std::chrono::milliseconds(2001));
    });
    EXPECT_EQ(parseReply(slow).status, 408);

    const QByteArray huge = "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + QByteArray(40 * 1024, 'a') + "\r\n\r\n";
    EXPECT_EQ(parseReply(raw(huge)).status, 431);
    const QByteArray longLine = "GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n";
    EXPECT_EQ(parseReply(raw(longLine)).status, 414);
    // Longer than one read of the socket: still one answer, then the close.
    const QByteArray longer = raw("GET /" + QByteArray(70 * 1024, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(parseReply(longer).status, 414);
    EXPECT_EQ(longer.count("HTTP/1.1 "), 1) << longer.toStdString();

    // Stuck until the test lets it go: a handler still waiting when the test
    // ends would be left suspended for good.
    auto release = std::make_shared<QPromise<void>>();
    release->start();
    auto ended = std::make_shared<bool>(false);
    server().updateNoteHandler = [release, ended](AgentApiRequestPtr, AgentApiParams) -> QCoro::Task<Json> {
        QFuture<void> released = release->future();
        co_await released;
        *ended = true;
        co_return Json::object();
    };
    const QByteArray stuck = raw(head("PATCH /api/v1/notes/n1 HTTP/1.1", "Connection: close\r\n"), [&](QTcpSocket&) {
        waitUntil([] { return false; }, 100);
        timers->advance(AgentApiServer::kHandlerTimeout);
    });
    const Reply r = parseReply(stuck);
    EXPECT_EQ(r.status, 504);
    EXPECT_EQ(r.body, QByteArray(R"({"error":"Request timed out"})"));
    release->finish();
    EXPECT_TRUE(waitUntil([&] { return *ended; }));
}

TEST_F(AgentApiServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    const QByteArray one = head("GET /api/v1/notes HTTP/1.1");
    const QByteArray last = head("GET /api/v1/notes HTTP/1.1", "Connection: close\r\n");
    // Pipelined: each is answered once, in order, on the same socket.
    const QByteArray got = raw(one + one + last);
    EXPECT_EQ(got.count("HTTP/1.1 200 OK"), 3);
    EXPECT_EQ(handled, 3);
    EXPECT_TRUE(waitUntil([&] { return server().isRunning(); }));
}

}  // namespace agent_api_server_test

namespace agent_api_server_test {

TEST_F(AgentApiServerTest, RemoteModeSpeaksOnlyTlsWithAPinnableCertificate) {
    QTemporaryDir support;
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    runSync(server().stop());
    server().setCertificateFolder(support.path());
    AgentApiConfig config;
    config.port = 0;
    config.token = kToken;
    config.allowRemote = true;
    runSync(server().start(config));
    ASSERT_TRUE(server().isRunning());
    port = server().port();
    const QString certPath = support.filePath(QString::fromLatin1(AgentApiTls::kCertificateFile));
    ASSERT_TRUE(QFileInfo::exists(certPath));
    EXPECT_EQ(QFileInfo(certPath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // The key is a secret: in the keychain, nowhere in the folder.
    EXPECT_TRUE(static_cast<MemoryKeychain&>(Keychain::instance()).peek(QString::fromLatin1(AgentApiTls::kKeyEntry)));
    for (const QFileInfo& f : QDir(support.path()).entryInfoList(QDir::Files)) {
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("PRIVATE KEY")) << f.fileName().toStdString();
    }

    // The shown fingerprint is what openssl prints for the file.
    const QString printed = QString::fromLatin1(agent_api_wire::runServed(
        QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                    QStringLiteral("-sha256"), QStringLiteral("-in"), certPath})).trimmed();
    EXPECT_EQ(printed.section(QLatin1Char('='), 1), server().certificateFingerprint());

    QFile certFile(certPath);
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly));
    const QSslCertificate cert(certFile.readAll(), QSsl::Pem);
    const QString pin = QStringLiteral("sha256//") +
                        QString::fromLatin1(QCryptographicHash::hash(cert.publicKey().toDer(), QCryptographicHash::Sha256).toBase64());
    const QString https = QStringLiteral("https://127.0.0.1:%1/api/v1/notes").arg(port);
    const QStringList auth = {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken};
    const Reply pinned = parseReply(curl(auth + QStringList{QStringLiteral("-k"), QStringLiteral("--pinnedpubkey"), pin, https}));
    EXPECT_EQ(pinned.status, 200);
    EXPECT_EQ(pinned.body, QByteArray(R"({"ok":true})"));
    // Any Host passes in remote mode: clients name the machine as they reach it.
    const Reply named = parseReply(curl(auth + QStringList{QStringLiteral("-k"), QStringLiteral("-H"), QStringLiteral("Host: notes.lan"), https}));
    EXPECT_EQ(named.status, 200);
    QString otherPin = pin;
    otherPin[10] = otherPin[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_TRUE(curl(auth + QStringList{QStringLiteral("-k"), QStringLiteral("--pinnedpubkey"), otherPin, https}).isEmpty());
    // Plain HTTP on the same port gets no answer at all.
    EXPECT_TRUE(curl(auth + QStringList{QStringLiteral("http://127.0.0.1:%1/api/v1/notes").arg(port)}).isEmpty());
    EXPECT_EQ(handled, 2);

    // A restart keeps the certificate, so pinned clients go on working.
    const QString fingerprint = server().certificateFingerprint();
    runSync(server().stop());
    runSync(server().start(config));
    EXPECT_EQ(server().certificateFingerprint(), fingerprint);
    runSync(server().stop());
    server().setCertificateFolder(QString());
}

}  // namespace agent_api_server_test
