#include "platform/runtime_dir.h"
#include "services/main_window_lock/main_window_lock.h"
#include "support/file_modes.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <csignal>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

class MainWindowLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        support = QDir(tmp.path()).filePath(QStringLiteral("support"));
        runtime = QDir(tmp.path()).filePath(QStringLiteral("run"));
        QDir().mkpath(support);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override {
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished(5000);
        }
    }

    void startHolder(const QString& supportDir) {
        holder.start(helperPath(QStringLiteral("main_window_lock_helper")), {"hold", supportDir, runtime});
        ASSERT_TRUE(holder.waitForStarted(5000));
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        ASSERT_EQ(holder.readLine().trimmed(), QByteArray("ready"));
    }
    // Runs a second start that waits at most `patienceMs` for the holder;
    // its exit code and what it said.
    std::pair<int, QByteArray> second(const QString& supportDir, int patienceMs = 3000) {
        QProcess p;
        startSecond(p, supportDir, patienceMs);
        EXPECT_TRUE(p.waitForFinished(patienceMs + 15000));
        return {p.exitCode(), p.readAllStandardOutput().trimmed()};
    }
    void startSecond(QProcess& p, const QString& supportDir, int patienceMs) {
        p.start(helperPath(QStringLiteral("main_window_lock_helper")),
                {"second", supportDir, runtime, QString::number(patienceMs)});
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    void tellHolder(const QByteArray& command, const QByteArray& answer) {
        holder.write(command + '\n');
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        ASSERT_EQ(holder.readLine().trimmed(), answer);
    }

    QTemporaryDir tmp;
    QString support, runtime;
    QProcess holder;
};

TEST_F(MainWindowLockTest, ASecondStartRaisesTheFirstAndEnds) {
    startHolder(support);
    const auto [code, said] = second(support);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(said, QByteArray("raised-holder"));
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    EXPECT_EQ(holder.readLine().trimmed(), QByteArray("raised"));
    EXPECT_EQ(holder.state(), QProcess::Running) << "the first window stays";

    // Another support folder is another user's: it starts on its own.
    const QString other = QDir(tmp.path()).filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    EXPECT_EQ(second(other).second, QByteArray("acquired"));
}

// A start right after the window was told to quit: the holder answers that
// it is ending, does not come to the front, and the start takes the lock as
// soon as the holder lets go, instead of ending as if a window were there.
TEST_F(MainWindowLockTest, AStartWaitsForAWindowThatIsEndingAndTakesItsPlace) {
    startHolder(support);
    tellHolder("end 1500", "ending");
    QElapsedTimer waited;
    waited.start();
    const auto [code, said] = second(support, 20000);
    EXPECT_EQ(said, QByteArray("acquired"));
    EXPECT_EQ(code, 0);
    EXPECT_GE(waited.elapsed(), 1000) << "taken only once the holder let go";
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray()) << "an ending window is not raised";
}

// A holder that cannot answer (its display went away and it is tearing
// down, or it hangs): the start waits, takes the lock when the process is
// gone, and says it cannot start when it never goes; a holder that says it
// is ending and stays is told apart.
TEST_F(MainWindowLockTest, AHolderThatCannotAnswerIsWaitedForAndThenReported) {
    startHolder(support);
    ::kill(pid_t(holder.processId()), SIGSTOP);
    EXPECT_EQ(second(support, 1500).second, QByteArray("unresponsive"));

    QProcess waiting;
    startSecond(waiting, support, 20000);
    QThread::msleep(1500);
    EXPECT_EQ(waiting.state(), QProcess::Running) << "still waiting for the holder";
    holder.kill();
    holder.waitForFinished(5000);
    ASSERT_TRUE(waiting.waitForFinished(10000));
    EXPECT_EQ(waiting.readAllStandardOutput().trimmed(), QByteArray("acquired"));

    startHolder(support);
    tellHolder("end 60000", "ending");
    EXPECT_EQ(second(support, 1500).second, QByteArray("still-ending"));
}

TEST_F(MainWindowLockTest, ALockLeftByAKilledWindowIsTakenOver) {
    const file_modes::Umask desktop(022);
    startHolder(support);
    EXPECT_EQ(file_modes::of(QDir(support).filePath(QStringLiteral("main_window.lock"))), 0600u)
        << "it names the window's process and host";
    holder.kill();
    holder.waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(QDir(support).filePath(QStringLiteral("main_window.lock"))));
    const auto [code, said] = second(support);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(said, QByteArray("acquired"));
}

// Earlier builds took the same file with QLockFile: each must keep the other out.
TEST_F(MainWindowLockTest, KeepsOutAndIsKeptOutByQLockFile) {
    const QString path = QDir(support).filePath(QStringLiteral("main_window.lock"));
    {
        MainWindowLock lock(support, runtime);
        ASSERT_TRUE(lock.tryAcquire());
        QLockFile older(path);
        older.setStaleLockTime(0);
        EXPECT_FALSE(older.tryLock(0)) << "the file names a live holder and stays locked";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "a window that ends takes its file away";

    QLockFile older(path);
    older.setStaleLockTime(0);
    ASSERT_TRUE(older.tryLock(0));
    MainWindowLock lock(support, runtime);
    EXPECT_FALSE(lock.tryAcquire());
    EXPECT_TRUE(lock.failure().isEmpty()) << "held elsewhere is not a failure";
    older.unlock();
    EXPECT_TRUE(lock.tryAcquire());
}

// A lock file that cannot be opened is a failure with its reason, not a
// window held elsewhere; it goes once the file can be opened.
TEST_F(MainWindowLockTest, AFileThatCannotBeOpenedIsAFailureWithItsReason) {
    const QString path = QDir(support).filePath(QStringLiteral("main_window.lock"));
    ASSERT_TRUE(QDir().mkpath(path));
    MainWindowLock lock(support, runtime);
    EXPECT_FALSE(lock.tryAcquire());
    EXPECT_TRUE(lock.failure().startsWith(path + QStringLiteral(": "))) << lock.failure().toStdString();
    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_TRUE(lock.tryAcquire());
    EXPECT_TRUE(lock.failure().isEmpty());
}

TEST(AppRuntimeDir, IsPrivateToThisUser) {
    QTemporaryDir tmp;
    qputenv("XDG_RUNTIME_DIR", tmp.path().toUtf8());
    QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString dir = AppRuntimeDir::path();
    EXPECT_EQ(dir, tmp.path() + QStringLiteral("/tessik-notes"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder others can enter is made private, a link is refused.
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    EXPECT_EQ(AppRuntimeDir::path(), dir);
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QFile::link(QDir::tempPath(), dir));
    EXPECT_FALSE(AppRuntimeDir::isPrivateFolder(dir));
    EXPECT_NE(AppRuntimeDir::path(), dir) << "falls back to the support folder";
    QFile::remove(dir);
    qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
