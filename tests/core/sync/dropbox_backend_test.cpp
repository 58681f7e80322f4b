#include "core/sync/dropbox_sync_adapter.h"
#include "support/missing_package.h"
#include "core/sync/sync_controller.h"
#include "platform/keychain.h"
#include "foundation/crypto/crypto_core.h"
#include "support/busy_child.h"
#include "support/coro.h"
#include "support/helpers.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

using namespace std::chrono_literals;

namespace tessik::detail_dropbox_backend_test {

QCoro::Task<void> noWait() { co_return; }

QCoro::Task<QString> giveToken(QString token) { co_return token; }

// Dropbox's content hash: SHA-256 over the SHA-256 digests of each 4 MiB block.
QString contentHash(const QByteArray& data) {
    QByteArray digests;
    for (qsizetype at = 0; at < data.size(); at += 4 * 1024 * 1024) {
        digests += QCryptographicHash::hash(data.mid(at, 4 * 1024 * 1024), QCryptographicHash::Sha256);
    }
    return QString::fromLatin1(QCryptographicHash::hash(digests, QCryptographicHash::Sha256).toHex());
}

class DropboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.start(QStringLiteral("python3"), {testSourcePath(QStringLiteral("core/sync/dropbox_fake_server.py")),
                                                 QStringLiteral("app-key"), QStringLiteral("refresh-1")});
        if (!server.waitForStarted(10000)) GTEST_SKIP() << missingPackage("python3", server.errorString());
        ASSERT_TRUE(busy_child::waitForOutput(server)) << server.readAllStandardError().toStdString();
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(server.readLine().trimmed().toInt());
        endpoints = {QStringLiteral("app-key"), host, host};
        http = createPlatformHttpClient();
    }
    void TearDown() override {
        server.kill();
        server.waitForFinished(5000);
    }

    Json control(const char* what, Json args = Json::object()) {
        HttpRequest r;
        r.method = QByteArray(what).startsWith("state") ? "GET" : "POST";
        r.url = QUrl(endpoints.apiHost + QStringLiteral("/__control/") + QLatin1String(what));
        if (r.method == "POST") r.body = json::dump(args);
        const HttpResponse answer = runSync(http->send(r));
        return parseJson(answer.body.toStdString());
    }
    Json state() { return control("state"); }
    void put(const char* path, const char* text) { control("put", Json{{"path", path}, {"text", text}}); }

    std::shared_ptr<DropboxClient> client(std::function<QCoro::Task<QString>()> refresher = {}) {
        const QString access = runSync(dropbox_auth::refreshAccessToken(QStringLiteral("refresh-1"), endpoints, http));
        if (!refresher) {
            DropboxEndpoints e = endpoints;
            std::shared_ptr<HttpClient> h = http;
            refresher = [e, h] { return dropbox_auth::refreshAccessToken(QStringLiteral("refresh-1"), e, h); };
        }
        DropboxClient::Options o;
        o.endpoints = endpoints;
        o.http = http;
        o.wait = [this](std::chrono::milliseconds ms) {
            waits.append(ms);
            return noWait();
        };
        return std::make_shared<DropboxClient>(access, std::move(refresher), o);
    }
    std::shared_ptr<DropboxSyncAdapter> adapter() { return std::make_shared<DropboxSyncAdapter>(client()); }

    QProcess server;
    DropboxEndpoints endpoints;
    std::shared_ptr<HttpClient> http;
    QList<std::chrono::milliseconds> waits;
    QTemporaryDir tmp;
};

}  // namespace tessik::detail_dropbox_backend_test

using tessik::detail_dropbox_backend_test::DropboxTest;

TEST_F(DropboxTest, TheTokenIsRefreshedByFormAndRenewedOnceWhenRejected) {
    EXPECT_EQ(runSync(dropbox_auth::refreshAccessToken(QStringLiteral("refresh-1"), endpoints, http)), QStringLiteral("access-1"));
    const Json token = state()["log"][0];
    EXPECT_EQ(token["path"], "/oauth2/token");
    EXPECT_EQ(token["content_type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(token["form"], "grant_type=refresh_token&refresh_token=refresh-1&client_id=app-key");
    try {
        runSync(dropbox_auth::refreshAccessToken(QStringLiteral("revoked"), endpoints, http));
        ADD_FAILURE() << "a bad refresh token gave a token";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.en().startsWith(QStringLiteral("Token refresh failed: 400 "))) << e.en().toStdString();
        EXPECT_FALSE(e.en().contains(QStringLiteral("revoked"))) << "the token is never in the message";
    }

    auto c = client();
    control("clear_log");
    control("expire");
    EXPECT_EQ(runSync(c->getMetadata(QStringLiteral("/v1/none"))), std::nullopt);
    const Json log = state()["log"];
    ASSERT_EQ(log.size(), 3u) << jsonText(log);
    EXPECT_EQ(log[0]["auth"], "Bearer access-2");
    EXPECT_EQ(log[1]["path"], "/oauth2/token");
    EXPECT_EQ(log[2]["auth"], "Bearer access-3");
    EXPECT_EQ(log[2]["content_type"], "application/json");

    // A refresher whose token is refused too: one renewal, then AuthRequired.
    auto stale = client([] { return tessik::detail_dropbox_backend_test::giveToken(QStringLiteral("bogus")); });
    control("expire");
    EXPECT_THROW(runSync(stale->listFolder(QStringLiteral("/v1"))), AuthRequired);
}

TEST_F(DropboxTest, ListingsPageThroughAndSkipFoldersAndDotFiles) {
    for (const char* p : {"/v1/a", "/v1/b", "/v1/c", "/v1/.hidden", "/v1/d", "/v1/sub/e"}) put(p, "x");
    auto c = client();
    QStringList names;
    for (const DropboxEntry& e : runSync(c->listFolder(QStringLiteral("/v1")))) names << e.name + (e.isFolder ? "/" : "");
    EXPECT_EQ(names, (QStringList{".hidden", "a", "b", "c", "d", "sub/"})) << "three pages of two, in order";
    auto a = std::make_shared<DropboxSyncAdapter>(c);
    EXPECT_EQ(runSync(a->listRemoteFiles(QStringLiteral("v1"), QString())), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(runSync(a->listRemoteFiles(QStringLiteral("v1"), QStringLiteral("sub"))), QStringList{"e"});
    EXPECT_TRUE(runSync(a->listRemoteFiles(QStringLiteral("missing"), QString())).isEmpty());
}

TEST_F(DropboxTest, MissingPathsAndFoldersAnswerAsTheEngineExpects) {
    put("/v1/mk.json/inside", "x");  // "mk.json" is a folder here
    auto a = adapter();
    auto c = a->client();
    EXPECT_EQ(runSync(c->getMetadata(QStringLiteral("/v1/mk.json"))), std::nullopt) << "a folder has no file metadata";
    EXPECT_FALSE(runSync(a->remoteFileExists(QStringLiteral("v1"), QStringLiteral("mk.json"))));
    const RemoteIndexRead none = runSync(a->readIndexJsonWithMeta(QStringLiteral("v1")));
    EXPECT_FALSE(none.text || none.etag);
    EXPECT_EQ(runSync(a->readVaultMeta(QStringLiteral("v1"))), std::nullopt);
    try {
        runSync(a->downloadFile(QStringLiteral("v1"), QStringLiteral("notes/x"), tmp.filePath(QStringLiteral("x"))));
        ADD_FAILURE() << "a missing file downloaded";
    } catch (...) {
        EXPECT_TRUE(sync_errors::isNotFound(std::current_exception()));
    }
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("x"))));
    EXPECT_NO_THROW(runSync(a->deleteRemoteFile(QStringLiteral("v1"), QStringLiteral("notes/gone"))));
    EXPECT_NO_THROW(runSync(c->createFolder(QStringLiteral("/v1/mk.json"))));
}

TEST_F(DropboxTest, TransfersCarryTheirArgumentsAndTheDocumentedContentHash) {
    auto a = adapter();
    const QString local = tmp.filePath(QStringLiteral("big"));
    QByteArray big(5 * 1024 * 1024 + 7, 'q');
    big[123] = 'z';
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(big);
    }
    control("clear_log");
    runSync(a->uploadFile(QStringLiteral("v1"), QStringLiteral("notes/n1.json.enc"), local));
    runSync(a->uploadFile(QStringLiteral("v1"), QStringLiteral("mk.json"), local));
    const Json log = state()["log"];
    ASSERT_EQ(log.size(), 3u) << jsonText(log) << " (one folder call, for the file in a subfolder)";
    EXPECT_EQ(log[0]["path"], "/2/files/create_folder_v2");
    EXPECT_EQ(log[1]["content_type"], "application/octet-stream");
    EXPECT_EQ(log[1]["arg"], R"({"path":"/v1/notes/n1.json.enc","mode":"overwrite","autorename":false,"mute":true})");
    EXPECT_EQ(state()["files"]["/v1/notes/n1.json.enc"]["content_hash"], tessik::detail_dropbox_backend_test::contentHash(big).toStdString());

    const QString back = tmp.filePath(QStringLiteral("deep/back"));
    runSync(a->downloadFile(QStringLiteral("v1"), QStringLiteral("notes/n1.json.enc"), back));
    QFile f(back);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == big);
    const DropboxClient::TextRead read = runSync(a->client()->readText(QStringLiteral("/v1/mk.json")));
    EXPECT_EQ(read.contentHash, tessik::detail_dropbox_backend_test::contentHash(big));
    EXPECT_TRUE(read.rev.has_value());
}

TEST_F(DropboxTest, RateLimitsAreWaitedOutBoundedInLengthAndNumber) {
    auto c = client();
    // 3 s as asked, 1 s without a readable header, at most 60 s however long asked.
    control("rate_limit", Json{{"retry_after", Json::array({3, nullptr, "soon", 100000})}});
    EXPECT_EQ(runSync(c->getMetadata(QStringLiteral("/v1/none"))), std::nullopt);
    EXPECT_EQ(waits, (QList<std::chrono::milliseconds>{3s, 1s, 1s, 60s}));

    waits.clear();
    control("rate_limit", Json{{"retry_after", Json::array({1, 1, 1, 1, 1, 1})}});
    try {
        runSync(c->listFolder(QStringLiteral("/v1")));
        ADD_FAILURE() << "a sixth rate limit was waited out";
    } catch (const HttpException& e) {
        EXPECT_TRUE(e.en().contains(QStringLiteral("429"))) << e.en().toStdString();
    }
    EXPECT_EQ(waits.size(), 5);
}

TEST_F(DropboxTest, TheIndexIsWrittenOnlyOverTheRevisionItWasReadAt) {
    auto a = adapter();
    const QString v = QStringLiteral("v1");
    runSync(a->writeIndexJson(v, "first", std::nullopt));
    const RemoteIndexRead read = runSync(a->readIndexJsonWithMeta(v));
    ASSERT_EQ(read.text, QByteArray("first"));
    ASSERT_TRUE(read.etag);

    // Another device writes between our read and our write: ours is refused.
    put("/v1/index.json", "theirs");
    try {
        runSync(a->writeIndexJson(v, "ours", read.etag));
        ADD_FAILURE() << "a stale revision overwrote another device's index";
    } catch (...) {
        EXPECT_TRUE(sync_errors::isPreconditionFailed(std::current_exception()));
    }
    EXPECT_EQ(state()["files"]["/v1/index.json"]["text"], "theirs");
    const RemoteIndexRead again = runSync(a->readIndexJsonWithMeta(v));
    runSync(a->writeIndexJson(v, "ours", again.etag));
    EXPECT_EQ(state()["files"]["/v1/index.json"]["text"], "ours");

    // Seen absent, created meanwhile: refused as well.
    put("/v2/index.json", "early");
    EXPECT_THROW(runSync(a->writeIndexJson(QStringLiteral("v2"), "late", std::nullopt)), HttpException);
    EXPECT_EQ(state()["files"]["/v2/index.json"]["text"], "early");
}

TEST_F(DropboxTest, TheControllerBuildsTheBackendOnlyFromARefreshTokenThatWorks) {
    MemoryKeychain chain;
    SyncKeychain keys(&chain);
    SyncControllerConfig config;
    AppSettings settings;
    settings.syncProvider = QStringLiteral("dropbox");
    config.getSettings = [settings] { return settings; };
    SyncController::Options o;
    o.keychain = &keys;
    o.dropbox = endpoints;
    o.preferencesFile = tmp.filePath(QStringLiteral("preferences.json"));
    SyncController controller(config, o);
    EXPECT_EQ(runSync(controller.buildSyncClientFromSettings()), nullptr) << "no refresh token";
    runSync(keys.savePassword(QString::fromLatin1(SyncKeychain::kDropboxRefreshToken), QStringLiteral("revoked")));
    EXPECT_EQ(runSync(controller.buildSyncClientFromSettings()), nullptr) << "a refused refresh token";
    runSync(keys.savePassword(QString::fromLatin1(SyncKeychain::kDropboxRefreshToken), QStringLiteral("refresh-1")));
    std::shared_ptr<SyncClient> built = runSync(controller.buildSyncClientFromSettings());
    auto dropbox = std::dynamic_pointer_cast<DropboxSyncAdapter>(built);
    ASSERT_TRUE(dropbox);
    // Its refresher renews with the same refresh token.
    control("expire");
    EXPECT_NO_THROW(runSync(dropbox->listRemoteFiles(QStringLiteral("v1"), QString())));
    EXPECT_EQ(state()["token_count"], 2);
}
