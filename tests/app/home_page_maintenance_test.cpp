// The home page's side of the vault center on a real vault: the trash
// actions and the rescan after each, the unlock modes and what they keep,
// the password change, the WebDAV account tested against Apache, and a vault
// of that account cloned from Apache as the cloud sync wizard's answer.
#include "support/apache_dav_server.h"
#include "app/maintenance_wiring_fixture.h"
#include "core/unlock_throttle/unlock_throttle.h"
#include "core/vault/vault_folder_checks.h"
#include "platform/file_open_dialog.h"
#include "platform/folder_picker.h"
#include "core/vault/vault_identity.h"
#include "support/event_wait.h"
#include "support/qt_printers.h"
#include "ui/backup/maintenance_center.h"
#include "ui/sync/cloud_sync_wizard.h"
#include "app/home_page/home_page_tabs.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include "services/enc_store/vault_trash.h"

#include <QtCore/QDateTime>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <functional>

namespace tessik::detail_home_page_maintenance_test {

TEST_F(MaintenanceWiringTest, TrashActionsChangeTheVaultAndRescanTheLibrary) {
    const QString a = newNote(QStringLiteral("Alpha"));
    const QString b = newNote(QStringLiteral("Beta"));
    ASSERT_EQ(page->listedNoteCount(), 2);
    runSync(vault->repo()->trash().moveToTrash(a));
    runSync(vault->repo()->trash().moveToTrash(b));
    runSync(page->part<HomePageLibrary>()->scan());
    ASSERT_EQ(page->listedNoteCount(), 0);

    const QList<TrashItem> items = runSync(maintenance->loadTrash());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ((QSet<QString>{items[0].title, items[1].title}), (QSet<QString>{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

    // The center is open on its trash while the user restores.
    std::unique_ptr<MaintenanceCenterState> center;
    HomePageMaintenance::Views views = maintenanceViews;
    views.center = [&](std::optional<QString> section, MaintenanceCenterValues values, MaintenanceCenterCallbacks cb) {
        center = std::make_unique<MaintenanceCenterState>(std::move(section), std::move(values), std::move(cb));
        return center.get();
    };
    maintenance->setViews(views);
    runSync(maintenance->openMaintenanceCenter(QStringLiteral("trash")));
    ASSERT_TRUE(center);
    EXPECT_EQ(center->values().noteCount, 0);

    runSync(maintenance->restoreTrashItem(a));
    EXPECT_EQ(page->listedNoteCount(), 1) << "the library follows the restore";
    EXPECT_EQ(center->values().noteCount, 1) << "the open center's count follows it too";
    runSync(maintenance->deleteTrashItem(b));
    EXPECT_TRUE(runSync(maintenance->loadTrash()).isEmpty());
    EXPECT_ANY_THROW(runSync(maintenance->restoreTrashItem(b))) << "a note deleted for ever cannot come back";

    runSync(vault->repo()->trash().moveToTrash(a));
    runSync(maintenance->emptyTrash());
    EXPECT_TRUE(runSync(maintenance->loadTrash()).isEmpty());
    EXPECT_EQ(page->listedNoteCount(), 0);
    EXPECT_EQ(center->values().noteCount, 0);
    center->closeFromOwner();
}

TEST_F(MaintenanceWiringTest, UnlockModesKeepThePasswordOnlyWhereItLasts) {
    EXPECT_TRUE(runSync(maintenance->unlockModeChanged(QStringLiteral("password")))) << "the mode already set";

    // An in-memory keychain would forget the password at the next start.
    EXPECT_FALSE(runSync(maintenance->unlockModeChanged(QStringLiteral("trust_device"))));
    EXPECT_EQ(app->settings().getUnlockModeForVault(folder), QStringLiteral("password"));
    EXPECT_EQ(page->snack()->text(),
              QStringLiteral("No secure store is available on this device, so the vault password cannot be remembered"));
    EXPECT_EQ(plainChain.size(), 0);

    // Biometrics are not supported here.
    EXPECT_FALSE(runSync(maintenance->unlockModeChanged(QStringLiteral("biometric"))));

    LastingKeychain lasting;
    VaultKeychain lastingKeys(&lasting);
    HomePageVault::Deps d;
    d.documentsDir = docs.path();
    d.repoOptions = maintenanceKeys();
    d.registry = registry.get();
    d.settings = &file.store;
    d.keychain = &lastingKeys;
    d.askUnlock = [this](VaultUnlockPrompt) -> QCoro::Task<std::optional<QString>> { co_return typed; };
    vault->setDeps(d);
    EXPECT_TRUE(runSync(maintenance->unlockModeChanged(QStringLiteral("trust_device"))));
    EXPECT_EQ(app->settings().getUnlockModeForVault(folder), QStringLiteral("trust_device"));
    EXPECT_EQ(runSync(lastingKeys.readPassword(folder)), kMaintenancePassword);

    // Back to "password": the kept copy goes.
    EXPECT_TRUE(runSync(maintenance->unlockModeChanged(QStringLiteral("password"))));
    EXPECT_EQ(runSync(lastingKeys.readPassword(folder)), std::nullopt);
    vault->setDeps({});
}

TEST_F(MaintenanceWiringTest, AfterAPasswordChangeOnlyTheNewOneOpensTheVault) {
    runSync(maintenance->changeMasterPasswordFlow());
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_TRUE(alerts.last().startsWith(QStringLiteral("Password Changed|"))) << alerts.last().toStdString();
    EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(folder, newAnswer)));
    EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(folder, kMaintenancePassword)));
    EXPECT_EQ(vault->repo()->hint(), QStringLiteral("the new hint"));

    // Cancelled at the first step: nothing changes.
    alerts.clear();
    currentAnswer.reset();
    runSync(maintenance->changeMasterPasswordFlow());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(folder, newAnswer)));
}

TEST_F(MaintenanceWiringTest, TestAndConnectAgainstApache) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    const QString url = server.baseUrl();

    // No password typed and none kept.
    try {
        runSync(maintenance->testAndConnect(url, server.user, QStringLiteral("   ")));
        ADD_FAILURE() << "connected without a password";
    } catch (const AppError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("Please enter or save a password first"));
        EXPECT_EQ(e.zh(), QStringLiteral("请先输入或保存密码"));
    }
    // A wrong password: the server's 401, and nothing stored.
    EXPECT_ANY_THROW(runSync(maintenance->testAndConnect(url, server.user, QStringLiteral("wrong"))));
    EXPECT_FALSE(app->settings().webdavUrl.has_value());
    EXPECT_FALSE(VaultSyncConfig::loadSync(folder).enabled);

    // The sync command sets nothing up; Sync Now without a controller does,
    // which without an account stays off.
    runSync(maintenance->syncCommand());
    ASSERT_TRUE(maintenance->existingSyncController());
    EXPECT_EQ(maintenance->existingSyncController()->service(), nullptr);
    runSync(maintenance->syncNow());
    ASSERT_TRUE(maintenance->existingSyncController());
    EXPECT_EQ(maintenance->existingSyncController()->service(), nullptr);

    newNote(QStringLiteral("Travels"));
    runSync(maintenance->testAndConnect(QStringLiteral(" ") + url, server.user + QStringLiteral(" "), server.password));
    settleSync();
    EXPECT_EQ(app->settings().webdavUrl, url);
    EXPECT_EQ(app->settings().webdavUser, server.user);
    EXPECT_EQ(app->settings().syncProvider, QStringLiteral("webdav"));
    EXPECT_EQ(runSync(SyncKeychain::instance().readPassword(SyncKeychain::webdavKey(url, server.user))), server.password);
    EXPECT_TRUE(VaultSyncConfig::loadSync(folder).enabled);
    EXPECT_EQ(page->snack()->text(), QStringLiteral("Sync configured. Starting first sync…"));
    SyncController* sync = maintenance->existingSyncController();
    ASSERT_TRUE(sync && sync->service());
    QStringList log;
    for (const SyncActivityEntry& e : sync->activityEntries()) log << e.message;
    EXPECT_EQ(sync->statusString(), QStringLiteral("idle")) << log.join(QLatin1Char('\n')).toStdString();
    bool uploaded = false;
    for (const SyncActivityEntry& e : sync->activityEntries()) uploaded = uploaded || e.type == SyncActivityType::upload;
    EXPECT_TRUE(uploaded);

    // The global sync command runs a round on the engine there is, setting
    // nothing up again: the next note goes up.
    const int engines = sync->enginesStarted();
    const QString later = newNote(QStringLiteral("Later"));
    runSync(maintenance->syncCommand());
    EXPECT_EQ(sync->enginesStarted(), engines);
    bool laterUp = false;
    for (const SyncActivityEntry& e : sync->activityEntries()) {
        laterUp = laterUp || (e.type == SyncActivityType::upload && e.message.contains(later));
    }
    EXPECT_TRUE(laterUp);

    // An interval change stores the interval and starts a new engine.
    const int built = sync->enginesStarted();
    runSync(maintenance->syncConfigChanged(std::nullopt, 120, std::nullopt));
    EXPECT_EQ(VaultSyncConfig::loadSync(folder).intervalSeconds, 120);
    EXPECT_EQ(sync->enginesStarted(), built + 1);
    EXPECT_TRUE(sync->service());

    // The kept password is used when the field is left empty.
    runSync(maintenance->testAndConnect(url, server.user, QString()));
    settleSync();
    EXPECT_EQ(page->snack()->text(), QStringLiteral("Sync configured. Starting first sync…"));

    // The page moves to another vault: the engine of this one ends.
    page->setVaultFolder(QDir(vaults.path()).filePath(QStringLiteral("Other")));
    EXPECT_EQ(sync->service(), nullptr);
}

// Words typed just before a round, which the editor has not handed to the
// note store yet, are written and uploaded by that round: the server's copy
// of the note is the one on disk, and it holds them.
TEST_F(MaintenanceWiringTest, ARoundUploadsWhatTheOpenEditorShowsNotOnlyItsLastDraft) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();

    runSync(page->part<HomePageLibrary>()->newNoteFlow());
    EditorPaneState* pane = page->part<HomePageTabs>()->activeEditor();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pane->isLoaded(); }));
    const QString id = page->currentNote()->id();
    // The editor's own draft timer never fires here: only the round can take the words.
    pane->setParagraph(0, QStringLiteral("typed just before the round"));

    runSync(maintenance->testAndConnect(server.baseUrl(), server.user, server.password));
    settleSync();
    ASSERT_EQ(maintenance->existingSyncController()->statusString(), QStringLiteral("idle"));

    const std::optional<Json> stored = runSync(vault->repo()->readPrimaryJson(id));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(json::dumpString(*stored).contains(QStringLiteral("typed just before the round")));
    QFile local(QDir(folder).filePath(QStringLiteral("notes/") + id + QStringLiteral(".json.enc")));
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    QStringList uploaded;
    QDirIterator it(server.davFolder(), {id + QStringLiteral(".json.enc")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) uploaded << it.next();
    ASSERT_EQ(uploaded.size(), 1) << qPrintable(uploaded.join(QLatin1Char(' ')));
    QFile remote(uploaded.first());
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly));
    EXPECT_EQ(remote.readAll(), local.readAll()) << "the round uploaded an older copy of the note";
}

TEST_F(MaintenanceWiringTest, ASelfSignedServerIsOfferedByItsFingerprintAndTrustedOnlyThen) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer server(true);
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    const QString url = server.baseUrl();

    QByteArray offered;
    try {
        runSync(maintenance->testAndConnect(url, server.user, server.password));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const CertificateNotTrusted& e) {
        offered = e.sha256();
    }
    ASSERT_EQ(offered.size(), 64);
    EXPECT_FALSE(app->settings().webdavUrl.has_value()) << "nothing is stored before the certificate is trusted";

    maintenance->callbacks().onTrustCertificate(url, offered);
    EXPECT_EQ(app->settings().webdavPinFor(url), offered);
    runSync(maintenance->testAndConnect(url, server.user, server.password));
    settleSync();
    EXPECT_EQ(app->settings().webdavUrl, url);
    EXPECT_EQ(maintenance->existingSyncController()->statusString(), QStringLiteral("idle")) << "the engine uses the pin too";
}

namespace {

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

// One account, one vault uploaded from this page, then clone attempts of it
// into other folders, each as the wizard hands it over: the password is
// checked against the cloud before anything is cloned, every wrong one is
// counted, a refused or cancelled attempt leaves nothing in a folder it made
// and never cleans a folder that held the user's files, and the right
// password opens the clone, whose first round brings the notes.
TEST_F(MaintenanceWiringTest, CloningFromApacheChecksFirstAndCleansOnlyWhatItMade) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    const QString url = server.baseUrl();
    newNote(QStringLiteral("Travels"));
    runSync(maintenance->testAndConnect(url, server.user, server.password));
    settleSync();
    ASSERT_EQ(maintenance->existingSyncController()->statusString(), QStringLiteral("idle"));
    QFile idFile(QDir(folder).filePath(QStringLiteral(".sync/active_vault_id")));
    ASSERT_TRUE(idFile.open(QIODevice::ReadOnly));
    const QString id = QString::fromUtf8(idFile.readAll()).trimmed();
    ASSERT_FALSE(id.isEmpty());
    const QString remote = QDir(server.davFolder()).filePath(QStringLiteral("TesVaults/") + id);
    ASSERT_TRUE(QFileInfo::exists(remote + QStringLiteral("/vault_meta.enc")));

    HomePageSync* sync = page->part<HomePageSync>();
    ASSERT_TRUE(sync);
    QTemporaryDir support;
    UnlockThrottle counter(QDir(support.path()).filePath(QStringLiteral("unlock_throttle.json")));
    QStringList dialogs;                   // the result dialogs' titles, in order
    SyncResultChoice answer = SyncResultChoice::ok;
    QStringList passwords;                 // typed in turn until one is accepted
    QStringList refusals;                  // what the form said to each refused one
    int asked = 0;
    HomePageSync::Views views;
    views.resultDialog = [&](QString title, QString, bool withContinue) -> QCoro::Task<SyncResultChoice> {
        dialogs << title;
        co_return withContinue ? answer : SyncResultChoice::ok;
    };
    views.askPassword = [&](QString, ThrottleState, std::optional<QString>,
                            std::function<QCoro::Task<std::optional<QString>>(QString)> validate)
        -> QCoro::Task<std::optional<QString>> {
        ++asked;
        for (const QString& p : passwords) {
            const std::optional<QString> refused = co_await validate(p);
            if (!refused) co_return p;
            refusals << *refused;
        }
        co_return std::nullopt;
    };
    views.throttle = &counter;
    sync->setViews(views);
    VaultMetadata keep;
    keep.vaultId = id;
    keep.displayName = QStringLiteral("Keep");
    keep.isEncrypted = true;
    auto attempt = [&](const QString& local, const VaultMetadata& v) {
        dialogs.clear();
        refusals.clear();
        asked = 0;
        runSync(sync->handleCloudSyncResult({QStringLiteral("webdav"), url, server.user, server.password, v, local}));
    };
    const QString wrong = QStringLiteral("Incorrect password. Please try again.");

    {
        SCOPED_TRACE("three wrong passwords, then the form cancelled");
        const QString local = QDir(vaults.path()).filePath(QStringLiteral("Tries"));
        passwords = {QStringLiteral("not 1"), QStringLiteral("not 2"), QStringLiteral("not 3")};
        attempt(local, keep);
        EXPECT_EQ(refusals, QStringList(3, wrong));
        EXPECT_EQ(runSync(counter.getState(local)).failCount, 3);
        EXPECT_EQ(dialogs, QStringList{QStringLiteral("Cancelled")});
        EXPECT_TRUE(QFileInfo(local).isDir());
        EXPECT_EQ(entriesOf(local), QStringList()) << "the folder it made keeps what the attempt wrote";
        EXPECT_EQ(page->vaultFolder(), folder);
    }
    {
        SCOPED_TRACE("a folder with the user's file, the form cancelled");
        const QString local = QDir(vaults.path()).filePath(QStringLiteral("Mine"));
        QDir().mkpath(local);
        QFile diary(QDir(local).filePath(QStringLiteral("diary.txt")));
        ASSERT_TRUE(diary.open(QIODevice::WriteOnly));
        diary.write("mine");
        diary.close();
        passwords.clear();
        attempt(local, keep);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(dialogs, QStringList{QStringLiteral("Cancelled")});
        EXPECT_TRUE(QFileInfo::exists(QDir(local).filePath(QStringLiteral("diary.txt"))));
        EXPECT_TRUE(QFileInfo::exists(QDir(local).filePath(QStringLiteral("mk.json")))) << "nothing is deleted there";
    }
    {
        SCOPED_TRACE("the cloud vault lost its metadata but has notes");
        const QString meta = remote + QStringLiteral("/vault_meta.enc");
        const QString aside = QDir(support.path()).filePath(QStringLiteral("vault_meta.enc"));
        ASSERT_TRUE(QFile::rename(meta, aside));
        const QString local = QDir(vaults.path()).filePath(QStringLiteral("NoMeta"));
        passwords = {kMaintenancePassword};
        attempt(local, keep);
        EXPECT_EQ(dialogs, QStringList{QStringLiteral("Can't clone this cloud vault")});
        EXPECT_EQ(asked, 0) << "the password was asked for a vault that cannot be checked";
        EXPECT_EQ(entriesOf(local), QStringList());
        ASSERT_TRUE(QFile::copy(aside, meta));
    }
    {
        SCOPED_TRACE("an empty cloud vault, its warning cancelled");
        const QString emptyId = QStringLiteral("0000empty");
        ASSERT_TRUE(QDir().mkpath(QDir(server.davFolder()).filePath(QStringLiteral("TesVaults/") + emptyId)));
        ASSERT_TRUE(QFile::copy(remote + QStringLiteral("/mk.json"),
                                QDir(server.davFolder()).filePath(QStringLiteral("TesVaults/") + emptyId + QStringLiteral("/mk.json"))));
        VaultMetadata empty = keep;
        empty.vaultId = emptyId;
        const QString local = QDir(vaults.path()).filePath(QStringLiteral("Empty"));
        answer = SyncResultChoice::cancel;
        attempt(local, empty);
        EXPECT_EQ(dialogs, QStringList{QStringLiteral("This cloud vault is empty")});
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(entriesOf(local), QStringList());
        answer = SyncResultChoice::ok;
    }
    {
        SCOPED_TRACE("one wrong password, then the right one");
        const QString local = QDir(vaults.path()).filePath(QStringLiteral("Clone"));
        passwords = {QStringLiteral("almost"), kMaintenancePassword};
        attempt(local, keep);
        EXPECT_EQ(refusals, QStringList{wrong});
        EXPECT_EQ(dialogs, QStringList());
        EXPECT_EQ(runSync(counter.getState(local)).failCount, 0) << "a success clears the count";
        EXPECT_EQ(page->vaultFolder(), local);
        EXPECT_EQ(page->snack()->text(), QStringLiteral("Sync \"Keep\" to local"));
        EXPECT_EQ(readVaultLabel(local), QStringLiteral("Keep"));
        QFile active(QDir(local).filePath(QStringLiteral(".sync/active_vault_id")));
        ASSERT_TRUE(active.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(active.readAll()).trimmed(), id);
        const VaultSyncConfig config = VaultSyncConfig::loadSync(local);
        EXPECT_TRUE(config.enabled);
        EXPECT_EQ(config.intervalSeconds, 300);
        EXPECT_FALSE(QFileInfo::exists(QDir(local).filePath(QStringLiteral(".sync/verify.tmp"))));
        // Its first round brings the note, which the library then lists.
        // Sync Now: the engine of a vault just switched to starts a moment later.
        runSync(maintenance->syncNow());
        SyncController* cloned = maintenance->existingSyncController();
        ASSERT_TRUE(cloned);
        QElapsedTimer waited;
        waited.start();
        while (!cloned->service() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            timers->advance(SyncController::kDeferDelay);
        }
        ASSERT_TRUE(cloned->service());
        // The round runs on the test's clock (its waits between requests).
        waited.restart();
        while (cloned->statusString() != QStringLiteral("idle") && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            timers->advance(std::chrono::milliseconds(500));
        }
        drainPendingWork([this] { file.store.waitForIdle(); });
        runSync(page->part<HomePageLibrary>()->scan());
        QStringList titles;
        for (const auto& n : page->listedNotes()) titles << n->title();
        QStringList log;
        for (const SyncActivityEntry& e : maintenance->existingSyncController()->activityEntries()) log << e.message;
        EXPECT_EQ(titles, QStringList{QStringLiteral("Travels")}) << log.join(QLatin1Char('\n')).toStdString();
    }
    {
        // Every local vault is sealed: the clone of an unencrypted one gets
        // the password the user gives it, as a new vault does.
        SCOPED_TRACE("an unencrypted cloud vault opens without the checks");
        newVaultAnswer = QStringLiteral("a local one");
        const QString plainId = QStringLiteral("0000plain");
        ASSERT_TRUE(QDir().mkpath(QDir(server.davFolder()).filePath(QStringLiteral("TesVaults/") + plainId)));
        VaultMetadata plain;
        plain.vaultId = plainId;
        plain.displayName = QStringLiteral("Open Book");
        plain.isEncrypted = false;
        const QString local = QDir(vaults.path()).filePath(QStringLiteral("Plain"));
        attempt(local, plain);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(dialogs, QStringList());
        EXPECT_FALSE(QFileInfo::exists(QDir(local).filePath(QStringLiteral(".sync/preflight_meta.tmp"))));
        QFile active(QDir(local).filePath(QStringLiteral(".sync/active_vault_id")));
        ASSERT_TRUE(active.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(active.readAll()).trimmed(), plainId);
        EXPECT_TRUE(VaultSyncConfig::loadSync(local).enabled);
        EXPECT_EQ(readVaultLabel(local), QStringLiteral("Open Book"));
        EXPECT_EQ(page->vaultFolder(), local);
        EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(local, *newVaultAnswer)));
        // The switch starts the new vault's first round a moment later; the
        // test ends once it has run.
        SyncController* sync = maintenance->existingSyncController();
        ASSERT_TRUE(sync);
        const QString wanted = QDir(local).canonicalPath();
        EXPECT_TRUE(pumpUntil([&] {
            timers->advance(SyncController::kDeferDelay);
            const VaultSyncService* engine = sync->service();
            return engine && QDir(engine->context().vaultDir).canonicalPath() == wanted && !engine->runningRound() &&
                   sync->statusString() != QStringLiteral("syncing");
        }, 30000)) << qPrintable(sync->statusString().value_or(QStringLiteral("no status")));
    }
}

// The same through a sync folder (a drive client's or a USB stick's): the
// vault goes there through a round of the folder backend, the folder's
// registry lists it, and the clone checks the password against the folder's
// copy of the metadata before it opens, then its round brings the note.
TEST_F(MaintenanceWiringTest, CloningFromASyncFolderListsItsVaultsAndBringsTheNotes) {
    QTemporaryDir drive;
    const QString travels = newNote(QStringLiteral("Travels"));
    AppSettings s = app->settings();
    s.syncProvider = QStringLiteral("local_folder");
    s.localFolderPath = drive.path();
    EXPECT_FALSE(maintenance->readValues().webdavConfigured) << "no account yet";
    app->updateFullSettings(s);
    // The vault center shows the folder's status view, where sync is turned on.
    const MaintenanceCenterValues values = maintenance->readValues();
    EXPECT_TRUE(values.webdavConfigured);
    EXPECT_EQ(values.syncAccountLabel, QStringLiteral("External Folder · ") + drive.path());
    runSync(maintenance->syncConfigChanged(true, std::nullopt, std::nullopt));
    runSync(maintenance->syncNow());
    SyncController* uploader = maintenance->existingSyncController();
    ASSERT_TRUE(uploader);
    QElapsedTimer waited;
    waited.start();
    // Until what the round was for has happened and no round or configure of
    // the controller runs. Not its status: that is the process's, which an
    // earlier test may have left at idle, and a first round says idle before
    // it registers the vault in the folder (the check of that below failed
    // on a loaded machine). Waits without spinning: the round's
    // work runs on workers of the same cores. A round that never does its
    // work still fails below, after a minute.
    auto settle = [&](SyncController* c, const std::function<bool()>& done) {
        waited.restart();
        auto quiet = [&] {
            const VaultSyncService* engine = c->service();
            return engine && !engine->runningRound() && !c->configuring() && done();
        };
        while (!quiet() && waited.elapsed() < 60000) {
            processEventsOrSleep(20);
            timers->advance(std::chrono::milliseconds(500));
        }
    };
    settle(uploader, [&] {
        const QList<VaultMetadata> vaults = SyncController::readSentinelVaults(drive.path());
        return vaults.size() == 1 &&
               QFileInfo::exists(QDir(drive.path()).filePath(vaults.first().vaultId + QStringLiteral("/vault_meta.enc")));
    });
    const QList<VaultMetadata> listed = SyncController::readSentinelVaults(drive.path());
    ASSERT_EQ(listed.size(), 1) << "the round registers the vault in the folder";
    const VaultMetadata v = listed.first();
    EXPECT_TRUE(v.isEncrypted);
    EXPECT_TRUE(QFileInfo::exists(QDir(drive.path()).filePath(v.vaultId + QStringLiteral("/vault_meta.enc"))));

    HomePageSync* sync = page->part<HomePageSync>();
    QTemporaryDir support;
    UnlockThrottle counter(QDir(support.path()).filePath(QStringLiteral("unlock_throttle.json")));
    QStringList refusals;
    HomePageSync::Views views;
    views.resultDialog = [](QString, QString, bool) -> QCoro::Task<SyncResultChoice> { co_return SyncResultChoice::ok; };
    views.askPassword = [&](QString, ThrottleState, std::optional<QString>,
                            std::function<QCoro::Task<std::optional<QString>>(QString)> validate)
        -> QCoro::Task<std::optional<QString>> {
        for (const QString& p : {QStringLiteral("almost"), kMaintenancePassword}) {
            const std::optional<QString> refused = co_await validate(p);
            if (!refused) co_return p;
            refusals << *refused;
        }
        co_return std::nullopt;
    };
    views.throttle = &counter;
    sync->setViews(views);
    const QString local = QDir(vaults.path()).filePath(QStringLiteral("FromDrive"));
    CloudSyncWizardResult r;
    r.provider = QStringLiteral("local_folder");
    r.vault = v;
    r.localPath = local;
    r.externalFolder = drive.path();
    runSync(sync->handleCloudSyncResult(r));
    EXPECT_EQ(refusals, QStringList{QStringLiteral("Incorrect password. Please try again.")});
    ASSERT_EQ(page->vaultFolder(), local);
    EXPECT_EQ(app->settings().syncProvider, QStringLiteral("local_folder"));
    EXPECT_EQ(app->settings().localFolderPath, drive.path());
    EXPECT_TRUE(VaultSyncConfig::loadSync(local).enabled);

    runSync(maintenance->syncNow());
    SyncController* cloned = maintenance->existingSyncController();
    ASSERT_TRUE(cloned);
    settle(cloned, [&] { return vault->repo() && vault->repo()->recordCopy(travels).has_value(); });
    drainPendingWork([this] { file.store.waitForIdle(); });
    runSync(page->part<HomePageLibrary>()->scan());
    QStringList titles;
    for (const auto& n : page->listedNotes()) titles << n->title();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Travels")});
}

// A backup restored beside the vault it was made of is a copy: it syncs
// into a vault of its own in the sync folder, never into the original's,
// whose notes stay as they were.
TEST_F(MaintenanceWiringTest, ABackupRestoredBesideItsVaultSyncsIntoAVaultOfItsOwn) {
    QTemporaryDir drive;
    const QString note = newNote(QStringLiteral("Original title"));
    AppSettings s = app->settings();
    s.syncProvider = QStringLiteral("local_folder");
    s.localFolderPath = drive.path();
    app->updateFullSettings(s);
    runSync(maintenance->syncConfigChanged(true, std::nullopt, std::nullopt));
    runSync(maintenance->syncNow());
    QElapsedTimer waited;
    auto settle = [&](const std::function<bool()>& done) {
        waited.restart();
        auto quiet = [&] {
            SyncController* c = maintenance->existingSyncController();
            const VaultSyncService* engine = c ? c->service() : nullptr;
            return engine && !engine->runningRound() && !c->configuring() && done();
        };
        while (!quiet() && waited.elapsed() < 60000) {
            processEventsOrSleep(20);
            timers->advance(std::chrono::milliseconds(500));
        }
    };
    settle([&] { return SyncController::readSentinelVaults(drive.path()).size() == 1; });
    const QString original = fingerprintOf(folder);
    ASSERT_FALSE(original.isEmpty());

    const QString archive = runSync(maintenance->backupNow());
    const QString copy = QDir(vaults.path()).filePath(QStringLiteral("Restored copy"));
    auto files = std::make_unique<MemoryFileOpenDialog>();
    files->answer(archive);
    FileOpenDialog::setInstance(std::move(files));
    auto folders = std::make_unique<MemoryFolderPicker>();
    folders->answer(copy);
    FolderPicker::setInstance(std::move(folders));
    HomePageMaintenance::Views v = maintenanceViews;
    v.askSwitch = [](QString) -> QCoro::Task<bool> { co_return false; };
    maintenance->setViews(v);
    EXPECT_TRUE(runSync(maintenance->importWholeVaultPackage()));
    FileOpenDialog::setInstance(nullptr);
    FolderPicker::setInstance(nullptr);

    const QString restored = fingerprintOf(copy);
    EXPECT_FALSE(restored.isEmpty());
    EXPECT_NE(restored, original) << "the copy has an identity of its own";
    EXPECT_TRUE(VaultSyncConfig::loadSync(copy).enabled) << "its sync stays on, for a vault of its own";

    // The copy's note renamed and synced: a second vault in the folder.
    ASSERT_TRUE(runSync(vault->openVaultAt(copy))) << snackLog.join(QLatin1Char('\n')).toStdString();
    runSync(vault->repo()->updateIndexMeta(note, [](IndexRecord& r) {
        r.title = QStringLiteral("Renamed in the copy");
        r.updated = QDateTime::currentMSecsSinceEpoch();
    }));
    runSync(maintenance->syncNow());
    settle([&] { return SyncController::readSentinelVaults(drive.path()).size() == 2; });
    QStringList ids;
    for (const VaultMetadata& m : SyncController::readSentinelVaults(drive.path())) ids << m.vaultId;
    ids.sort();
    QStringList expected{original, restored};
    expected.sort();
    EXPECT_EQ(ids, expected);

    // The original synced again keeps its own title.
    ASSERT_TRUE(runSync(vault->openVaultAt(folder)));
    runSync(maintenance->syncNow());
    settle([] { return true; });
    runSync(page->part<HomePageLibrary>()->scan());
    QStringList titles;
    for (const auto& n : page->listedNotes()) titles << n->title();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Original title")});
}

TEST_F(MaintenanceWiringTest, TheWholeVaultImportOffersOnlyPackagesNamedInTheInterfaceLanguage) {
    auto dialog = std::make_unique<MemoryFileOpenDialog>();
    MemoryFileOpenDialog* files = dialog.get();
    FileOpenDialog::setInstance(std::move(dialog));
    const QStringList alertsBefore = alerts, snacksBefore = snackLog;
    for (bool zh : {true, false}) {
        setInterfaceChinese(zh);
        // Nothing chosen: the import ends there.
        EXPECT_FALSE(runSync(maintenance->importWholeVaultPackage()));
    }
    const QStringList packages{QStringLiteral("nbk"), QStringLiteral("zip")};
    EXPECT_EQ(files->kindsAsked(),
              (QList<FileKinds>{{QStringLiteral("备份包"), packages}, {QStringLiteral("Backup Packages"), packages}}));
    EXPECT_EQ(alerts, alertsBefore) << "a cancelled choice says nothing";
    EXPECT_EQ(snackLog, snacksBefore);
    FileOpenDialog::setInstance(nullptr);
}

TEST(HomePageSyncMessages, EachMessageGetsTheTypeOfItsFirstMatchingRule) {
    const struct {
        const char* message;
        SyncActivityType type;
    } cases[] = {
        {"↑ notes/a.json.enc", SyncActivityType::upload},
        {"↓ notes/b.json.enc", SyncActivityType::download},
        {"🔀 notes/c.json.enc (block-level merge succeeded)", SyncActivityType::merge},
        {"⚠ conflict: notes/d.json.enc", SyncActivityType::conflict},
        {"🗑 notes/e.json.enc", SyncActivityType::delete_},
        {"Sync complete (hash-aware three-way merge / ETag)", SyncActivityType::syncComplete},
        {"同步完成（hash-aware 三向合并 / ETag）", SyncActivityType::syncComplete},
        {"↑ Sync complete", SyncActivityType::upload},
        {"Connected", SyncActivityType::info},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomePageSync::classifySyncMessage(QString::fromUtf8(c.message)), c.type) << c.message;
    }
}

}  // namespace tessik::detail_home_page_maintenance_test
