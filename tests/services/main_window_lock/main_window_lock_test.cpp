#include "platform/runtime_dir.h"
#include "services/main_window_lock/main_window_lock.h"
#include "support/file_modes.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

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
    // Runs a second start; its exit code and what it said.
    std::pair<int, QByteArray> second(const QString& supportDir) {
        QProcess p;
        p.start(helperPath(QStringLiteral("main_window_lock_helper")), {"second", supportDir, runtime});
        EXPECT_TRUE(p.waitForFinished(15000));
        return {p.exitCode(), p.readAllStandardOutput().trimmed()};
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
