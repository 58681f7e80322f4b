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
