#include "core/sync/local_folder_sync_adapter.h"
#include "core/sync/sync_index.h"
#include "support/json_text.h"
#include "sync_test_fixture.h"

#include <QtCore/QDateTime>
#include <QtCore/QThread>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace tessik::detail_local_folder_sync_adapter_test {

class LocalFolderTest : public ::testing::Test {
protected:
    static constexpr qint64 kNow = 1'750'000'000'000;

    std::shared_ptr<LocalFolderSyncAdapter> adapter() {
        LocalFolderSyncAdapter::Options o;
        o.clock = clock;
        o.stabilityWait = 20ms;
        return std::make_shared<LocalFolderSyncAdapter>(root(), o);
    }
    QString root() const { return tmp.path() + QStringLiteral("/drive"); }
    QString at(const QString& rel) const { return root() + QStringLiteral("/v1/") + rel; }
    void put(const QString& rel, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(at(rel)).absolutePath());
        QFile f(at(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray get(const QString& rel) const {
        QFile f(at(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool has(const QString& rel) const { return QFileInfo::exists(at(rel)); }
    static QString stamp(qint64 ms) { return sync_index::utcStamp(ms); }

    QTemporaryDir tmp;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kNow);
};

}  // namespace tessik::detail_local_folder_sync_adapter_test

using tessik::detail_local_folder_sync_adapter_test::LocalFolderTest;

TEST_F(LocalFolderTest, ANeverSyncedVaultIsEmptyUntilTheFirstWrite) {
    auto a = adapter();
    const RemoteIndexRead read = runSync(a->readIndexJsonWithMeta(QStringLiteral("v1")));
    EXPECT_FALSE(read.text || read.etag);
    EXPECT_FALSE(runSync(a->readVaultMeta(QStringLiteral("v1"))).has_value());
    EXPECT_TRUE(runSync(a->listRemoteFiles(QStringLiteral("v1"), QString())).isEmpty());
    EXPECT_FALSE(runSync(a->remoteFileExists(QStringLiteral("v1"), QStringLiteral("mk.json"))));
    runSync(a->deleteRemoteFile(QStringLiteral("v1"), QStringLiteral("notes/none.json.enc")));
    EXPECT_THROW(runSync(a->downloadFile(QStringLiteral("v1"), QStringLiteral("notes/none"), tmp.path() + "/x")),
                 RemoteNotFound);

    // A conditional write with no index yet writes without comparing.
    runSync(a->writeIndexJson(QStringLiteral("v1"), "first", QStringLiteral("whatever")));
    const RemoteIndexRead again = runSync(a->readIndexJsonWithMeta(QStringLiteral("v1")));
    EXPECT_EQ(again.text, QByteArray("first"));
    EXPECT_EQ(again.etag, sync_test::sha256Hex("first"));
    EXPECT_FALSE(has(QLatin1String(LocalFolderSyncAdapter::kLockFile)));
}

TEST_F(LocalFolderTest, AStaleTagIsRefusedAndLeavesTheIndex) {
    auto a = adapter();
    runSync(a->writeIndexJson(QStringLiteral("v1"), "one", std::nullopt));
    const QString tag = *runSync(a->readIndexJsonWithMeta(QStringLiteral("v1"))).etag;
    runSync(a->writeIndexJson(QStringLiteral("v1"), "two", tag));
    try {
        runSync(a->writeIndexJson(QStringLiteral("v1"), "three", tag));
        ADD_FAILURE() << "stale tag accepted";
    } catch (const HttpException& e) {
        EXPECT_TRUE(e.en().startsWith(QStringLiteral("ETag mismatch (412 equivalent): expected=") + tag));
    }
    EXPECT_EQ(get(QStringLiteral("index.json")), "two");

    // Another process holds the lock: nothing is written.
    put(QLatin1String(LocalFolderSyncAdapter::kLockFile),
        json::dump(Json{{"lockedAt", stamp(kNow - 60'000).toStdString()}, {"pid", 1}}));
    try {
        runSync(a->writeIndexJson(QStringLiteral("v1"), "four", std::nullopt));
        ADD_FAILURE() << "written under another's lock";
    } catch (const AppError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("Another process is syncing, cannot write index.json"));
        EXPECT_EQ(e.zh(), QStringLiteral("另一进程正在同步，无法写入 index.json"));
    }
    EXPECT_EQ(get(QStringLiteral("index.json")), "two");
    EXPECT_TRUE(has(QLatin1String(LocalFolderSyncAdapter::kLockFile)));
}

TEST_F(LocalFolderTest, ALockIsTakenOverOnlyWhenAbandoned) {
    const QString folder = root() + QStringLiteral("/v1");
    struct Case {
        const char* name;
        QByteArray lock;
        bool taken;
    };
    const qint64 min = 60'000;
    auto lockAt = [](qint64 ms) { return json::dump(Json{{"lockedAt", stamp(ms).toStdString()}, {"pid", 7}}); };
    for (const Case& c : {Case{"4:59 old", lockAt(kNow - 5 * min + 1000), false},
                          Case{"5:00 old", lockAt(kNow - 5 * min), true},
                          Case{"time unreadable", R"({"lockedAt":"soon","pid":7})", true},
                          Case{"not JSON", "{{", true},
                          Case{"4 min ahead", lockAt(kNow + 4 * min), false},
                          Case{"none", QByteArray(), true}}) {
        QFile::remove(folder + QStringLiteral("/.tessik_sync.lock"));
        if (!c.lock.isEmpty()) put(QStringLiteral(".tessik_sync.lock"), c.lock);
        EXPECT_EQ(LocalFolderSyncAdapter::tryAcquireLock(folder, kNow), c.taken) << c.name;
        if (c.taken) {
            // Ours now, and a second taker is refused.
            const Json mine = parseJson(get(QStringLiteral(".tessik_sync.lock")).toStdString());
            EXPECT_EQ(mine["lockedAt"], stamp(kNow).toStdString()) << c.name;
            EXPECT_FALSE(LocalFolderSyncAdapter::tryAcquireLock(folder, kNow)) << c.name;
        } else {
            EXPECT_EQ(get(QStringLiteral(".tessik_sync.lock")), c.lock) << c.name;
        }
    }
    // An empty lock is one its taker has created and not yet written: held
    // for a minute, then abandoned.
    QFile::remove(folder + QStringLiteral("/.tessik_sync.lock"));
    put(QStringLiteral(".tessik_sync.lock"), QByteArray());
    EXPECT_FALSE(LocalFolderSyncAdapter::tryAcquireLock(folder, kNow)) << "being written";
    {
        QFile lock(folder + QStringLiteral("/.tessik_sync.lock"));
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-61), QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(LocalFolderSyncAdapter::tryAcquireLock(folder, kNow)) << "left empty by a process that died";
    LocalFolderSyncAdapter::releaseLock(folder);
    // A lock in the future stays held until five minutes after its time.
    EXPECT_TRUE(LocalFolderSyncAdapter::tryAcquireLock(folder, kNow + 4 * min + 5 * min));
    LocalFolderSyncAdapter::releaseLock(folder);
    EXPECT_FALSE(has(QStringLiteral(".tessik_sync.lock")));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(LocalFolderTest, ThreadsRacingForAnAbandonedLockGetItOnce) {
    const QString folder = root() + QStringLiteral("/v1");
    for (int round = 0; round < 30; ++round) {
        put(QStringLiteral(".tessik_sync.lock"), R"({"lockedAt":"long ago","pid":1})");
        std::atomic<int> winners{0};
        std::vector<std::thread> racers;
        for (int i = 0; i < 4; ++i) {
            racers.emplace_back([&] {
                if (LocalFolderSyncAdapter::tryAcquireLock(folder, kNow)) ++winners;
            });
        }
        for (auto& t : racers) t.join();
        ASSERT_EQ(winners.load(), 1) << "round " << round;
    }
}

TEST_F(LocalFolderTest, TheSessionMarkerNamesItsDeviceForTwoMinutes) {
    auto a = adapter();
    runSync(a->beginSyncSession(QStringLiteral("v1"), QStringLiteral("dev-a")));
    const Json marker = parseJson(get(QStringLiteral(".tessik_syncing")).toStdString());
    EXPECT_EQ(marker["deviceId"], "dev-a");
    EXPECT_EQ(marker["startedAt"], stamp(kNow).toStdString());

    clock->advanceMs(119'000);
    EXPECT_EQ(runSync(a->checkActiveSyncSession(QStringLiteral("v1"))), QStringLiteral("dev-a"));
    clock->advanceMs(1'000);
    EXPECT_EQ(runSync(a->checkActiveSyncSession(QStringLiteral("v1"))), std::nullopt);
    EXPECT_FALSE(has(QStringLiteral(".tessik_syncing")));

    put(QStringLiteral(".tessik_syncing"), "not json");
    EXPECT_EQ(runSync(a->checkActiveSyncSession(QStringLiteral("v1"))), std::nullopt);
    EXPECT_FALSE(has(QStringLiteral(".tessik_syncing")));
    // Without a readable start it stays active however old.
    put(QStringLiteral(".tessik_syncing"), R"({"deviceId":"dev-b"})");
    clock->advanceMs(3'600'000);
    EXPECT_EQ(runSync(a->checkActiveSyncSession(QStringLiteral("v1"))), QStringLiteral("dev-b"));
    runSync(a->endSyncSession(QStringLiteral("v1")));
    EXPECT_FALSE(has(QStringLiteral(".tessik_syncing")));
    runSync(a->endSyncSession(QStringLiteral("v1")));
}

TEST_F(LocalFolderTest, ListingsShowPlainFilesOnly) {
    auto a = adapter();
    put(QStringLiteral("notes/a.json.enc"), "a");
    put(QStringLiteral("notes/b c.json.enc"), "b");
    put(QStringLiteral("notes/sub/deep.json.enc"), "d");
    put(QStringLiteral("notes/.hidden"), "h");
    put(QStringLiteral("notes/a.json.enc.1-2.~tessik.tmp"), "half");
    put(QStringLiteral(".tessik_syncing"), "{}");
    put(QStringLiteral(".tessik_sync.lock"), "{}");
    QStringList notes = runSync(a->listRemoteFiles(QStringLiteral("v1"), QStringLiteral("notes")));
    notes.sort();
    EXPECT_EQ(notes, (QStringList{QStringLiteral("a.json.enc"), QStringLiteral("b c.json.enc")}));
    EXPECT_TRUE(runSync(a->listRemoteFiles(QStringLiteral("v1"), QString())).isEmpty());
}

TEST_F(LocalFolderTest, TransfersLandWholeAndUnstableFilesAreRefused) {
    auto a = adapter();
    const QString local = tmp.path() + QStringLiteral("/vault/notes/a.json.enc");
    QDir().mkpath(QFileInfo(local).absolutePath());
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("local bytes");
    f.close();
    runSync(a->uploadFile(QStringLiteral("v1"), QStringLiteral("notes/deep/a.json.enc"), local));
    EXPECT_EQ(get(QStringLiteral("notes/deep/a.json.enc")), "local bytes");

    put(QStringLiteral("notes/b.json.enc"), "remote bytes");
    const QString into = tmp.path() + QStringLiteral("/elsewhere/b.json.enc");
    runSync(a->downloadFile(QStringLiteral("v1"), QStringLiteral("notes/b.json.enc"), into));
    QFile in(into);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), "remote bytes");
    EXPECT_EQ(QDir(QFileInfo(into).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("b.json.enc")});

    // A drive client still filling the file: it writes during every wait.
    // A thread writing every few milliseconds instead did not run during one
    // of the waits on a loaded machine, and the file was taken.
    LocalFolderSyncAdapter::Options o;
    o.clock = clock;
    o.stabilityWait = 20ms;
    std::atomic<int> writes{0};
    o.afterStabilityWait = [&] {
        QFile g(at(QStringLiteral("notes/b.json.enc")));
        if (g.open(QIODevice::Append) && g.write("more") == 4) ++writes;
    };
    auto filled = std::make_shared<LocalFolderSyncAdapter>(root(), o);
    try {
        runSync(filled->downloadFile(QStringLiteral("v1"), QStringLiteral("notes/b.json.enc"), into));
        ADD_FAILURE() << "an unstable file was taken";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.en().startsWith(QStringLiteral("File unstable (may be written by cloud drive client): ")))
            << e.en().toStdString();
        EXPECT_TRUE(e.en().endsWith(QStringLiteral("notes/b.json.enc")));
    }
    EXPECT_EQ(writes, 3) << "one look after each of the three waits";
    ASSERT_TRUE(in.seek(0));
    EXPECT_EQ(in.readAll(), "remote bytes");

    runSync(a->writeVaultMeta(QStringLiteral("v1"), "meta"));
    EXPECT_EQ(runSync(a->readVaultMeta(QStringLiteral("v1"))), QByteArray("meta"));
}

TEST(LocalFolderIndexCopies, NamesOfADriveClientsCopies) {
    for (const char* yes : {"index (1).json", "Index (conflicted copy).JSON", "index(2).json"}) {
        EXPECT_TRUE(LocalFolderSyncAdapter::isIndexConflictCopy(QString::fromUtf8(yes))) << yes;
    }
    for (const char* no : {"index.json", "index-old.json", "index (1).json.bak", "notes (1).json"}) {
        EXPECT_FALSE(LocalFolderSyncAdapter::isIndexConflictCopy(QString::fromUtf8(no))) << no;
    }
}

TEST_F(LocalFolderTest, PlainIndexCopiesAreMergedIntoTheIndexAndRemoved) {
    auto a = adapter();
    put(QStringLiteral("index.json"),
        R"({"version":3,"files":{"a":{"ts":1,"size":1},"b":{"ts":5,"size":1}},"updatedAt":"x"})");
    put(QStringLiteral("index (1).json"), R"({"version":9,"files":{"a":{"ts":2,"size":2},"b":{"ts":5,"size":2},"c":{"size":3}}})");
    put(QStringLiteral("index (2).json"), R"({"files":"broken"})");
    const RemoteIndexRead read = runSync(a->readIndexJsonWithMeta(QStringLiteral("v1")));
    ASSERT_TRUE(read.text);
    const Json merged = parseJson(read.text->toStdString());
    EXPECT_EQ(jsonText(merged),
              R"({"version":3,"updatedAt":"x","files":{"a":{"ts":2,"size":2},"b":{"ts":5,"size":1},"c":{"size":3}}})");
    EXPECT_EQ(get(QStringLiteral("index.json")), *read.text);
    EXPECT_EQ(read.etag, sync_test::sha256Hex(*read.text));
    EXPECT_FALSE(has(QStringLiteral("index (1).json")));
    // Its entries never reached the index: it stays.
    EXPECT_TRUE(has(QStringLiteral("index (2).json")));
}

TEST_F(LocalFolderTest, SealedIndexCopiesAreOpenedWithTheVaultsCodecAndStaySealed) {
    const SecureBytes key = crypto_core::randKey();
    auto codec = sync_test::codecFor(key);
    auto seal = [&](const char* text) { return runSync(codec->encodeAsync(parseJson(text))); };
    put(QStringLiteral("index.json"), seal(R"({"version":3,"files":{"a":{"ts":1,"size":1}}})"));
    put(QStringLiteral("index (1).json"), seal(R"({"version":3,"files":{"b":{"ts":4,"size":1}}})"));

    // Without the key nothing can be merged: the copy stays, nothing in the clear.
    auto blind = adapter();
    const QByteArray before = get(QStringLiteral("index.json"));
    EXPECT_EQ(runSync(blind->readIndexJsonWithMeta(QStringLiteral("v1"))).text, before);
    EXPECT_TRUE(has(QStringLiteral("index (1).json")));
    EXPECT_EQ(get(QStringLiteral("index.json")), before);

    auto a = adapter();
    a->useIndexCodec(QStringLiteral("v1"), codec);
    const RemoteIndexRead read = runSync(a->readIndexJsonWithMeta(QStringLiteral("v1")));
    ASSERT_TRUE(read.text);
    EXPECT_FALSE(read.text->contains("files"));
    const Json opened = runSync(codec->decodeAsync(*read.text));
    EXPECT_TRUE(opened["files"].contains("a") && opened["files"].contains("b")) << jsonText(opened);
    EXPECT_FALSE(has(QStringLiteral("index (1).json")));

    // A copy sealed under another key is left where it is.
    auto other = sync_test::codecFor(crypto_core::randKey());
    put(QStringLiteral("index (2).json"), runSync(other->encodeAsync(parseJson(R"({"files":{"z":{"ts":9}}})"))));
    const RemoteIndexRead again = runSync(a->readIndexJsonWithMeta(QStringLiteral("v1")));
    EXPECT_EQ(again.text, read.text);
    EXPECT_TRUE(has(QStringLiteral("index (2).json")));
}
