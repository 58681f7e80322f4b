#include "core/http/platform_client.h"
#include "support/coro.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace {

// A one-shot HTTP server on the loopback interface: records the request it
// gets and answers with a fixed response.
class FakeServer {
public:
    explicit FakeServer(QByteArray response) : response_(std::move(response)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                received_ += socket->readAll();
                const qsizetype end = received_.indexOf("\r\n\r\n");
                if (end < 0 || answered_) return;
                qsizetype length = 0;
                for (const QByteArray& line : received_.left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                }
                if (received_.size() < end + 4 + length) return;
                answered_ = true;
                socket->write(response_);
                socket->disconnectFromHost();
            });
        });
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    const QByteArray& received() const { return received_; }

private:
    QTcpServer server_;
    QByteArray response_;
    QByteArray received_;
    bool answered_ = false;
};

TEST(PlatformHttpClient, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
    FakeServer server(
        "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nETag: \"v7\"\r\n"
        "Content-Length: 11\r\nConnection: close\r\n\r\n<multi/>ok!");
    NetworkAccessHttpClient client;
    HttpRequest request;
    request.method = "PROPFIND";
    request.url = server.url("/dav/notes/");
    request.headers = {{"Depth", "1"}, {"Authorization", "Basic dTpw"}};
    request.body = "<propfind/>";

    const HttpResponse response = runSync(client.send(request));
    EXPECT_EQ(response.status, 207);
    EXPECT_EQ(response.body, "<multi/>ok!");
    EXPECT_EQ(response.header("etag"), "\"v7\"");
    EXPECT_EQ(response.header("missing"), QByteArray());

    const QByteArray& sent = server.received();
    EXPECT_TRUE(sent.startsWith("PROPFIND /dav/notes/ HTTP/1.1\r\n")) << sent.constData();
    EXPECT_TRUE(sent.contains("Depth: 1\r\n"));
    EXPECT_TRUE(sent.endsWith("\r\n\r\n<propfind/>"));
}

TEST(PlatformHttpClient, ErrorStatusIsAnAnswer) {
    FakeServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone");
    NetworkAccessHttpClient client;
    HttpRequest request;
    request.url = server.url("/missing");
    const HttpResponse response = runSync(client.send(request));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "gone");
}

TEST(PlatformHttpClient, NoAnswerThrows) {
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    NetworkAccessHttpClient client;
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    try {
        runSync(client.send(request));
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), "network_error");
    }
}

TEST(PlatformHttpClient, SilentServerTimesOut) {
    QTcpServer silent;  // accepts, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    NetworkAccessHttpClient client;
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    request.timeout = std::chrono::milliseconds(200);
    try {
        runSync(client.send(request));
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
    EXPECT_NE(dynamic_cast<NetworkAccessHttpClient*>(createPlatformHttpClient().get()), nullptr);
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
    EXPECT_NE(dynamic_cast<NetworkAccessHttpClient*>(createPlatformHttpClient().get()), nullptr);
}

}  // namespace
