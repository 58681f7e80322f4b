#include "core/unlock_throttle/unlock_throttle.h"
#include "support/coro.h"
#include "utils/json.h"

#include <gtest/gtest.h>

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
