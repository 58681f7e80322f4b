#include "support/apache_dav_server.h"
#include "support/missing_package.h"
#include "core/sync/encrypted_index_codec.h"
#include "core/sync/vault_sync_service.h"
#include "core/sync/webdav_connection_check.h"
#include "core/sync/webdav_sync_adapter.h"
#include "foundation/crypto/crypto_core.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtNetwork/QSslCertificate>
#include <QtCore/QProcess>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

namespace tessik::detail_webdav_apache_test {

class ApacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!sync_test::ApacheDavServer::missing().isEmpty()) return;
        server = new sync_test::ApacheDavServer();
        QString why;
        if (!server->start(&why)) {
            startFailure = why;
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        const QString missing = sync_test::ApacheDavServer::missing();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        ASSERT_NE(server, nullptr) << startFailure.toStdString();
    }
    std::shared_ptr<WebDavSyncAdapter> adapter(const QString& password) {
        auto client = std::make_shared<WebDavClient>(server->vaultsUrl(), server->user, password);
        return std::make_shared<WebDavSyncAdapter>(client);
    }
    std::shared_ptr<WebDavSyncAdapter> adapter() { return adapter(server->password); }
    QString local(const QString& name, const QByteArray& bytes = {}) {
        const QString p = tmp.path() + QLatin1Char('/') + name;
        if (!bytes.isNull()) {
            QFile f(p);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        return p;
    }
    static QByteArray bytesOf(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static inline sync_test::ApacheDavServer* server = nullptr;
    static inline QString startFailure;
    QTemporaryDir tmp;
};

// The key as a coroutine's parameter, which lives in its frame.
QCoro::Task<SecureBytes> given(SecureBytes key) { co_return key; }

}  // namespace tessik::detail_webdav_apache_test

using tessik::detail_webdav_apache_test::ApacheTest;

TEST_F(ApacheTest, TheServerPassesLitmus) {
    QProcess litmus;
    litmus.setProcessChannelMode(QProcess::MergedChannels);
    litmus.setWorkingDirectory(tmp.path());  // its debug.log
    litmus.start(QStringLiteral("litmus"), {server->vaultsUrl(), server->user, server->password});
    if (!litmus.waitForStarted(5000)) GTEST_SKIP() << missingPackage("litmus", litmus.errorString());
    ASSERT_TRUE(litmus.waitForFinished(120000));
    const QString out = QString::fromUtf8(litmus.readAll());
    EXPECT_EQ(litmus.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("summary for `basic'"))) << out.toStdString();
}

TEST_F(ApacheTest, TheBackendKeepsItsPromisesOnARealServer) {
    auto a = adapter();
    const QString vault = QStringLiteral("v-contract");
    const RemoteIndexRead none = runSync(a->readIndexJsonWithMeta(vault));
    EXPECT_FALSE(none.text || none.etag);
    EXPECT_FALSE(runSync(a->readVaultMeta(vault)).has_value());
    EXPECT_TRUE(runSync(a->listRemoteFiles(vault, QString())).isEmpty());

    // The first write creates the folder; the tag read right after it is
    // weak on Apache, and still good for the next conditional write.
    runSync(a->writeIndexJson(vault, "one", std::nullopt));
    const RemoteIndexRead first = runSync(a->readIndexJsonWithMeta(vault));
    ASSERT_TRUE(first.etag.has_value());
    EXPECT_FALSE(WebDavSyncAdapter::isWeak(*first.etag)) << first.etag->toStdString();
    EXPECT_EQ(first.text, QByteArray("one"));
    runSync(a->writeIndexJson(vault, "two", first.etag));
    try {
        runSync(a->writeIndexJson(vault, "three", first.etag));
        ADD_FAILURE() << "a stale tag was accepted";
    } catch (const HttpException& e) {
        EXPECT_TRUE(e.en().contains(QStringLiteral("412"))) << e.en().toStdString();
    }
    EXPECT_EQ(runSync(a->readIndexJsonWithMeta(vault)).text, QByteArray("two"));

    // Names with a space and non-ASCII letters go and come back as they are.
    const QString rel = QStringLiteral("notes/a b/日记 1.json.enc");
    runSync(a->uploadFile(vault, rel, local(QStringLiteral("up"), "note bytes")));
    EXPECT_EQ(runSync(a->listRemoteFiles(vault, QStringLiteral("notes"))), QStringList{QStringLiteral("a b/")});
    EXPECT_EQ(runSync(a->listRemoteFiles(vault, QStringLiteral("notes/a b"))), QStringList{QStringLiteral("日记 1.json.enc")});
    runSync(a->downloadFile(vault, rel, local(QStringLiteral("down"))));
    EXPECT_EQ(bytesOf(local(QStringLiteral("down"))), "note bytes");
    runSync(a->deleteRemoteFile(vault, rel));
    runSync(a->deleteRemoteFile(vault, rel));
    EXPECT_THROW(runSync(a->downloadFile(vault, rel, local(QStringLiteral("gone")))), RemoteNotFound);

    EXPECT_FALSE(runSync(a->remoteFileExists(vault, QStringLiteral("mk.json"))));
    runSync(a->uploadFile(vault, QStringLiteral("mk.json"), local(QStringLiteral("mk"), "{}")));
    EXPECT_TRUE(runSync(a->remoteFileExists(vault, QStringLiteral("mk.json"))));
    runSync(a->writeVaultMeta(vault, "meta"));
    EXPECT_EQ(runSync(a->readVaultMeta(vault)), QByteArray("meta"));
    // No temporary upload is left behind.
    EXPECT_EQ(runSync(a->listRemoteFiles(vault, QString())).size(), 4);  // index, notes/, mk.json, vault_meta.enc
}

TEST_F(ApacheTest, TheIndexReadAgainUnchangedIsTheSameAndAChangeByAnotherWriterIsSeen) {
    // Every answer's status, through the real network stack.
    struct Statuses : HttpClient {
        std::shared_ptr<HttpClient> inner = std::make_shared<SocketHttpClient>();
        QList<int> got;
        QCoro::Task<HttpResponse> send(HttpRequest request) override {
            HttpResponse r = co_await inner->send(std::move(request));
            got << r.status;
            co_return r;
        }
    };
    auto statuses = std::make_shared<Statuses>();
    std::shared_ptr<WebDavSyncAdapter> reader;
    {
        ScopedHttpClientOverride use(statuses);
        reader = adapter();
    }
    auto writer = adapter();
    const QString vault = QStringLiteral("v-reread");
    runSync(writer->writeIndexJson(vault, "one", std::nullopt));
    const RemoteIndexRead first = runSync(reader->readIndexJsonWithMeta(vault));
    ASSERT_EQ(first.text, QByteArray("one"));
    statuses->got.clear();
    const RemoteIndexRead again = runSync(reader->readIndexJsonWithMeta(vault));
    EXPECT_EQ(statuses->got, QList<int>{304});
    EXPECT_EQ(again.text, first.text);
    EXPECT_EQ(again.etag, first.etag);

    // Another writer's version, of the same length.
    runSync(writer->writeIndexJson(vault, "two", first.etag));
    const RemoteIndexRead changed = runSync(reader->readIndexJsonWithMeta(vault));
    EXPECT_EQ(changed.text, QByteArray("two"));
    ASSERT_TRUE(changed.etag.has_value());
    EXPECT_NE(changed.etag, first.etag);
    runSync(reader->writeIndexJson(vault, "three", changed.etag));
    EXPECT_EQ(runSync(writer->readIndexJsonWithMeta(vault)).text, QByteArray("three"));
}

TEST_F(ApacheTest, AWrongPasswordIsAuthRequired) {
    auto a = adapter(QStringLiteral("wrong"));
    EXPECT_THROW(runSync(a->readIndexJsonWithMeta(QStringLiteral("v1"))), AuthRequired);
    EXPECT_THROW(runSync(a->writeIndexJson(QStringLiteral("v1"), "x", std::nullopt)), AuthRequired);
    EXPECT_TRUE(runSync(a->listRemoteFiles(QStringLiteral("v1"), QString())).isEmpty());
}

TEST(ApacheTls, ASelfSignedServerPassesOnlyByItsPinnedFingerprintAndNotOnceItChanges) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer server(true);
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(server.certificateFile());
    ASSERT_EQ(certs.size(), 1);
    const QByteArray pin = certs[0].digest(QCryptographicHash::Sha256).toHex();

    auto readWith = [&server](const QByteArray& pinned) {
        auto client = std::make_shared<WebDavClient>(server.vaultsUrl(), server.user, server.password, pinned);
        WebDavSyncAdapter adapter(client);
        return runSync(adapter.readIndexJsonWithMeta(QStringLiteral("v1")));
    };
    // No pin: refused as untrusted; another certificate's pin: refused as changed.
    for (const auto& [refused, code] : {std::pair{QByteArray(), "tls_error"}, std::pair{QByteArray(64, 'a'), "tls_certificate_changed"}}) {
        try {
            readWith(refused);
            ADD_FAILURE() << "an untrusted certificate was accepted with pin '" << refused.toStdString() << "'";
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), QLatin1String(code)) << e.en().toStdString();
            EXPECT_EQ(VaultSyncService::friendlyErrorMessage(e), QStringLiteral("SSL certificate error"));
        }
    }
    const RemoteIndexRead read = readWith(pin);
    EXPECT_FALSE(read.text.has_value());

    // Another certificate at the same address is refused under the old pin.
    server.stop();
    ASSERT_TRUE(server.renewCertificate(&why)) << why.toStdString();
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    try {
        readWith(pin);
        ADD_FAILURE() << "a changed certificate was accepted";
    } catch (const IoError& e) {
        // Named by both fingerprints.
        EXPECT_EQ(e.code(), QStringLiteral("tls_certificate_changed")) << e.en().toStdString();
        const QByteArray now = QSslCertificate::fromPath(server.certificateFile()).value(0).digest(QCryptographicHash::Sha256).toHex();
        for (const QByteArray& sha : {pin, now}) {
            EXPECT_TRUE(e.en().contains(webdav_check::groupedFingerprint(sha))) << e.en().toStdString();
        }
    }
}

TEST_F(ApacheTest, ARoundChecksEachWritesFoldersAndPutsTheIndexOnlyOnceTheNoteIsInPlace) {
    // Each request with the moments it was sent and answered, on one clock.
    struct Timeline : HttpClient {
        struct Seen {
            QString what;
            int sent = 0;
            int answered = 0;
        };
        std::shared_ptr<HttpClient> inner = std::make_shared<SocketHttpClient>();
        QList<Seen> seen;
        int clock = 0;
        QCoro::Task<HttpResponse> send(HttpRequest request) override {
            const qsizetype at = seen.size();
            seen << Seen{QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.path(), ++clock, 0};
            HttpResponse r = co_await inner->send(std::move(request));
            seen[at].answered = ++clock;
            co_return r;
        }
    };
    auto timeline = std::make_shared<Timeline>();
    ScopedHttpClientOverride use(timeline);
    const QString vault = tmp.filePath(QStringLiteral("vault"));
    auto write = [&vault](const QString& rel, const QByteArray& bytes) {
        const QString p = vault + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    for (int i = 0; i < 3; ++i) write(QStringLiteral("notes/n%1.json.enc").arg(i), QByteArray(300, char('a' + i)));
    write(QStringLiteral("index.json.enc"), "x");
    VaultSyncService::Config c;
    c.client = adapter();
    const SecureBytes key = crypto_core::randKey();
    c.indexCodec = std::make_shared<EncryptedIndexCodec>([key] { return tessik::detail_webdav_apache_test::given(key); },
                                                         [] {});
    c.deviceId = QStringLiteral("d1");
    c.vaultId = QStringLiteral("v-order");
    c.vaultDir = vault;
    c.hasEncryptedIndex = true;
    VaultSyncService service(std::move(c));
    runSync(service.initialized());
    runSync(service.syncNow());

    write(QStringLiteral("notes/n1.json.enc"), QByteArray(300, 'z'));
    // Apache tags a file changed within the last second weakly.
    QThread::msleep(1100);
    timeline->seen.clear();
    runSync(service.syncNow());

    const QString root = QUrl(server->vaultsUrl()).path() + QStringLiteral("v-order");
    auto find = [&](const QString& what) {
        QList<Timeline::Seen> out;
        for (const auto& s : timeline->seen) {
            if (s.what == what) out << s;
        }
        return out;
    };
    QStringList all;
    for (const auto& s : timeline->seen) all << s.what.mid(s.what.indexOf(QLatin1Char(' ')) + 1).remove(root);
    all.sort();
    // Each write checks every level of its folder; nothing more or less.
    EXPECT_EQ(all, (QStringList{QString(), QString(), QStringLiteral("/index.json"), QStringLiteral("/index.json"),
                                QStringLiteral("/index.json"), QStringLiteral("/notes"),
                                QStringLiteral("/notes/attachments/"), QStringLiteral("/notes/n1.json.enc.~sync.tmp"),
                                QStringLiteral("/notes/n1.json.enc.~sync.tmp"), QStringLiteral("/vault_meta.enc")}))
        << all.join(QLatin1Char(',')).toStdString();
    const auto put = find(QStringLiteral("PUT ") + root + QStringLiteral("/index.json"));
    const auto move = find(QStringLiteral("MOVE ") + root + QStringLiteral("/notes/n1.json.enc.~sync.tmp"));
    const auto notePut = find(QStringLiteral("PUT ") + root + QStringLiteral("/notes/n1.json.enc.~sync.tmp"));
    const auto vaultChecks = find(QStringLiteral("PROPFIND ") + root);
    const auto notesChecks = find(QStringLiteral("PROPFIND ") + root + QStringLiteral("/notes"));
    ASSERT_EQ(put.size(), 1);
    ASSERT_EQ(move.size(), 1);
    ASSERT_EQ(notePut.size(), 1);
    ASSERT_EQ(vaultChecks.size(), 2);
    ASSERT_EQ(notesChecks.size(), 1);
    // The index names the new note only once the note is in place.
    EXPECT_GT(put[0].sent, move[0].answered);
    // Both writes go out after their folders were found.
    for (const auto& check : vaultChecks) EXPECT_LT(check.answered, put[0].sent);
    EXPECT_LT(notesChecks[0].answered, notePut[0].sent);
    EXPECT_LT(std::min(vaultChecks[0].answered, vaultChecks[1].answered), notesChecks[0].sent);
}
