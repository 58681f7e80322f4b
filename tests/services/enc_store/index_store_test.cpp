#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/index_store.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_sealing.h"
#include "services/enc_store/vault_trash.h"

#include <QtTest/QTest>

#include <functional>
#include <thread>

using namespace vault_test;

namespace {


// A context for an index store on its own: the vault's folder, plain
// writes, a fresh key.
template <class Clock>
std::shared_ptr<VaultContext> storeContext(const QString& root, const Clock& clock) {
    auto ctx = std::make_shared<VaultContext>();
    ctx->layout = VaultLayout::forRoot(root);
    ctx->write = PlainAtomicWrite{};
    ctx->plainWrites = true;
    ctx->mk = crypto_core::randKey();
    ctx->options.clock = clock;
    return ctx;
}

qint64 localMs(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch();
}

}  // namespace

TEST_F(VaultTest, APendingInsertSurvivesAReloadAndIsWrittenByTheSaveItSchedules) {
    auto repo = open(QStringLiteral("pw"));
    repo->insertIndexRecord(record(QStringLiteral("saved")));
    runSync(repo->saveIndexPublic());
    EXPECT_FALSE(repo->isPendingInsert(QStringLiteral("saved")));

    repo->insertIndexRecord(record(QStringLiteral("pending")));
    runSync(repo->loadIndex());
    EXPECT_EQ(repo->recordCount(), 2);
    EXPECT_TRUE(repo->recordCopy(QStringLiteral("pending")).has_value());
    // The save the reload scheduled runs on the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !repo->isPendingInsert(QStringLiteral("pending")); }, 5000));
    EXPECT_EQ(indexDocument(*repo)["items"][0]["id"], "pending");
    EXPECT_EQ(indexDocument(*repo)["items"].size(), 2u);

    EXPECT_THROW(repo->insertIndexRecord(record(QStringLiteral("../escape"))), ArgumentError);
}

TEST_F(VaultTest, SavesRunInCallOrderAndNeverLoseALaterChange) {
    auto repo = open(QStringLiteral("pw"));
    // Two saves in flight at once, with an insert between them.
    auto first = repo->saveIndexPublic();
    repo->insertIndexRecord(record(QStringLiteral("late")));
    auto second = repo->saveIndexPublic();
    runSync(std::move(first));
    runSync(std::move(second));
    EXPECT_EQ(indexDocument(*repo)["items"][0]["id"], "late");
    EXPECT_FALSE(repo->isPendingInsert(QStringLiteral("late")));
}

TEST_F(VaultTest, SavingNormalisesTheNotePasswordFlag) {
    auto repo = open(QStringLiteral("pw"));
    IndexRecord claims = record(QStringLiteral("a"));
    claims.hasNp = true;  // but no "np" wrap
    repo->insertIndexRecord(claims);
    runSync(repo->saveIndexPublic());
    EXPECT_EQ(indexDocument(*repo)["items"][0]["has_np"], false);
}

TEST_F(VaultTest, BatchUpdatesSaveOnceAndMayKeepTheUpdatedTime) {
    auto repo = open(QStringLiteral("pw"));
    repo->insertIndexRecord(record(QStringLiteral("a")));
    repo->insertIndexRecord(record(QStringLiteral("b")));
    runSync(repo->saveIndexPublic());
    const QByteArray before = read(QStringLiteral("index.json.enc"));

    runSync(repo->batchUpdateMeta({}));
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), before) << "an empty batch writes nothing";

    runSync(repo->batchUpdateMeta({{QStringLiteral("nobody"), [](IndexRecord&) {}}}));
    EXPECT_NE(read(QStringLiteral("index.json.enc")), before) << "unknown ids still save";

    clock->advanceMs(5000);
    runSync(repo->batchUpdateMeta({{QStringLiteral("a"), [](IndexRecord& r) { r.pinned = true; }}}, true));
    EXPECT_TRUE(repo->recordCopy(QStringLiteral("a"))->pinned);
    EXPECT_EQ(repo->recordCopy(QStringLiteral("a"))->updated, 1000);
    runSync(repo->batchUpdateMeta({{QStringLiteral("a"), [](IndexRecord& r) { r.title = QStringLiteral("A"); }},
                                   {QStringLiteral("b"), [](IndexRecord& r) { r.tags << QStringLiteral("t"); }}}));
    EXPECT_EQ(repo->recordCopy(QStringLiteral("a"))->updated, clock->nowMs());
    EXPECT_EQ(repo->recordCopy(QStringLiteral("b"))->updated, clock->nowMs());
    EXPECT_EQ(indexDocument(*repo)["items"][1]["title"], "A");

    clock->advanceMs(1000);
    runSync(repo->updateIndexMeta(QStringLiteral("b"), [](IndexRecord& r) { r.hidden = true; }));
    EXPECT_EQ(repo->recordCopy(QStringLiteral("b"))->updated, clock->nowMs());
    EXPECT_NO_THROW(runSync(repo->updateIndexMeta(QStringLiteral("nobody"), [](IndexRecord&) {})));
}

TEST_F(VaultTest, ChangesAreRefusedWhileLockedAndLeaveRecordsAlone) {
    auto repo = open(QStringLiteral("pw"));
    repo->insertIndexRecord(record(QStringLiteral("a")));
    runSync(repo->saveIndexPublic());
    write(QStringLiteral("index.json.enc"), crypto_core::encryptTextWithDek(crypto_core::randKey(), QStringLiteral("{}")));
    EXPECT_THROW(runSync(repo->loadIndex()), StateError);
    ASSERT_FALSE(repo->isUnlocked());

    try {
        runSync(repo->batchUpdateMeta({{QStringLiteral("a"), [](IndexRecord& r) { r.pinned = true; }}}));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("Vault not unlocked: modifications prohibited"));
        EXPECT_EQ(e.zh(), QStringLiteral("仓库未解锁：禁止修改操作"));
    }
    try {
        runSync(repo->updateIndexMeta(QStringLiteral("a"), [](IndexRecord& r) { r.pinned = true; }));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("Vault not unlocked"));
    }
    EXPECT_FALSE(repo->recordCopy(QStringLiteral("a"))->pinned);
    EXPECT_THROW(runSync(repo->saveIndexPublic()), StateError);
    EXPECT_EQ(runSync(repo->pruneOrphanedRecords()), 0);
}

TEST_F(VaultTest, ListingSkipsTrashedNotesAndAsksForThePasswordWhenLocked) {
    auto repo = open(QStringLiteral("pw"));
    IndexRecord trashed = record(QStringLiteral("gone"));
    trashed.trashed = true;
    repo->insertIndexRecord(trashed);
    IndexRecord secret = record(QStringLiteral("secret"));
    secret.wraps["np"] = Json{{"ct", "sealed"}};
    secret.title = QStringLiteral("Hidden plans");
    repo->insertIndexRecord(secret);
    repo->insertIndexRecord(record(QStringLiteral("here")));
    runSync(repo->saveIndexPublic());
    QStringList ids;
    for (const IndexRecord& r : runSync(repo->list())) ids << r.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("here"), QStringLiteral("secret")}));
    // The brief listing names the same notes, as the records say.
    const QList<IndexRecord> full = runSync(repo->list());
    const std::vector<EncryptedRepo::ListedNote> brief = runSync(repo->listBriefly());
    ASSERT_EQ(brief.size(), std::size_t(full.size()));
    for (std::size_t i = 0; i < brief.size(); ++i) {
        EXPECT_EQ(brief[i].id, full[qsizetype(i)].id);
        EXPECT_EQ(brief[i].title, full[qsizetype(i)].title);
        EXPECT_EQ(brief[i].isProtected, full[qsizetype(i)].isProtected()) << brief[i].id.toStdString();
    }
    EXPECT_TRUE(brief[1].isProtected);
    // A visit sees the very records the list copies, in the same order.
    QList<IndexRecord> visited;
    auto keep = [&visited](const IndexRecord& r) { visited.push_back(r); };
    runSync(repo->visitListed(keep));
    EXPECT_EQ(visited, full);

    auto locked = makeRepo();
    prompt.reasons.clear();
    answerNext(std::nullopt);
    EXPECT_TRUE(runSync(locked->list()).isEmpty());
    answerNext(std::nullopt);
    EXPECT_TRUE(runSync(locked->listBriefly()).empty());
    answerNext(std::nullopt);
    visited.clear();
    runSync(locked->visitListed(keep));
    EXPECT_TRUE(visited.isEmpty());
    const QString asked = QStringLiteral("Enter vault password to view notes");
    EXPECT_EQ(prompt.reasons, (QStringList{asked, asked, asked}));
}

// Asked for them, a brief listing also gives every record's id, a trashed
// one's included, as the record ids are; it lists only the others.
TEST_F(VaultTest, ABriefListingGivesEveryIdWhenAsked) {
    auto repo = open(QStringLiteral("pw"));
    const QString kept = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Kept"))).id;
    const QString gone = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Gone"))).id;
    runSync(repo->trash().moveToTrash(gone));
    QStringList every{QStringLiteral("left from before")};
    const std::vector<EncryptedRepo::ListedNote> brief = runSync(repo->listBriefly(&every));
    ASSERT_EQ(brief.size(), 1u);
    EXPECT_EQ(brief.front().id, kept);
    EXPECT_EQ(every, repo->recordIds());
    EXPECT_EQ(every.size(), 2);
}

TEST_F(VaultTest, ListedRecordsShareTheirWrapsUntilEitherSideChangesThem) {
    auto repo = open(QStringLiteral("pw"));
    IndexRecord made = record(QStringLiteral("a"));
    made.wraps["mk"] = Json{{"ct", "old"}};
    repo->insertIndexRecord(made);
    runSync(repo->saveIndexPublic());

    QList<IndexRecord> listed = runSync(repo->list());
    ASSERT_EQ(listed.size(), 1);
    IndexRecord kept = listed.front();
    // A listing hands out the stored wraps, not a copy of them.
    EXPECT_TRUE(kept.wraps.sharesWith(repo->recordCopy(QStringLiteral("a"))->wraps));

    // A caller changing what it was given leaves the index alone...
    listed.front().wraps["mk"]["ct"] = "caller";
    listed.front().wraps.erase("np");
    EXPECT_EQ(repo->recordCopy(QStringLiteral("a"))->wraps.at("mk").at("ct"), "old");
    // ...and a change in the index leaves earlier listings alone.
    runSync(repo->updateIndexMeta(QStringLiteral("a"), [](IndexRecord& r) { r.wraps["mk"]["ct"] = "index"; }));
    EXPECT_EQ(kept.wraps.at("mk").at("ct"), "old");
    EXPECT_EQ(listed.front().wraps.at("mk").at("ct"), "caller");
    EXPECT_EQ(repo->recordCopy(QStringLiteral("a"))->wraps.at("mk").at("ct"), "index");
    EXPECT_EQ(indexDocument(*repo)["items"][0]["wraps"]["mk"]["ct"], "index");

    // Records made without wraps share one empty object that nothing changes.
    IndexRecord bare;
    IndexRecord other;
    bare.wraps["np"] = Json::object();
    EXPECT_TRUE(other.wraps.is_object() && other.wraps.empty());
    EXPECT_TRUE(bare.wraps.contains("np"));
}

TEST_F(VaultTest, ACorruptRecordFailsTheReloadAndKeepsTheList) {
    auto repo = open(QStringLiteral("pw"));
    repo->insertIndexRecord(record(QStringLiteral("a")));
    runSync(repo->saveIndexPublic());
    write(QStringLiteral("index.json.enc"), repo->sealing().encryptWithMk(QStringLiteral(R"({"version":1,"items":[{"id":"x"}]})")));
    EXPECT_THROW(runSync(repo->loadIndex()), TypeError);
    EXPECT_TRUE(repo->isUnlocked());
    EXPECT_EQ(repo->recordCount(), 1);

    write(QStringLiteral("index.json.enc"), repo->sealing().encryptWithMk(QStringLiteral(R"({"version":1,"items":null})")));
    runSync(repo->loadIndex());
    EXPECT_EQ(repo->recordCount(), 0);
}

TEST_F(VaultTest, LookupReloadsOnceThenReportsTheMissingRecord) {
    auto repo = open(QStringLiteral("pw"));
    // Another writer (a sync) put a record into the file.
    std::vector<IndexRecord> onDisk{record(QStringLiteral("from-disk"))};
    write(QStringLiteral("index.json.enc"), repo->sealing().encryptWithMk(QString::fromUtf8(index_codec::encodeDocument(onDisk))));
    EXPECT_EQ(runSync(repo->getRecord(QStringLiteral("from-disk")))->id, QStringLiteral("from-disk"));
    try {
        runSync(repo->getRecord(QStringLiteral("nope")));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("Index missing record for id=nope"));
    }
}

// Another writer left the records in another order, one gone and one new:
// the list follows the file, records it kept stay readable and changeable,
// and a reload of the same file again changes nothing.
TEST_F(VaultTest, AReloadFollowsTheFileOrderAndKeepsMatchedRecordsUsable) {
    auto repo = open(QStringLiteral("pw"));
    for (const char* id : {"a", "b", "c"}) repo->insertIndexRecord(record(QString::fromLatin1(id)));
    runSync(repo->saveIndexPublic());
    std::vector<IndexRecord> onDisk{record(QStringLiteral("d"), QStringLiteral("new")), record(QStringLiteral("c")),
                                    record(QStringLiteral("a"))};
    write(QStringLiteral("index.json.enc"), repo->sealing().encryptWithMk(QString::fromUtf8(index_codec::encodeDocument(onDisk))));
    auto ids = [&] {
        QStringList out;
        for (const IndexRecord& r : repo->allRecords()) out << r.id;
        return out;
    };
    const QStringList expected{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("a")};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        runSync(repo->loadIndex());
        EXPECT_EQ(ids(), expected);
        EXPECT_FALSE(repo->recordCopy(QStringLiteral("b")).has_value());
        ASSERT_TRUE(repo->recordCopy(QStringLiteral("d")).has_value());
        EXPECT_EQ(repo->recordCopy(QStringLiteral("d"))->title, QStringLiteral("new"));
        ASSERT_TRUE(repo->recordCopy(QStringLiteral("a")).has_value());
    }

    runSync(repo->updateIndexMeta(QStringLiteral("a"), [](IndexRecord& r) { r.title = QStringLiteral("renamed"); }));
    runSync(repo->loadIndex());
    EXPECT_EQ(ids(), expected);
    EXPECT_EQ(repo->recordCopy(QStringLiteral("a"))->title, QStringLiteral("renamed"));
    const Json items = indexDocument(*repo)["items"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]["id"], "a");
    EXPECT_EQ(items[2]["title"], "renamed");
}

// A file another writer left with one id twice: lookups and changes go to
// the first of them, after a reload as after an unlock.
TEST_F(VaultTest, TheFirstRecordOfARepeatedIdIsTheOneFound) {
    auto repo = open(QStringLiteral("pw"));
    std::vector<IndexRecord> onDisk{record(QStringLiteral("other")), record(QStringLiteral("twice"), QStringLiteral("first")),
                                    record(QStringLiteral("twice"), QStringLiteral("second"))};
    write(QStringLiteral("index.json.enc"), repo->sealing().encryptWithMk(QString::fromUtf8(index_codec::encodeDocument(onDisk))));
    runSync(repo->loadIndex());
    ASSERT_TRUE(repo->recordCopy(QStringLiteral("twice")).has_value());
    EXPECT_EQ(repo->recordCopy(QStringLiteral("twice"))->title, QStringLiteral("first"));
    EXPECT_EQ(repo->recordCopy(QStringLiteral("other"))->id, QStringLiteral("other"));

    // Saved as it stands, both records kept, then opened by a new unlock.
    runSync(repo->saveIndexPublic());
    ASSERT_EQ(indexDocument(*repo)["items"].size(), 3u);
    auto reopened = open(QStringLiteral("pw"));
    ASSERT_TRUE(reopened->recordCopy(QStringLiteral("twice")).has_value());
    EXPECT_EQ(reopened->recordCopy(QStringLiteral("twice"))->title, QStringLiteral("first"));
}

TEST_F(VaultTest, CreationDatesKeepTheTimeOfDayAndStayInRange) {
    auto repo = open(QStringLiteral("pw"));
    struct Case {
        qint64 created;
        QDate date;
        qint64 expected;
    };
    const Case cases[] = {
        {localMs(2020, 5, 5, 14, 30, 15, 250), QDate(2021, 2, 3), localMs(2021, 2, 3, 14, 30, 15, 250)},
        {0, QDate(2021, 2, 3), localMs(2021, 2, 3)},
        {localMs(2020, 5, 5, 8), QDate(1969, 6, 1), localMs(1970, 1, 1)},
        {localMs(2020, 5, 5, 8), QDate(2150, 1, 1), localMs(2099, 12, 31, 23, 59, 59, 999)},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("n%1").arg(n++);
        IndexRecord r = record(id);
        r.created = c.created;
        repo->insertIndexRecord(r);
        clock->advanceMs(1000);
        runSync(repo->updateCreatedMs(id, c.date));
        EXPECT_EQ(repo->recordCopy(id)->created, c.expected) << qPrintable(c.date.toString());
        EXPECT_EQ(repo->recordCopy(id)->updated, clock->nowMs());
    }
    EXPECT_THROW(runSync(repo->updateCreatedMs(QStringLiteral("nope"), QDate(2021, 1, 1))), StateError);
}

TEST_F(VaultTest, OrphanRemovalStopsWhenTooManyFilesSeemGone) {
    struct Case {
        int records;
        int orphans;
        int removed;
    };
    const Case cases[] = {{5, 3, 3}, {8, 4, 0}, {9, 4, 4}, {1, 1, 0}, {3, 1, 1}, {4, 0, 0}};
    for (const Case& c : cases) {
        QTemporaryDir folder;
        root = folder.path();
        auto repo = open(QStringLiteral("pw"));
        for (int i = 0; i < c.records; ++i) {
            const QString id = QStringLiteral("r%1").arg(i);
            repo->insertIndexRecord(record(id));
            // Each surviving note has one of the names a note file may have.
            if (i >= c.orphans) write(QStringLiteral("notes/") + id + VaultLayout::noteSuffixes()[i % 3], "x");
        }
        IndexRecord trashed = record(QStringLiteral("in-trash"));
        trashed.trashed = true;
        repo->insertIndexRecord(trashed);
        runSync(repo->saveIndexPublic());

        EXPECT_EQ(runSync(repo->pruneOrphanedRecords()), c.removed) << c.records << "/" << c.orphans;
        EXPECT_EQ(repo->recordCount(), c.records + 1 - c.removed);
        EXPECT_TRUE(repo->recordCopy(QStringLiteral("in-trash")).has_value());
        EXPECT_EQ(indexDocument(*repo)["items"].size(), static_cast<size_t>(c.records + 1 - c.removed));
    }
}

// An unlock adopts the index without each record's encoded form and has the
// forms made on a worker while the library fills. Those forms are what the
// next save writes, so they must be the records' own; and a record changed
// before they land must be saved as changed, not as it was opened.
TEST_F(VaultTest, RecordsOpenedWithoutTheirEncodedFormsSaveAsTheyStandWhenTheFormsLand) {
    auto ctx = storeContext(root, clock);

    IndexRecord locked = record(QStringLiteral("b"), QStringLiteral("锁定的笔记 \"quoted\""));
    Json wraps = Json::object();
    wraps["np"] = Json::object({{"ct", "x"}, {"nonce", "y"}, {"mac", "z"}});
    locked.wraps = wraps;
    locked.aliases = {QStringLiteral("alias")};
    locked.remindAtMs = 1234;
    locked.taskStatus = QStringLiteral("done");
    std::vector<IndexRecord> records{record(QStringLiteral("a"), QStringLiteral("first")), locked,
                                     record(QStringLiteral("c"), QStringLiteral("third"))};
    auto documentOf = [](const std::vector<IndexRecord>& rs) {
        std::vector<QByteArray> items;
        for (const IndexRecord& r : rs) items.push_back(index_codec::encodeRecord(r, true));
        return index_codec::joinItems(items);
    };
    const QByteArray opened = documentOf(records);
    std::vector<IndexRecord> renamed = records;
    renamed[1].title = QStringLiteral("renamed");

    struct Case {
        const char* what;
        bool changeBeforeTheFormsLand;
        QByteArray saved;
    };
    const std::vector<Case> cases{
        {"unchanged", false, opened},
        {"a record changed while its form is made", true, documentOf(renamed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexStore store(ctx);
        std::vector<StoredRecord> decoded = index_codec::decodeDocument(opened, false);
        ASSERT_EQ(decoded.size(), records.size());
        for (const StoredRecord& s : decoded) EXPECT_TRUE(s.encoded.isEmpty());
        store.adoptOpened(std::move(decoded));

        QCoro::Task<void> encoding = store.encodeMissing();
        if (c.changeBeforeTheFormsLand) {
            ASSERT_TRUE(store.update(QStringLiteral("b"), [](IndexRecord& r) { r.title = QStringLiteral("renamed"); }));
        }
        runSync(std::move(encoding));
        runSync(store.save());

        const QByteArray plain = crypto_core::decryptBytesWithDek(*ctx->mk, read(QStringLiteral("index.json.enc")));
        EXPECT_EQ(plain, c.saved);
    }
}

// An unlock's records are made into entries on a worker and swapped in. New
// notes not yet saved stay ahead of them and are saved by the next save; one
// the file already holds is the file's; a repeated id finds its first record.
TEST_F(VaultTest, PreparedRecordsReplaceTheListAndKeepUnsavedNewNotesFirst) {
    auto ctx = storeContext(root, clock);
    // A large vault's lookup table is built on several threads: `filler`
    // records after the named ones.
    auto opened = [](int filler) {
        std::vector<StoredRecord> out;
        for (const auto& [id, title] : std::vector<std::pair<const char*, const char*>>{
                 {"a", "file a"}, {"landed", "as saved"}, {"twice", "first"}, {"twice", "second"}}) {
            out.push_back({record(QString::fromUtf8(id), QString::fromUtf8(title)), QByteArray()});
        }
        for (int i = 0; i < filler; ++i) out.push_back({record(QStringLiteral("n%1").arg(i)), QByteArray()});
        out.push_back({record(QStringLiteral("twice"), QStringLiteral("last")), QByteArray()});
        return out;
    };
    struct Case {
        const char* what;
        QStringList pendingBefore;  // inserted, in this order, before the unlock
        QStringList ids;            // the list after it (its first four)
    };
    const std::vector<Case> cases{
        {"nothing pending", {}, {"a", "landed", "twice", "twice"}},
        {"one new note and one the file holds", {QStringLiteral("new"), QStringLiteral("landed")}, {"new", "a", "landed", "twice"}},
    };
    for (const int filler : {0, 30000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << filler << " more records");
            IndexStore store(ctx);
            store.insertFront(record(QStringLiteral("gone"), QStringLiteral("dropped by the unlock")), false);
            for (const QString& id : c.pendingBefore) store.insertFront(record(id, QStringLiteral("in memory")), true);
            std::shared_ptr<IndexStore::Prepared> prepared;
            std::thread worker([&] { prepared = IndexStore::prepare(opened(filler)); });
            worker.join();
            store.adoptPrepared(std::move(prepared));

            EXPECT_EQ(store.ids().mid(0, 4), c.ids);
            EXPECT_EQ(store.size(), filler + 5 + (c.pendingBefore.contains(QStringLiteral("new")) ? 1 : 0));
            EXPECT_FALSE(store.contains(QStringLiteral("gone")));
            EXPECT_EQ(store.find(QStringLiteral("twice"))->title, QStringLiteral("first"));
            EXPECT_EQ(store.find(QStringLiteral("landed"))->title, QStringLiteral("as saved"));
            EXPECT_EQ(store.hasUnsavedChanges(), c.pendingBefore.contains(QStringLiteral("new")));
            if (c.pendingBefore.contains(QStringLiteral("new"))) {
                EXPECT_EQ(store.find(QStringLiteral("new"))->title, QStringLiteral("in memory"));
            }
            for (const int i : {0, filler / 2, filler - 1}) {
                if (filler == 0) break;
                const IndexRecord* r = store.find(QStringLiteral("n%1").arg(i));
                ASSERT_NE(r, nullptr) << i;
                EXPECT_EQ(r->id, QStringLiteral("n%1").arg(i));
            }
            // Changes reach the adopted entries through the lookup table.
            ASSERT_TRUE(store.update(QStringLiteral("a"), [](IndexRecord& r) { r.title = QStringLiteral("renamed"); }));
            EXPECT_EQ(store.find(QStringLiteral("a"))->title, QStringLiteral("renamed"));
            EXPECT_TRUE(store.hasUnsavedChanges());
        }
    }
}

TEST_F(VaultTest, ALargeOpenedListCanChangeBeforeItsFirstLookup) {
    auto ctx = storeContext(root, clock);
    constexpr int kRecords = 20000;
    auto opened = [] {
        std::vector<StoredRecord> out;
        for (int i = 0; i < kRecords; ++i) out.push_back({record(QStringLiteral("n%1").arg(i)), QByteArray()});
        return out;
    };
    // Each change comes first after the adoption; the lookups after it see
    // the list as changed (the table names the list's own elements).
    struct Case {
        const char* what;
        std::function<void(IndexStore&)> change;
        QString present;
        QString absent;
    };
    const std::vector<Case> cases{
        {"a note made", [](IndexStore& s) { s.insertFront(record(QStringLiteral("new")), true); }, QStringLiteral("new"), {}},
        {"notes removed",
         [](IndexStore& s) { s.removeIf([](const IndexRecord& r) { return r.id.endsWith(QLatin1Char('7')); }); },
         QStringLiteral("n8"), QStringLiteral("n17")},
        {"an id changed",
         [](IndexStore& s) { s.update(QStringLiteral("n5"), [](IndexRecord& r) { r.id = QStringLiteral("moved"); }); },
         QStringLiteral("moved"), QStringLiteral("n5")},
        {"a record made again under the same id",
         [](IndexStore& s) { s.insertFront(record(QStringLiteral("n3"), QStringLiteral("again")), false); },
         QStringLiteral("n3"), {}},
        {"everything dropped", [](IndexStore& s) { s.clear(); }, {}, QStringLiteral("n1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexStore store(ctx);
        store.adoptPrepared(IndexStore::prepare(opened()));
        c.change(store);
        if (!c.present.isEmpty()) {
            const IndexRecord* r = store.find(c.present);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->id, c.present);
        }
        if (!c.absent.isEmpty()) EXPECT_EQ(store.find(c.absent), nullptr);
    }
    // The record made again is found, not the one it displaced, after that
    // one has gone from the list.
    IndexStore store(ctx);
    store.adoptPrepared(IndexStore::prepare(opened()));
    store.insertFront(record(QStringLiteral("n3"), QStringLiteral("again")), false);
    store.removeIf([](const IndexRecord& r) { return r.id == QStringLiteral("n3") && r.title != QStringLiteral("again"); });
    ASSERT_NE(store.find(QStringLiteral("n3")), nullptr);
    EXPECT_EQ(store.find(QStringLiteral("n3"))->title, QStringLiteral("again"));
}
