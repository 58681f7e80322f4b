#include "core/sync/vault_meta_sync.h"
#include "support/json_text.h"
#include "sync_test_fixture.h"
#include "sync_vault_fixture.h"

using sync_test::SyncFixture;
using sync_test::SyncVaultTest;

namespace tessik::detail_vault_meta_sync_test {

Json rec(const char* text) { return parseJson(text); }

class MetaTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        ctx->hasEncryptedIndex = true;
        ctx->callbacks.exportIndexItems = [this] { return IndexExport{local, 7}; };
        ctx->callbacks.filterOwnItems = [this](QList<Json> items) { return filterOwn(std::move(items), foreign); };
        ctx->callbacks.mergeIndexBack = [this](QList<Json> items, quint64 mark) { return mergeBack(std::move(items), mark); };
        scans = std::make_shared<SyncScans>(ctx);
        files = std::make_shared<SyncIndexFiles>(ctx, scans);
        meta = std::make_shared<VaultMetaSync>(ctx, files);
    }
    static QCoro::Task<QList<Json>> filterOwn(QList<Json> items, QStringList foreign) {
        QList<Json> out;
        for (const Json& i : items) {
            if (!foreign.contains(QString::fromStdString(i.value("id", std::string())))) out << i;
        }
        co_return out;
    }
    QCoro::Task<void> mergeBack(QList<Json> items, quint64 mark) {
        mergedBack = items;
        markSeen = mark;
        co_return;
    }
    QList<Json> remoteItems() {
        if (!remote().vaultMeta) return {};
        const Json doc = runSync(codec->decodeAsync(*remote().vaultMeta));
        QList<Json> out;
        for (const Json& i : doc["items"]) out << i;
        return out;
    }
    void storeRemote(const QList<Json>& items) {
        Json doc = Json::object();
        doc["version"] = 1;
        doc["items"] = Json::array();
        for (const Json& i : items) doc["items"].push_back(i);
        remote().vaultMeta = runSync(codec->encodeAsync(doc));
    }

    QList<Json> local;
    QStringList foreign;
    std::optional<QList<Json>> mergedBack;
    quint64 markSeen = 0;
    std::shared_ptr<SyncScans> scans;
    std::shared_ptr<SyncIndexFiles> files;
    std::shared_ptr<VaultMetaSync> meta;
};

}  // namespace tessik::detail_vault_meta_sync_test

using tessik::detail_vault_meta_sync_test::MetaTest;
using tessik::detail_vault_meta_sync_test::rec;

TEST(VaultMetaMerge, RecordsFieldByField) {
    const struct {
        const char* name;
        const char* local;
        const char* remote;
        const char* merged;
    } cases[] = {
        {"remote newer, local title newer",
         R"({"id":"a","updated":1,"title":"mine","title_updated":9,"wraps":{"mk":1}})",
         R"({"id":"a","updated":5,"title":"theirs","title_updated":3,"wraps":{"mk":2}})",
         R"({"id":"a","updated":5,"title":"mine","title_updated":9,"wraps":{"mk":2}})"},
        {"equal updated: local wins and gains the wraps it lacks",
         R"({"id":"a","updated":5,"wraps":{"mk":1}})", R"({"id":"a","updated":5,"wraps":{"mk":2,"x":3}})",
         R"({"id":"a","updated":5,"wraps":{"mk":1,"x":3}})"},
        {"a note password removed here does not come back",
         R"({"id":"a","updated":9,"has_np":false,"wraps":{"mk":1}})",
         R"({"id":"a","updated":5,"has_np":true,"wraps":{"mk":1,"np":2}})",
         R"({"id":"a","updated":9,"has_np":false,"wraps":{"mk":1}})"},
        {"a winner without wraps takes the loser's, but not its note password",
         R"({"id":"a","updated":9})", R"({"id":"a","updated":5,"wraps":{"mk":1,"np":2}})",
         R"({"id":"a","updated":9,"wraps":{"mk":1}})"},
        {"a winner with a note password takes its wrap",
         R"({"id":"a","updated":9,"has_np":true})", R"({"id":"a","updated":5,"wraps":{"mk":1,"np":2}})",
         R"({"id":"a","updated":9,"has_np":true,"wraps":{"mk":1,"np":2}})"},
        {"equal title times keep the winner's title",
         R"({"id":"a","updated":1,"title":"mine","title_updated":4})",
         R"({"id":"a","updated":2,"title":"theirs","title_updated":4})",
         R"({"id":"a","updated":2,"title":"theirs","title_updated":4})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Json> out = vault_meta_merge::mergeVaultMetaItems({rec(c.local)}, {rec(c.remote)});
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0], rec(c.merged));
    }
}

TEST(VaultMetaMerge, OrderDuplicatesAndSignatures) {
    const QList<Json> local = {rec(R"({"id":"a","updated":1})"), rec(R"({"id":"b","updated":1})"),
                               rec(R"({"id":"a","updated":2,"title":"later a"})"), rec(R"({"title":"no id"})")};
    const QList<Json> remote = {rec(R"({"id":"r","updated":1})"), rec(R"({"id":"b","updated":0})")};
    const QList<Json> out = vault_meta_merge::mergeVaultMetaItems(local, remote);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0]["title"], "later a");
    EXPECT_EQ(out[1]["id"], "b");
    EXPECT_EQ(out[2]["id"], "r");
    // One side empty: the other as it is.
    EXPECT_EQ(vault_meta_merge::mergeVaultMetaItems(local, {}), local);

    EXPECT_EQ(vault_meta_merge::itemSig(rec(R"({"id":"a","updated":5,"wraps":{"np":1,"mk":1},"tags":["x","y"],"title":"t"})")),
              QStringLiteral("a:5:mk,np:x,y:"));
    EXPECT_EQ(vault_meta_merge::itemSig(rec(R"({"updated":null})")), QStringLiteral("null:null:::"));
    // A change to "pinned" or the title alone is no change; order and duplicates neither.
    const QList<Json> a = {rec(R"({"id":"a","updated":1,"pinned":false})"), rec(R"({"id":"b","updated":1})")};
    const QList<Json> b = {rec(R"({"id":"b","updated":1})"), rec(R"({"id":"a","updated":1,"pinned":true,"title":"x"})"),
                           rec(R"({"id":"b","updated":1})")};
    EXPECT_FALSE(vault_meta_merge::hasChanged(a, b));
    EXPECT_TRUE(vault_meta_merge::hasChanged(a, {rec(R"({"id":"a","updated":2})"), rec(R"({"id":"b","updated":1})")}));

    for (const char* bad : {R"({"id":5})", R"({"id":"a","updated":"1"})", R"({"id":"a","title_updated":[]})",
                            R"({"id":"a","tags":"x"})", R"({"id":"a","aliases":{}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(vault_meta_merge::requireMergeable({rec(bad)}), TypeError);
    }
}

TEST_F(MetaTest, EveryDevicesRecordsStayRemoteAndOnlyOursComeBack) {
    local = {rec(R"({"id":"a","updated":5,"title":"A"})")};
    storeRemote({rec(R"({"id":"a","updated":3,"title":"old A"})"), rec(R"({"id":"other-vault","updated":1})"),
                 rec(R"({"id":"b","updated":2,"title":"B"})")});
    foreign = {QStringLiteral("other-vault")};
    runSync(meta->syncVaultMeta());
    // The foreign record never reaches the index, but stays in the remote file.
    ASSERT_TRUE(mergedBack.has_value());
    QStringList back;
    for (const Json& i : *mergedBack) back << QString::fromStdString(i["id"].get<std::string>());
    EXPECT_EQ(back, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(markSeen, 7u);
    QStringList ids;
    for (const Json& i : remoteItems()) ids << QString::fromStdString(i["id"].get<std::string>());
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a"), QStringLiteral("other-vault"), QStringLiteral("b")}));
    EXPECT_EQ(remoteItems()[0]["title"], "A");
    EXPECT_EQ(logs.filter(QStringLiteral("[VaultMeta] Local index updated via mergeIndexBack (2 entries)")).size(), 1);
    EXPECT_EQ(logs.filter(QStringLiteral("[VaultMeta] Remote vault_meta.enc updated (3 entries)")).size(), 1);

    // Nothing changed since: nothing is written on either side.
    local = *mergedBack;
    mergedBack.reset();
    client->clearCalls();
    runSync(meta->syncVaultMeta());
    EXPECT_FALSE(mergedBack.has_value());
    EXPECT_TRUE(client->calls().filter(QStringLiteral("writeVaultMeta")).isEmpty());
}

TEST_F(MetaTest, AVaultMetaThatDoesNotOpenIsNeverOverwritten) {
    local = {rec(R"({"id":"a","updated":5})")};
    const QByteArray otherDevices =
        crypto_core::encryptBytesWithDek(crypto_core::randKey(), R"({"version":1,"items":[{"id":"z","updated":1}]})");
    remote().vaultMeta = otherDevices;
    runSync(meta->syncVaultMeta());
    EXPECT_EQ(*remote().vaultMeta, otherDevices);
    EXPECT_EQ(logs.filter(QStringLiteral("Failed to read remote vault_meta.enc")).size(), 1);

    // Opened but without records: rewritten from ours.
    remote().vaultMeta = runSync(codec->encodeAsync(parseJson(R"({"version":1})")));
    runSync(meta->syncVaultMeta());
    ASSERT_EQ(remoteItems().size(), 1);

    // A plain file after a sealed one was seen: refused and left alone.
    remote().vaultMeta = QByteArray(R"({"version":1,"items":[{"id":"a","updated":99,"wraps":{"mk":"bogus"}}]})");
    const QByteArray plain = *remote().vaultMeta;
    runSync(meta->syncVaultMeta());
    EXPECT_EQ(*remote().vaultMeta, plain);
    EXPECT_FALSE(mergedBack.has_value());  // its record never reaches the index
}

TEST_F(MetaTest, NothingRunsWithoutASealedIndexAndBadRecordsFailTheStep) {
    ctx->hasEncryptedIndex = false;
    local = {rec(R"({"id":"a","updated":5})")};
    runSync(meta->syncVaultMeta());
    EXPECT_TRUE(client->calls().isEmpty());

    ctx->hasEncryptedIndex = true;
    storeRemote({rec(R"({"id":"a","updated":"soon"})")});
    const QByteArray before = *remote().vaultMeta;
    EXPECT_THROW(runSync(meta->syncVaultMeta()), TypeError);
    EXPECT_EQ(*remote().vaultMeta, before);
    EXPECT_FALSE(mergedBack.has_value());

    // Both empty: nothing anywhere.
    local.clear();
    remote().vaultMeta.reset();
    client->clearCalls();
    runSync(meta->syncVaultMeta());
    EXPECT_TRUE(client->calls().filter(QStringLiteral("writeVaultMeta")).isEmpty());
}

TEST_F(SyncVaultTest, ARecordSavedDuringTheMergeKeepsItsChange) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord note = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("before")));
    auto ctx = contextAt(root);
    exchangeThrough(*ctx, repo);
    // The other device renamed it earlier; its record is older than ours.
    Json theirs = repo->recordCopy(note.id)->toJson();
    theirs["title"] = "from the other device";
    theirs["title_updated"] = 1;
    theirs["tags"] = Json::array({"remote tag"});
    theirs["updated"] = theirs["updated"].get<qint64>() + 10;
    Json doc = Json::object();
    doc["version"] = 1;
    doc["items"] = Json::array({theirs});
    client->remote(QStringLiteral("v1")).vaultMeta = runSync(codec->encodeAsync(doc));
    // While the step waits on the filter, the user saves a new title here.
    auto filter = ctx->callbacks.filterOwnItems;
    ctx->callbacks.filterOwnItems = [repo, filter, id = note.id](QList<Json> items) -> QCoro::Task<QList<Json>> {
        QList<Json> kept = co_await filter(std::move(items));
        EncryptedRepo::Updater rename = [](IndexRecord& r) {
            r.title = QStringLiteral("saved meanwhile");
            r.updated = 1'900'000'000'000;
            r.titleUpdatedMs = r.updated;
        };
        co_await repo->updateIndexMeta(id, rename);
        co_return kept;
    };
    auto scans = std::make_shared<SyncScans>(ctx);
    VaultMetaSync meta(ctx, std::make_shared<SyncIndexFiles>(ctx, scans));
    runSync(meta.syncVaultMeta());
    EXPECT_EQ(repo->recordCopy(note.id)->title, QStringLiteral("saved meanwhile"));
    EXPECT_EQ(logs.filter(QStringLiteral("Local index updated")).size(), 1) << qPrintable(logs.join('\n'));
    // And the saved index holds it.
    EXPECT_EQ(QString::fromStdString(indexDocument(*repo)["items"][0]["title"].get<std::string>()),
              QStringLiteral("saved meanwhile"));
}
