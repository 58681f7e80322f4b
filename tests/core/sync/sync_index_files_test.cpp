#include "core/sync/sync_index_files.h"
#include "support/json_text.h"
#include "sync_test_fixture.h"

using sync_test::SyncFixture;

namespace tessik::detail_sync_index_files_test {

class IndexFilesTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        scans = std::make_shared<SyncScans>(ctx);
        files = std::make_shared<SyncIndexFiles>(ctx, scans);
    }
    void storeIndex(const QByteArray& text) { remote().index = text; }
    QByteArray sealed(const Json& doc) { return runSync(codec->encodeAsync(doc)); }

    std::shared_ptr<SyncScans> scans;
    std::shared_ptr<SyncIndexFiles> files;
};

Json filesDoc(const char* filesJson) {
    Json doc = parseJson(R"({"version":3,"capabilities":["hash"]})");
    doc["files"] = parseJson(filesJson);
    return doc;
}

}  // namespace tessik::detail_sync_index_files_test

using tessik::detail_sync_index_files_test::IndexFilesTest;
using tessik::detail_sync_index_files_test::filesDoc;

TEST_F(IndexFilesTest, TheSealedIndexIsReadWithItsTag) {
    IdxMap entries;
    entries.insert(QStringLiteral("notes/a.json.enc"), Idx{1, 2, QStringLiteral("h"), false});
    entries.insert(QStringLiteral("notes/attachments/a/x.enc"), Idx{3, 4, QStringLiteral("k"), false});
    runSync(files->writeRemoteIndex(entries, std::nullopt));
    ASSERT_TRUE(remote().index.has_value());
    EXPECT_TRUE(crypto_core::looksLikeSecretBoxJson(*remote().index));
    EXPECT_EQ(remoteIndex()["version"], 3);

    const RemoteIndexView view = runSync(files->readRemoteIndex());
    EXPECT_FALSE(view.rebuilt);
    EXPECT_EQ(view.entries, entries);
    EXPECT_EQ(view.etag, MemorySyncClient::etagOf(*remote().index));

    // A write conditioned on an older tag is refused with "412".
    const QString oldTag = *view.etag;
    runSync(files->writeRemoteIndex(entries, oldTag));
    try {
        runSync(files->writeRemoteIndex(entries, oldTag));
        ADD_FAILURE() << "a stale tag was accepted";
    } catch (const HttpException&) {
        EXPECT_TRUE(sync_errors::isPreconditionFailed(std::current_exception()));
    }
}

TEST_F(IndexFilesTest, OurOwnIndexReadBackGivesWhatOpeningItWouldGive) {
    // A key the test can change, as the vault's is after adopting a rotation.
    auto current = std::make_shared<SecureBytes>(key);
    ctx->codec = std::make_shared<EncryptedIndexCodec>([current] { return sync_test::giveKey(*current); }, [] {});
    IdxMap entries;
    entries.insert(QStringLiteral("notes/a.json.enc"), Idx{1, 2, QStringLiteral("h"), false});
    entries.insert(QStringLiteral("notes/gone.json.enc"), Idx::tombstone(5));
    entries.insert(QStringLiteral("tag_graph_v2.json"), Idx{3, 4, std::nullopt, false});
    runSync(files->writeRemoteIndex(entries, std::nullopt));
    const auto openedAfresh = [&] { return runSync(SyncIndexFiles(ctx, scans).readRemoteIndex()).entries; };

    RemoteIndexView view = runSync(files->readRemoteIndex());
    EXPECT_FALSE(view.rebuilt);
    EXPECT_EQ(view.entries, entries);
    EXPECT_EQ(view.entries, openedAfresh());
    EXPECT_EQ(view.etag, MemorySyncClient::etagOf(*remote().index));

    // The sealed record is made again when a reset removed it.
    ASSERT_TRUE(QFile::remove(files->sealedMarkerFile()));
    runSync(files->readRemoteIndex());
    EXPECT_TRUE(runSync(files->remoteSeenSealed()));

    // Another writer's index is opened, not taken for ours.
    storeIndex(sealed(filesDoc(R"({"notes/b.json.enc":{"ts":7,"size":8,"hash":"b"}})")));
    EXPECT_EQ(runSync(files->readRemoteIndex()).entries.keys(), QStringList{QStringLiteral("notes/b.json.enc")});

    // What a read would drop is dropped from ours too.
    IdxMap withReserved = entries;
    withReserved.insert(QStringLiteral("mk.json"), Idx{1, 1, QStringLiteral("m"), false});
    runSync(files->writeRemoteIndex(withReserved, std::nullopt));
    EXPECT_EQ(runSync(files->readRemoteIndex()).entries, entries);

    // Under a key had since, our own bytes no longer open: the read falls back
    // as for any index sealed under another key.
    runSync(files->writeRemoteIndex(entries, std::nullopt));
    *current = crypto_core::randKey();
    ctx->codec->invalidateCache();
    logs.clear();
    view = runSync(files->readRemoteIndex());
    EXPECT_TRUE(view.rebuilt);
    EXPECT_FALSE(logs.filter(QStringLiteral("format incompatible")).isEmpty());
}

TEST_F(IndexFilesTest, AnUnusableIndexFallsBackToADirectoryScan) {
    remote().files.insert(QStringLiteral("notes/n.json.enc"), "x");
    const SecureBytes otherKey = crypto_core::randKey();
    const QByteArray foreign = crypto_core::encryptBytesWithDek(otherKey, json::dump(filesDoc(R"({})")));
    const struct {
        const char* name;
        std::optional<QByteArray> text;
        const char* message;
    } cases[] = {
        {"missing", std::nullopt, "does not exist"},
        {"sealed under another key", foreign, "format incompatible"},
        {"no files", QByteArray(R"({"version":3})"), "format incompatible"},
        {"files of the wrong type", QByteArray(R"({"files":[]})"), "decode failed"},
        {"an entry of the wrong type", QByteArray(R"({"files":{"notes/a":{"ts":"1"}}})"), "decode failed"},
        {"empty", QByteArray("   "), "falsely empty"},
        {"no note", QByteArray(R"({"files":{"tag_graph_v2.json":{"ts":1,"size":1,"hash":"h"}}})"), "falsely empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remote().index = c.text;
        logs.clear();
        const RemoteIndexView view = runSync(files->readRemoteIndex());
        EXPECT_TRUE(view.rebuilt);
        EXPECT_FALSE(view.etag.has_value());
        EXPECT_EQ(view.entries.keys(), QStringList{QStringLiteral("notes/n.json.enc")});
        EXPECT_FALSE(logs.filter(QString::fromLatin1(c.message)).isEmpty()) << qPrintable(logs.join('\n'));
    }
}

TEST_F(IndexFilesTest, AnIndexWithoutAttachmentsWhileTheRemoteHoldsSomeIsRebuilt) {
    remote().files.insert(QStringLiteral("notes/n.json.enc"), "x");
    remote().files.insert(QStringLiteral("notes/attachments/n/img.enc"), "i");
    storeIndex(sealed(filesDoc(R"({"notes/n.json.enc":{"ts":1,"size":1,"hash":"h"}})")));
    const RemoteIndexView view = runSync(files->readRemoteIndex());
    EXPECT_TRUE(view.rebuilt);
    EXPECT_EQ(view.entries.size(), 2);
}

TEST_F(IndexFilesTest, TheAttachmentsListingGoesOutBesideTheReadAndCountsOnlyWhereItIsUsed) {
    remote().files.insert(QStringLiteral("notes/n.json.enc"), "x");
    IdxMap notesOnly;
    notesOnly.insert(QStringLiteral("notes/n.json.enc"), Idx{1, 1, QStringLiteral("h"), false});
    IdxMap withAttachment = notesOnly;
    withAttachment.insert(QStringLiteral("notes/attachments/n/img.enc"), Idx{2, 1, QStringLiteral("i"), false});
    const QString listing = QStringLiteral("list notes/attachments");
    bool listingFails = false;
    client->setHook([&listingFails](const QString& op, const QString& path) {
        if (listingFails && op == QLatin1String("list") && path == QLatin1String("notes/attachments")) {
            throw HttpException(QStringLiteral("PROPFIND notes/attachments => 500"));
        }
    });
    // Our last index named no attachment: the folder is listed before the
    // read's answer is in, and an attachment that came since is still seen.
    runSync(files->writeRemoteIndex(notesOnly, std::nullopt));
    remote().files.insert(QStringLiteral("notes/attachments/n/img.enc"), "i");
    client->clearCalls();
    RemoteIndexView view = runSync(files->readRemoteIndex());
    EXPECT_TRUE(view.rebuilt);
    EXPECT_EQ(view.entries.size(), 2);
    EXPECT_LT(client->calls().indexOf(listing), client->calls().indexOf(QStringLiteral("readIndex")));

    // Another writer's index names the attachment: the listing made ahead
    // is dropped, its failure with it.
    runSync(files->writeRemoteIndex(notesOnly, std::nullopt));
    storeIndex(sealed(filesDoc(R"({"notes/n.json.enc":{"ts":1,"size":1,"hash":"h"},)"
                               R"("notes/attachments/n/img.enc":{"ts":2,"size":1,"hash":"i"}})")));
    listingFails = true;
    logs.clear();
    view = runSync(files->readRemoteIndex());
    EXPECT_FALSE(view.rebuilt);
    EXPECT_EQ(view.entries, withAttachment);
    EXPECT_TRUE(logs.filter(QStringLiteral("attachments_probe")).isEmpty()) << qPrintable(logs.join('\n'));

    // Used, its failure is reported once and the index taken as it is.
    runSync(files->writeRemoteIndex(notesOnly, std::nullopt));
    logs.clear();
    client->clearCalls();
    view = runSync(files->readRemoteIndex());
    EXPECT_FALSE(view.rebuilt);
    EXPECT_EQ(view.entries, notesOnly);
    EXPECT_EQ(client->calls().count(listing), 1);
    EXPECT_EQ(logs.filter(QStringLiteral("attachments_probe")).size(), 1) << qPrintable(logs.join('\n'));

    // An index of ours with an attachment lists nothing.
    listingFails = false;
    runSync(files->writeRemoteIndex(withAttachment, std::nullopt));
    client->clearCalls();
    EXPECT_EQ(runSync(files->readRemoteIndex()).entries, withAttachment);
    EXPECT_EQ(client->calls().count(listing), 0);
}

TEST_F(IndexFilesTest, APlainIndexIsTakenUntilASealedOneHasBeenSeen) {
    const QByteArray plain = json::dump(filesDoc(R"({"notes/evil.json.enc":{"ts":9,"size":1,"hash":"e"}})"));
    storeIndex(plain);
    RemoteIndexView view = runSync(files->readRemoteIndex());
    EXPECT_FALSE(view.rebuilt);
    EXPECT_TRUE(view.entries.contains(QStringLiteral("notes/evil.json.enc")));

    // Once this remote's index was sealed, a plain one is refused.
    storeIndex(sealed(filesDoc(R"({"notes/a.json.enc":{"ts":1,"size":1,"hash":"h"}})")));
    view = runSync(files->readRemoteIndex());
    EXPECT_TRUE(view.entries.contains(QStringLiteral("notes/a.json.enc")));
    storeIndex(plain);
    view = runSync(files->readRemoteIndex());
    EXPECT_TRUE(view.rebuilt);
    EXPECT_FALSE(view.entries.contains(QStringLiteral("notes/evil.json.enc")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("not sealed")));

    // The record is per remote vault.
    ctx->vaultId = QStringLiteral("other");
    client->remote(QStringLiteral("other")).index = plain;
    EXPECT_FALSE(runSync(files->readRemoteIndex()).rebuilt);
}

TEST_F(IndexFilesTest, AKeyThatLeavesTheVaultNeverReachesTheEntries) {
    storeIndex(sealed(filesDoc(R"({"notes/a.json.enc":{"ts":1,"size":1,"hash":"h"},
                                  "../x":{"ts":1,"size":1,"hash":"h"},
                                  "notes/../../x":{"ts":1,"size":1,"hash":"h"},
                                  "/tmp/x":{"ts":1,"size":1,"hash":"h"}})")));
    const RemoteIndexView view = runSync(files->readRemoteIndex());
    EXPECT_FALSE(view.rebuilt);
    EXPECT_EQ(view.entries.keys(), QStringList{QStringLiteral("notes/a.json.enc")});
    EXPECT_EQ(logs.filter(QStringLiteral("leaves the vault")).size(), 3);
}

TEST_F(IndexFilesTest, TheBaseIndexIsPlainAndAnythingUnreadableIsEmpty) {
    EXPECT_TRUE(runSync(files->readBaseIndex()).isEmpty());
    IdxMap entries;
    entries.insert(QStringLiteral("notes/a.json.enc"), Idx{1, 2, QStringLiteral("h"), false});
    entries.insert(QStringLiteral("notes/b.json.enc"), Idx::tombstone(5));
    runSync(files->writeBaseIndex(entries));
    const Json doc = parseJson(read(QStringLiteral(".sync/index.base.json")).toStdString());
    EXPECT_TRUE(doc.contains("savedAt"));
    EXPECT_FALSE(read(QStringLiteral(".sync/index.base.json")).contains(' '));
    EXPECT_EQ(runSync(files->readBaseIndex()), entries);

    write(QStringLiteral(".sync/index.base.json"),
          R"({"files":{".sync/x":{"ts":1},"mk.json":{"ts":1},"../up":{"ts":1},"notes/c":{"ts":2,"size":3}}})");
    EXPECT_EQ(runSync(files->readBaseIndex()).keys(), QStringList{QStringLiteral("notes/c")});
    for (const char* damaged : {"not json", "[]", R"({"files":[]})", R"({"files":{"a":{"ts":"x"}}})"}) {
        SCOPED_TRACE(damaged);
        write(QStringLiteral(".sync/index.base.json"), damaged);
        EXPECT_TRUE(runSync(files->readBaseIndex()).isEmpty());
    }
}

TEST_F(IndexFilesTest, TheBaseReadAfterAWriteOrAChangeOfItsFileIsWhatTheFileHolds) {
    IdxMap entries;
    entries.insert(QStringLiteral("notes/a.json.enc"), Idx{1, 2, QStringLiteral("h"), false});
    entries.insert(QStringLiteral("mk.json"), Idx{1, 2, QStringLiteral("k"), false});
    const auto fromDisk = [this] { return runSync(std::make_shared<SyncIndexFiles>(ctx, scans)->readBaseIndex()); };

    const auto temporaries = [this] {
        return QDir(ctx->syncDir()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    };
    // Staged and put in place with the tag, as a round does: what another reader decodes.
    const QByteArray baseText = sync_index::documents(entries, 1709618828009).base;
    SyncIndexFiles::Staged staged = runSync(files->stageRecords(baseText, QStringLiteral("\"t1\"")));
    ASSERT_FALSE(staged.base.isEmpty());
    ASSERT_FALSE(staged.etag.isEmpty());
    runSync(files->commitRecords(staged, entries, QStringLiteral("\"t1\"")));
    EXPECT_EQ(read(QStringLiteral(".sync/index.base.json")), baseText);
    EXPECT_EQ(read(QStringLiteral(".sync/index.etag")), "\"t1\"");
    EXPECT_TRUE(temporaries().isEmpty());
    EXPECT_EQ(fromDisk().keys(), QStringList{QStringLiteral("notes/a.json.enc")});
    EXPECT_EQ(runSync(files->readBaseIndex()), fromDisk());

    // Nothing staged (the staging failed): both are written whole instead.
    entries.insert(QStringLiteral("notes/b.json.enc"), Idx{3, 4, QStringLiteral("b"), false});
    runSync(files->commitRecords(SyncIndexFiles::Staged{}, entries, QStringLiteral("\"t2\"")));
    EXPECT_EQ(read(QStringLiteral(".sync/index.etag")), "\"t2\"");
    EXPECT_EQ(fromDisk().keys(), (QStringList{QStringLiteral("notes/a.json.enc"), QStringLiteral("notes/b.json.enc")}));
    EXPECT_EQ(runSync(files->readBaseIndex()), fromDisk());
    EXPECT_TRUE(temporaries().isEmpty());

    // Rewritten in place with text of the same length, between two reads.
    const QByteArray text = read(QStringLiteral(".sync/index.base.json"));
    QByteArray edited = text;
    edited.replace("\"h\"", "\"g\"");
    ASSERT_NE(edited, text);
    QFile f(ctx->syncFile(QStringLiteral("index.base.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(edited);
    f.close();
    EXPECT_EQ(runSync(files->readBaseIndex()).find(QStringLiteral("notes/a.json.enc"))->hash, QStringLiteral("g"));

    QFile::remove(ctx->syncFile(QStringLiteral("index.base.json")));
    EXPECT_TRUE(runSync(files->readBaseIndex()).isEmpty());
}

TEST_F(IndexFilesTest, TheTagAndTheLinkState) {
    runSync(files->persistEtag(std::nullopt));
    runSync(files->persistEtag(QString()));
    EXPECT_FALSE(exists(QStringLiteral(".sync/index.etag")));
    runSync(files->persistEtag(QStringLiteral("\"abc\"")));
    EXPECT_EQ(read(QStringLiteral(".sync/index.etag")), "\"abc\"");

    EXPECT_FALSE(files->readLinkStateBlocking().has_value());
    runSync(files->writeLinkState(LinkState::bootstrap));
    EXPECT_EQ(read(QStringLiteral(".sync/link_state.json")), R"({"state":"bootstrap"})");
    EXPECT_EQ(files->readLinkStateBlocking(), LinkState::bootstrap);
    runSync(files->writeLinkState(LinkState::attached));
    EXPECT_EQ(files->readLinkStateBlocking(), LinkState::attached);
}
