#include "core/sync/cloud_registry.h"
#include "core/sync/wizard_password_verifier.h"
#include "dav_fault_proxy.h"
#include "foundation/crypto/key_formats.h"
#include "core/sync/sync_controller.h"
#include "core/sync/vault_sync_config.h"
#include "core/vault/vault_identity.h"
#include "support/apache_dav_server.h"
#include "sync_test_fixture.h"

#include <QtCore/QDir>

namespace tessik::detail_cloud_registry_apache_test {

QCoro::Task<void> noFlush() { co_return; }

QCoro::Task<void> recordName(std::shared_ptr<QStringList> names, QString name) {
    names->append(name);
    co_return;
}

class RegistryApacheTest : public sync_test::SyncFixture {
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
        SyncFixture::SetUp();
        // Each test starts from an empty vaults folder.
        QDir tes(server->davFolder() + QStringLiteral("/TesVaults"));
        for (const QString& e : tes.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            QFileInfo(tes.filePath(e)).isDir() ? (void)QDir(tes.filePath(e)).removeRecursively()
                                               : (void)QFile::remove(tes.filePath(e));
        }
        dav = std::make_shared<WebDavClient>(server->vaultsUrl(), server->user, server->password);
    }
    void TearDown() override {
        if (dav) dav->close();
        controller.reset();
        SyncFixture::TearDown();
    }
    static QByteArray onServer(const QString& rel) {
        QFile f(server->davFolder() + QStringLiteral("/TesVaults/") + rel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString at(qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
    }

    SyncController& makeController() {
        settings.syncProvider = QStringLiteral("webdav");
        settings.webdavUrl = server->baseUrl();
        settings.webdavUser = server->user;
        runSync(keys.savePassword(SyncKeychain::webdavKey(server->baseUrl(), server->user), server->password));
        write(QStringLiteral(".sync/active_vault_id"), "v1");
        VaultSyncConfig on;
        on.enabled = true;
        runSync(on.save(vault));
        SyncControllerConfig c;
        c.getSettings = [this] { return settings; };
        c.getVaultDir = [this]() -> std::optional<QString> { return vault; };
        c.isMounted = [] { return true; };
        c.getMasterKey = [this]() -> std::optional<SecureBytes> { return key; };
        SyncController::Options o;
        o.keychain = &keys;
        o.status = &status;
        o.timers = std::make_shared<ManualTimerSource>(clock);
        o.clock = clock;
        o.preferencesFile = tmp.filePath(QStringLiteral("support/preferences.json"));
        o.preSyncFlush = [] { return noFlush(); };
        controller = std::make_unique<SyncController>(c, o);
        return *controller;
    }

    static inline sync_test::ApacheDavServer* server = nullptr;
    static inline QString startFailure;
    std::shared_ptr<WebDavClient> dav;
    AppSettings settings;
    MemoryKeychain chain;
    SyncKeychain keys{&chain};
    SyncStatusService status;
    std::optional<SecureBytes> key = crypto_core::randKey();
    std::unique_ptr<SyncController> controller;
};

}  // namespace tessik::detail_cloud_registry_apache_test

using tessik::detail_cloud_registry_apache_test::RegistryApacheTest;

TEST_F(RegistryApacheTest, TheRegistryFilesAreWrittenExactlyAndTheNewestRenameWins) {
    CloudRegistry registry(dav, clock);
    const qint64 t0 = kNow;
    VaultMetadata v;
    v.vaultId = QStringLiteral("v1");
    v.displayName = QStringLiteral("Notes");
    v.createdAt = QDateTime::fromMSecsSinceEpoch(t0, Qt::UTC);
    v.lastSyncAt = v.createdAt;
    v.lastSyncDeviceId = QStringLiteral("d1");
    v.lastSyncDeviceName = QStringLiteral("Linux (h)");
    v.displayNameUpdatedAt = QDateTime::fromMSecsSinceEpoch(t0 - 60000, Qt::UTC);
    runSync(registry.registerVault(v));
    EXPECT_EQ(onServer(QStringLiteral(".tessik/registry.json")).toStdString(),
              (QString::fromUtf8(R"({"version":1,"vaults":[{"vaultId":"v1","displayName":"Notes","createdAt":"%1",)"
                                 R"x("lastSyncAt":"%1","lastSyncDeviceId":"d1","lastSyncDeviceName":"Linux (h)",)x"
                                 R"("isEncrypted":true,"displayNameUpdatedAt":"%2"}],"updatedAt":"%1"})")
                   .arg(at(t0), at(t0 - 60000)))
                  .toStdString());

    // An older rename keeps the stored name; the round is still recorded.
    clock->setMs(t0 + 1000);
    runSync(registry.updateVaultSyncInfo(QStringLiteral("v1"), QStringLiteral("d2"), QStringLiteral("Mac (m)"),
                                         QStringLiteral("Older"), QDateTime::fromMSecsSinceEpoch(t0 - 120000, Qt::UTC)));
    std::optional<VaultMetadata> got = runSync(registry.getVault(QStringLiteral("v1")));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->displayName, QStringLiteral("Notes"));
    EXPECT_EQ(got->lastSyncDeviceId, QStringLiteral("d2"));
    EXPECT_EQ(got->lastSyncAt, QDateTime::fromMSecsSinceEpoch(t0 + 1000, Qt::UTC));
    runSync(registry.updateVaultSyncInfo(QStringLiteral("v1"), std::nullopt, std::nullopt, QStringLiteral("Newer"),
                                         QDateTime::fromMSecsSinceEpoch(t0, Qt::UTC)));
    got = runSync(registry.getVault(QStringLiteral("v1")));
    EXPECT_EQ(got->displayName, QStringLiteral("Newer"));
    EXPECT_EQ(got->lastSyncDeviceId, QStringLiteral("d2")) << "an absent device keeps the stored one";
    runSync(registry.updateVaultSyncInfo(QStringLiteral("unknown"), QStringLiteral("d"), std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(runSync(registry.listVaults()).size(), 1);

    // One device entry, registered once, seen again later.
    clock->setMs(t0);
    runSync(registry.registerDevice(QStringLiteral("d1")));
    clock->setMs(t0 + 5000);
    const DeviceInfo again = runSync(registry.registerDevice(QStringLiteral("d1")));
    EXPECT_EQ(again.registeredAt, QDateTime::fromMSecsSinceEpoch(t0, Qt::UTC));
    EXPECT_EQ(onServer(QStringLiteral(".tessik/devices.json")).toStdString(),
              (QString::fromUtf8(R"({"version":1,"devices":[{"deviceId":"d1","deviceName":"%1","platform":"linux",)"
                                 R"("registeredAt":"%2","lastSeenAt":"%3"}],"updatedAt":"%3"})")
                   .arg(DeviceInfo::generateDeviceName(), at(t0), at(t0 + 5000)))
                  .toStdString());
}

TEST_F(RegistryApacheTest, StoredVaultsWithMissingMembersAndDiscoveryOfUnregisteredFolders) {
    CloudRegistry registry(dav, clock);
    // Nothing there: nothing found and nothing written.
    EXPECT_TRUE(runSync(registry.discoverAllVaults()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(server->davFolder() + QStringLiteral("/TesVaults/.tessik/registry.json")));

    runSync(dav->ensureDir(QStringLiteral("Work")));
    runSync(dav->writeText(QStringLiteral("Work/index.json"), "{}"));
    runSync(dav->ensureDir(QStringLiteral("Sealed")));
    runSync(dav->writeText(QStringLiteral("Sealed/index.json"), "{}"));
    runSync(dav->writeText(QStringLiteral("Sealed/mk.json"), "{}"));
    runSync(dav->ensureDir(QStringLiteral("Empty")));
    QMap<QString, bool> found;
    for (const VaultMetadata& m : runSync(registry.discoverAllVaults())) found[m.vaultId] = m.isEncrypted;
    EXPECT_EQ(found, (QMap<QString, bool>{{QStringLiteral("Sealed"), true}, {QStringLiteral("Work"), false}}));
    EXPECT_EQ(runSync(registry.listVaults()).size(), 2) << "the scan is registered";

    runSync(dav->writeText(QString::fromLatin1(CloudRegistry::kRegistryFile), R"({"vaults":[{"vaultId":"bare"}]})"));
    const QList<VaultMetadata> bare = runSync(registry.listVaults());
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare[0].displayName, QStringLiteral("bare"));
    EXPECT_TRUE(bare[0].isEncrypted);
    runSync(dav->writeText(QString::fromLatin1(CloudRegistry::kRegistryFile), "not json"));
    EXPECT_TRUE(runSync(registry.listVaults()).isEmpty());
    runSync(dav->writeText(QString::fromLatin1(CloudRegistry::kRegistryFile), R"({"vaults":{}})"));
    EXPECT_ANY_THROW(runSync(registry.listVaults())) << "a file of the wrong shape is not silently empty";
}

TEST_F(RegistryApacheTest, AWebDavEngineIsRebuiltOnEveryRunAndRegistersTheVaultAndDevice) {
    makeController();
    runSync(controller->configureSyncForCurrentVault());
    ASSERT_NE(controller->service(), nullptr);
    EXPECT_EQ(status.current().status, SyncStatus::synced);
    runSync(controller->configureSyncForCurrentVault());
    EXPECT_EQ(controller->enginesStarted(), 2);

    CloudRegistry registry(dav, clock);
    const std::optional<VaultMetadata> entry = runSync(registry.getVault(QStringLiteral("v1")));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->displayName, QStringLiteral("vault"));
    EXPECT_FALSE(entry->isEncrypted);
    const QString device = runSync(controller->getOrCreateDeviceId());
    EXPECT_EQ(entry->lastSyncDeviceId, device);
    const QList<DeviceInfo> devices = runSync(registry.listDevices());
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].deviceId, device);

    // With only the registry client left, mk.json goes up beside its place first.
    write(QStringLiteral("mk.json"), "{\"salt\":\"s\",\"iter\":1000}");
    controller->stopAllSyncsImmediate();
    ASSERT_NE(runSync(controller->buildSyncClientFromSettings()), nullptr);
    ASSERT_EQ(controller->client(), nullptr);
    runSync(controller->pushMkJson(vault));
    EXPECT_EQ(onServer(QStringLiteral("v1/mk.json")), read(QStringLiteral("mk.json")));
    EXPECT_FALSE(QFileInfo::exists(server->davFolder() + QStringLiteral("/TesVaults/v1/mk.json.tmp")));
}

TEST_F(RegistryApacheTest, OnlyANewerCloudNameReachesTheVault) {
    makeController();
    auto names = std::make_shared<QStringList>();
    controller->onCloudNameNewer = [names](QString name, QDateTime) {
        return tessik::detail_cloud_registry_apache_test::recordName(names, std::move(name));
    };
    struct Case {
        const char* name;
        std::optional<qint64> localAt, cloudAt;
        bool pulled;
    } cases[] = {
        {"no local time", std::nullopt, kNow - 1000, true},
        {"older local time", kNow - 5000, kNow - 1000, true},
        {"newer local time", kNow - 10, kNow - 1000, false},
        {"cloud without a time", std::nullopt, std::nullopt, false},
    };
    CloudRegistry registry(dav, clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        names->clear();
        QFile::remove(vaultLabelMetaPath(vault));
        if (c.localAt) writeVaultLabelMeta(vault, QDateTime::fromMSecsSinceEpoch(*c.localAt, Qt::UTC));
        VaultMetadata v;
        v.vaultId = QStringLiteral("v1");
        v.displayName = QStringLiteral("Cloud name");
        v.createdAt = QDateTime::fromMSecsSinceEpoch(kNow, Qt::UTC);
        if (c.cloudAt) v.displayNameUpdatedAt = QDateTime::fromMSecsSinceEpoch(*c.cloudAt, Qt::UTC);
        runSync(registry.registerVault(v));
        runSync(controller->configureSyncForCurrentVault());
        EXPECT_EQ(*names, c.pulled ? QStringList{QStringLiteral("Cloud name")} : QStringList());
    }
}

namespace tessik::detail_cloud_registry_apache_test {

// A cloud vault "c1" whose password is "pw", and the two operations the home
// page builds on its WebDAV client.
class CloneCheckTest : public RegistryApacheTest {
protected:
    void SetUp() override {
        RegistryApacheTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        params = MkKdfParams::newDefault(1000);
        runSync(dav->ensureDir(QStringLiteral("c1")));
        runSync(dav->writeText(QStringLiteral("c1/mk.json"), json::dump(params.toJson())));
        const SecureBytes k = runSync(crypto_core::deriveMk(QStringLiteral("pw"), params));
        runSync(dav->writeText(QStringLiteral("c1/vault_meta.enc"), crypto_core::encryptTextWithDek(k, QStringLiteral("{}"))));
        write(QStringLiteral("mk.json"), json::dump(params.toJson()));
    }
    clone_check::Download downloadMeta(std::shared_ptr<WebDavClient> c) {
        return [c](QString file) { return c->downloadFile(QStringLiteral("c1/vault_meta.enc"), file); };
    }
    clone_check::ListNotes listNotes(std::shared_ptr<WebDavClient> c) {
        return [c] { return c->listDirectory(QStringLiteral("c1/notes")); };
    }
    clone_check::DownloadRemote downloadRemote() {
        std::shared_ptr<WebDavClient> c = dav;
        return [c](QString remote, QString file) { return c->downloadFile(remote, file); };
    }
    CloudClonePreflight preflight(std::shared_ptr<WebDavClient> c) {
        return runSync(clone_check::preflightCloudClone(downloadMeta(c), listNotes(c), tempFile));
    }
    std::optional<QString> check(const QString& password, bool confirmedEmpty = false) {
        return runSync(clone_check::verifyVaultPasswordViaCloudMeta(downloadRemote(), path(QStringLiteral("mk.json")), password,
                                                                    path(QStringLiteral(".sync")), QStringLiteral("c1"),
                                                                    QStringLiteral("wrong"), confirmedEmpty));
    }
    void expectNoTemporaries() {
        for (const QString& f : {tempFile, tempFile + QStringLiteral(".sync.tmp"), path(QStringLiteral(".sync/verify.tmp")),
                                 path(QStringLiteral(".sync/verify.tmp.sync.tmp"))}) {
            EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
        }
    }

    MkKdfParams params;
    QString tempFile = path(QStringLiteral(".sync/preflight_meta.tmp"));
};

}  // namespace tessik::detail_cloud_registry_apache_test

using tessik::detail_cloud_registry_apache_test::CloneCheckTest;

TEST_F(CloneCheckTest, ThePreflightSortsTheCloudVaultIntoFourOutcomes) {
    EXPECT_EQ(preflight(dav), CloudClonePreflight::verifyAgainstMeta) << "metadata without notes";
    expectNoTemporaries();

    runSync(dav->deleteRemote(QStringLiteral("c1/vault_meta.enc")));
    EXPECT_EQ(preflight(dav), CloudClonePreflight::confirmEmptyVault) << "no notes folder";
    runSync(dav->ensureDir(QStringLiteral("c1/notes")));
    runSync(dav->writeText(QStringLiteral("c1/notes/a.json"), "{}"));
    runSync(dav->writeText(QStringLiteral("c1/notes/b.txt"), "x"));
    runSync(dav->ensureDir(QStringLiteral("c1/notes/sub.json.enc.d")));
    EXPECT_EQ(preflight(dav), CloudClonePreflight::confirmEmptyVault) << "no note files";
    runSync(dav->writeText(QStringLiteral("c1/notes/n1.json.enc"), "sealed"));
    EXPECT_EQ(preflight(dav), CloudClonePreflight::blockMissingMeta);
    expectNoTemporaries();

    // Rejected credentials are not an empty vault.
    auto stranger = std::make_shared<WebDavClient>(server->vaultsUrl(), server->user, QStringLiteral("nope"));
    EXPECT_EQ(preflight(stranger), CloudClonePreflight::blockUnknown);

    // A server error on either request.
    sync_test::DavFaultProxy proxy(server->port());
    auto proxied = std::make_shared<WebDavClient>(QStringLiteral("http://127.0.0.1:%1/TesVaults/").arg(proxy.port()),
                                                  server->user, server->password);
    runSync(dav->writeText(QStringLiteral("c1/vault_meta.enc"), "sealed"));
    proxy.arm(sync_test::DavFaultProxy::Fault::answer500, "GET", QStringLiteral("vault_meta.enc"));
    EXPECT_EQ(preflight(proxied), CloudClonePreflight::blockUnknown);
    runSync(dav->deleteRemote(QStringLiteral("c1/vault_meta.enc")));
    sync_test::DavFaultProxy listing(server->port());
    auto listed = std::make_shared<WebDavClient>(QStringLiteral("http://127.0.0.1:%1/TesVaults/").arg(listing.port()),
                                                 server->user, server->password);
    listing.arm(sync_test::DavFaultProxy::Fault::answer500, "PROPFIND", QStringLiteral("notes"));
    EXPECT_EQ(preflight(listed), CloudClonePreflight::blockUnknown);
    EXPECT_TRUE(listing.fired());
    expectNoTemporaries();
}

TEST_F(CloneCheckTest, OnlyTheVaultsOwnPasswordIsAcceptedAndVanishedMetadataAcceptsNothing) {
    ASSERT_EQ(preflight(dav), CloudClonePreflight::verifyAgainstMeta);
    EXPECT_EQ(check(QStringLiteral("pw")), std::nullopt);
    EXPECT_EQ(check(QStringLiteral("nope")), QStringLiteral("wrong"));
    EXPECT_EQ(check(QStringLiteral("pw ")), QStringLiteral("wrong")) << "a trailing space is another password";
    expectNoTemporaries();

    // Gone after the preflight saw it: nothing can be checked, so nothing passes.
    runSync(dav->deleteRemote(QStringLiteral("c1/vault_meta.enc")));
    EXPECT_EQ(check(QStringLiteral("anything")), QStringLiteral("wrong"));
    // An empty vault the user confirmed takes the password it is given.
    EXPECT_EQ(check(QStringLiteral("anything"), true), std::nullopt);

    write(QStringLiteral("mk.json"), "{\"salt\":");
    EXPECT_EQ(check(QStringLiteral("pw"), true), QStringLiteral("wrong")) << "a corrupt key file";
    expectNoTemporaries();
}
