#include "core/sync/vault_sync_service.h"
#include "sync_test_fixture.h"

using sync_test::SyncFixture;

namespace tessik::detail_vault_sync_service_test {

class ServiceTest : public SyncFixture {
protected:
    std::unique_ptr<VaultSyncService> make() {
        VaultSyncService::Config c;
        c.client = client;
        c.indexCodec = codec;
        c.deviceId = QStringLiteral("device-1");
        c.vaultId = QStringLiteral("v1");
        c.vaultDir = vault + QStringLiteral("/");
        c.hasEncryptedIndex = true;
        c.callbacks = ctx->callbacks;
        c.clock = clock;
        auto s = std::make_unique<VaultSyncService>(std::move(c));
        runSync(s->initialized());
        return s;
    }
};

}  // namespace tessik::detail_vault_sync_service_test

using tessik::detail_vault_sync_service_test::ServiceTest;

TEST_F(ServiceTest, AFolderClonedFromTheCloudStartsPullOnlyUntilAttached) {
    QDir(path(QStringLiteral(".sync"))).removeRecursively();
    auto service = make();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral(".sync"))).isDir());
    EXPECT_TRUE(service->bootstrapPending());
    EXPECT_EQ(read(QStringLiteral(".sync/link_state.json")), R"({"state":"bootstrap"})");
    // It survives a restart until the pull-only round completes.
    service.reset();
    service = make();
    EXPECT_TRUE(service->bootstrapPending());
    runSync(service->markAttached());
    EXPECT_FALSE(service->bootstrapPending());
    EXPECT_EQ(read(QStringLiteral(".sync/link_state.json")), R"({"state":"attached"})");
    service = make();
    EXPECT_FALSE(service->bootstrapPending());
}

TEST_F(ServiceTest, AVaultWithItsOwnIndexIsAttachedFromTheStart) {
    write(QStringLiteral("index.json.enc"), "sealed");
    write(QStringLiteral(".sync/link_state.json"), R"({"state":"bootstrap"})");
    auto service = make();
    EXPECT_FALSE(service->bootstrapPending());
    EXPECT_EQ(read(QStringLiteral(".sync/link_state.json")), R"({"state":"attached"})");
    EXPECT_EQ(service->context().vaultDir, QDir::cleanPath(vault));
}

TEST_F(ServiceTest, DisposingOrStoppingEverySyncStopsTheService) {
    write(QStringLiteral("index.json.enc"), "sealed");
    auto first = make();
    EXPECT_FALSE(first->stopRequested());
    sync_generation::advance();
    EXPECT_TRUE(first->stopRequested());
    auto second = make();
    EXPECT_FALSE(second->stopRequested());
    second->dispose();
    EXPECT_TRUE(second->stopRequested());
}

TEST_F(ServiceTest, ConflictsAreReachedThroughTheService) {
    write(QStringLiteral("index.json.enc"), "sealed");
    auto service = make();
    write(QStringLiteral("notes/a.json.enc"), "cloud");
    write(QStringLiteral("conflicts/notes_a.json.1.enc"), "local");
    runSync(ConflictStore(vault).recordConflict(QStringLiteral("notes/a.json.enc"),
                                                path(QStringLiteral("conflicts/notes_a.json.1.enc")), 1));
    EXPECT_EQ(runSync(service->getUnresolvedConflictCount()), 1);
    runSync(service->useConflictVersion(path(QStringLiteral("conflicts/notes_a.json.1.enc"))));
    EXPECT_EQ(read(QStringLiteral("notes/a.json.enc")), "local");
    EXPECT_EQ(runSync(service->getUnresolvedConflictCount()), 0);
}
