#include "core/sync/conflict_records.h"
#include "core/sync/sync_status_service.h"
#include "support/json_text.h"
#include "sync_test_fixture.h"

using sync_test::SyncFixture;

namespace tessik::detail_conflict_records_test {

class ConflictsTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        store = ConflictStore(vault);
        SyncStatusService::setInstanceForTesting(&status);
    }
    void TearDown() override {
        SyncStatusService::setInstanceForTesting(nullptr);
        SyncFixture::TearDown();
    }
    // A conflict as the apply leaves it: the cloud version in place, the local one in "conflicts".
    QString conflict(const QString& rel, const QByteArray& cloud, const QByteArray& local, qint64 ts) {
        write(rel, cloud);
        const QString copy = path(QStringLiteral("conflicts/c%1").arg(ts));
        write(QStringLiteral("conflicts/c%1").arg(ts), local);
        runSync(store.recordConflict(rel, copy, ts));
        return copy;
    }

    SyncStatusService status;
    ConflictStore store{QString()};
};

}  // namespace tessik::detail_conflict_records_test

using tessik::detail_conflict_records_test::ConflictsTest;

TEST(ConflictRecordForm, KeysInOrderAndTolerantReading) {
    ConflictRecord r{QStringLiteral("notes/a.json.enc"), QStringLiteral("/v/conflicts/x"), 17, false};
    EXPECT_EQ(jsonText(r.toJson()),
              R"({"originalPath":"notes/a.json.enc","conflictPath":"/v/conflicts/x","timestamp":17,"resolved":false})");
    EXPECT_EQ(r.toString(), QStringLiteral("ConflictRecord(original: notes/a.json.enc, conflict: /v/conflicts/x, resolved: false)"));
    EXPECT_TRUE(r.copyWith(true).resolved);
    EXPECT_EQ(ConflictRecord::fromJson(parseJson(R"({"originalPath":"a","conflictPath":"b","timestamp":12.9})")),
              (ConflictRecord{QStringLiteral("a"), QStringLiteral("b"), 12, false}));
    EXPECT_FALSE(ConflictRecord::fromJson(parseJson(R"({"originalPath":"a","conflictPath":"b","timestamp":1,"resolved":null})"))
                     .resolved);
    for (const char* bad : {R"({"conflictPath":"b","timestamp":1})", R"({"originalPath":1,"conflictPath":"b","timestamp":1})",
                            R"({"originalPath":"a","conflictPath":"b","timestamp":"1"})", "[]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ConflictRecord::fromJson(parseJson(bad)), TypeError);
    }
}

TEST_F(ConflictsTest, ADamagedFileReadsAsNoConflictsAndTheNextRecordRewritesIt) {
    for (const char* damaged : {"not json", "{}", R"([{"originalPath":"a"}])", R"([1])"}) {
        SCOPED_TRACE(damaged);
        write(QStringLiteral(".sync/conflicts.json"), damaged);
        EXPECT_TRUE(runSync(store.loadConflicts()).isEmpty());
        EXPECT_EQ(runSync(store.getUnresolvedConflictCount()), 0);
    }
    runSync(store.recordConflict(QStringLiteral("a"), QStringLiteral("/c"), 5));
    EXPECT_EQ(read(QStringLiteral(".sync/conflicts.json")),
              R"([{"originalPath":"a","conflictPath":"/c","timestamp":5,"resolved":false}])");
}

TEST_F(ConflictsTest, ResolvingKeepsTheCloudVersionAndPublishesWhatIsLeft) {
    const QString first = conflict(QStringLiteral("notes/a.json.enc"), "cloud", "local", 1);
    const QString second = conflict(QStringLiteral("notes/a.json.enc"), "cloud 2", "local 2", 2);
    ASSERT_EQ(runSync(store.loadConflicts()).size(), 2);
    EXPECT_EQ(runSync(store.getUnresolvedConflictCount()), 2);

    runSync(store.resolveConflict(first));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(status.current().status, SyncStatus::conflict);
    EXPECT_EQ(status.current().conflictCount, 1);
    runSync(store.resolveConflict(path(QStringLiteral("conflicts/unknown"))));  // nothing happens
    EXPECT_EQ(runSync(store.getUnresolvedConflictCount()), 1);
    runSync(store.resolveConflict(second));
    EXPECT_EQ(status.current().status, SyncStatus::synced);
    const QList<ConflictRecord> all = runSync(store.loadConflicts());
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[0].resolved && all[1].resolved);
    EXPECT_EQ(read(QStringLiteral("notes/a.json.enc")), "cloud 2");
}

TEST_F(ConflictsTest, KeepingTheLocalVersionPutsTheCopyBackAndKeepsTheReplacedOneBeside) {
    const QString copy = conflict(QStringLiteral("notes/a.json.enc"), "cloud", "local", 1);
    runSync(store.useConflictVersion(copy));
    EXPECT_EQ(read(QStringLiteral("notes/a.json.enc")), "local");
    EXPECT_EQ(read(QStringLiteral("notes/a.json.enc.before_conflict_resolve")), "cloud");
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(runSync(store.loadConflicts())[0].resolved);
    EXPECT_EQ(status.current().status, SyncStatus::synced);

    EXPECT_THROW(runSync(store.useConflictVersion(path(QStringLiteral("conflicts/none")))), StateError);
    // The copy deleted by hand: nothing changes and nothing fails.
    const QString gone = conflict(QStringLiteral("notes/b.json.enc"), "cloud b", "local b", 2);
    QFile::remove(gone);
    runSync(store.useConflictVersion(gone));
    EXPECT_EQ(read(QStringLiteral("notes/b.json.enc")), "cloud b");
    EXPECT_FALSE(runSync(store.loadConflicts())[1].resolved);
    // The file it would replace is gone: the error reaches the caller, the record stays open.
    const QString orphan = conflict(QStringLiteral("notes/c.json.enc"), "cloud c", "local c", 3);
    QFile::remove(path(QStringLiteral("notes/c.json.enc")));
    EXPECT_THROW(runSync(store.useConflictVersion(orphan)), IoError);
    EXPECT_FALSE(runSync(store.loadConflicts())[2].resolved);
}

TEST_F(ConflictsTest, ARecordAndAResolutionAtOnceBothLand) {
    const QString first = conflict(QStringLiteral("notes/a.json.enc"), "cloud", "local", 1);
    // A round records while a dialog resolves: both read-modify-write the same file.
    auto recording = store.recordConflict(QStringLiteral("notes/b.json.enc"), path(QStringLiteral("conflicts/b")), 2);
    auto resolving = store.resolveConflict(first);
    auto recordingMore = store.recordConflict(QStringLiteral("notes/c.json.enc"), path(QStringLiteral("conflicts/c")), 3);
    runSync(std::move(recording));
    runSync(std::move(resolving));
    runSync(std::move(recordingMore));
    const QList<ConflictRecord> all = runSync(store.loadConflicts());
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(all[0].resolved);
    EXPECT_EQ(all[1].originalPath, QStringLiteral("notes/b.json.enc"));
    EXPECT_EQ(all[2].originalPath, QStringLiteral("notes/c.json.enc"));
}
