#include "core/sync/sync_session_guard.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TEST(SyncSessionGuard, HeldOncePerProcessAndRefusedWhileAnotherHoldsIt) {
    QTemporaryDir tmp;
    SyncSessionGuard guard;
    const QString vault = tmp.path() + QStringLiteral("/vault");
    runSync(guard.acquire(vault));
    runSync(guard.acquire(vault + QStringLiteral("/")));  // same folder: no-op
    EXPECT_TRUE(guard.holds(vault));
    EXPECT_TRUE(QFileInfo(vault + QStringLiteral("/.sync/lock")).isFile());
    EXPECT_EQ(QFileInfo(vault + QStringLiteral("/.sync/lock")).size(), 0);

    // Another holder (another open of the file, as another process has).
    const int other = ::open(QFile::encodeName(vault + QStringLiteral("/.sync/lock")).constData(), O_WRONLY);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    runSync(guard.release(vault));  // one release frees it, however often it was taken
    EXPECT_FALSE(guard.holds(vault));
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    try {
        runSync(guard.acquire(vault));
        ADD_FAILURE() << "taken while another holds it";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("sync_locked"));
        EXPECT_NE(e.zh(), e.en());
    }
    EXPECT_FALSE(guard.holds(vault));
    runSync(guard.release(vault));  // not held: nothing happens
    ::close(other);
    runSync(guard.acquire(vault));
    EXPECT_TRUE(guard.holds(vault));
}

TEST(SyncSessionGuard, ALockFileOpenedAheadIsTakenOnlyWhileItIsStillTheOneOthersLock) {
    QTemporaryDir tmp;
    const QString vault = tmp.path() + QStringLiteral("/vault");
    const QByteArray lockFile = QFile::encodeName(vault + QStringLiteral("/.sync/lock"));
    auto refused = [](SyncSessionGuard& guard, const QString& folder) {
        try {
            runSync(guard.acquire(folder));
        } catch (const IoError& e) {
            return e.code() == QStringLiteral("sync_locked");
        }
        return false;
    };
    {
        // Opened ahead, then locked by another holder: refused, and taken
        // once the other lets go.
        SyncSessionGuard guard;
        runSync(guard.prepare(vault));
        ASSERT_TRUE(QFileInfo(vault + QStringLiteral("/.sync/lock")).isFile());
        const int other = ::open(lockFile.constData(), O_WRONLY);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_TRUE(refused(guard, vault));
        EXPECT_FALSE(guard.holds(vault));
        ::close(other);
        runSync(guard.prepare(vault));
        runSync(guard.acquire(vault));
        EXPECT_TRUE(guard.holds(vault));
        const int after = ::open(lockFile.constData(), O_WRONLY);
        EXPECT_NE(::flock(after, LOCK_EX | LOCK_NB), 0);
        ::close(after);
    }
    {
        // The file replaced after it was opened ahead: the lock others take
        // is the new one, and it is held.
        SyncSessionGuard guard;
        runSync(guard.prepare(vault));
        ASSERT_EQ(::unlink(lockFile.constData()), 0);
        const int other = ::open(lockFile.constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_TRUE(refused(guard, vault));
        ::close(other);
        // Removed and not replaced: the acquire makes the file again.
        runSync(guard.prepare(vault));
        ASSERT_EQ(::unlink(lockFile.constData()), 0);
        runSync(guard.acquire(vault));
        EXPECT_TRUE(guard.holds(vault));
        const int again = ::open(lockFile.constData(), O_WRONLY);
        ASSERT_GE(again, 0);
        EXPECT_NE(::flock(again, LOCK_EX | LOCK_NB), 0);
        ::close(again);
    }
}
