// The home page's side of the vault center on a real vault: the trash
// actions and the rescan after each, the unlock modes and what they keep,
// the password change, and the WebDAV account tested against Apache.
#include "support/apache_dav_server.h"
#include "app/maintenance_wiring_fixture.h"

using namespace tessik::detail_home_page_maintenance_test;

TEST_F(MaintenanceWiringTest, TrashActionsChangeTheVaultAndRescanTheLibrary) {
    const QString a = newNote(QStringLiteral("Alpha"));
    const QString b = newNote(QStringLiteral("Beta"));
    ASSERT_EQ(page->listedNoteCount(), 2);
    runSync(vault->repo()->moveToTrash(a));
    runSync(vault->repo()->moveToTrash(b));
    runSync(page->part<HomePageLibrary>()->scan());
    ASSERT_EQ(page->listedNoteCount(), 0);

    const QList<TrashItem> items = runSync(maintenance->loadTrash());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ((QSet<QString>{items[0].title, items[1].title}), (QSet<QString>{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

    runSync(maintenance->restoreTrashItem(a));
    EXPECT_EQ(page->listedNoteCount(), 1) << "the library follows the restore";
    runSync(maintenance->deleteTrashItem(b));
    EXPECT_TRUE(runSync(maintenance->loadTrash()).isEmpty());
    EXPECT_ANY_THROW(runSync(maintenance->restoreTrashItem(b))) << "a note deleted for ever cannot come back";

    runSync(vault->repo()->moveToTrash(a));
    runSync(maintenance->emptyTrash());
    EXPECT_TRUE(runSync(maintenance->loadTrash()).isEmpty());
    EXPECT_EQ(page->listedNoteCount(), 0);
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
    d.repoOptions = smallKeys();
    d.registry = registry.get();
    d.settings = &file.store;
    d.keychain = &lastingKeys;
    d.askUnlock = [this](VaultUnlockPrompt) -> QCoro::Task<std::optional<QString>> { co_return typed; };
    vault->setDeps(d);
    EXPECT_TRUE(runSync(maintenance->unlockModeChanged(QStringLiteral("trust_device"))));
    EXPECT_EQ(app->settings().getUnlockModeForVault(folder), QStringLiteral("trust_device"));
    EXPECT_EQ(runSync(lastingKeys.readPassword(folder)), kPassword);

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
    EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(folder, kPassword)));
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

    // Sync Now without a controller sets sync up, which without an account stays off.
    runSync(maintenance->syncNow());
    ASSERT_TRUE(maintenance->existingSyncController());
    EXPECT_EQ(maintenance->existingSyncController()->service(), nullptr);

    newNote(QStringLiteral("Travels"));
    runSync(maintenance->testAndConnect(QStringLiteral(" ") + url, server.user + QStringLiteral(" "), server.password));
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

    // An interval change stores the interval and starts a new engine.
    const int built = sync->enginesStarted();
    runSync(maintenance->syncConfigChanged(std::nullopt, 120, std::nullopt));
    EXPECT_EQ(VaultSyncConfig::loadSync(folder).intervalSeconds, 120);
    EXPECT_EQ(sync->enginesStarted(), built + 1);
    EXPECT_TRUE(sync->service());

    // The kept password is used when the field is left empty.
    runSync(maintenance->testAndConnect(url, server.user, QString()));
    EXPECT_EQ(page->snack()->text(), QStringLiteral("Sync configured. Starting first sync…"));

    // The page moves to another vault: the engine of this one ends.
    page->setVaultFolder(QDir(vaults.path()).filePath(QStringLiteral("Other")));
    EXPECT_EQ(sync->service(), nullptr);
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
    EXPECT_EQ(app->settings().webdavUrl, url);
    EXPECT_EQ(maintenance->existingSyncController()->statusString(), QStringLiteral("idle")) << "the engine uses the pin too";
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
