// A round against each real backend where every file is saved again once the
// scan is over and before its upload: what the remote then holds must be
// the version its index names, whichever way the file went up.
#include "core/sync/dropbox_sync_adapter.h"
#include "core/sync/encrypted_index_codec.h"
#include "core/sync/local_folder_sync_adapter.h"
#include "core/sync/sync_scans.h"
#include "core/sync/vault_sync_service.h"
#include "core/sync/webdav_sync_adapter.h"
#include "foundation/crypto/crypto_core.h"
#include "support/apache_dav_server.h"
#include "support/busy_child.h"
#include "support/coro.h"
#include "support/helpers.h"
#include "support/missing_package.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tessik::detail_sync_upload_backends_test {

QCoro::Task<SecureBytes> given(SecureBytes key) { co_return key; }
QCoro::Task<void> noWait() { co_return; }

struct File {
    const char* what;
    QString path;
    qint64 size;
};

// Kept from the scan or not, in the folder readied ahead or not.
const std::vector<File>& files() {
    static const std::vector<File> all = {
        {"a note in the notes folder", QStringLiteral("notes/a.json.enc"), 64},
        {"a note too large to keep", QStringLiteral("notes/b.json.enc"), ScannedBytes::kFileLimit + 1},
        {"a file below the notes folder", QStringLiteral("notes/attachments/a/p.png"), 64},
        {"a file outside it", QStringLiteral("resources/r.bin"), 64},
        {"a large file outside it", QStringLiteral("resources/big.bin"), ScannedBytes::kFileLimit + 5},
    };
    return all;
}

class UploadBackendsTest : public ::testing::Test {
protected:
    QString vault() const { return tmp.filePath(QStringLiteral("vault")); }
    void write(const QString& rel, const QByteArray& bytes) {
        const QString p = vault() + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray scanned(const File& f) { return QByteArray(f.size, 's'); }
    // Longer, as a save usually is: the file's stat differs from the scan's.
    static QByteArray saved(const File& f) { return QByteArray(f.size + 1, 'c'); }

    // One round with every file saved again after the scan, then the remote
    // read back through the backend: each file's bytes against its entry.
    void roundSavingAfterTheScan(const std::shared_ptr<SyncClient>& client, const QString& vaultId) {
        for (const File& f : files()) write(f.path, scanned(f));
        write(QStringLiteral("index.json.enc"), "x");
        const SecureBytes key = crypto_core::randKey();
        auto codec = std::make_shared<EncryptedIndexCodec>([key] { return given(key); }, [] {});
        VaultSyncService::Config c;
        c.client = client;
        c.indexCodec = codec;
        c.deviceId = QStringLiteral("d1");
        c.vaultId = vaultId;
        c.vaultDir = vault();
        c.hasEncryptedIndex = true;
        bool changed = false;
        c.callbacks.onProgress = [&](int, int, int, int) {
            if (changed) return;
            changed = true;
            for (const File& f : files()) write(f.path, saved(f));
        };
        QStringList errors;
        c.callbacks.onError = [&](const QString& e) { errors << e; };
        VaultSyncService service(std::move(c));
        runSync(service.initialized());
        runSync(service.syncNow());
        ASSERT_TRUE(changed);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

        const RemoteIndexRead index = runSync(client->readIndexJsonWithMeta(vaultId));
        ASSERT_TRUE(index.text);
        const Json entries = runSync(codec->decodeAsync(*index.text))["files"];
        for (const File& f : files()) {
            SCOPED_TRACE(f.what);
            const QString down = tmp.filePath(QStringLiteral("down"));
            QFile::remove(down);
            runSync(client->downloadFile(vaultId, f.path, down));
            QFile got(down);
            ASSERT_TRUE(got.open(QIODevice::ReadOnly));
            const QByteArray bytes = got.readAll();
            // One of the two versions, whole, and the one its entry names.
            EXPECT_TRUE(bytes == scanned(f) || bytes == saved(f)) << bytes.size();
            ASSERT_TRUE(entries.contains(f.path.toStdString()));
            EXPECT_EQ(entries[f.path.toStdString()]["hash"], crypto_core::sha256Hex(bytes).toStdString());
            EXPECT_EQ(entries[f.path.toStdString()]["size"], bytes.size());
        }
    }

    QTemporaryDir tmp;
};

}  // namespace tessik::detail_sync_upload_backends_test

using tessik::detail_sync_upload_backends_test::UploadBackendsTest;

TEST_F(UploadBackendsTest, ALocalFolderHoldsTheVersionItsIndexNames) {
    LocalFolderSyncAdapter::Options o;
    o.stabilityWait = std::chrono::milliseconds(1);
    roundSavingAfterTheScan(std::make_shared<LocalFolderSyncAdapter>(tmp.filePath(QStringLiteral("drive")), o),
                            QStringLiteral("v1"));
}

TEST_F(UploadBackendsTest, AWebDavServerHoldsTheVersionItsIndexNames) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    auto dav = std::make_shared<WebDavClient>(server.vaultsUrl(), server.user, server.password);
    roundSavingAfterTheScan(std::make_shared<WebDavSyncAdapter>(dav), QStringLiteral("v-saved"));
}

TEST_F(UploadBackendsTest, ADropboxAccountHoldsTheVersionItsIndexNames) {
    QProcess server;
    server.start(QStringLiteral("python3"), {testSourcePath(QStringLiteral("core/sync/dropbox_fake_server.py")),
                                             QStringLiteral("app-key"), QStringLiteral("refresh-1")});
    if (!server.waitForStarted(10000)) GTEST_SKIP() << missingPackage("python3", server.errorString());
    ASSERT_TRUE(busy_child::waitForOutput(server)) << server.readAllStandardError().toStdString();
    const QString host = QStringLiteral("http://127.0.0.1:%1").arg(server.readLine().trimmed().toInt());
    const DropboxEndpoints endpoints{QStringLiteral("app-key"), host, host};
    std::shared_ptr<HttpClient> http = createPlatformHttpClient();
    const QString access = runSync(dropbox_auth::refreshAccessToken(QStringLiteral("refresh-1"), endpoints, http));
    DropboxClient::Options o;
    o.endpoints = endpoints;
    o.http = http;
    o.wait = [](std::chrono::milliseconds) { return tessik::detail_sync_upload_backends_test::noWait(); };
    auto refresher = [endpoints, http] {
        return dropbox_auth::refreshAccessToken(QStringLiteral("refresh-1"), endpoints, http);
    };
    auto client = std::make_shared<DropboxClient>(access, std::move(refresher), o);
    roundSavingAfterTheScan(std::make_shared<DropboxSyncAdapter>(client), QStringLiteral("v1"));
    server.kill();
    server.waitForFinished(5000);
}
