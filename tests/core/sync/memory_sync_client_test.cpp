#include "core/sync/memory_sync_client.h"
#include "sync_test_fixture.h"

using sync_test::SyncFixture;

TEST_F(SyncFixture, TheInMemoryBackendKeepsTheBackendContract) {
    MemorySyncClient& c = *client;
    const QString v = QStringLiteral("never-synced");
    // A vault never synchronised.
    const RemoteIndexRead none = runSync(c.readIndexJsonWithMeta(v));
    EXPECT_FALSE(none.text.has_value());
    EXPECT_FALSE(none.etag.has_value());
    EXPECT_FALSE(runSync(c.readVaultMeta(v)).has_value());
    EXPECT_TRUE(runSync(c.listRemoteFiles(v, QStringLiteral("notes"))).isEmpty());
    EXPECT_FALSE(runSync(c.checkActiveSyncSession(v)).has_value());
    // A conditional write with nothing stored writes; then the tag guards the index.
    runSync(c.writeIndexJson(v, "one", QStringLiteral("whatever")));
    const RemoteIndexRead first = runSync(c.readIndexJsonWithMeta(v));
    EXPECT_EQ(first.text, QByteArray("one"));
    EXPECT_EQ(first.etag, sync_test::sha256Hex("one"));
    runSync(c.writeIndexJson(v, "two", first.etag));
    try {
        runSync(c.writeIndexJson(v, "three", first.etag));
        ADD_FAILURE() << "a stale tag was accepted";
    } catch (const HttpException& e) {
        EXPECT_TRUE(e.en().contains(QStringLiteral("412")));
    }
    EXPECT_EQ(runSync(c.readIndexJsonWithMeta(v)).text, QByteArray("two"));
    // Reading leaves what it read in place.
    runSync(c.writeVaultMeta(v, "meta"));
    EXPECT_EQ(runSync(c.readVaultMeta(v)), QByteArray("meta"));
    EXPECT_EQ(runSync(c.readVaultMeta(v)), QByteArray("meta"));
    runSync(c.beginSyncSession(v, QStringLiteral("device-a")));
    EXPECT_EQ(runSync(c.checkActiveSyncSession(v)), QStringLiteral("device-a"));
    EXPECT_EQ(runSync(c.checkActiveSyncSession(v)), QStringLiteral("device-a"));
    runSync(c.endSyncSession(v));
    EXPECT_FALSE(runSync(c.checkActiveSyncSession(v)).has_value());
    // Files: a missing one is RemoteNotFound, a gone one counts as deleted.
    write(QStringLiteral("x.bin"), "bytes");
    runSync(c.uploadFile(v, QStringLiteral("notes/sub/x.bin"), path(QStringLiteral("x.bin"))));
    EXPECT_EQ(runSync(c.listRemoteFiles(v, QStringLiteral("notes"))), QStringList{QStringLiteral("sub/")});
    runSync(c.downloadFile(v, QStringLiteral("notes/sub/x.bin"), path(QStringLiteral("deep/copy.bin"))));
    EXPECT_EQ(read(QStringLiteral("deep/copy.bin")), "bytes");
    try {
        runSync(c.downloadFile(v, QStringLiteral("notes/none"), path(QStringLiteral("none"))));
        ADD_FAILURE() << "a missing file was downloaded";
    } catch (const RemoteNotFound&) {
        EXPECT_TRUE(sync_errors::isNotFound(std::current_exception()));
    }
    runSync(c.deleteRemoteFile(v, QStringLiteral("notes/none")));
    EXPECT_FALSE(sync_errors::isNotFound(std::make_exception_ptr(HttpException(QStringLiteral("500")))));
    EXPECT_TRUE(sync_errors::isNotFound(std::make_exception_ptr(HttpException(QStringLiteral("GET x => 404")))));
}
