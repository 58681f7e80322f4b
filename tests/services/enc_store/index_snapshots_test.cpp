#include "services/enc_store/vault_fixture.h"

#include <sys/stat.h>
#include <utime.h>

using namespace vault_test;

namespace {

void setModified(const QString& path, qint64 ms) {
    const time_t t = static_cast<time_t>(ms / 1000);
    struct utimbuf times {t, t};
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

QString stamp(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyyMMdd-HHmmss")); }

}  // namespace

TEST_F(VaultTest, EverySaveKeepsTheFormerIndexUpToTenSnapshots) {
    auto repo = open(QStringLiteral("pw"));
    EXPECT_TRUE(snapshotNames().isEmpty()) << "the first save of a new vault has nothing to keep";

    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        clock->advanceMs(1000);
        const QByteArray before = read(QStringLiteral("index.json.enc"));
        runSync(repo->saveIndexPublic());
        expected << stamp(clock->nowMs()) + QStringLiteral(".enc");
        EXPECT_EQ(read(QStringLiteral(".keyguard/index_snapshots/") + expected.last()), before);
    }
    EXPECT_EQ(snapshotNames(), expected.mid(2));

    // A second save within the same second replaces that second's snapshot.
    runSync(repo->saveIndexPublic());
    EXPECT_EQ(snapshotNames().size(), 10);
}

TEST_F(VaultTest, SnapshotsOlderThanThirtyDaysGoAndOtherFilesStay) {
    auto repo = open(QStringLiteral("pw"));
    const QString dir = path(QStringLiteral(".keyguard/index_snapshots"));
    write(QStringLiteral(".keyguard/index_snapshots/20200101-000000.enc"), "old");
    setModified(QDir(dir).filePath(QStringLiteral("20200101-000000.enc")), clock->nowMs() - 31LL * 24 * 3600 * 1000);
    write(QStringLiteral(".keyguard/index_snapshots/recent.enc"), "recent");
    setModified(QDir(dir).filePath(QStringLiteral("recent.enc")), clock->nowMs() - 29LL * 24 * 3600 * 1000);
    write(QStringLiteral(".keyguard/index_snapshots/notes.txt"), "keep me");
    setModified(QDir(dir).filePath(QStringLiteral("notes.txt")), clock->nowMs() - 90LL * 24 * 3600 * 1000);

    runSync(repo->saveIndexPublic());
    EXPECT_FALSE(exists(QStringLiteral(".keyguard/index_snapshots/20200101-000000.enc")));
    EXPECT_TRUE(exists(QStringLiteral(".keyguard/index_snapshots/recent.enc")));
    EXPECT_TRUE(exists(QStringLiteral(".keyguard/index_snapshots/notes.txt")));
}

TEST_F(VaultTest, RecoveryTestsEachSnapshotBeforeItReplacesTheIndex) {
    auto repo = open(QStringLiteral("pw"));
    EXPECT_FALSE(runSync(repo->recoverIndexFromSnapshot())) << "no snapshots";

    repo->insertIndexRecord(record(QStringLiteral("old-note")));
    runSync(repo->saveIndexPublic());
    clock->advanceMs(1000);
    repo->insertIndexRecord(record(QStringLiteral("newer-note")));
    runSync(repo->saveIndexPublic());  // snapshot: {old-note}
    clock->advanceMs(1000);
    runSync(repo->saveIndexPublic());  // snapshot: {newer-note, old-note}
    const QString good = snapshotNames().last();

    // Newer than the good one: not JSON, and sealed under another key.
    const QString dir = path(QStringLiteral(".keyguard/index_snapshots"));
    write(QStringLiteral(".keyguard/index_snapshots/29990101-000000.enc"), "not json");
    setModified(QDir(dir).filePath(QStringLiteral("29990101-000000.enc")), clock->nowMs() + 2000);
    write(QStringLiteral(".keyguard/index_snapshots/29990101-000001.enc"),
          crypto_core::encryptTextWithDek(crypto_core::randKey(), QStringLiteral(R"({"version":1,"items":[]})")));
    setModified(QDir(dir).filePath(QStringLiteral("29990101-000001.enc")), clock->nowMs() + 3000);

    // The current index is damaged in place.
    write(QStringLiteral("index.json.enc"), "garbage");
    clock->advanceMs(1000);
    EXPECT_TRUE(runSync(repo->recoverIndexFromSnapshot()));
    EXPECT_TRUE(repo->isUnlocked()) << "a snapshot under another key does not lock the vault";
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), read(QStringLiteral(".keyguard/index_snapshots/") + good));
    EXPECT_EQ(repo->recordCount(), 2);
    EXPECT_EQ(read(QStringLiteral(".keyguard/index.json.enc.replaced.") + stamp(clock->nowMs())), QByteArray("garbage"));
}

TEST_F(VaultTest, RecoveryAfterAMistypedPasswordKeepsTheIntactIndex) {
    {
        auto repo = open(QStringLiteral("pw"));
        repo->insertIndexRecord(record(QStringLiteral("older")));
        runSync(repo->saveIndexPublic());
        clock->advanceMs(1000);
        repo->insertIndexRecord(record(QStringLiteral("newest")));
        runSync(repo->saveIndexPublic());
    }
    const QByteArray index = read(QStringLiteral("index.json.enc"));
    answerNext(QStringLiteral("typo"));
    auto repo = makeRepo();
    EXPECT_THROW(runSync(repo->init(root)), StateError);
    answerNext(QStringLiteral("pw"));
    EXPECT_TRUE(runSync(repo->recoverIndexFromSnapshot()));
    EXPECT_TRUE(repo->isUnlocked());
    EXPECT_EQ(repo->recordCount(), 2);
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), index);
}

TEST_F(VaultTest, RecoveryWithoutAUsableSnapshotKeepsTheCurrentIndex) {
    auto repo = open(QStringLiteral("pw"));
    repo->insertIndexRecord(record(QStringLiteral("a")));
    runSync(repo->saveIndexPublic());
    write(QStringLiteral(".keyguard/index_snapshots/20300101-000000.enc"), "not json");
    write(QStringLiteral(".keyguard/index_snapshots/20300101-000001.enc"),
          crypto_core::encryptTextWithDek(crypto_core::randKey(), QStringLiteral("{}")));
    QFile::remove(path(QStringLiteral(".keyguard/index_snapshots/") + snapshotNames().first()));
    const auto before = folderState();
    EXPECT_FALSE(runSync(repo->recoverIndexFromSnapshot()));
    EXPECT_EQ(folderState(), before);
    EXPECT_TRUE(repo->isUnlocked());
    EXPECT_EQ(repo->recordCount(), 1);
}
