#include "core/http/platform_client.h"
#include "support/coro.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <functional>
#include <map>

namespace {

struct SeenRequest {
    QByteArray head;  // request line and headers
    QByteArray body;
    int connection = 0;  // which accepted connection carried it, from 1
};

// An HTTP server on the loopback interface that hands each whole request
// (by its Content-Length) to `answer`, which writes on the socket as it likes.
// Records the requests and counts the connections.
class ScriptedServer {
public:
    using Answer = std::function<void(QTcpSocket*, const SeenRequest&)>;

    explicit ScriptedServer(Answer answer) : answer_(std::move(answer)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                const int id = ++connections;
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, id] {
                    *buffer += socket->readAll();
                    bodyBytesSeen = std::max<qint64>(bodyBytesSeen, buffer->size());
                    for (;;) {
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        if (end < 0) return;
                        qsizetype length = 0;
                        for (const QByteArray& line : buffer->left(end).split('\n')) {
                            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                        }
                        if (onHead && onHead(socket, buffer->size() - end - 4)) return;
                        if (buffer->size() < end + 4 + length) return;
                        SeenRequest r{buffer->left(end), buffer->mid(end + 4, length), id};
                        buffer->remove(0, end + 4 + length);
                        requests.append(r);
                        answer_(socket, r);
                    }
                });
            }
        });
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

    static QByteArray reply(const QByteArray& status, const QByteArray& body, const QByteArray& extra = {}) {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
    }

    // Writes `pieces` one by one, a few milliseconds apart, so that they
    // arrive as separate reads.
    static void trickle(QTcpSocket* socket, QList<QByteArray> pieces, bool closeAfter = false) {
        if (pieces.isEmpty()) {
            if (closeAfter) socket->disconnectFromHost();
            return;
        }
        socket->write(pieces.takeFirst());
        socket->flush();
        QTimer::singleShot(5, socket, [socket, pieces, closeAfter] { trickle(socket, pieces, closeAfter); });
    }

    // Sees a request's head before its body is all in; true stops it there.
    std::function<bool(QTcpSocket*, qsizetype bodyBytesIn)> onHead;
    QList<SeenRequest> requests;
    int connections = 0;
    qint64 bodyBytesSeen = 0;

private:
    QTcpServer server_;
    Answer answer_;
};

HttpRequest getRequest(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

QString failureCode(QCoro::Task<HttpResponse> task) {
    try {
        runSync(std::move(task));
    } catch (const IoError& e) {
        return e.code();
    }
    return QStringLiteral("no error");
}

TEST(PlatformHttpClient, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
    ScriptedServer server([](QTcpSocket* s, const SeenRequest&) {
        s->write(ScriptedServer::reply("207 Multi-Status", "<multi/>ok!", "Content-Type: application/xml\r\nETag: \"v7\"\r\n"));
    });
    SocketHttpClient client;
    HttpRequest request;
    request.method = "PROPFIND";
    request.url = server.url(QStringLiteral("/dav/my%20notes/?x=1"));
    request.headers = {{"Depth", "1"}, {"Authorization", "Basic dTpw"}};
    request.body = "<propfind/>";

    const HttpResponse response = runSync(client.send(request));
    EXPECT_EQ(response.status, 207);
    EXPECT_EQ(response.body, "<multi/>ok!");
    EXPECT_EQ(response.header("etag"), "\"v7\"");
    EXPECT_EQ(response.header("missing"), QByteArray());

    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray& head = server.requests[0].head;
    EXPECT_TRUE(head.startsWith("PROPFIND /dav/my%20notes/?x=1 HTTP/1.1\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nHost: 127.0.0.1:")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nDepth: 1")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nContent-Length: 11")) << head.constData();
    EXPECT_EQ(server.requests[0].body, "<propfind/>");
}

TEST(PlatformHttpClient, ErrorStatusIsAnAnswer) {
    ScriptedServer server([](QTcpSocket* s, const SeenRequest&) { s->write(ScriptedServer::reply("404 Not Found", "gone")); });
    SocketHttpClient client;
    const HttpResponse response = runSync(client.send(getRequest(server.url(QStringLiteral("/missing")))));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "gone");
}

TEST(PlatformHttpClient, NoAnswerThrows) {
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    SocketHttpClient client;
    EXPECT_EQ(failureCode(client.send(getRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))))), "network_error");
}

TEST(PlatformHttpClient, SilentServerTimesOut) {
    QTcpServer silent;  // accepts, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    SocketHttpClient client;
    HttpRequest request = getRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    request.timeout = std::chrono::milliseconds(200);
    EXPECT_EQ(failureCode(client.send(request)), "timeout");
}

TEST(PlatformHttpClient, BodyThatStopsMidwayTimesOutOrBreaksOff) {
    // Half the announced body, then silence: no bytes moving fails the request.
    ScriptedServer stalls([](QTcpSocket* s, const SeenRequest&) { s->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf-"); });
    SocketHttpClient client;
    HttpRequest request = getRequest(stalls.url(QStringLiteral("/")));
    request.timeout = std::chrono::milliseconds(200);
    EXPECT_EQ(failureCode(client.send(request)), "timeout");

    // The same body cut off by the server closing: never a short answer.
    ScriptedServer closes([](QTcpSocket* s, const SeenRequest&) {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf-");
        s->disconnectFromHost();
    });
    EXPECT_EQ(failureCode(client.send(getRequest(closes.url(QStringLiteral("/"))))), "network_error");
}

TEST(PlatformHttpClient, KeepsTheConnectionForTheNextRequest) {
    ScriptedServer server([](QTcpSocket* s, const SeenRequest& r) {
        if (r.head.startsWith("GET /last")) s->write(ScriptedServer::reply("200 OK", "bye", "Connection: close\r\n"));
        else s->write(ScriptedServer::reply("200 OK", "same"));
    });
    SocketHttpClient client;
    for (int i = 0; i < 3; ++i) {
        HttpRequest put = getRequest(server.url(QStringLiteral("/n%1").arg(i)));
        put.method = "PUT";
        put.body = QByteArray(100 + i, 'x');
        EXPECT_EQ(runSync(client.send(put)).body, "same");
    }
    EXPECT_EQ(runSync(client.send(getRequest(server.url(QStringLiteral("/last"))))).body, "bye");
    // The server said it closes: the next request opens a new connection.
    EXPECT_EQ(runSync(client.send(getRequest(server.url(QStringLiteral("/after"))))).body, "same");
    ASSERT_EQ(server.requests.size(), 5);
    EXPECT_EQ(server.connections, 2);
    EXPECT_EQ(server.requests[3].connection, 1);
    EXPECT_EQ(server.requests[4].connection, 2);
    EXPECT_EQ(server.requests[2].body, QByteArray(102, 'x'));
}

TEST(PlatformHttpClient, ServerClosingAKeptConnectionIsNoFailure) {
    // Servers close idle connections whenever they like (a keep-alive time-out),
    // also just as the next request goes out: it goes again on a new one.
    std::map<int, int> perConnection;
    ScriptedServer server([&perConnection](QTcpSocket* s, const SeenRequest& r) {
        if (++perConnection[r.connection] > 1) {
            s->disconnectFromHost();
            return;
        }
        s->write(ScriptedServer::reply("200 OK", "ok"));
    });
    SocketHttpClient client;
    for (int i = 0; i < 3; ++i) {
        HttpRequest put = getRequest(server.url(QStringLiteral("/n")));
        put.method = "PUT";
        put.body = "body";
        EXPECT_EQ(runSync(client.send(put)).body, "ok") << i;
    }
    EXPECT_EQ(server.connections, 3);
    EXPECT_EQ(server.requests.size(), 5);  // two went out on a connection the server was closing
    for (const SeenRequest& r : server.requests) EXPECT_EQ(r.body, "body");

    // A new connection closed without an answer is a failure, never retried.
    perConnection[server.connections + 1] = 1;
    EXPECT_EQ(failureCode(client.send(getRequest(server.url(QStringLiteral("/n"))))), "network_error");
}

TEST(PlatformHttpClient, ReadsEveryFramingOfABody) {
    struct Case {
        const char* name;
        QByteArray method;
        QList<QByteArray> pieces;
        bool closeAfter;
        QByteArray body;
    };
    const std::vector<Case> cases = {
        {"length, in pieces", "GET", {"HTTP/1.1 200 OK\r\nConte", "nt-Length: 11\r\n\r\nhello", " world"}, false, "hello world"},
        {"chunked with extension and trailer",
         "GET",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=x\r\nhel", "lo\r\n6\r", "\n world\r\n0\r\nX-Sum: 1\r\n\r\n"},
         false,
         "hello world"},
        {"chunked, large chunk size in hex", "GET", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1A\r\n" +
                                                      QByteArray(26, 'z') + "\r\n0\r\n\r\n"}, false, QByteArray(26, 'z')},
        {"up to the end of the connection", "GET", {"HTTP/1.0 200 OK\r\n\r\nall", " of it"}, true, "all of it"},
        {"interim answer first", "GET", {"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false, "ok"},
        {"HEAD announces a length it does not send", "HEAD", {"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n"}, false, ""},
        {"no content", "DELETE", {"HTTP/1.1 204 No Content\r\n\r\n"}, false, ""},
    };
    for (const Case& c : cases) {
        ScriptedServer server([&c](QTcpSocket* s, const SeenRequest&) { ScriptedServer::trickle(s, c.pieces, c.closeAfter); });
        SocketHttpClient client;
        HttpRequest request = getRequest(server.url(QStringLiteral("/body")));
        request.method = c.method;
        const HttpResponse response = runSync(client.send(request));
        EXPECT_EQ(response.status, 200 + (c.method == "DELETE" ? 4 : 0)) << c.name;
        EXPECT_EQ(response.body, c.body) << c.name;
        // A body read to its end leaves the connection fit for more, unless it ran to the close.
        if (!c.closeAfter) {
            EXPECT_EQ(runSync(client.send(request)).status, response.status) << c.name;
            EXPECT_EQ(server.connections, 1) << c.name;
        }
    }
}

TEST(PlatformHttpClient, RefusesABrokenAnswer) {
    const std::vector<QByteArray> answers = {
        "SMTP ready\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabcd\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: -4\r\n\r\n",
    };
    for (const QByteArray& answer : answers) {
        ScriptedServer server([&answer](QTcpSocket* s, const SeenRequest&) { s->write(answer); });
        SocketHttpClient client;
        EXPECT_EQ(failureCode(client.send(getRequest(server.url(QStringLiteral("/"))))), "network_error") << answer.constData();
    }
}

TEST(PlatformHttpClient, FollowsRedirects) {
    ScriptedServer elsewhere([](QTcpSocket* s, const SeenRequest&) { s->write(ScriptedServer::reply("200 OK", "there")); });
    ScriptedServer server([&elsewhere](QTcpSocket* s, const SeenRequest& r) {
        const QByteArray path = r.head.split(' ').value(1);
        if (path == "/moved") s->write(ScriptedServer::reply("302 Found", "", "Location: /new?q=1\r\n"));
        else if (path == "/see-other") s->write(ScriptedServer::reply("303 See Other", "", "Location: /new\r\n"));
        else if (path == "/temporary") s->write(ScriptedServer::reply("307 Temporary Redirect", "", "Location: /new\r\n"));
        else if (path == "/away") {
            s->write(ScriptedServer::reply("301 Moved", "", "Location: " + elsewhere.url(QStringLiteral("/x")).toEncoded() + "\r\n"));
        } else if (path == "/loop") s->write(ScriptedServer::reply("302 Found", "", "Location: /loop\r\n"));
        else s->write(ScriptedServer::reply("200 OK", r.head.left(r.head.indexOf(' ')) + " " + r.body));
    });
    SocketHttpClient client;
    struct Case {
        QString path;
        QByteArray method;
        QByteArray answer;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("/moved"), "PROPFIND", "PROPFIND <b/>"},
        {QStringLiteral("/moved"), "POST", "GET "},  // as browsers do
        {QStringLiteral("/see-other"), "PUT", "GET "},
        {QStringLiteral("/temporary"), "POST", "POST <b/>"},
    };
    for (const Case& c : cases) {
        HttpRequest request = getRequest(server.url(c.path));
        request.method = c.method;
        request.body = "<b/>";
        request.headers = {{"Authorization", "Basic c2VjcmV0"}};
        const HttpResponse response = runSync(client.send(request));
        EXPECT_EQ(response.status, 200) << c.path.toStdString();
        EXPECT_EQ(response.body, c.answer) << c.path.toStdString() << " " << c.method.constData();
    }
    EXPECT_TRUE(server.requests.at(1).head.startsWith("PROPFIND /new?q=1 HTTP/1.1"));
    EXPECT_TRUE(server.requests.at(1).head.contains("Authorization: Basic c2VjcmV0"));

    // Another server never gets the credentials meant for this one.
    HttpRequest away = getRequest(server.url(QStringLiteral("/away")));
    away.headers = {{"Authorization", "Basic c2VjcmV0"}};
    EXPECT_EQ(runSync(client.send(away)).body, "there");
    ASSERT_EQ(elsewhere.requests.size(), 1);
    EXPECT_FALSE(elsewhere.requests[0].head.toLower().contains("authorization"));

    // A redirect loop ends with the redirect as the answer.
    EXPECT_EQ(runSync(client.send(getRequest(server.url(QStringLiteral("/loop"))))).status, 302);
}

TEST(PlatformHttpClient, ConnectionDroppedMidUploadFails) {
    ScriptedServer server([](QTcpSocket* s, const SeenRequest&) { s->write(ScriptedServer::reply("201 Created", "")); });
    server.onHead = [](QTcpSocket* s, qsizetype bodyBytesIn) {
        if (bodyBytesIn < 1000) return false;
        s->abort();  // part of the body came; the connection goes
        return true;
    };
    SocketHttpClient client;
    HttpRequest put = getRequest(server.url(QStringLiteral("/big.~sync.tmp")));
    put.method = "PUT";
    put.body = QByteArray(8 * 1024 * 1024, 'b');
    EXPECT_EQ(failureCode(client.send(put)), "network_error");
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_GE(server.bodyBytesSeen, 1000);
}

TEST(PlatformHttpClient, RefusesHeadersThatWouldSplitTheRequest) {
    ScriptedServer server([](QTcpSocket* s, const SeenRequest&) { s->write(ScriptedServer::reply("200 OK", "")); });
    SocketHttpClient client;
    HttpRequest request = getRequest(server.url(QStringLiteral("/")));
    request.headers = {{"If-Match", "\"x\"\r\nX-Evil: 1"}};
    EXPECT_EQ(failureCode(client.send(request)), "network_error");
    request.headers = {{"Bad Name", "1"}};
    EXPECT_EQ(failureCode(client.send(request)), "network_error");
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST(PlatformHttpClient, StreamsTheBodyAsItArrives) {
    QTcpSocket* peer = nullptr;
    ScriptedServer server([&peer](QTcpSocket* s, const SeenRequest& r) {
        if (!r.head.startsWith("POST /stream")) {
            s->write(ScriptedServer::reply("200 OK", "plain"));
            return;
        }
        peer = s;
        s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nfirst \r\n");
    });
    SocketHttpClient client;
    HttpRequest request = getRequest(server.url(QStringLiteral("/stream")));
    request.method = "POST";
    request.body = "{}";
    request.timeout = std::chrono::milliseconds(300);
    std::unique_ptr<HttpStream> stream = runSync(client.openStream(request));
    EXPECT_EQ(stream->status(), 200);
    // The first piece comes while the server still holds back the rest.
    EXPECT_EQ(runSync(stream->next()), std::optional<QByteArray>("first "));
    // The time-out bounds only the wait for the headers.
    QTimer::singleShot(500, peer, [&peer] { peer->write("4\r\nlast\r\n0\r\n\r\n"); });
    EXPECT_EQ(runSync(stream->readAll()), "last");
    EXPECT_EQ(runSync(stream->next()), std::nullopt);
    stream.reset();
    // Read to its end, the stream left its connection for the next request.
    EXPECT_EQ(runSync(client.send(getRequest(server.url(QStringLiteral("/plain"))))).body, "plain");
    EXPECT_EQ(server.connections, 1);
}

TEST(PlatformHttpClient, CancelledStreamEndsAndHeadersTimeOut) {
    ScriptedServer server([](QTcpSocket* s, const SeenRequest& r) {
        if (r.head.startsWith("POST /silent")) return;
        s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\none\r\n");
    });
    SocketHttpClient client;
    HttpRequest request = getRequest(server.url(QStringLiteral("/stream")));
    request.method = "POST";
    std::unique_ptr<HttpStream> stream = runSync(client.openStream(request));
    EXPECT_EQ(runSync(stream->next()), std::optional<QByteArray>("one"));
    HttpStream* s = stream.get();
    QTimer::singleShot(50, [s] { s->cancel(); });
    EXPECT_EQ(runSync(stream->next()), std::nullopt);  // was waiting for more
    EXPECT_EQ(runSync(stream->next()), std::nullopt);

    request.url = server.url(QStringLiteral("/silent"));
    request.timeout = std::chrono::milliseconds(200);
    try {
        runSync(client.openStream(request));
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), "timeout");
    }
}

class RecordingClient : public HttpClient {
public:
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        urls.append(request.url);
        co_return HttpResponse{200, {}, "fake"};
    }
    QList<QUrl> urls;
};

TEST(PlatformHttpClient, InstalledClientTakesPrecedence) {
    EXPECT_NE(dynamic_cast<SocketHttpClient*>(createPlatformHttpClient().get()), nullptr);
    auto fake = std::make_shared<RecordingClient>();
    {
        ScopedHttpClientOverride installed(fake);
        {
            auto inner = std::make_shared<RecordingClient>();
            ScopedHttpClientOverride nested(inner);
            EXPECT_EQ(createPlatformHttpClient(), inner);
        }
        const auto client = createPlatformHttpClient();
        EXPECT_EQ(client, fake);
        EXPECT_EQ(runSync(client->send(HttpRequest{"GET", QUrl("https://dav.example/x"), {}, {}})).body, "fake");
    }
    EXPECT_EQ(fake->urls, QList<QUrl>({QUrl("https://dav.example/x")}));
    EXPECT_NE(dynamic_cast<SocketHttpClient*>(createPlatformHttpClient().get()), nullptr);
}

}  // namespace
