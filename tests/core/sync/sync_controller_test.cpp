#include "core/sync/local_folder_sync_adapter.h"
#include "core/sync/sync_controller.h"
#include "core/sync/vault_sync_config.h"
#include "core/vault/vault_identity.h"
#include "platform/preferences.h"
#include "services/notifications/reminder_store.h"
#include "sync_test_fixture.h"

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtTest/QTest>

#include <functional>

using namespace std::chrono_literals;

namespace tessik::detail_sync_controller_test {

QCoro::Task<void> awaitGate(QFuture<void> gate) {
    if (!gate.isFinished()) co_await gate;
}

QCoro::Task<std::shared_ptr<SyncClient>> gatedClient(QFuture<void> gate, std::shared_ptr<SyncClient> client) {
    co_await awaitGate(gate);
    co_return client;
}

QCoro::Task<QString> fingerprintNow(QString folder) { co_return fingerprintOf(folder); }

QCoro::Task<void> noOp() { co_return; }

QCoro::Task<void> markDone(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QCoro::Task<void> recordName(QStringList* names, QString name) {
    names->append(name);
    co_return;
}

class ControllerTest : public sync_test::SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        openVault = vault;
        settings.syncProvider = QStringLiteral("local_folder");
        settings.localFolderPath = remoteRoot;
        QDir().mkpath(remoteRoot);
        write(QStringLiteral(".sync/active_vault_id"), "v1");
        enable();
    }
    void TearDown() override {
        controller.reset();
        SyncFixture::TearDown();
    }

    void enable(bool on = true) {
        VaultSyncConfig c;
        c.enabled = on;
        runSync(c.save(vault));
    }

    SyncControllerConfig config() {
        SyncControllerConfig c;
        c.getSettings = [this] { return settings; };
        c.getVaultDir = [this]() -> std::optional<QString> {
            ++vaultDirReads;
            return openVault;
        };
        c.fingerprintOf = [](QString folder) { return fingerprintNow(std::move(folder)); };
        c.isMounted = [this] { return mounted; };
        c.getMasterKey = [this]() -> std::optional<SecureBytes> { return key; };
        c.onLog = [this](const QString& m) { logs << m; };
        c.onError = [this](const QString& m) { errors << m; };
        return c;
    }
    SyncController::Options options() {
        SyncController::Options o;
        o.status = &status;
        o.timers = timers;
        o.clock = clock;
        o.preferencesFile = tmp.filePath(QStringLiteral("support/preferences.json"));
        o.preSyncFlush = [] { return noOp(); };
        o.afterNextFrame = [this](std::function<void()> f) { frames.append(std::move(f)); };
        return o;
    }
    SyncController& make(SyncController::Options o) {
        controller = std::make_unique<SyncController>(config(), std::move(o));
        return *controller;
    }
    SyncController& make() { return make(options()); }
    // Builds every engine over the in-memory remote, each build waiting for `gate`.
    SyncController& makeOverMemory() {
        SyncController::Options o = options();
        o.buildClient = [this] {
            ++builds;
            return gatedClient(gate, client);
        };
        return make(std::move(o));
    }
    void configure() { runSync(controller->configureSyncForCurrentVault()); }

    QString remoteRoot = tmp.filePath(QStringLiteral("drive"));
    AppSettings settings;
    std::optional<QString> openVault;
    bool mounted = true;
    int vaultDirReads = 0;
    int builds = 0;
    std::optional<SecureBytes> key = crypto_core::randKey();
    QFuture<void> gate = QtFuture::makeReadyFuture();
    QList<std::function<void()>> frames;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>(clock);
    SyncStatusService status;
    std::unique_ptr<SyncController> controller;
};

}  // namespace tessik::detail_sync_controller_test

using tessik::detail_sync_controller_test::ControllerTest;

TEST_F(ControllerTest, CallsDuringARunFoldIntoOneReRunAndNoneOnceTheHomePageIsGone) {
    for (const bool stillMounted : {true, false}) {
        SCOPED_TRACE(stillMounted ? "mounted" : "gone");
        builds = 0;
        QPromise<void> release;
        release.start();
        gate = release.future();
        makeOverMemory();
        QCoro::Task<void> first = controller->configureSyncForCurrentVault();
        EXPECT_EQ(builds, 1);
        // Both return at once, before the first run ends.
        runSync(controller->configureSyncForCurrentVault());
        runSync(controller->configureSyncForCurrentVault());
        EXPECT_EQ(builds, 1);
        mounted = stillMounted;
        release.finish();
        runSync(std::move(first));
        EXPECT_EQ(builds, stillMounted ? 2 : 1);
        mounted = true;
    }
}

TEST_F(ControllerTest, ADeferredRunOnlySchedulesAnotherAfterTheNextFramePlus150Ms) {
    makeOverMemory();
    controller->setDeferSyncNextRun();
    configure();
    EXPECT_EQ(vaultDirReads, 0);
    EXPECT_EQ(builds, 0);
    ASSERT_EQ(frames.size(), 1);
    frames.takeFirst()();
    timers->advance(149ms);
    EXPECT_EQ(builds, 0);
    timers->advance(1ms);
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller->service() && !controller->configuring(); }, 5000));
    EXPECT_EQ(status.current().status, SyncStatus::synced);
    EXPECT_EQ(builds, 1);

    // Stopping clears a deferral asked for before.
    controller->setDeferSyncNextRun();
    controller->stopAllSyncsImmediate();
    configure();
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_EQ(builds, 2);
}

TEST_F(ControllerTest, TheVaultIdComesFromTheActiveIdThenTheKeyGuardThenTheKeyFile) {
    struct Case {
        const char* name;
        QByteArray activeId, keyguardId, mkJson;
        QString expected;  // "" publishes not configured
    } cases[] = {
        {"active id", " act-1\n", "kg-1", "{}", QStringLiteral("act-1")},
        {"key guard", "", " kg-1 ", "{}", QStringLiteral("kg-1")},
        {"key file", "", "", "{\"salt\":\"x\"}", sync_test::sha256Hex("{\"salt\":\"x\"}")},
        {"nothing", "", "", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {".sync/active_vault_id", ".keyguard/vault_id", "mk.json"}) QFile::remove(path(QLatin1String(f)));
        if (!c.activeId.isEmpty()) write(QStringLiteral(".sync/active_vault_id"), c.activeId);
        if (!c.keyguardId.isEmpty()) write(QStringLiteral(".keyguard/vault_id"), c.keyguardId);
        if (!c.mkJson.isEmpty()) write(QStringLiteral("mk.json"), c.mkJson);
        makeOverMemory();
        configure();
        if (c.expected.isEmpty()) {
            EXPECT_EQ(controller->service(), nullptr);
            EXPECT_EQ(status.current().status, SyncStatus::notConfigured);
        } else {
            ASSERT_NE(controller->service(), nullptr);
            EXPECT_EQ(controller->currentVaultId(), c.expected);
            EXPECT_EQ(status.current().status, SyncStatus::synced);
            // The first round fixes the id it used.
            EXPECT_EQ(read(QStringLiteral(".sync/active_vault_id")), c.expected.toUtf8());
        }
        controller.reset();
    }
}

TEST_F(ControllerTest, ALocalFolderEngineIsKeptAndAnotherProviderOrSwitchingOffEndsIt) {
    make();
    configure();
    ASSERT_NE(controller->service(), nullptr);
    EXPECT_EQ(controller->enginesStarted(), 1);
    EXPECT_TRUE(QFileInfo::exists(remoteRoot + QStringLiteral("/.tessik_sync_root.json")));
    configure();
    EXPECT_EQ(controller->enginesStarted(), 1) << "the same vault and id keep their engine";
    EXPECT_EQ(status.current().status, SyncStatus::synced) << "and the status its last outcome";

    settings.syncProvider = QStringLiteral("none");
    configure();
    EXPECT_EQ(controller->service(), nullptr);
    EXPECT_FALSE(controller->currentVaultPath().has_value());
    EXPECT_EQ(status.current().status, SyncStatus::notConfigured);
    EXPECT_EQ(controller->statusString(), std::nullopt);

    settings.syncProvider = QStringLiteral("local_folder");
    configure();
    EXPECT_EQ(controller->enginesStarted(), 2);
    enable(false);
    configure();
    EXPECT_EQ(controller->service(), nullptr);
    EXPECT_EQ(status.current().status, SyncStatus::notConfigured);

    // A folder that is gone builds no backend.
    enable(true);
    settings.localFolderPath = tmp.filePath(QStringLiteral("missing"));
    configure();
    EXPECT_EQ(controller->service(), nullptr);
    EXPECT_EQ(status.current().status, SyncStatus::notConfigured);
}

// A run that keeps the engine (a Sync Now pressed while the switch's own run
// was still saving, say) shows "connecting" while it builds the backend, and
// then the engine's state again: left standing, the sync section read "Sync
// Not Enabled" until the next round, and a journey waiting for "Synced" after
// its Sync Now waited in vain.
TEST_F(ControllerTest, ARunThatKeepsTheEngineGivesTheStatusBackUnlessARoundPublishedMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(SyncStatusService&)> before;     // the engine's last outcome
        std::function<void(SyncStatusService&)> meanwhile;  // published while the run builds
        SyncStatus expected;
    } cases[] = {
        {"synced", [](SyncStatusService&) {}, {}, SyncStatus::synced},
        {"failed", [](SyncStatusService& s) { s.setError(QStringLiteral("Server error")); }, {}, SyncStatus::error},
        {"a round still running", [](SyncStatusService& s) { s.setSyncing(1, 0); }, {}, SyncStatus::syncing},
        {"a round ended meanwhile", [](SyncStatusService& s) { s.setSyncing(); },
         [](SyncStatusService& s) { s.setConflict(2); }, SyncStatus::conflict},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gate = QtFuture::makeReadyFuture();
        makeOverMemory();
        configure();
        ASSERT_NE(controller->service(), nullptr);
        c.before(status);
        const SyncStatusState last = status.current();

        QPromise<void> release;
        release.start();
        gate = release.future();
        QCoro::Task<void> again = controller->configureSyncForCurrentVault();
        EXPECT_EQ(status.current().status, SyncStatus::connecting);
        if (c.meanwhile) c.meanwhile(status);
        const SyncStatusState published = status.current();
        release.finish();
        runSync(std::move(again));

        EXPECT_EQ(controller->enginesStarted(), 1);
        const SyncStatusState& now = status.current();
        EXPECT_EQ(now.status, c.expected);
        const SyncStatusState& kept = c.meanwhile ? published : last;
        EXPECT_EQ(now.errorMessage, kept.errorMessage);
        EXPECT_EQ(now.lastSyncAt, kept.lastSyncAt);
        EXPECT_EQ(now.conflictCount, kept.conflictCount);
        EXPECT_EQ(now.pendingUploads, kept.pendingUploads);
        EXPECT_EQ(controller->lastSyncTime().has_value(), c.expected == SyncStatus::synced);
        controller.reset();
    }
}

TEST_F(ControllerTest, TheFirstRoundPublishesConflictsOrSyncedAndRefreshesConflictPaths) {
    auto conflict = [](const char* original, bool resolved) {
        ConflictRecord r;
        r.originalPath = QString::fromLatin1(original);
        r.conflictPath = QStringLiteral("/c/") + r.originalPath;
        r.timestamp = 1;
        r.resolved = resolved;
        return r.toJson();
    };
    Json records = Json::array();
    records.push_back(conflict("notes/a.json.enc", false));
    records.push_back(conflict("notes/b.json.enc", false));
    records.push_back(conflict("notes/c.json.enc", true));
    write(QStringLiteral(".sync/conflicts.json"), json::dump(records));
    makeOverMemory();
    configure();
    EXPECT_EQ(status.current().status, SyncStatus::conflict);
    EXPECT_EQ(status.current().conflictCount, 2);
    EXPECT_EQ(controller->statusString(), QStringLiteral("conflict"));

    runSync(controller->refreshConflictPaths());
    EXPECT_TRUE(controller->hasConflict(vault + QStringLiteral("/notes/a.json.enc")));
    EXPECT_FALSE(controller->hasConflict(vault + QStringLiteral("/notes/c.json.enc"))) << "resolved";
    const std::optional<ConflictRecord> found =
        runSync(controller->findConflictForNote(vault + QStringLiteral("/notes/b.json.enc")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->originalPath, QStringLiteral("notes/b.json.enc"));

    QFile::remove(path(QStringLiteral(".sync/conflicts.json")));
    controller->stopAllSyncsImmediate();
    configure();
    EXPECT_EQ(status.current().status, SyncStatus::synced);
    EXPECT_EQ(controller->lastSyncTime(), status.current().lastSyncAt);
    EXPECT_EQ(controller->statusString(), QStringLiteral("idle"));
}

TEST_F(ControllerTest, AVaultWithASealedIndexUploadsItsKeyFileWhenTheRemoteLacksOne) {
    write(QStringLiteral("index.json.enc"), "sealed");
    write(QStringLiteral("mk.json"), "{\"salt\":\"s\",\"iter\":1000}");
    write(QStringLiteral(".sync/active_vault_id"), "v1");
    makeOverMemory();
    configure();
    EXPECT_EQ(remote().files.value(QStringLiteral("mk.json")), read(QStringLiteral("mk.json")));

    // Without a sealed index here nothing is pushed.
    controller.reset();
    remote().files.remove(QStringLiteral("mk.json"));
    QFile::remove(path(QStringLiteral("index.json.enc")));
    makeOverMemory();
    configure();
    EXPECT_FALSE(remote().files.contains(QStringLiteral("mk.json")));
}

TEST_F(ControllerTest, WaitingForARoundEndsWithItOrAfterTenSeconds) {
    makeOverMemory();
    runSync(controller->waitForActiveSyncToFinish());  // no engine: at once
    configure();
    runSync(controller->waitForActiveSyncToFinish());  // no round: at once

    // A round that hangs in its flush.
    QPromise<void> hang;
    hang.start();
    SyncController::Options o = options();
    QFuture<void> hung = hang.future();
    o.preSyncFlush = [hung] { return tessik::detail_sync_controller_test::awaitGate(hung); };
    o.buildClient = [this] { return tessik::detail_sync_controller_test::gatedClient(gate, client); };
    make(std::move(o));
    QCoro::Task<void> configuring = controller->configureSyncForCurrentVault();
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller->service() && controller->service()->runningRound(); }, 5000));
    auto waited = std::make_shared<bool>(false);
    QCoro::Task<void> waiting = tessik::detail_sync_controller_test::markDone(controller->waitForActiveSyncToFinish(), waited);
    timers->advance(9999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(*waited);
    timers->advance(1ms);
    ASSERT_TRUE(QTest::qWaitFor([waited] { return *waited; }, 2000));

    // Stopping publishes disconnected; the hung round's end changes nothing.
    controller->stopAllSyncsImmediate();
    EXPECT_EQ(status.current().status, SyncStatus::disconnected);
    EXPECT_EQ(controller->statusString(), std::nullopt);
    hang.finish();
    runSync(std::move(configuring));
    EXPECT_EQ(status.current().status, SyncStatus::disconnected);
    EXPECT_EQ(controller->service(), nullptr);
}

TEST_F(ControllerTest, StoppingWithoutAnEngineStillSaysDisconnectedAndTheNextRunStartsAnew) {
    makeOverMemory();
    controller->stopAllSyncsImmediate();
    EXPECT_EQ(status.current().status, SyncStatus::disconnected);
    configure();
    EXPECT_NE(controller->service(), nullptr);
    const int generation = sync_generation::current();
    controller->stopAllSyncsImmediate();
    EXPECT_EQ(sync_generation::current(), generation + 1);
    EXPECT_EQ(controller->currentVaultId(), QStringLiteral("v1")) << "stopping keeps what was in sync";
    configure();
    EXPECT_EQ(controller->enginesStarted(), 2);
}

TEST_F(ControllerTest, TheDeviceIdIsMadeOnceInBase36AndSharedByEveryController) {
    make();
    const QString id = runSync(controller->getOrCreateDeviceId());
    EXPECT_EQ(id, QString::number(sync_test::SyncFixture::kNow, 36));
    EXPECT_EQ(Preferences(options().preferencesFile).value(QStringLiteral("sync_device_id_v1")), id);
    clock->setMs(kNow + 5000);
    make();
    EXPECT_EQ(runSync(controller->getOrCreateDeviceId()), id);
}

// A sync folder's registry names its vaults; only plain ids with a folder
// of their own there are offered, whatever the file says.
TEST(SyncFolderRegistry, ListsTheVaultsWhoseFoldersAreThere) {
    QTemporaryDir root;
    const QDir dir(root.path());
    for (const char* id : {"v-one", "v-two"}) ASSERT_TRUE(dir.mkpath(QString::fromLatin1(id)));
    QDir(root.path() + QStringLiteral("/..")).mkpath(QStringLiteral("outside"));
    auto write = [&](const QByteArray& text) {
        QFile f(dir.filePath(QString::fromLatin1(SyncController::kSentinelFile)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    EXPECT_TRUE(SyncController::readSentinelVaults(root.path()).isEmpty()) << "no registry";
    write("not json");
    EXPECT_TRUE(SyncController::readSentinelVaults(root.path()).isEmpty());
    write(R"({"formatVersion":1,"vaults":{
        "v-two":{"displayName":"Travel","isEncrypted":false,"lastSyncAt":"2026-12-01T10:00:00.000Z"},
        "gone":{"displayName":"Gone"},
        "..":{"displayName":"Up"},
        "../outside":{"displayName":"Out"},
        "v-one":{"displayName":"  "},
        "":{"displayName":"Blank"}}})");
    const QList<VaultMetadata> listed = SyncController::readSentinelVaults(root.path());
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].vaultId, QStringLiteral("v-two"));
    EXPECT_EQ(listed[0].displayName, QStringLiteral("Travel"));
    EXPECT_FALSE(listed[0].isEncrypted);
    ASSERT_TRUE(listed[0].lastSyncAt.has_value());
    EXPECT_EQ(listed[0].lastSyncAt->date(), QDate(2026, 12, 1));
    EXPECT_EQ(listed[1].vaultId, QStringLiteral("v-one"));
    EXPECT_EQ(listed[1].displayName, QStringLiteral("v-one")) << "a blank name shows the id";
    EXPECT_TRUE(listed[1].isEncrypted) << "encrypted unless the registry says otherwise";
}

TEST_F(ControllerTest, TheSentinelIsWrittenOnceAndKeepsOtherVaults) {
    write(QStringLiteral(".sync/active_vault_id"), "v1");
    write(QStringLiteral(".sync/vault.label"), " Travel \n");
    make();
    const QString sentinel = remoteRoot + QStringLiteral("/.tessik_sync_root.json");
    runSync(controller->ensureSentinelFile(remoteRoot));
    const std::string at = "2025-06-15T15:06:40.000Z";  // kNow
    const QString device = QString::number(kNow, 36);
    const QByteArray made = QByteArray(R"({"formatVersion":1,"app":"TessikNotes","createdAt":")") + at.c_str() +
                            R"(","lastAccessDeviceId":")" + device.toLatin1() + R"(","lastAccessAt":")" + at.c_str() +
                            R"(","vaults":{}})";
    EXPECT_EQ(tessik::detail_sync_controller_test::fileBytes(sentinel).toStdString(), made.toStdString());

    // Another vault's entry and an unknown member stay; createdAt is kept.
    QFile f(sentinel);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"formatVersion":1,"createdAt":"2020-01-01T00:00:00.000Z","extra":7,"vaults":{"other":{"displayName":"O"}}})");
    f.close();
    runSync(controller->ensureSentinelFile(remoteRoot));
    EXPECT_TRUE(tessik::detail_sync_controller_test::fileBytes(sentinel).contains("\"extra\":7")) << "an existing sentinel is left alone";
    clock->setMs(kNow + 1);
    configure();
    const QByteArray updated =
        QByteArray(R"({"formatVersion":1,"createdAt":"2020-01-01T00:00:00.000Z","extra":7,)"
                   R"("vaults":{"other":{"displayName":"O"},"v1":{"displayName":"Travel","isEncrypted":false,)"
                   R"("lastSyncAt":"2025-06-15T15:06:40.001Z"}},"app":"TessikNotes","lastAccessDeviceId":")") +
        device.toLatin1() + R"(","lastAccessAt":"2025-06-15T15:06:40.001Z"})";
    EXPECT_EQ(tessik::detail_sync_controller_test::fileBytes(sentinel).toStdString(), updated.toStdString());
}

TEST_F(ControllerTest, BaseUrlsAreMendedToOneSyncRoot) {
    const QString clean = QStringLiteral("https://dav.example.com/remote/TesVaults/");
    for (const QString& typed : {QStringLiteral("https://dav.example.com/remote/"),
                                 QStringLiteral(" https：／／dav．example．com／remote "),
                                 QStringLiteral("https://dav.example.com\\remote")}) {
        EXPECT_EQ(SyncController::syncRootOf(typed), clean) << typed.toStdString();
    }
}

TEST_F(ControllerTest, DropboxAndLocalFoldersRegisterNothingInACloudRegistry) {
    make();
    for (const char* provider : {"dropbox", "local_folder"}) {
        settings.syncProvider = QString::fromLatin1(provider);
        EXPECT_EQ(runSync(controller->buildWebDavClient()), nullptr);
        runSync(controller->registerVaultInCloud(QStringLiteral("n"), std::nullopt, QStringLiteral("v1")));
        EXPECT_EQ(runSync(controller->pullCloudDisplayName(QStringLiteral("v1"))), std::nullopt);
    }
}

TEST_F(ControllerTest, ARoundReloadsTheReminderFilesItBrought) {
    runSync(ReminderStore::instance().init(vault, false));
    ASSERT_EQ(ReminderStore::instance().count(), 0);
    // What another device's reminder looks like once the round has laid it down.
    StandaloneReminder r;
    r.id = QStringLiteral("rem_from_laptop");
    r.title = QStringLiteral("Call the printer");
    r.startMs = 1'800'000'000'000;
    write(QStringLiteral("reminders/rem_from_laptop.json"), json::dump(r.toJson()));
    makeOverMemory();
    configure();
    const std::optional<StandaloneReminder> got = ReminderStore::instance().get(QStringLiteral("rem_from_laptop"));
    ReminderStore::instance().dispose();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->title, QStringLiteral("Call the printer"));
}
