#include "core/unlock_throttle/unlock_throttle.h"
#include "support/coro.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace std::chrono_literals;

namespace {

class UnlockThrottleTest : public ::testing::Test {
protected:
    QByteArray fileBytes() const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("unlock_throttle.json"));
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    UnlockThrottle throttle{file, clock};
    const QString vault = QStringLiteral("/Users/me/Vault");
};

}  // namespace

TEST_F(UnlockThrottleTest, WaitGrowsWithFailuresAndRunsDownWithTime) {
    struct Step {
        int failCount;
        std::chrono::milliseconds remaining;
    };
    const Step steps[] = {{1, 0ms}, {2, 0ms}, {3, 0ms}, {4, 0ms}, {5, 5000ms}, {6, 5000ms}, {7, 5000ms},
                          {8, 5000ms}, {9, 5000ms}, {10, 30000ms}, {11, 30000ms}};
    for (const Step& s : steps) {
        const ThrottleState st = runSync(throttle.recordFail(vault));
        EXPECT_EQ(st.failCount, s.failCount);
        EXPECT_EQ(st.remaining, s.remaining) << s.failCount;
    }
    clock->advanceMs(29999);
    EXPECT_EQ(runSync(throttle.getState(vault)).remaining, 1ms);
    clock->advanceMs(1);
    EXPECT_EQ(runSync(throttle.getState(vault)), (ThrottleState{11, 0ms}));

    runSync(throttle.recordSuccess(vault));
    EXPECT_EQ(runSync(throttle.getState(vault)), ThrottleState{});
    EXPECT_EQ(json::parse(fileBytes()), Json::object());
}

// An unlock without failures writes nothing; one whose clearing could not be
// written clears the file at the next success.
TEST_F(UnlockThrottleTest, ASuccessWritesOnlyWhenTheFileHasFailuresToClear) {
    runSync(throttle.recordSuccess(vault));
    EXPECT_FALSE(QFile::exists(file));

    runSync(throttle.recordFail(vault));
    const QByteArray failed = fileBytes();
    const auto failuresOnDisk = [&] { return runSync(UnlockThrottle(file, clock).getState(vault)).failCount; };
    ASSERT_EQ(failuresOnDisk(), 1);

    // The clearing cannot be written: a folder stands in the file's place.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(QDir(file).filePath(QStringLiteral("in-the-way"))));
    runSync(throttle.recordSuccess(vault));
    EXPECT_EQ(runSync(throttle.getState(vault)).failCount, 0);
    ASSERT_TRUE(QDir(file).removeRecursively());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(failed);
    }

    runSync(throttle.recordSuccess(vault));
    EXPECT_EQ(failuresOnDisk(), 0);
}

TEST_F(UnlockThrottleTest, PathsDifferingInCaseOrSeparatorShareOneRecord) {
    runSync(throttle.recordFail(QStringLiteral("C:\\Vaults\\Work")));
    runSync(throttle.recordFail(QStringLiteral("c:/vaults/work")));
    EXPECT_EQ(runSync(throttle.getState(QStringLiteral("C:/VAULTS/WORK"))).failCount, 2);
    const Json onDisk = json::parse(fileBytes()).value();
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_EQ(onDisk.begin().key(), json::toStd(UnlockThrottle::hashKey(QStringLiteral("c:/vaults/work"))));
    EXPECT_EQ(onDisk.begin().value()["failCount"], 2);
    EXPECT_EQ(onDisk.begin().value()["lastFailMs"], clock->nowMs());
}

TEST_F(UnlockThrottleTest, ADamagedFileCountsAsEmptyAndIsReplaced) {
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{not json");
    }
    EXPECT_EQ(runSync(throttle.getState(vault)), ThrottleState{});
    runSync(throttle.recordFail(vault));
    const Json onDisk = json::parse(fileBytes()).value();
    EXPECT_EQ(onDisk.size(), 1u);

    // Another process (a new instance) reads what was saved.
    UnlockThrottle again(file, clock);
    EXPECT_EQ(runSync(again.getState(vault)).failCount, 1);
}

// The store outlives the process: a restart neither forgets the failures nor
// waits longer than the policy's wait from the last failure.
TEST_F(UnlockThrottleTest, ARestartKeepsTheWaitRunningFromTheLastFailure) {
    struct Case {
        const char* what;
        int failures;
        qint64 msSinceLastFail;  // negative: the clock went back
        std::chrono::milliseconds remaining;
    };
    const Case cases[] = {
        {"five failures, restarted 2 s later", 5, 2000, 3000ms},
        {"ten failures, restarted 12.5 s later", 10, 12500, 17500ms},
        {"five failures, the wait over before the restart", 5, 5000, 0ms},
        {"four failures", 4, 100, 0ms},
        {"the clock set back an hour", 5, -3600 * 1000, 5000ms},
        {"ten failures, the clock set back a day", 10, -24 * 3600 * 1000LL, 30000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        {
            UnlockThrottle before(file, clock);
            for (int i = 0; i < c.failures; ++i) runSync(before.recordFail(vault));
        }
        clock->advanceMs(c.msSinceLastFail);
        UnlockThrottle afterRestart(file, clock);
        EXPECT_EQ(runSync(afterRestart.getState(vault)), (ThrottleState{c.failures, c.remaining}));
    }
}
