#include "foundation/io/atomic_file.h"
#include "support/helpers.h"
#include "utils/errors.h"
#include "utils/json.h"
#include "utils/thread_hand_over.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void setAge(const QString& path, qint64 secondsAgo) {
    const time_t t = time(nullptr) - secondsAgo;
    struct utimbuf times {t, t};
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

// A file written by the kill-test helper: a complete version or nothing usable.
bool isWholeVersion(const QByteArray& bytes, int* n = nullptr) {
    auto j = json::parseObject(bytes);
    if (!j || !j->contains("check") || !j->contains("body")) return false;
    if ((*j)["check"].get<size_t>() != (*j)["body"].get<std::string>().size()) return false;
    if (n) *n = (*j)["n"].get<int>();
    return true;
}

// Folder flush failures: whether each must reach the caller. A file system
// that cannot flush a folder at all (EINVAL) is no failure.
constexpr std::pair<int, bool> kFolderSyncFailures[] = {{EIO, true}, {ENOSPC, true}, {EINVAL, false}};

// Makes every folder flush fail with `err` from now on, counting them.
void failFolderSyncs(int err, int& calls) {
    atomic_file::setFolderSyncForTests([&calls, err](int) {
        ++calls;
        errno = err;
        return -1;
    });
}

}  // namespace

TEST(AtomicWriter, WritesOfOnePathCompleteInIssueOrderAndLastWins) {
    QTemporaryDir dir;
    const QString p = dir.filePath("a.json");
    const QString other = dir.filePath("b.json");
    AtomicWriter writer;
    // What the file holds as each write of p begins, asked on the worker.
    std::mutex mutex;
    QList<QByteArray> before;
    auto noting = [&] {
        std::lock_guard lock(mutex);
        before << readFile(p);
        return true;
    };
    auto f1 = writer.writeIf(p, "one", noting);
    auto fo = writer.write(other, "other");
    auto f2 = writer.writeIf(p, "two", noting);
    auto f3 = writer.writeIf(p, "three", noting);
    f3.waitForFinished();
    fo.waitForFinished();
    EXPECT_TRUE(f1.isFinished() && f2.isFinished());
    EXPECT_EQ(readFile(p), "three");
    EXPECT_EQ(readFile(other), "other");
    std::lock_guard lock(mutex);
    EXPECT_EQ(before, (QList<QByteArray>{"", "one", "two"}));
}

TEST(AtomicWriter, ARemovalRunsInTurnWithThePathsWrites) {
    QTemporaryDir dir;
    const QString p = dir.filePath("r.json");
    AtomicWriter writer;
    // A write still queued lands first and then goes; one queued after puts it back.
    auto w1 = writer.write(p, "one");
    auto gone = writer.remove(p);
    gone.waitForFinished();
    EXPECT_TRUE(w1.isFinished());
    EXPECT_FALSE(QFileInfo::exists(p));
    auto again = writer.remove(p);
    again.waitForFinished();
    EXPECT_FALSE(again.isCanceled()) << "no file there is no failure";
    auto back = writer.remove(p);
    auto w2 = writer.write(p, "two");
    w2.waitForFinished();
    EXPECT_TRUE(back.isFinished());
    EXPECT_EQ(readFile(p), "two");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r.json")});
}

TEST(AtomicWriter, AConditionalWriteTestsTheFileAfterTheWritesQueuedBeforeIt) {
    QTemporaryDir dir;
    const QString p = dir.filePath("note.json.enc");
    AtomicWriter writer;
    writer.writeBlocking(p, "scanned");
    auto stillScanned = [p] { return readFile(p) == "scanned"; };
    // A save queued first lands before the condition is asked: the conditional write steps back.
    auto save = writer.write(p, "saved meanwhile");
    QFuture<bool> replace = writer.writeIf(p, "downloaded", stillScanned);
    replace.waitForFinished();
    EXPECT_TRUE(save.isFinished());
    EXPECT_FALSE(replace.result());
    EXPECT_EQ(readFile(p), "saved meanwhile");

    writer.writeBlocking(p, "scanned");
    QFuture<bool> again = writer.writeIf(p, "downloaded", stillScanned);
    again.waitForFinished();
    EXPECT_TRUE(again.result());
    EXPECT_EQ(readFile(p), "downloaded");
}

// A void view holds no typed reference, so the worker's letting go of the
// promise may be the record's last: Qt then frees a typed result store
// without the record's lock while the waiter can be walking it (a watcher
// being set). Only writeIf, whose callers hold it typed, may keep a result.
TEST(AtomicWriter, TheFuturesHandedOutAsVoidKeepNoResultForTheWorkerToFree) {
    QTemporaryDir dir;
    const QString p = dir.filePath("index.json.enc");
    AtomicWriter writer;
    auto staged = [&](const QByteArray& data) {
        QFuture<QString> s = writer.stage(p, data);
        s.waitForFinished();
        return s.result();
    };
    const std::vector<std::pair<const char*, std::function<QFuture<void>()>>> cases = {
        {"write", [&] { return writer.write(p, "w"); }},
        {"writeUnsynced", [&] { return writer.writeUnsynced(p, "u"); }},
        {"remove", [&] { return writer.remove(p); }},
        {"commit", [&] { return writer.commit(p, staged("c")); }},
        {"commitUnsynced", [&] { return writer.commitUnsynced(p, staged("cu")); }},
        {"early commit", [&] {
             auto early = writer.startEarly(p, "e");
             return early->commit();
         }},
    };
    for (const auto& [name, make] : cases) {
        // The case's job waits behind a write held in its condition, so the
        // watcher is on before the worker can report anything.
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
        QFuture<bool> held = writer.writeIf(p, "held", [opened] {
            opened.wait();
            return false;
        });
        QFuture<void> f = make();
        QFutureWatcher<void> watcher;
        int results = 0;
        bool finished = false;
        QObject::connect(&watcher, &QFutureWatcherBase::resultsReadyAt, [&](int, int) { ++results; });
        QObject::connect(&watcher, &QFutureWatcherBase::finished, [&] { finished = true; });
        watcher.setFuture(f);
        open.set_value();
        QDeadlineTimer deadline(10000);
        while (!finished && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(finished) << name;
        EXPECT_FALSE(f.isCanceled()) << name;
        EXPECT_EQ(results, 0) << name;
        held.waitForFinished();
        EXPECT_FALSE(held.result()) << name;
    }
    EXPECT_EQ(readFile(p), "e");
    QFuture<bool> asked = writer.writeIf(p, "if", {});
    asked.waitForFinished();
    ASSERT_EQ(asked.resultCount(), 1);
    EXPECT_TRUE(asked.result());
}

TEST(AtomicWriter, CreatesMissingFoldersAndLeavesNoTemporary) {
    QTemporaryDir dir;
    const QString p = dir.filePath("x/y/z/note.json.enc");
    AtomicWriter writer;
    writer.writeBlocking(p, "content");
    EXPECT_EQ(readFile(p), "content");
    EXPECT_EQ(QDir(dir.filePath("x/y/z")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(AtomicWriter, AFailedWriteReachesItsCallerAndLaterWritesStillRun) {
    QTemporaryDir dir;
    // A folder where the file should be: the rename and the copy both fail.
    const QString p = dir.filePath("blocked");
    ASSERT_TRUE(QDir().mkpath(p + "/inner"));
    AtomicWriter writer;
    auto bad = writer.write(p, "x");
    auto good = writer.write(dir.filePath("fine"), "y");
    EXPECT_THROW(bad.waitForFinished(), IoError);
    EXPECT_NO_THROW(good.waitForFinished());
    // The failed write's predecessor failing does not stop the next write of the same path.
    ASSERT_TRUE(QDir(p).removeRecursively());
    EXPECT_NO_THROW(writer.writeBlocking(p, "after"));
    EXPECT_EQ(readFile(p), "after");
}

TEST(AtomicWriter, SweepsOnlyStaleTemporariesOncePerFolder) {
    QTemporaryDir dir;
    const QString p = dir.filePath("index.json.enc");
    const QString stale = p + ".999-1.tmp";
    const QString staleOfAnotherFile = dir.filePath("n1.json.enc.998-7.tmp");
    const QString young = p + ".999-2.tmp";
    const QString unrelated = dir.filePath("index.json.enc-other.tmp");
    const QString notOurs = dir.filePath("draft.tmp");
    for (const QString& f : {stale, staleOfAnotherFile, young, unrelated, notOurs}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    for (const QString& f : {stale, staleOfAnotherFile, unrelated, notOurs}) setAge(f, 7 * 3600);
    setAge(young, 5 * 3600);

    AtomicWriter writer;
    writer.writeBlocking(p, "1");
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(staleOfAnotherFile));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_TRUE(QFileInfo::exists(unrelated));
    EXPECT_TRUE(QFileInfo::exists(notOurs));

    const QString staleAgain = p + ".999-3.tmp";
    {
        QFile file(staleAgain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    setAge(staleAgain, 7 * 3600);
    writer.writeBlocking(p, "2");
    writer.writeBlocking(dir.filePath("n2.json.enc"), "3");
    EXPECT_TRUE(QFileInfo::exists(staleAgain)) << "later writes in the same folder must not list it again";

    QDir(dir.path()).mkdir("sub");
    const QString staleInSub = dir.filePath("sub/a.1-2.tmp");
    {
        QFile file(staleInSub);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    setAge(staleInSub, 7 * 3600);
    writer.writeBlocking(dir.filePath("sub/a"), "4");
    EXPECT_FALSE(QFileInfo::exists(staleInSub)) << "each folder is swept on its first write";
}

TEST(AtomicWriter, AReplacedFileKeepsOnlyItsOwnersBits) {
    QTemporaryDir dir;
    const QString p = dir.filePath("f");
    atomic_file::writeAndSync(p, "a");
    AtomicWriter writer;
    for (const auto& [before, after] : {std::pair{0640u, 0600u}, std::pair{0755u, 0700u}, std::pair{0400u, 0600u}}) {
        ASSERT_EQ(chmod(QFile::encodeName(p).constData(), before), 0);
        writer.writeBlocking(p, "b");
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(p).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, after) << std::oct << before;
    }
}

// Kills a writer process at random moments; the target is always one whole
// version (old or new), never torn, never missing.
class KillMidWrite : public ::testing::TestWithParam<const char*> {};

TEST_P(KillMidWrite, TargetIsAlwaysOneWholeVersion) {
    QTemporaryDir dir;
    const QString target = dir.filePath("target.json");
    const QString mode = QString::fromLatin1(GetParam());
    QRandomGenerator rng(1234);
    int lastSeen = 0;
    int rounds = 0;
    for (int round = 0; round < 40; ++round) {
        QProcess child;
        child.start(helperPath("atomic_writer_helper"), {mode, target});
        ASSERT_TRUE(child.waitForStarted(5000));
        // Let it get at least one write in, then kill it at a random moment.
        ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
        QThread::usleep(rng.bounded(20000));
        child.kill();
        child.waitForFinished(5000);
        ++rounds;

        const QByteArray bytes = readFile(target);
        ASSERT_FALSE(bytes.isEmpty()) << "target missing after kill in round " << round;
        int n = 0;
        if (mode == QLatin1String("settings")) {
            auto all = json::parseObject(bytes);
            ASSERT_TRUE(all.has_value()) << "settings file torn in round " << round;
            ASSERT_TRUE(isWholeVersion(json::dump((*all)["ui_editor"]["navPrefs"]), &n));
        } else {
            ASSERT_TRUE(isWholeVersion(bytes, &n)) << "target torn in round " << round;
        }
        EXPECT_GE(n, 1);
        lastSeen = n;
    }
    EXPECT_EQ(rounds, 40);
    EXPECT_GE(lastSeen, 1);
}

INSTANTIATE_TEST_SUITE_P(Writers, KillMidWrite, ::testing::Values("writer", "settings"));

// New files written one after another, killed at random moments: every file
// there is one whole version, every write it acknowledged is there, and no
// temporary is left beside them.
TEST(AtomicWriter, AKillWhileWritingNewFilesLeavesWholeFilesAndNoTemporaries) {
    QTemporaryDir dir;
    QRandomGenerator rng(4321);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const QString folder = dir.filePath(QStringLiteral("round%1").arg(round));
        QProcess child;
        child.start(helperPath("atomic_writer_helper"), {QStringLiteral("new_files"), folder});
        ASSERT_TRUE(child.waitForStarted(5000));
        ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
        QThread::usleep(rng.bounded(20000));
        child.kill();
        child.waitForFinished(5000);
        const QList<QByteArray> acknowledged = child.readAllStandardOutput().split('\n');
        int lastAcknowledged = 0;
        for (const QByteArray& line : acknowledged) lastAcknowledged = std::max(lastAcknowledged, line.toInt());
        ASSERT_GE(lastAcknowledged, 1);

        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(QDir(folder).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty()) << names.join(' ').toStdString();
        for (const QString& name : names) {
            int n = 0;
            ASSERT_TRUE(isWholeVersion(readFile(QDir(folder).filePath(name)), &n)) << name.toStdString();
            EXPECT_EQ(name, QStringLiteral("%1.json").arg(n));
        }
        for (int n = 1; n <= lastAcknowledged; ++n) {
            EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("%1.json").arg(n)))) << n;
        }
        EXPECT_LE(names.size(), lastAcknowledged + 1);
    }
}

// A process that leaves through std::exit (the window system's fatal-error
// handler does when the display goes away) runs the destructors of statics:
// one made before the writer's first use wrote after the writer was gone, and
// the process never ended.
// Runs the writer helper in `mode` on `target`; false when it hung.
static bool helperEnds(QProcess& child, const QString& mode, const QString& target) {
    child.start(helperPath("atomic_writer_helper"), {mode, target});
    if (!child.waitForStarted(5000)) return false;
    const bool ended = child.waitForFinished(15000);
    if (!ended) child.kill();
    return ended;
}

TEST(AtomicWriter, AWriteFromAStaticsDestructorAtExitLandsAndTheProcessEnds) {
    QTemporaryDir dir;
    const QString target = dir.filePath("last.txt");
    QProcess child;
    ASSERT_TRUE(helperEnds(child, QStringLiteral("exit"), target)) << "the process hung at exit";
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(readFile(target), QByteArray("written at exit"));
}

// The end of main destroys the application object while a settings save may
// still wait for its turn on the writer (a quit right after the start): the
// wait crashed the process once the application object was gone.
TEST(AtomicWriter, ABlockingWriteWaitingWhenTheApplicationGoesLandsWhole) {
    QTemporaryDir dir;
    const QString target = dir.filePath("app_settings.json");
    QProcess child;
    ASSERT_TRUE(helperEnds(child, QStringLiteral("app_gone"), target)) << "the process hung at exit";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(readFile(target), QByteArray("written after the application"));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 0);
}

// Every part of the process that writes a file (the vault, the file service,
// the tag store, the unlock throttle) has its own writer object; writes of one
// path must still run one at a time, in call order, without sharing a
// temporary file.
TEST(AtomicWriter, WritersOfOneProcessShareTheOrderOfEachPath) {
    QTemporaryDir dir;
    const QString p = dir.filePath("index.json.enc");
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        AtomicWriter a;
        AtomicWriter b;
        const QByteArray first(2 * 1024 * 1024 + round, 'a');
        const QByteArray second(1024 * 1024 + round, 'b');
        QFuture<void> fa = a.write(p, first);
        QFuture<void> fb = b.write(p, second);
        EXPECT_NO_THROW(fa.waitForFinished());
        EXPECT_NO_THROW(fb.waitForFinished());
        const QByteArray now = readFile(p);
        EXPECT_TRUE(now == second) << "size " << now.size() << " starts with " << now.left(1).constData();
        EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 0);
    }
}

// A rename that keeps failing must not be answered by writing the target in
// place (a crash then would tear it): the old file stays whole, the new
// content waits in the temporary, and the caller hears of it.
TEST(AtomicWriter, WhenTheRenameKeepsFailingTheTargetStaysWholeAndTheErrorIsRaised) {
    QTemporaryDir dir;
    const QString p = dir.filePath("index.json.enc");
    AtomicWriter writer;
    writer.writeBlocking(p, "old whole content");
    int calls = 0;
    atomic_file::setRenameForTests([&calls](const char*, const char*) {
        ++calls;
        errno = EBUSY;
        return -1;
    });
    EXPECT_THROW(writer.writeBlocking(p, "new content"), IoError);
    atomic_file::setRenameForTests({});
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(readFile(p), "old whole content");
    const QStringList temps = QDir(dir.path()).entryList({"index.json.enc.*.tmp"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(temps.size(), 1);
    EXPECT_EQ(readFile(dir.filePath(temps.first())), "new content");
    writer.writeBlocking(p, "later");
    EXPECT_EQ(readFile(p), "later");
}

// The replaced version is held across the rename and let go on a worker: every
// such hold ends, whether the rename worked or kept failing.
TEST(AtomicWriter, ReplacingAFileLeavesNoDescriptorOfTheOldVersionOpen) {
    QTemporaryDir dir;
    // Only descriptors of files in the test's folder: the process opens
    // others of its own (a sanitiser's, a pool thread's) at any time.
    auto openDescriptors = [&dir] {
        const QDir fds(QStringLiteral("/proc/self/fd"));
        int held = 0;
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            held += QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(dir.path()) ? 1 : 0;
        }
        return held;
    };
    const QString p = dir.filePath("index.base.json");
    AtomicWriter writer;
    writer.writeBlocking(p, "first");
    const qsizetype before = openDescriptors();
    for (int i = 0; i < 20; ++i) writer.writeBlocking(p, QByteArray::number(i).repeated(100));
    writer.writeUnsynced(p, "unsynced").waitForFinished();
    atomic_file::setRenameForTests([](const char*, const char*) {
        errno = EBUSY;
        return -1;
    });
    EXPECT_THROW(writer.writeBlocking(p, "refused"), IoError);
    atomic_file::setRenameForTests({});
    EXPECT_EQ(readFile(p), "unsynced");
    QDeadlineTimer deadline(5000);
    while (openDescriptors() > before && !deadline.hasExpired()) QThread::msleep(5);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(AtomicWriter, AStagedWriteChangesNothingUntilCommittedThenLandsInTurnWithThePathsWrites) {
    QTemporaryDir dir;
    const QString p = dir.filePath("index.json.enc");
    AtomicWriter writer;
    writer.writeBlocking(p, "old");
    auto temps = [&] { return QDir(dir.path()).entryList({"index.json.enc.*.tmp"}, QDir::Files | QDir::Hidden); };

    QFuture<QString> staging = writer.stage(p, "staged");
    staging.waitForFinished();
    const QString staged = staging.result();
    EXPECT_EQ(readFile(p), "old");
    EXPECT_EQ(readFile(staged), "staged");
    // Queued behind an earlier write of the path, and ahead of a later one.
    QFuture<void> before = writer.write(p, "before");
    QFuture<void> committed = writer.commit(p, staged);
    committed.waitForFinished();
    EXPECT_TRUE(before.isFinished());
    EXPECT_EQ(readFile(p), "staged");
    writer.writeBlocking(p, "after");
    EXPECT_EQ(readFile(p), "after");
    EXPECT_TRUE(temps().isEmpty());

    QFuture<QString> unwanted = writer.stage(p, "unwanted");
    unwanted.waitForFinished();
    AtomicWriter::discard(unwanted.result());
    EXPECT_EQ(readFile(p), "after");
    EXPECT_TRUE(temps().isEmpty());

    // A staged temporary that vanished fails its commit and leaves the file whole.
    QFuture<QString> lost = writer.stage(p, "lost");
    lost.waitForFinished();
    QFile::remove(lost.result());
    EXPECT_THROW(writer.commit(p, lost.result()).waitForFinished(), IoError);
    EXPECT_EQ(readFile(p), "after");

    // Without the folder's sync (the caller syncs it once for several files):
    // the same rename, in the same turn, and the same failure.
    QFuture<QString> second = writer.stage(p, "second");
    second.waitForFinished();
    QFuture<void> ahead = writer.write(p, "ahead");
    writer.commitUnsynced(p, second.result()).waitForFinished();
    EXPECT_TRUE(ahead.isFinished());
    EXPECT_EQ(readFile(p), "second");
    EXPECT_TRUE(temps().isEmpty());
    QFuture<QString> gone = writer.stage(p, "gone");
    gone.waitForFinished();
    QFile::remove(gone.result());
    EXPECT_THROW(writer.commitUnsynced(p, gone.result()).waitForFinished(), IoError);
    EXPECT_EQ(readFile(p), "second");
}

// Holds every worker of the writer with conditional writes of other paths
// whose question waits, so that work queued meanwhile has not started.
struct WritersHeld {
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    std::vector<QFuture<bool>> holds;
    explicit WritersHeld(const QTemporaryDir& dir) {
        std::atomic<int> asked{0};
        for (int i = 0; i < 4; ++i) {
            holds.push_back(AtomicWriter().writeIf(dir.filePath(QStringLiteral("hold%1").arg(i)), "x", [this, &asked] {
                ++asked;
                released.wait();
                return false;
            }));
        }
        while (asked < 4) QThread::usleep(200);
    }
    void release() {
        go.set_value();
        for (QFuture<bool>& f : holds) {
            f.waitForFinished();
            // Their conditions read `released`, which goes with this.
            thread_hand_over::takenOver(f);
        }
    }
};

TEST(AtomicWriter, AnEarlyWriteLandsOnlyOnceCommittedWhicheverComesFirstAndLeavesNoTemporary) {
    QTemporaryDir dir;
    const QString p = dir.filePath("note.json.enc");
    AtomicWriter writer;
    writer.writeBlocking(p, "old");
    auto temps = [&] { return QDir(dir.path()).entryList({"note.json.enc.*.tmp"}, QDir::Files | QDir::Hidden); };

    // Committed before it is written: its own worker renames it, in turn
    // with the writes of the path queued after the commit.
    {
        WritersHeld held(dir);
        std::shared_ptr<EarlyAtomicWrite> early = AtomicWriter::startEarly(p, "committed first");
        EXPECT_EQ(early->path(), p);
        QFuture<void> landed = early->commit();
        QFuture<void> later = writer.write(p, "later");
        EXPECT_FALSE(landed.isFinished());
        EXPECT_EQ(readFile(p), "old");
        held.release();
        landed.waitForFinished();
        later.waitForFinished();
        EXPECT_EQ(readFile(p), "later");
    }
    EXPECT_TRUE(temps().isEmpty());

    // Written first, then committed: nothing changes until the commit, which
    // lands behind a write of the path queued before it.
    {
        std::shared_ptr<EarlyAtomicWrite> early = AtomicWriter::startEarly(p, "staged first");
        AtomicWriter::waitForQueuedWrites();
        EXPECT_EQ(readFile(p), "later");
        EXPECT_EQ(temps().size(), 1);
        QFuture<void> before = writer.write(p, "before");
        QFuture<void> landed = early->commit();
        landed.waitForFinished();
        EXPECT_TRUE(before.isFinished());
        EXPECT_EQ(readFile(p), "staged first");
    }
    EXPECT_TRUE(temps().isEmpty());

    // Not wanted, before or after it is written, or let go uncommitted.
    for (int when = 0; when < 3; ++when) {
        std::optional<WritersHeld> held;
        if (when == 0) held.emplace(dir);
        std::shared_ptr<EarlyAtomicWrite> early = AtomicWriter::startEarly(p, "unwanted");
        if (when != 0) AtomicWriter::waitForQueuedWrites();
        if (when == 2) {
            early.reset();
        } else {
            early->discard();
        }
        if (held) held->release();
        AtomicWriter::waitForQueuedWrites();
        EXPECT_EQ(readFile(p), "staged first") << when;
        EXPECT_TRUE(temps().isEmpty()) << when;
    }
}

TEST(AtomicWriter, AnEarlyWriteThatCannotBeWrittenFailsItsCommitEitherWay) {
    QTemporaryDir dir;
    // Its folder would be where a file is.
    const QString blocker = dir.filePath("plain");
    AtomicWriter().writeBlocking(blocker, "a file");
    const QString p = blocker + "/note.json.enc";
    for (const bool committedFirst : {true, false}) {
        std::optional<WritersHeld> held;
        if (committedFirst) held.emplace(dir);
        std::shared_ptr<EarlyAtomicWrite> early = AtomicWriter::startEarly(p, "never");
        if (!committedFirst) AtomicWriter::waitForQueuedWrites();
        QFuture<void> landed = early->commit();
        if (held) held->release();
        EXPECT_THROW(landed.waitForFinished(), IoError) << committedFirst;
        EXPECT_EQ(readFile(blocker), "a file");
    }
}

TEST(AtomicWriter, AFileStagedPieceByPieceLandsOnlyWhenFinishedAndCommitted) {
    QTemporaryDir dir;
    const QString p = dir.filePath("sub/blob.enc.json");
    auto temps = [&] { return QDir(dir.filePath("sub")).entryList({"blob.enc.json.*.tmp"}, QDir::Files | QDir::Hidden); };
    AtomicWriter writer;
    {
        // A missing folder is made; a temporary never finished goes with its writer.
        atomic_file::StagedFile abandoned(p);
        abandoned.append("half", 4);
        EXPECT_EQ(temps().size(), 1);
    }
    EXPECT_TRUE(temps().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(p));

    writer.writeBlocking(p, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0640), 0);
    atomic_file::StagedFile staged(p);
    const QByteArray head = "{\"mac\":\"????\",", tail = "\"ct\":\"abc\"}";
    staged.append(head.constData(), head.size());
    staged.append(tail.constData(), tail.size());
    staged.writeAt(8, "TAG!", 4);
    const QString tmp = staged.finish();
    EXPECT_EQ(readFile(p), "old");
    writer.commit(p, tmp).waitForFinished();
    EXPECT_EQ(readFile(p), "{\"mac\":\"TAG!\",\"ct\":\"abc\"}");
    // The replaced file's owner bits stay; nothing of the temporary is left.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(temps().isEmpty());
}

TEST(AtomicWriter, AnUnsyncedWriteLandsWholeInTurnAndIsFlushedLater) {
    QTemporaryDir dir;
    const QString p = dir.filePath("note.json.enc");
    AtomicWriter writer;
    writer.writeBlocking(p, "old");
    QFuture<void> first = writer.writeUnsynced(p, "unsynced");
    QFuture<void> after = writer.write(p, "after");
    first.waitForFinished();
    EXPECT_TRUE(readFile(p) == "unsynced" || readFile(p) == "after");
    after.waitForFinished();
    EXPECT_EQ(readFile(p), "after");
    // Made for new files: owner-only whatever stood there before.
    ASSERT_EQ(chmod(QFile::encodeName(p).constData(), 0755), 0);
    writer.writeUnsynced(p, "last").waitForFinished();
    EXPECT_EQ(readFile(p), "last");
    const QString fresh = dir.filePath("fresh.json.enc");
    writer.writeUnsynced(fresh, "new").waitForFinished();
    for (const QString& f : {p, fresh}) {
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(f).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());

    // A file gone before its flush (a note deleted meanwhile) is no failure;
    // one that cannot be opened is: its content may not be on disk.
    const QString gone = dir.filePath("gone.json.enc");
    writer.writeUnsynced(gone, "x").waitForFinished();
    QFile::remove(gone);
    EXPECT_NO_THROW(atomic_file::syncWritten({p, gone}));
    EXPECT_THROW(atomic_file::syncWritten({p, dir.filePath("note.json.enc/inside")}), IoError);

    // So is a folder whose entries do not reach the disk: the names of the
    // files just flushed may be lost.
    for (const auto& [err, fails] : kFolderSyncFailures) {
        int calls = 0;
        failFolderSyncs(err, calls);
        writer.writeUnsynced(fresh, "again").waitForFinished();
        if (fails) {
            EXPECT_THROW(atomic_file::syncWritten({p, fresh}), IoError) << err;
        } else {
            EXPECT_NO_THROW(atomic_file::syncWritten({p, fresh})) << err;
        }
        EXPECT_EQ(calls, 1) << "one folder, synced once";
    }
    atomic_file::setFolderSyncForTests({});
    EXPECT_NO_THROW(atomic_file::syncWritten({p, fresh}));
}

// A replacement whose folder entry does not reach the disk may be undone by a
// power cut: the write must not be reported as done. A file system that cannot
// flush a folder at all is no failure.
TEST(AtomicWriter, AReplacementWhoseFolderIsNotFlushedIsAFailure) {
    QTemporaryDir dir;
    const QString p = dir.filePath("note.json.enc");
    for (const auto& [err, fails] : kFolderSyncFailures) {
        int calls = 0;
        failFolderSyncs(err, calls);
        if (fails) {
            EXPECT_THROW(atomic_file::replaceFile(p, "content"), IoError) << err;
            EXPECT_THROW(atomic_file::syncDirectory(dir.path()), IoError) << err;
        } else {
            EXPECT_NO_THROW(atomic_file::replaceFile(p, "content")) << err;
            EXPECT_NO_THROW(atomic_file::syncDirectory(dir.path())) << err;
        }
        EXPECT_EQ(calls, 2) << err;
    }
    atomic_file::setFolderSyncForTests({});
    EXPECT_NO_THROW(atomic_file::replaceFile(p, "last"));
    EXPECT_EQ(readFile(p), "last");
    // A folder that is not there has nothing to flush.
    EXPECT_NO_THROW(atomic_file::syncDirectory(dir.filePath("missing")));
}

namespace {

// Reading a file whole: its exact bytes whatever its size, nothing for a
// name that leads nowhere, and a failure (not nothing) for one that exists
// but is no readable file.
TEST(AtomicFileRead, GivesTheBytesNothingWhenMissingAndFailsOnWhatIsNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray large(3 * 4096 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = char(QRandomGenerator::global()->bounded(256));
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"empty", QByteArray()}, {"short", QByteArray("{\"a\":1}")}, {"large", large}};
    for (const auto& f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        atomic_file::writeAndSync(path, f.bytes);
        const std::optional<QByteArray> got = atomic_file::readIfExists(path);
        ASSERT_TRUE(got) << f.name;
        EXPECT_EQ(*got, f.bytes) << f.name;
    }
    // Read into one buffer through the open folder, largest first: each
    // read gives exactly its file, none of the longer one before it.
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    QByteArray buffer;
    for (const char* name : {"large", "short", "empty", "short"}) {
        ASSERT_TRUE(atomic_file::readNativeIfExistsInto(folder, dir.path(), name, buffer)) << name;
        const auto& f = *std::find_if(std::begin(files), std::end(files), [&](const auto& x) { return !std::strcmp(x.name, name); });
        EXPECT_EQ(buffer, f.bytes) << name;
    }
    EXPECT_FALSE(atomic_file::readNativeIfExistsInto(folder, dir.path(), "missing", buffer));
    EXPECT_EQ(buffer, QByteArray("{\"a\":1}")) << "a missing file leaves the buffer as it was";

    // Read in one read where the buffer's room holds the file, and on past
    // it where the file fills the room (64 KiB at first) or more.
    QByteArray fills(64 * 1024, 'f');
    QByteArray beyond = large.repeated(6);
    atomic_file::writeAndSync(dir.filePath("fills"), fills);
    atomic_file::writeAndSync(dir.filePath("beyond"), beyond);
    using atomic_file::SmallRead;
    for (const char* name : {"fills", "beyond"}) {
        QByteArray fresh;
        EXPECT_EQ(atomic_file::readSmallNativeIfExistsInto(folder, dir.path(), name, fresh), SmallRead::whole) << name;
        EXPECT_EQ(fresh, std::strcmp(name, "fills") == 0 ? fills : beyond) << name;
    }
    const struct {
        const char* name;
        const QByteArray& bytes;
    } small[] = {{"short", files[1].bytes}, {"beyond", beyond}, {"empty", files[0].bytes},
                 {"fills", fills},          {"large", large},   {"short", files[1].bytes}};
    for (const auto& f : small) {
        const SmallRead read = atomic_file::readSmallNativeIfExistsInto(folder, dir.path(), f.name, buffer);
        EXPECT_NE(read, SmallRead::missing) << f.name;
        if (f.bytes.size() < 64 * 1024) {
            EXPECT_EQ(read, SmallRead::endedShort) << f.name;
        }
        EXPECT_EQ(buffer, f.bytes) << f.name;
    }
    EXPECT_EQ(atomic_file::readSmallNativeIfExistsInto(folder, dir.path(), "missing", buffer), SmallRead::missing);
    EXPECT_EQ(buffer, files[1].bytes) << "a missing file leaves the buffer as it was";
    // Such a read leaves the owner's file's access time as it was, where
    // a plain read notes one older than the last change.
    const QByteArray shortPath = QFile::encodeName(dir.filePath("short"));
    struct stat before {};
    ASSERT_EQ(::stat(shortPath.constData(), &before), 0);
    const utimbuf aged{before.st_mtime - 3600, before.st_mtime};
    ASSERT_EQ(::utime(shortPath.constData(), &aged), 0);
    ASSERT_EQ(atomic_file::readSmallNativeIfExistsInto(folder, dir.path(), "short", buffer), SmallRead::endedShort);
    struct stat after {};
    ASSERT_EQ(::stat(shortPath.constData(), &after), 0);
    EXPECT_EQ(after.st_atime, aged.actime);
    ::close(folder);

    // A special file reports no size and is read to its end.
    const std::optional<QByteArray> status = atomic_file::readIfExists(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->contains("Name:"));

    EXPECT_FALSE(atomic_file::readIfExists(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(atomic_file::readIfExists(dir.filePath(QStringLiteral("short/under-a-file")))) << "a file as a folder";
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    try {
        atomic_file::readIfExists(dir.filePath(QStringLiteral("folder")));
        ADD_FAILURE() << "a folder read as a file";
    } catch (const IoError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("folder"))) << e.what();
    }
    const int parent = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent, 0);
    EXPECT_THROW(atomic_file::readSmallNativeIfExistsInto(parent, dir.path(), "folder", buffer), IoError);
    EXPECT_EQ(atomic_file::readSmallNativeIfExistsInto(parent, dir.path(), "short/under-a-file", buffer),
              atomic_file::SmallRead::missing);
    ::close(parent);
}

// A group read gives each file what a single small read gives, or leaves
// it to that read: never other bytes, another verdict or a lost failure,
// with the ring and where it is refused, and with buffers that held longer
// files of an earlier group.
TEST(AtomicFileRead, AGroupReadsAsSingleReadsOrLeavesTheFileToThem) {
    using atomic_file::SmallRead;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray large(3 * 4096 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = char(QRandomGenerator::global()->bounded(256));
    atomic_file::writeAndSync(dir.filePath("empty"), QByteArray());
    atomic_file::writeAndSync(dir.filePath("short"), "{\"a\":1}");
    atomic_file::writeAndSync(dir.filePath("large"), large);
    atomic_file::writeAndSync(dir.filePath("fills"), QByteArray(64 * 1024, 'f'));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    constexpr std::size_t kGroup = atomic_file::kSmallReadGroup;
    ASSERT_EQ(kGroup, 8u);
    // A -1 folder stands for one that did not open.
    const char* names[kGroup] = {"large", "short", "missing", "fills", "folder", "short/under-a-file", "empty", "short"};
    const int folders[kGroup] = {folder, folder, folder, folder, folder, folder, folder, -1};
    // How a single read of each ends: its verdict and bytes, or its failure.
    struct Single {
        std::optional<SmallRead> read;
        QByteArray bytes;
    };
    auto single = [&](const char* name) {
        Single s;
        try {
            s.read = atomic_file::readSmallNativeIfExistsInto(folder, dir.path(), name, s.bytes);
        } catch (const IoError&) {
        }
        return s;
    };
    QByteArray into[kGroup];
    for (const bool ring : {true, false}) {
        atomic_file::setRingReadsAllowed(ring);
        const bool viaRing = atomic_file::ringReadsAvailable();
        if (!ring) {
            EXPECT_FALSE(viaRing);
        }
        if (ring && !viaRing) std::cout << "The kernel refuses the ring here: only the reads without it are tried.\n";
        // Twice, the second time each buffer getting another file than before.
        for (std::size_t turn = 0; turn < 2; ++turn) {
            const char* asked[kGroup];
            int in[kGroup];
            for (std::size_t i = 0; i < kGroup; ++i) {
                asked[i] = names[(i + turn * 3) % kGroup];
                in[i] = folders[(i + turn * 3) % kGroup];
            }
            std::optional<SmallRead> got[kGroup];
            atomic_file::readSmallNativeGroupInto(in, asked, kGroup, into, got);
            for (std::size_t i = 0; i < kGroup; ++i) {
                SCOPED_TRACE(std::string(asked[i]) + (ring ? " ring" : " no ring") + " turn " + std::to_string(turn));
                if (!viaRing || in[i] < 0) {
                    EXPECT_FALSE(got[i]) << "read without a ring or a folder";
                    continue;
                }
                const Single s = single(asked[i]);
                if (!got[i]) {
                    // Left to the single read: a failure, or a file that fills the room.
                    EXPECT_TRUE(!s.read || *s.read == SmallRead::whole);
                    continue;
                }
                // Whole or ended short alike: the buffer's room decides which.
                ASSERT_TRUE(s.read) << "read where a single read fails";
                EXPECT_EQ(*got[i] == SmallRead::missing, *s.read == SmallRead::missing);
                if (*got[i] != SmallRead::missing) {
                    EXPECT_EQ(into[i], s.bytes);
                }
            }
            if (viaRing) {
                // The common cases do not fall back.
                for (std::size_t i = 0; i < kGroup; ++i) {
                    const std::string name = asked[i];
                    if (in[i] < 0) continue;
                    if (name == "large" || name == "short" || name == "empty") {
                        EXPECT_EQ(got[i], SmallRead::endedShort) << name;
                    }
                    if (name == "missing" || name == "short/under-a-file") {
                        EXPECT_EQ(got[i], SmallRead::missing) << name;
                    }
                    if (name == "folder") {
                        EXPECT_FALSE(got[i]) << name;
                    }
                }
            }
        }
    }
    atomic_file::setRingReadsAllowed(true);

    // Nor does a group read note the owner's access time.
    const QByteArray shortPath = QFile::encodeName(dir.filePath("short"));
    struct stat before {};
    ASSERT_EQ(::stat(shortPath.constData(), &before), 0);
    const utimbuf aged{before.st_mtime - 3600, before.st_mtime};
    ASSERT_EQ(::utime(shortPath.constData(), &aged), 0);
    const char* one[] = {"short"};
    std::optional<SmallRead> got[1];
    atomic_file::readSmallNativeGroupInto(&folder, one, 1, into, got);
    struct stat after {};
    ASSERT_EQ(::stat(shortPath.constData(), &after), 0);
    EXPECT_EQ(after.st_atime, aged.actime);
    ::close(folder);
}

}  // namespace

TEST(AtomicWriter, AWriteOnTheCallersThreadWaitsForTheWritesQueuedBeforeIt) {
    QTemporaryDir dir;
    AtomicWriter writer;

    // A new file in a folder not made yet: written whole, owner-only, no temporary left.
    const QString fresh = dir.filePath("notes/fresh.json.enc");
    writer.writeUnsyncedHere(fresh, "new");
    EXPECT_EQ(readFile(fresh), "new");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(QDir(dir.filePath("notes")).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());

    // A write of the path already under way is not overtaken: it is held in
    // its turn (its condition) until this thread has asked for its own write.
    const QString p = dir.filePath("notes/busy.json.enc");
    std::promise<void> asked;
    std::shared_future<void> go = asked.get_future().share();
    QFuture<bool> first = writer.writeIf(p, "first", [go] {
        go.wait();
        return true;
    });
    std::atomic<bool> returned{false};
    std::thread second([&] {
        writer.writeUnsyncedHere(p, "second");
        returned = true;
    });
    QThread::msleep(50);
    EXPECT_FALSE(returned.load()) << "returned before the earlier write of its path ran";
    asked.set_value();
    second.join();
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(readFile(p), "second");

    // A failure reaches the caller, and the path's later writes still run.
    const QString blocked = dir.filePath("notes/blocked");
    ASSERT_TRUE(QDir().mkpath(blocked + "/inner"));
    EXPECT_THROW(writer.writeUnsyncedHere(blocked, "x"), IoError);
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    EXPECT_NO_THROW(writer.writeUnsyncedHere(blocked, "after"));
    EXPECT_EQ(readFile(blocked), "after");
}

// Files written in a run are in place, whole and owner-only as soon as each
// write returns; the run holds a descriptor of each, and of their folder,
// only until their write-back is started (at start() or when the run ends).
TEST(AtomicWriter, FilesOfAWriteBackRunAreInPlaceAtOnceAndHeldOnlyUntilItStarts) {
    QTemporaryDir dir;
    const QString notes = dir.filePath("notes");
    // The descriptors open on the folder's files, or on anything there (the folder too).
    auto heldInNotes = [&notes](bool filesOnly = false) {
        const QDir fds(QStringLiteral("/proc/self/fd"));
        const QString prefix = filesOnly ? notes + QLatin1Char('/') : notes;
        int held = 0;
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            held += QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(prefix) ? 1 : 0;
        }
        return held;
    };
    AtomicWriter writer;
    constexpr int kFiles = 5;
    auto pathOf = [&notes](int round, int i) { return QStringLiteral("%1/%2-%3.json.enc").arg(notes).arg(round).arg(i); };
    auto contentOf = [](int round, int i) { return QByteArray::number(round * 100 + i).repeated(1000 + i); };
    QStringList written;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            atomic_file::WriteBackRun run;
            for (int i = 0; i < kFiles; ++i) {
                writer.writeUnsyncedHere(pathOf(round, i), contentOf(round, i), &run);
                EXPECT_EQ(readFile(pathOf(round, i)), contentOf(round, i)) << i;
                struct stat st {};
                ASSERT_EQ(stat(QFile::encodeName(pathOf(round, i)).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u);
                written << pathOf(round, i);
            }
            // Held by the run, or started at once where the folder makes no nameless files.
            const int held = heldInNotes(true);
            EXPECT_TRUE(held == kFiles || held == 0) << held;
            if (round == 0) {
                run.start();
                EXPECT_EQ(heldInNotes(), 0);
            }
        }
        EXPECT_EQ(heldInNotes(), 0);
    }
    EXPECT_TRUE(QDir(notes).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_NO_THROW(atomic_file::syncWritten(written));
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kFiles; ++i) EXPECT_EQ(readFile(pathOf(round, i)), contentOf(round, i));
    }
}

// A run goes on writing into its folder by path when the folder it opened
// is removed, or made again, on the way: no file goes into the removed one,
// and a folder missing at the run's first file is made.
TEST(AtomicWriter, AWriteBackRunFollowsItsFolderWhenItIsRemovedOrMadeAgain) {
    QTemporaryDir dir;
    const QString notes = dir.filePath("notes");
    AtomicWriter writer;
    atomic_file::WriteBackRun run;
    const QString first = notes + "/first.json.enc";
    writer.writeUnsyncedHere(first, "first", &run);
    EXPECT_EQ(readFile(first), "first");

    ASSERT_TRUE(QDir(notes).removeRecursively());
    const QString afterRemoval = notes + "/after-removal.json.enc";
    writer.writeUnsyncedHere(afterRemoval, "made again", &run);
    EXPECT_EQ(readFile(afterRemoval), "made again");
    writer.writeUnsyncedHere(notes + "/again.json.enc", "again", &run);

    ASSERT_TRUE(QDir(notes).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(notes));
    const QString inNew = notes + "/in-new.json.enc";
    writer.writeUnsyncedHere(inNew, "in the new folder", &run);
    EXPECT_EQ(readFile(inNew), "in the new folder");
    run.start();
    EXPECT_EQ(QDir(notes).entryList(QDir::Files), QStringList{"in-new.json.enc"});
    EXPECT_NO_THROW(atomic_file::syncWritten({inNew}));
}
