#include "core/sync/webdav_client.h"
#include "core/sync/webdav_sync_adapter.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <deque>
#include <functional>

using namespace std::chrono_literals;

namespace tessik::detail_webdav_client_test {

// Answers from a script and keeps every request it was sent.
class ScriptedHttp : public HttpClient {
public:
    std::function<HttpResponse(const HttpRequest&)> answer;
    QList<HttpRequest> sent;

    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        sent << request;
        HttpResponse r = answer ? answer(request) : HttpResponse{200, {}, {}};
        co_return r;
    }
};

HttpResponse status(int code, QByteArray body = {}, HttpHeaders headers = {}) {
    HttpResponse r;
    r.status = code;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

QByteArray headerOf(const HttpRequest& r, const QByteArray& name) {
    for (const auto& [k, v] : r.headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

class WebDavTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedHttp> http = std::make_shared<ScriptedHttp>();
    ScopedHttpClientOverride use{http};
    std::shared_ptr<WebDavClient> client = std::make_shared<WebDavClient>(
        QStringLiteral("https://dav.example.com/remote.php/TesVaults/"), QStringLiteral("ann"), QStringLiteral("pä:ss"));

    QString failureOf(QCoro::Task<void> task) {
        try {
            runSync(std::move(task));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(none)");
    }
};

}  // namespace tessik::detail_webdav_client_test

using tessik::detail_webdav_client_test::headerOf;
using tessik::detail_webdav_client_test::status;
using tessik::detail_webdav_client_test::WebDavTest;

TEST_F(WebDavTest, RequestsCarryEncodedPathsAndBasicAuthentication) {
    runSync(client->writeText(QStringLiteral("v1/notes/a b/日记.json"), "{}", QStringLiteral("\"e1\"")));
    runSync(client->writeText(QStringLiteral("/v1//x"), "{}"));
    ASSERT_EQ(http->sent.size(), 2);
    const HttpRequest& put = http->sent[0];
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.url.toEncoded(),
              "https://dav.example.com/remote.php/TesVaults/v1/notes/a%20b/%E6%97%A5%E8%AE%B0.json");
    EXPECT_EQ(headerOf(put, "Authorization"), "Basic " + QStringLiteral("ann:pä:ss").toUtf8().toBase64());
    EXPECT_EQ(headerOf(put, "If-Match"), "\"e1\"");
    EXPECT_EQ(headerOf(put, "Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(put.timeout, 30s);
    // One leading slash goes; a double one inside stays.
    EXPECT_EQ(http->sent[1].url.toEncoded(), "https://dav.example.com/remote.php/TesVaults/v1//x");
    EXPECT_TRUE(headerOf(http->sent[1], "If-Match").isEmpty());
}

TEST_F(WebDavTest, AListingAsksForTheDisplayNameOnly) {
    http->answer = [](const HttpRequest&) { return status(207, "<d:multistatus xmlns:d=\"DAV:\"/>"); };
    runSync(client->listDirectory(QStringLiteral("v1/notes")));
    const HttpRequest& r = http->sent.at(0);
    EXPECT_EQ(r.method, "PROPFIND");
    EXPECT_TRUE(r.url.toEncoded().endsWith("/TesVaults/v1/notes/"));
    EXPECT_EQ(headerOf(r, "Depth"), "1");
    EXPECT_EQ(headerOf(r, "Content-Type"), "application/xml; charset=\"utf-8\"");
    EXPECT_EQ(r.body, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<d:propfind xmlns:d=\"DAV:\">\n"
                      "  <d:prop><d:displayname/></d:prop>\n</d:propfind>\n");
}

TEST_F(WebDavTest, StatusesBecomeResultsOrNamedErrors) {
    struct Case {
        const char* what;
        int code;
        std::function<QCoro::Task<void>(WebDavClient&)> call;
        QString failure;  // "(none)" for success
    };
    auto put = [](WebDavClient& c) { return c.writeText(QStringLiteral("v1/index.json"), "x", QStringLiteral("e")); };
    auto del = [](WebDavClient& c) { return c.deleteRemote(QStringLiteral("v1/a")); };
    auto mv = [](WebDavClient& c) { return c.move(QStringLiteral("v1/a"), QStringLiteral("v1/b")); };
    auto get = [](WebDavClient& c) -> QCoro::Task<void> { co_await c.readTextWithEtag(QStringLiteral("v1/i")); };
    auto list = [](WebDavClient& c) -> QCoro::Task<void> { co_await c.listDirectory(QStringLiteral("v1/n")); };
    const QString none = QStringLiteral("(none)");
    const std::vector<Case> cases = {
        {"put ok", 201, put, none},
        {"put race", 412, put, QStringLiteral("PUT v1/index.json => 412 (Precondition Failed)")},
        {"put refused", 507, put, QStringLiteral("PUT v1/index.json => 507")},
        {"put login", 401, put, QStringLiteral("Authentication failed (401)")},
        {"delete gone", 404, del, none},
        {"delete ok", 204, del, none},
        {"delete refused", 423, del, QStringLiteral("DELETE v1/a => 423")},
        {"move refused", 409, mv, QStringLiteral("MOVE v1/a → v1/b => 409")},
        {"get missing", 404, get, none},
        {"get failing", 503, get, QStringLiteral("GET v1/i => 503")},
        {"list failing", 403, list, QStringLiteral("PROPFIND v1/n => 403")},
        {"list login", 401, list, QStringLiteral("Authentication failed (401)")},
    };
    for (const Case& c : cases) {
        http->answer = [code = c.code](const HttpRequest&) { return status(code); };
        EXPECT_EQ(failureOf(c.call(*client)), c.failure) << c.what;
    }
}

TEST_F(WebDavTest, FoldersAreMadeLevelByLevelAndAnExistingOneIsFine) {
    // PROPFIND says missing; MKCOL answers by folder.
    http->answer = [](const HttpRequest& r) {
        if (r.method == "PROPFIND") return status(404);
        if (r.url.path().endsWith(QLatin1String("/v1"))) return status(405);  // already there
        if (r.url.path().endsWith(QLatin1String("/locked"))) return status(403);
        return status(201);
    };
    runSync(client->ensureAllDirs(QStringLiteral("/v1/notes/2024/")));
    QStringList made;
    for (const HttpRequest& r : http->sent) made << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.url.path();
    EXPECT_EQ(made, (QStringList{
                        QStringLiteral("PROPFIND /remote.php/TesVaults/v1"), QStringLiteral("MKCOL /remote.php/TesVaults/v1"),
                        QStringLiteral("PROPFIND /remote.php/TesVaults/v1/notes"),
                        QStringLiteral("MKCOL /remote.php/TesVaults/v1/notes"),
                        QStringLiteral("PROPFIND /remote.php/TesVaults/v1/notes/2024"),
                        QStringLiteral("MKCOL /remote.php/TesVaults/v1/notes/2024")}));
    EXPECT_EQ(failureOf(client->ensureDir(QStringLiteral("locked"))), QStringLiteral("MKCOL locked => 403"));
}

TEST_F(WebDavTest, AnUploadGoesThroughATemporaryFileAndAFailedMoveRemovesIt) {
    bool moveFails = false;
    http->answer = [&moveFails](const HttpRequest& r) {
        if (r.method == "MOVE") return status(moveFails ? 502 : 201);
        return status(201);
    };
    runSync(client->uploadBytes(QStringLiteral("v1/notes/a b.enc"), "bytes"));
    ASSERT_EQ(http->sent.size(), 2);
    EXPECT_EQ(http->sent[0].method, "PUT");
    EXPECT_EQ(http->sent[0].url.path(), QStringLiteral("/remote.php/TesVaults/v1/notes/a b.enc.~sync.tmp"));
    EXPECT_EQ(headerOf(http->sent[0], "Content-Type"), "application/octet-stream");
    EXPECT_EQ(http->sent[0].body, "bytes");
    EXPECT_EQ(http->sent[1].method, "MOVE");
    EXPECT_EQ(headerOf(http->sent[1], "Destination"),
              "https://dav.example.com/remote.php/TesVaults/v1/notes/a%20b.enc");
    EXPECT_EQ(headerOf(http->sent[1], "Overwrite"), "T");

    http->sent.clear();
    moveFails = true;
    EXPECT_EQ(failureOf(client->uploadBytes(QStringLiteral("v1/x"), "b")),
              QStringLiteral("MOVE v1/x.~sync.tmp → v1/x => 502"));
    ASSERT_EQ(http->sent.size(), 3);
    EXPECT_EQ(http->sent[2].method, "DELETE");
    EXPECT_EQ(http->sent[2].url.path(), QStringLiteral("/remote.php/TesVaults/v1/x.~sync.tmp"));
}

TEST(WebDavListing, NamesComeBackDecodedOnceEach) {
    const QByteArray body = R"(<?xml version="1.0"?>
<D:multistatus xmlns:D="DAV:">
 <D:response><D:href>/dav/TesVaults/v1/notes/</D:href></D:response>
 <D:response><D:href>/dav/TesVaults/v1/notes/a%20b.json.enc</D:href></D:response>
 <D:response><D:href>http://host:8080/dav/TesVaults/v1/notes/%E6%97%A5%E8%AE%B0.enc</D:href></D:response>
 <D:response><D:href>/dav/TesVaults/v1/notes/attachments/</D:href></D:response>
 <D:response><D:href>/dav/TesVaults/v1/notes/plain</D:href></D:response>
 <D:response><D:href> /dav/TesVaults/v1/notes/a%20b.json.enc </D:href></D:response>
 <D:response><x:href xmlns:x="urn:other">/dav/TesVaults/v1/notes/not-dav</x:href></D:response>
</D:multistatus>)";
    EXPECT_EQ(WebDavClient::namesIn(body, QStringLiteral("/dav/TesVaults/v1/notes/"), true),
              (QStringList{QStringLiteral("a b.json.enc"), QStringLiteral("日记.enc"), QStringLiteral("attachments/"),
                           QStringLiteral("plain")}));
    EXPECT_EQ(WebDavClient::namesIn(body, QStringLiteral("/dav/TesVaults/v1/notes/"), false).at(2),
              QStringLiteral("attachments"));
    // Only the folder itself: nothing.
    EXPECT_TRUE(WebDavClient::namesIn(R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/dav/f/</d:href>)"
                                      R"(</d:response></d:multistatus>)",
                                      QStringLiteral("/dav/f/"), true)
                    .isEmpty());
    // Broken XML still gives the names, unmarked.
    EXPECT_EQ(WebDavClient::namesIn("<d:href>/dav/f/x%C3%A9</d:href><d:href>/dav/f/sub/</D:HREF><oops",
                                    QStringLiteral("/dav/f/"), true),
              (QStringList{QStringLiteral("xé"), QStringLiteral("sub")}));
}

TEST_F(WebDavTest, TheIndexTagComesFromHeadWhenGetHasNoneAndAWeakOneIsReadAgain) {
    WebDavSyncAdapter::Options o;
    o.weakTagWait = 5ms;
    WebDavSyncAdapter adapter(client, o);
    int gets = 0;
    http->answer = [&gets](const HttpRequest& r) {
        if (r.method == "HEAD") return status(200, {}, {{"ETag", "\"from-head\""}});
        ++gets;
        if (gets == 1) return status(200, "{\"files\":{}}", {{"Content-Type", "application/json"}});
        if (gets == 2) return status(200, "text-2", {{"ETag", "W/\"weak\""}});
        return status(200, "text-3", {{"etag", "\"strong\""}});
    };
    RemoteIndexRead read = runSync(adapter.readIndexJsonWithMeta(QStringLiteral("v1")));
    EXPECT_EQ(read.etag, QStringLiteral("\"from-head\""));
    read = runSync(adapter.readIndexJsonWithMeta(QStringLiteral("v1")));
    EXPECT_EQ(read.text, QByteArray("text-3"));
    EXPECT_EQ(read.etag, QStringLiteral("\"strong\""));

    // A weak tag is never sent as a condition.
    http->sent.clear();
    http->answer = [](const HttpRequest& r) { return status(r.method == "PROPFIND" ? 207 : 201); };
    try {
        runSync(adapter.writeIndexJson(QStringLiteral("v1"), "x", QStringLiteral("W/\"weak\"")));
        ADD_FAILURE() << "written with a weak tag";
    } catch (const HttpException& e) {
        EXPECT_TRUE(e.en().contains(QStringLiteral("412")));
    }
    for (const HttpRequest& r : http->sent) EXPECT_NE(r.method, "PUT");
}

TEST_F(WebDavTest, TheIndexIsAskedForAgainOnlyUnderTheStrongTagOfWhatTheGetBrought) {
    WebDavSyncAdapter::Options o;
    o.weakTagWait = 1ms;
    o.weakTagReads = 1;
    WebDavSyncAdapter adapter(client, o);
    // What the server holds; a GET under the tag it has is answered 304.
    QByteArray text = "one";
    QByteArray tag = "\"t1\"";
    bool tagOnGet = true;
    http->answer = [&](const HttpRequest& r) {
        if (r.method == "HEAD") return status(200, {}, {{"ETag", tag}});
        if (!headerOf(r, "If-None-Match").isEmpty() && headerOf(r, "If-None-Match") == tag) return status(304);
        return tagOnGet ? status(200, text, {{"ETag", tag}}) : status(200, text);
    };
    const auto conditionOfNextRead = [&] {
        http->sent.clear();
        const RemoteIndexRead read = runSync(adapter.readIndexJsonWithMeta(QStringLiteral("v1")));
        EXPECT_EQ(read.text, text);
        EXPECT_EQ(read.etag, QString::fromLatin1(tag));
        return headerOf(http->sent.first(), "If-None-Match");
    };
    struct Step {
        const char* what;
        QByteArray text;
        QByteArray tag;
        bool tagOnGet;
        QByteArray condition;  // sent with the read
    };
    const Step steps[] = {
        {"first read", "one", "\"t1\"", true, ""},
        {"unchanged: 304, the text kept", "one", "\"t1\"", true, "\"t1\""},
        {"changed", "two", "\"t2\"", true, "\"t1\""},
        {"the new tag asked for", "two", "\"t2\"", true, "\"t2\""},
        {"weak: never a condition", "three", "W/\"t3\"", true, "\"t2\""},
        {"after a weak tag", "three", "W/\"t3\"", true, ""},
        {"strong again", "four", "\"t4\"", true, ""},
        {"the tag only from HEAD", "five", "\"t5\"", false, "\"t4\""},
        {"after a HEAD's tag", "five", "\"t5\"", false, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        text = step.text;
        tag = step.tag;
        tagOnGet = step.tagOnGet;
        EXPECT_EQ(conditionOfNextRead(), step.condition);
    }
    // The index of another vault is not answered from this one's.
    http->sent.clear();
    runSync(adapter.readIndexJsonWithMeta(QStringLiteral("v2")));
    EXPECT_TRUE(headerOf(http->sent.first(), "If-None-Match").isEmpty());
}

TEST_F(WebDavTest, TheAdapterMapsMissingFilesAndSwallowsListingFailures) {
    WebDavSyncAdapter adapter(client);
    QTemporaryDir tmp;
    http->answer = [](const HttpRequest& r) {
        if (r.url.path().endsWith(QLatin1String("gone"))) return status(404);
        if (r.method == "PROPFIND") return status(401);
        return status(200, "remote bytes");
    };
    EXPECT_THROW(runSync(adapter.downloadFile(QStringLiteral("v1"), QStringLiteral("notes/gone"), tmp.path() + "/g")),
                 RemoteNotFound);
    EXPECT_FALSE(QFile::exists(tmp.path() + "/g"));
    runSync(adapter.downloadFile(QStringLiteral("v1"), QStringLiteral("notes/here"), tmp.path() + "/sub/h"));
    QFile f(tmp.path() + "/sub/h");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "remote bytes");
    EXPECT_TRUE(runSync(adapter.listRemoteFiles(QStringLiteral("v1"), QStringLiteral("notes"))).isEmpty());
    EXPECT_FALSE(runSync(adapter.checkActiveSyncSession(QStringLiteral("v1"))).has_value());
}

TEST_F(WebDavTest, AClosedClientSendsNothing) {
    client->close();
    client->close();
    EXPECT_EQ(failureOf(client->deleteRemote(QStringLiteral("v1/a"))), QStringLiteral("WebDavClient is closed"));
    EXPECT_TRUE(http->sent.isEmpty());
}
