// Downloads of pasted web addresses from a server on the loopback interface.
#include "core/http/url_download.h"
#include "support/coro.h"
#include "support/loopback_http_server.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtNetwork/QTcpServer>

#include <malloc.h>

using namespace std::chrono_literals;

namespace {

using Server = LoopbackHttpServer;

// Freed memory is overwritten while it lives, so that a reply used after it
// was freed crashes every time rather than now and then.
class PerturbFreedMemory {
public:
    PerturbFreedMemory() { mallopt(M_PERTURB, 0xa5); }
    ~PerturbFreedMemory() { mallopt(M_PERTURB, 0); }
};

}  // namespace

// The cases that stop a reply from inside its own signals (a bad status, a
// body over the limit, a refused redirect) once freed it while it was still
// finishing its abort.
TEST(UrlDownload, GivesTheBodyOfASuccessAndNothingOtherwise) {
    PerturbFreedMemory perturb;
    Server server;
    const QByteArray picture(70'000, '\x89');
    server.answers["/a.png"] = Server::reply("200 OK", picture);
    server.answers["/missing.png"] = Server::reply("404 Not Found", "gone");
    server.answers["/big.png"] = Server::reply("200 OK", QByteArray(5000, 'x'));
    // No length announced: the limit is found while reading.
    server.answers["/stream.png"] = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(5000, 'y');
    server.answers["/to-ftp"] = Server::reply("302 Found", "", "Location: ftp://127.0.0.1/a.png\r\n");
    server.answers["/to-file"] = Server::reply("302 Found", "", "Location: file:///etc/passwd\r\n");
    server.answers["/hop"] = Server::reply("302 Found", "", "Set-Cookie: session=secret\r\nLocation: /a.png\r\n");
    // Two hops: Qt's own following asked for the picture twice and gave nothing.
    server.answers["/twice"] = Server::reply("301 Moved Permanently", "", "Location: /hop\r\n");

    DownloadLimits limits;
    limits.maxBytes = 100'000;
    limits.response = 500ms;
    DownloadLimits small = limits;
    small.maxBytes = 1000;
    struct Case {
        const char* path;
        DownloadLimits limits;
        std::optional<QByteArray> expected;
    };
    const std::vector<Case> cases{
        {"/a.png", limits, picture},
        {"/hop", limits, picture},
        {"/twice", limits, picture},
        {"/missing.png", limits, std::nullopt},
        {"/big.png", small, std::nullopt},
        {"/stream.png", small, std::nullopt},
        {"/to-ftp", limits, std::nullopt},
        {"/to-file", limits, std::nullopt},
        {"/slow.png", limits, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<QByteArray> got = runSync(downloadUrlBytes(server.url(c.path), c.limits));
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected);
        }
    }
    for (const QByteArray& head : server.heads) {
        EXPECT_TRUE(head.startsWith("GET ")) << head.constData();
        EXPECT_TRUE(head.contains("\r\nUser-Agent: tessiknotes")) << head.constData();
        // The cookie set by the redirect is not sent on.
        EXPECT_FALSE(head.toLower().contains("cookie")) << head.constData();
    }
    EXPECT_TRUE(std::any_of(server.heads.begin(), server.heads.end(),
                            [](const QByteArray& h) { return h.startsWith("GET /hop "); }));
}

TEST(UrlDownload, OnlyWebAddressesAreFetchedAndAnUnreachableServerIsAnError) {
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "not a url", "data:image/png;base64,AA"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(runSync(downloadUrlBytes(QUrl(QString::fromLatin1(address)))).has_value());
    }
    // A port nobody listens on: the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    try {
        runSync(downloadUrlBytes(QUrl(QStringLiteral("http://127.0.0.1:%1/a.png").arg(port))));
        ADD_FAILURE() << "a refused connection gave an answer";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("network_error"));
        EXPECT_FALSE(e.zh().isEmpty());
    }
}
