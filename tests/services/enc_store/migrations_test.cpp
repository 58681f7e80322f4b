#include "services/enc_store/attachment_fixture.h"
#include "services/enc_store/vault_blob_store.h"

#include <unistd.h>

using namespace vault_test;

namespace {

const QString kMarkers = QStringLiteral(".keyguard/migrations.json");

}  // namespace

// Each case lays down what an older version left in a vault created here,
// reopens it, and reopens it once more to show that repeating is harmless.
class MigrationTest : public OpenVaultTest {
protected:
    Json markers() const { return json::parse(read(kMarkers)).value_or(Json()); }

    void dropMarkers(std::initializer_list<const char*> keys) {
        Json m = markers();
        for (const char* k : keys) m.erase(k);
        write(kMarkers, json::dump(m));
    }

    void reopen() { repo = open(QStringLiteral("pw")); }
};

TEST_F(MigrationTest, ANewVaultRecordsTheBlobStepsAsDoneBesideTheSealedIndex) {
    const Json m = markers();
    EXPECT_EQ(m["index_sealed"], true);
    EXPECT_EQ(m["derived_encryption_v1"], true);
    EXPECT_EQ(m["derived_encryption_v1_ts"], clock->nowMs());
    EXPECT_EQ(m["derived_encryption_v2"], true);
    QByteArray dek = repo->vaultDek()->toByteArray();
    EXPECT_EQ(m["derived_encryption_v2_dek_fp"], json::toStd(crypto_core::sha256Hex(dek).left(16)));
}

TEST_F(MigrationTest, OldBackupsMoveIntoTheKeyGuard) {
    write(QStringLiteral("index.json.enc.bak.20230101-101010"), "old index");
    write(QStringLiteral("index.json.enc.bak.20230202-000000"), "duplicate");
    write(QStringLiteral(".keyguard/index_snapshots/20230202-000000.enc"), "already kept");
    write(QStringLiteral("mk.json.bak.20230303-030303"), "old mk");
    write(QStringLiteral("notes.txt"), "unrelated");
    auto expectMoved = [&] {
        EXPECT_EQ(read(QStringLiteral(".keyguard/index_snapshots/20230101-101010.enc")), QByteArray("old index"));
        EXPECT_EQ(read(QStringLiteral(".keyguard/index_snapshots/20230202-000000.enc")), QByteArray("already kept"));
        EXPECT_EQ(read(QStringLiteral(".keyguard/mk.json.bak.20230303-030303")), QByteArray("old mk"));
        for (const char* gone : {"index.json.enc.bak.20230101-101010", "index.json.enc.bak.20230202-000000",
                                 "mk.json.bak.20230303-030303"}) {
            EXPECT_FALSE(exists(QString::fromLatin1(gone))) << gone;
        }
        EXPECT_EQ(read(QStringLiteral("notes.txt")), QByteArray("unrelated"));
    };
    reopen();
    expectMoved();
    reopen();
    expectMoved();
}

TEST_F(MigrationTest, PlainDerivedFilesBecomeBlobsAndABadOneIsTriedAgain) {
    dropMarkers({"derived_encryption_v1", "derived_encryption_v1_ts"});
    write(QStringLiteral("derived_index.json"), "{\"plain\":true}");
    write(QStringLiteral("derived/ai_topic_cache.json"), "{\"schema\":\"ai_topic_cache_v1\"");  // cut short
    write(QStringLiteral("derived/agent_audit.json"), "[{\"action\":\"x\"}]");
    clock->advanceMs(1000);
    reopen();

    EXPECT_FALSE(exists(QStringLiteral("derived_index.json")));
    EXPECT_FALSE(exists(QStringLiteral("derived/agent_audit.json")));
    EXPECT_EQ(crypto_core::decryptBytesWithDek(*repo->vaultDek(), read(QStringLiteral("derived/agent_audit.enc.json"))),
              QByteArray("[{\"action\":\"x\"}]"));
    EXPECT_TRUE(exists(QStringLiteral("derived/ai_topic_cache.json"))) << "not JSON: left in place";
    EXPECT_FALSE(markers().contains("derived_encryption_v1"));
    EXPECT_EQ(markers()["index_sealed"], true);

    write(QStringLiteral("derived/ai_topic_cache.json"), "{\"schema\":\"ai_topic_cache_v1\"}");
    clock->advanceMs(1000);
    reopen();
    EXPECT_FALSE(exists(QStringLiteral("derived/ai_topic_cache.json")));
    EXPECT_EQ(runSync(repo->blobs().readVaultBlob(QStringLiteral("derived/ai_topic_cache"))),
              QByteArray("{\"schema\":\"ai_topic_cache_v1\"}"));
    EXPECT_EQ(markers()["derived_encryption_v1"], true);
    EXPECT_EQ(markers()["derived_encryption_v1_ts"], clock->nowMs());

    // Done is done: a plain file that appears later is not looked at.
    write(QStringLiteral("derived/agent_audit.json"), "[]");
    reopen();
    EXPECT_TRUE(exists(QStringLiteral("derived/agent_audit.json")));
}

TEST_F(MigrationTest, BlobsUnderTheMasterKeyMoveToTheVaultDataKey) {
    const SecureBytes mk = masterKey();
    const SecureBytes dek = *repo->vaultDek();
    dropMarkers({"derived_encryption_v2", "derived_encryption_v2_ts", "derived_encryption_v2_dek_fp"});
    write(QStringLiteral("derived_index.enc.json"), crypto_core::encryptBytesWithDek(mk, "index state"));
    write(QStringLiteral("derived/agent_audit.enc.json"), crypto_core::encryptBytesWithDek(dek, "already current"));
    const QByteArray current = read(QStringLiteral("derived/agent_audit.enc.json"));
    reopen();

    EXPECT_EQ(crypto_core::decryptBytesWithDek(dek, read(QStringLiteral("derived_index.enc.json"))),
              QByteArray("index state"));
    EXPECT_EQ(read(QStringLiteral("derived/agent_audit.enc.json")), current);
    EXPECT_EQ(markers()["derived_encryption_v2"], true);
    QByteArray raw = dek.toByteArray();
    EXPECT_EQ(markers()["derived_encryption_v2_dek_fp"], json::toStd(crypto_core::sha256Hex(raw).left(16)));

    const QByteArray migrated = read(QStringLiteral("derived_index.enc.json"));
    reopen();
    EXPECT_EQ(read(QStringLiteral("derived_index.enc.json")), migrated);
}

TEST_F(MigrationTest, WithoutAVaultDataKeyNothingMovesAndNoMarkerIsWritten) {
    const SecureBytes mk = masterKey();
    dropMarkers({"derived_encryption_v2", "derived_encryption_v2_ts", "derived_encryption_v2_dek_fp"});
    write(QStringLiteral(".keyguard/vault.dek.sealed"),
          R"({"ct":"AAAA","nonce":"AAAAAAAAAAAAAAAA","mac":"AAAAAAAAAAAAAAAAAAAAAA=="})");
    write(QStringLiteral("derived_index.enc.json"), crypto_core::encryptBytesWithDek(mk, "index state"));
    const QByteArray before = read(QStringLiteral("derived_index.enc.json"));
    reopen();
    ASSERT_FALSE(repo->hasVaultDek());
    EXPECT_EQ(read(QStringLiteral("derived_index.enc.json")), before);
    EXPECT_FALSE(markers().contains("derived_encryption_v2"));
    EXPECT_EQ(runSync(repo->blobs().readVaultBlob(QStringLiteral("derived_index"))), QByteArray("index state"));
}

TEST_F(MigrationTest, DecorationBlobsMoveToTheMasterKeyAndOthersStay) {
    const SecureBytes mk = masterKey();
    const SecureBytes dek = *repo->vaultDek();
    auto blobRel = [](const QByteArray& image) {
        return QStringLiteral("decoration_blobs/") + crypto_core::sha256Hex(image) + QStringLiteral(".png.enc.json");
    };
    const QByteArray underDek("sticker sealed by an older version");
    const QByteArray underMk("sticker already current");
    const QByteArray foreign("sticker from another device");
    const QByteArray misnamed("sticker whose name is not its hash");
    write(blobRel(underDek), crypto_core::encryptBytesWithDek(dek, underDek));
    write(blobRel(underMk), crypto_core::encryptBytesWithDekDeterministic(mk, underMk));
    write(blobRel(foreign), crypto_core::encryptBytesWithDek(crypto_core::randKey(), foreign));
    const QString misnamedRel = blobRel("something else");
    write(misnamedRel, crypto_core::encryptBytesWithDek(dek, misnamed));
    write(QStringLiteral("decoration_blobs/notes.txt"), "ignored");

    const QByteArray currentBefore = read(blobRel(underMk));
    const QByteArray foreignBefore = read(blobRel(foreign));
    const QByteArray misnamedBefore = read(misnamedRel);
    reopen();

    EXPECT_EQ(read(blobRel(underDek)), crypto_core::encryptBytesWithDekDeterministic(mk, underDek))
        << "the same file a fresh write of the image gives";
    EXPECT_EQ(read(blobRel(underMk)), currentBefore);
    EXPECT_EQ(read(blobRel(foreign)), foreignBefore);
    EXPECT_EQ(read(misnamedRel), misnamedBefore) << "a nonce is never taken from a hash of other bytes";
    EXPECT_EQ(runSync(repo->blobs().readDecorationBlob(crypto_core::sha256Hex(underDek))), underDek);

    const auto state = folderState();
    reopen();
    EXPECT_EQ(folderState(), state);
}

TEST_F(MigrationTest, AMarkerFileThatIsNotJsonCountsAsEmpty) {
    write(kMarkers, "not json at all");
    reopen();
    const Json m = markers();
    ASSERT_TRUE(m.is_object());
    EXPECT_EQ(m["derived_encryption_v1"], true);
    EXPECT_EQ(m["derived_encryption_v2"], true);
    EXPECT_EQ(m["index_sealed"], true);
}

TEST_F(MigrationTest, AFileWhereTheDecorationFolderWouldBeIsLeftAlone) {
    write(QStringLiteral("decoration_blobs"), "a file, not a folder");
    reopen();
    EXPECT_TRUE(repo->isUnlocked());
    EXPECT_EQ(read(QStringLiteral("decoration_blobs")), QByteArray("a file, not a folder"));
}

TEST_F(MigrationTest, ADecorationFolderThatCannotBeListedFailsTheOpen) {
    if (::geteuid() == 0) GTEST_SKIP() << "root lists every folder";
    QDir().mkpath(path(QStringLiteral("decoration_blobs")));
    QFile::setPermissions(path(QStringLiteral("decoration_blobs")), QFileDevice::Permissions());
    const AppError e = expectAppError([&] { reopen(); });
    QFile::setPermissions(path(QStringLiteral("decoration_blobs")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(e.code(), QStringLiteral("list_failed"));
}
