// An edit's save that returns before the index lands: the note is listed as
// unsaved until then, and an open after a kill puts its record right.
#include "services/enc_store/concurrency_fixture.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/unsaved_records.h"
#include "services/enc_store/primary_json_write.h"
#include "models/note_model.h"
#include "models/primary_note_doc.h"
#include "services/signal_service/signal_service.h"

using namespace vault_test;

namespace {

// The document an edit's save writes, carrying `meta`.
Json documentOf(const QString& id, const NoteMeta& meta, qint64 updated) {
    Json blocks = Json::object();
    blocks["root"] = Json::array({"b1"});
    blocks["blocks"] = Json::object();
    blocks["blocks"]["b1"] = primary_note::textBlock(QStringLiteral("b1"), QStringLiteral("paragraph"), meta.title);
    return primary_note::build(blocks, meta, id, updated);
}

QString firstTextOf(const std::optional<Json>& document) {
    if (!document) return {};
    const Json& text = (*document)["doc"]["blocks"]["b1"]["content"]["text"];
    return text.is_string() ? json::toQ(text.get<std::string>()) : QString();
}

// The write an edit's save asks for, with the metadata the document carries.
EncryptedRepo::PrimaryWrite editOf(const NoteMeta& meta, qint64 updated) {
    EncryptedRepo::PrimaryWrite w;
    w.indexLater = true;
    w.mutateMeta = [meta, updated](IndexRecord& r) {
        listed_fields::copy(meta, r);
        r.updated = updated;
    };
    return w;
}

class UnsavedRecordsTest : public VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        SignalService::setInstanceForTests(&status);
    }
    std::shared_ptr<EncryptedRepo> openHeld() {
        answerNext(QStringLiteral("pw"));
        auto repo = EncryptedRepo::create(prompt.fn(), writer.fn(), options());
        runSync(repo->init(root));
        opened.push_back(repo);
        return repo;
    }
    QString titleOnDisk(EncryptedRepo& repo, const QString& id) const {
        const Json doc = indexDocument(repo);
        for (const Json& item : doc["items"]) {
            if (item["id"] == json::toStd(id)) return json::toQ(item["title"].get<std::string>());
        }
        return {};
    }
    void TearDown() override {
        // What a test left held never lands: the process it stands for was
        // killed. Locked first, so that no late failure reaches the next test.
        for (const std::shared_ptr<EncryptedRepo>& repo : opened) repo->lock();
        writer.failHeld = true;
        writer.release();
        pumpUntil([] { return false; }, 50);
        SignalService::setInstanceForTests(nullptr);
    }
    SignalService status;  // what the user is told, this test's alone
    HeldWriter writer;
    std::vector<std::shared_ptr<EncryptedRepo>> opened;
};

}  // namespace

TEST_F(UnsavedRecordsTest, AKillBeforeTheIndexLandsCostsNoMetadataAtTheNextOpen) {
    auto repo = openHeld();
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Before")));
    const IndexRecord other = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Other")));
    clock->advanceMs(1000);

    NoteMeta meta(QStringLiteral("After"), {QStringLiteral("work")});
    meta.pinned = true;
    const qint64 edited = clock->nowMs();
    writer.hold();
    runSync(repo->writePrimaryJson(r.id, documentOf(r.id, meta, edited), editOf(meta, edited)));
    // It returned; the index write it started reaches the writer only now
    // and is held for good: only the note file is on disk.
    ASSERT_TRUE(pumpUntil([&] { return writer.held() == 1; }));
    EXPECT_EQ(firstTextOf(runSync(repo->readPrimaryJson(r.id))), QStringLiteral("After"));
    EXPECT_EQ(titleOnDisk(*repo, r.id), QStringLiteral("Before"));
    EXPECT_EQ(UnsavedRecords::readFile(repo->layout()), QStringList{r.id});

    // Killed here. The next open takes the record from the document.
    auto reopened = open(QStringLiteral("pw"));
    const std::optional<IndexRecord> after = reopened->recordCopy(r.id);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->title, QStringLiteral("After"));
    EXPECT_TRUE(after->pinned);
    EXPECT_EQ(after->tags, QStringList{QStringLiteral("work")});
    EXPECT_EQ(after->updated, edited);
    EXPECT_EQ(reopened->recordCopy(other.id), std::optional<IndexRecord>(other)) << "an unlisted note is not touched";
    EXPECT_EQ(titleOnDisk(*reopened, r.id), QStringLiteral("After")) << "the repair is saved";
    EXPECT_EQ(UnsavedRecords::readFile(reopened->layout()), QStringList()) << "and the list is emptied";
}

TEST_F(UnsavedRecordsTest, AListLeftAfterTheIndexLandedUndoesNoLaterChange) {
    auto repo = openHeld();
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Before")));
    clock->advanceMs(1000);
    const NoteMeta meta(QStringLiteral("After"));
    runSync(repo->writePrimaryJson(r.id, documentOf(r.id, meta, clock->nowMs()), editOf(meta, clock->nowMs())));
    runSync(repo->settleIndex());
    EXPECT_EQ(titleOnDisk(*repo, r.id), QStringLiteral("After"));
    EXPECT_EQ(UnsavedRecords::readFile(repo->layout()), QStringList()) << "emptied once everything landed";

    // A change of the record alone (a pin keeps the time), then a kill that
    // lost the list's rewrite: the document is no newer than the record.
    QList<QPair<QString, EncryptedRepo::Updater>> pin{{r.id, [](IndexRecord& rec) { rec.pinned = true; }}};
    runSync(repo->batchUpdateMeta(pin, true));
    write(QStringLiteral(".keyguard/unsaved_records.json"), "{\"ids\":[\"" + r.id.toUtf8() + "\"]}");

    auto reopened = open(QStringLiteral("pw"));
    EXPECT_TRUE(reopened->recordCopy(r.id)->pinned);
    EXPECT_EQ(reopened->recordCopy(r.id)->title, QStringLiteral("After"));
}

TEST_F(UnsavedRecordsTest, AFailedIndexSaveIsToldInBothLanguagesAndTriedAgain) {
    auto repo = openHeld();
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Before")));
    clock->advanceMs(1000);
    const NoteMeta meta(QStringLiteral("After"));
    writer.hold();
    writer.failHeld = true;
    runSync(repo->writePrimaryJson(r.id, documentOf(r.id, meta, clock->nowMs()), editOf(meta, clock->nowMs())));
    ASSERT_TRUE(pumpUntil([&] { return writer.held() == 1; }));
    writer.release();  // that index write fails
    ASSERT_TRUE(pumpUntil([] { return SignalService::instance().lastType() == SignalService::SignalType::error; }));
    writer.failHeld = false;
    const QString told = SignalService::instance().lastMessage();
    EXPECT_TRUE(told.contains(QStringLiteral("note list could not be saved")) ||
                told.contains(QStringLiteral("笔记列表未能保存")))
        << qPrintable(told);
    EXPECT_TRUE(told.contains(QStringLiteral("held write failed")) || told.contains(QStringLiteral("挂起的写入失败")));
    EXPECT_EQ(UnsavedRecords::readFile(repo->layout()), QStringList{r.id}) << "still listed while unsaved";

    // Tried again without another edit.
    EXPECT_TRUE(pumpUntil([&] { return titleOnDisk(*repo, r.id) == QStringLiteral("After"); }, 10000));
    runSync(repo->settleIndex());
    EXPECT_EQ(UnsavedRecords::readFile(repo->layout()), QStringList());
}

TEST_F(UnsavedRecordsTest, APasswordChangeStartedDuringAnIndexSaveKeepsTheEdit) {
    auto repo = openHeld();
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Before")));
    clock->advanceMs(1000);
    const NoteMeta meta(QStringLiteral("After"));
    writer.hold();
    runSync(repo->writePrimaryJson(r.id, documentOf(r.id, meta, clock->nowMs()), editOf(meta, clock->nowMs())));

    ASSERT_TRUE(pumpUntil([&] { return writer.held() == 1; }));
    Running change = startTask(repo->rotation().changeMasterPassword(QStringLiteral("pw"), QStringLiteral("pw2")));
    pumpUntil([] { return false; }, 100);
    EXPECT_FALSE(change.finished());
    EXPECT_FALSE(exists(QStringLiteral(".keyguard/rotation.journal"))) << "no journal before the index landed";
    writer.release();
    ASSERT_TRUE(pumpUntil([&] { return change.finished(); }));
    EXPECT_EQ(change.failureCode(), QString());

    auto reopened = open(QStringLiteral("pw2"));
    EXPECT_EQ(reopened->recordCopy(r.id)->title, QStringLiteral("After"));
}

TEST_F(UnsavedRecordsTest, ALockBeforeAQueuedIndexSaveLosesNoRecordAndIsNoFailureToReport) {
    auto repo = openHeld();
    const IndexRecord a = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("A")));
    const IndexRecord b = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("B")));
    clock->advanceMs(1000);
    writer.hold();
    const NoteMeta first(QStringLiteral("A2"));
    runSync(repo->writePrimaryJson(a.id, documentOf(a.id, first, clock->nowMs()), editOf(first, clock->nowMs())));
    ASSERT_TRUE(pumpUntil([&] { return writer.held() == 1; }));
    // This one's index save waits behind the held one, and the vault locks meanwhile.
    const NoteMeta second(QStringLiteral("B2"));
    runSync(repo->writePrimaryJson(b.id, documentOf(b.id, second, clock->nowMs()), editOf(second, clock->nowMs())));
    repo->lock();
    writer.release();
    pumpUntil([] { return false; }, 200);
    EXPECT_NE(SignalService::instance().lastType(), SignalService::SignalType::error) << qPrintable(SignalService::instance().lastMessage());

    answerNext(QStringLiteral("pw"));
    runSync(repo->ensureUnlocked(QStringLiteral("unlock")));
    EXPECT_EQ(repo->recordCopy(a.id)->title, QStringLiteral("A2"));
    EXPECT_EQ(repo->recordCopy(b.id)->title, QStringLiteral("B2")) << "put right at the unlock";
    EXPECT_EQ(titleOnDisk(*repo, b.id), QStringLiteral("B2"));
}

// The index save an edit leaves starts after the edit's save returned. From
// that return on it is what a waiter for the index waits for, and what it
// writes holds the records as they stand when it starts.
TEST_F(UnsavedRecordsTest, TheIndexSaveAnEditLeavesIsAwaitedFromTheSavesReturnAndTakesLaterChanges) {
    auto repo = openHeld();
    const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Before")));
    runSync(repo->indexSavesDone());
    clock->advanceMs(1000);
    const NoteMeta meta(QStringLiteral("After"));
    runSync(repo->writePrimaryJson(r.id, documentOf(r.id, meta, clock->nowMs()), editOf(meta, clock->nowMs())));
    repo->insertIndexRecord(record(QStringLiteral("late"), QStringLiteral("Late")));
    runSync(repo->indexSavesDone());
    EXPECT_EQ(titleOnDisk(*repo, r.id), QStringLiteral("After"));
    EXPECT_EQ(titleOnDisk(*repo, QStringLiteral("late")), QStringLiteral("Late"));
    EXPECT_FALSE(repo->isPendingInsert(QStringLiteral("late")));
}
