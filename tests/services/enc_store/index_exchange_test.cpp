#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/index_exchange.h"
#include "services/enc_store/note_errors.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_trash.h"
#include "support/json_text.h"

using namespace vault_test;

namespace {

QStringList idsOf(const QList<Json>& items) {
    QStringList out;
    for (const Json& j : items) out << (j.contains("id") ? QString::fromStdString(j["id"].get<std::string>()) : QString());
    return out;
}

}  // namespace

TEST(IndexExchange, ForeignItemsAreThoseWhoseKeyIsNotOursAndWhoseFileIsMissing) {
    const SecureBytes mk = crypto_core::randKey();
    const SecureBytes other = crypto_core::randKey();
    const Json ours = crypto_core::wrapDek(mk, crypto_core::randKey()).toJson();
    const Json theirs = crypto_core::wrapDek(other, crypto_core::randKey()).toJson();
    // Files present: "here" in notes, "binned" in the trash.
    const VaultIndexExchange::NoteFileTest files = [](const QString& id, bool trashed) {
        return (id == QLatin1String("here") && !trashed) || (id == QLatin1String("binned") && trashed);
    };
    const struct {
        const char* id;
        Json wrap;
        bool trashed;
        bool foreign;
    } cases[] = {
        {"mine", ours, false, false},         {"nofile", ours, false, false},
        {"gone", theirs, false, true},        {"here", theirs, false, false},
        {"binned", theirs, true, false},      {"binned", theirs, false, true},
        {"here", Json(), false, false},       {"gone", Json("text"), false, true},
        {"", theirs, false, false},           {"gone", Json{{"ct", 1}}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + jsonText(c.wrap));
        EXPECT_EQ(VaultIndexExchange::isForeignVaultItem(mk, QString::fromUtf8(c.id), c.wrap, files, c.trashed), c.foreign);
    }

    const QList<Json> items = {
        Json{{"id", "mine"}, {"wraps", {{"mk", ours}}}},
        Json{{"id", "gone"}, {"wraps", {{"mk", theirs}}}},
        Json{{"id", "binned"}, {"trashed", true}, {"wraps", {{"mk", theirs}}}},
        Json{{"id", "gone"}},
        Json{{"title", "no id"}},
    };
    EXPECT_EQ(idsOf(VaultIndexExchange::filterDecryptableItems(mk, items, files)),
              (QStringList{QStringLiteral("mine"), QStringLiteral("binned"), QString()}));
}

TEST_F(VaultTest, ExportMergeAndFilterWithSync) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord a = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("a")));
    const IndexRecord b = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("b")));
    runSync(repo->trash().moveToTrash(a.id));
    const QList<Json> exported = repo->indexExchange().exportIndexItemsForSync();
    EXPECT_EQ(idsOf(exported), (QStringList{b.id, a.id}));
    EXPECT_EQ(exported[1]["trashed"], true);

    // A pending local insert missing from the incoming list is kept, first.
    IndexRecord pending = IndexRecord::make(QStringLiteral("pending"), QStringLiteral("note"), QStringLiteral("p"),
                                            {}, false, false, false, 1, 1, Json::object());
    repo->insertIndexRecord(pending);
    Json remote = IndexRecord::make(QStringLiteral("remote"), QStringLiteral("note"), QStringLiteral("r"), {}, false,
                                    false, false, 2, 2, Json::object())
                      .toJson();
    runSync(repo->indexExchange().mergeIndexFromSync({remote, exported[0]}));
    EXPECT_EQ(idsOf(repo->indexExchange().exportIndexItemsForSync()), (QStringList{QStringLiteral("pending"), QStringLiteral("remote"), b.id}));
    EXPECT_FALSE(repo->isPendingInsert(QStringLiteral("pending")));
    EXPECT_EQ(indexDocument(*repo)["items"].size(), 3u);

    // A malformed item changes nothing.
    const QByteArray before = read(QStringLiteral("index.json.enc"));
    EXPECT_THROW(runSync(repo->indexExchange().mergeIndexFromSync({remote, Json{{"id", "x"}}})), TypeError);
    EXPECT_EQ(repo->recordCount(), 3);
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), before);

    // Filtering: "pending" and "remote" have neither a wrap nor a file.
    EXPECT_EQ(idsOf(runSync(repo->indexExchange().filterOwnVaultItems(repo->indexExchange().exportIndexItemsForSync()))), QStringList{b.id});
    repo->setRotationInProgress(true);
    EXPECT_EQ(runSync(repo->indexExchange().filterOwnVaultItems(repo->indexExchange().exportIndexItemsForSync())).size(), 3);
    repo->setRotationInProgress(false);
    auto locked = makeRepo();
    EXPECT_EQ(runSync(locked->indexExchange().filterOwnVaultItems({remote})).size(), 1);
}

TEST_F(VaultTest, AMergeFromSyncKeepsWhatChangedHereAfterTheExport) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord edited = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("before")));
    const IndexRecord removed = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("removed")));
    const IndexRecord plain = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("plain")));
    const QList<Json> exported = repo->indexExchange().exportIndexItemsForSync();
    const quint64 mark = repo->indexExchange().indexChangeMark();

    // While the round merges: a title saved here, a note deleted, a note created and saved.
    runSync(repo->updateIndexMeta(edited.id, [](IndexRecord& r) { r.title = QStringLiteral("saved meanwhile"); }));
    runSync(repo->trash().moveToTrash(removed.id));
    runSync(repo->trash().deleteForever(removed.id));
    const IndexRecord created = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("new")));

    // The merged list still has the old records, and the other device renamed "plain".
    QList<Json> incoming = exported;
    for (Json& item : incoming) {
        if (item["id"] == plain.id.toStdString()) item["title"] = "from the other device";
    }
    runSync(repo->indexExchange().mergeIndexFromSync(incoming, mark));
    EXPECT_EQ(repo->recordCopy(edited.id)->title, QStringLiteral("saved meanwhile"));
    EXPECT_FALSE(repo->recordCopy(removed.id).has_value());
    EXPECT_TRUE(repo->recordCopy(created.id).has_value());
    EXPECT_EQ(repo->recordCopy(plain.id)->title, QStringLiteral("from the other device"));

    // And so does the saved index.
    QStringList saved;
    const Json document = indexDocument(*repo);
    for (const Json& item : document["items"]) saved << QString::fromStdString(item["title"].get<std::string>());
    EXPECT_EQ(saved, (QStringList{QStringLiteral("new"), QStringLiteral("from the other device"),
                                  QStringLiteral("saved meanwhile")}));

    // Without a mark, the incoming list decides as before.
    runSync(repo->indexExchange().mergeIndexFromSync(exported));
    EXPECT_EQ(repo->recordCopy(edited.id)->title, QStringLiteral("before"));
}

TEST_F(VaultTest, DiagnoseAndPurgeForeignEntries) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord mine = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("mine")));
    EXPECT_EQ(runSync(repo->indexExchange().purgeForeignIndexEntries()), 0);

    // Only the ".json.enc" file counts: a legacy-only note with a foreign key is foreign.
    Json foreignWraps = Json::object();
    foreignWraps["mk"] = crypto_core::wrapDek(crypto_core::randKey(), crypto_core::randKey()).toJson();
    for (const char* id : {"alien", "legacy"}) {
        repo->insertIndexRecord(IndexRecord::make(QString::fromUtf8(id), QStringLiteral("note"), QString::fromUtf8(id),
                                                  {}, false, false, false, 1, 1, foreignWraps));
    }
    write(QStringLiteral("notes/legacy.md.enc"), QByteArray("x"));
    repo->insertIndexRecord(IndexRecord::make(QStringLiteral("synced"), QStringLiteral("note"), QStringLiteral("s"), {},
                                              false, false, false, 1, 1, foreignWraps));
    write(QStringLiteral("notes/synced.json.enc"), QByteArray("x"));
    runSync(repo->saveIndexPublic());

    const VaultIndexExchange::ForeignIndexDiagnosis d = runSync(repo->indexExchange().diagnoseForeignIndexEntries());
    EXPECT_EQ(d.total, 4);
    QStringList found;
    for (const auto& e : d.foreign) found << e.id + QLatin1Char('=') + e.title;
    EXPECT_EQ(found, (QStringList{QStringLiteral("legacy=legacy"), QStringLiteral("alien=alien")}));

    EXPECT_EQ(runSync(repo->indexExchange().purgeForeignIndexEntries()), 2);
    EXPECT_EQ(idsOf(repo->indexExchange().exportIndexItemsForSync()), (QStringList{QStringLiteral("synced"), mine.id}));
    EXPECT_EQ(indexDocument(*repo)["items"].size(), 2u);

    auto locked = makeRepo();
    EXPECT_THROW(runSync(locked->indexExchange().diagnoseForeignIndexEntries()), StateError);
    EXPECT_THROW(runSync(locked->indexExchange().purgeForeignIndexEntries()), StateError);
}
