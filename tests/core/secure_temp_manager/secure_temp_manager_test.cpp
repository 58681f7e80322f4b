#include "core/secure_temp_manager/secure_temp_manager.h"
#include "support/coro.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

namespace {

int modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return st.st_mode & 0777;
}

}  // namespace

class SecureTempTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    SecureTempManager manager{tmp.path()};
};

TEST_F(SecureTempTest, FilesArePrivateAndEachGetsItsOwnFolder) {
    const QString a = runSync(manager.writeTrackedFile(QStringLiteral("report.pdf"), "secret"));
    const QString b = runSync(manager.createTrackedFile(QStringLiteral("report.pdf")));
    EXPECT_NE(QFileInfo(a).absolutePath(), QFileInfo(b).absolutePath());
    EXPECT_EQ(QFileInfo(a).fileName(), QStringLiteral("report.pdf"));

    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("secret"));
    EXPECT_EQ(modeOf(a), 0600);
    EXPECT_EQ(modeOf(b), 0600);
    EXPECT_EQ(modeOf(QFileInfo(a).absolutePath()), 0700);
    ASSERT_TRUE(manager.sessionDir().has_value());
    EXPECT_EQ(modeOf(*manager.sessionDir()), 0700);
    EXPECT_EQ(modeOf(manager.rootPath()), 0700);
    EXPECT_TRUE(QFileInfo(*manager.sessionDir()).fileName().startsWith(manager.sessionId()));

    ::chmod(QFile::encodeName(b).constData(), 0644);
    runSync(manager.setStrictPermissions(b));
    EXPECT_EQ(modeOf(b), 0600);

    EXPECT_EQ(runSync(manager.cleanupAll()), 2);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(manager.sessionDir().has_value());

    // The session comes back under the same id.
    const QString c = runSync(manager.createTrackedFile(QStringLiteral("x.txt")));
    EXPECT_TRUE(QFileInfo::exists(c));
    EXPECT_TRUE(QFileInfo(*manager.sessionDir()).fileName().startsWith(manager.sessionId()));
    EXPECT_EQ(runSync(manager.cleanupAll()), 1);
}

TEST_F(SecureTempTest, NamesAreSanitisedToOneSegment) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"../../etc/passwd", "passwd"}, {"a\\b\\c.txt", "c.txt"}, {"..", "file"},       {".", "file"},
        {".hidden", "hidden"},          {"", "file"},             {"bad\x01name", "badname"}, {"c:evil", "cevil"},
        {"笔记.pdf", "笔记.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecureTempManager::sanitizeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
    const QString path = runSync(manager.createTrackedFile(QStringLiteral("../../escape.txt")));
    EXPECT_TRUE(path.startsWith(*manager.sessionDir() + QLatin1Char('/')));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("escape.txt"));
}

TEST_F(SecureTempTest, ARootPreparedByOthersIsRefused) {
    // A link in place of the shared root could send files anywhere.
    QDir().mkpath(tmp.filePath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("elsewhere")), manager.rootPath()));
    EXPECT_THROW(runSync(manager.createTrackedFile(QStringLiteral("a.txt"))), IoError);
    EXPECT_TRUE(QDir(tmp.filePath(QStringLiteral("elsewhere"))).isEmpty());
}

// Left folders go: a process that ended, an older version's name. A running
// process's session (another window's process shares the root) stays, as
// does ours.
TEST_F(SecureTempTest, OrphansOfEndedSessionsGoAndRunningOnesStay) {
    SecureTempManager running{tmp.path()};
    const QString theirs = runSync(running.createTrackedFile(QStringLiteral("open.txt")));
    const QString mine = runSync(manager.createTrackedFile(QStringLiteral("mine.txt")));
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QString crashed = QDir(manager.rootPath()).filePath(QStringLiteral("0badf00d-%1-Ab12Cd").arg(endedPid));
    const QString older = QDir(manager.rootPath()).filePath(QStringLiteral("0badf00d-Ef34Gh"));
    for (const QString& dir : {crashed, older}) {
        ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/sub")));
        QFile f(dir + QStringLiteral("/sub/left.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    EXPECT_EQ(runSync(manager.cleanupOrphans()), 2);
    EXPECT_FALSE(QFileInfo::exists(crashed));
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_TRUE(QFileInfo::exists(theirs)) << "a running process's file went";

    runSync(running.cleanupAll());
    runSync(manager.cleanupAll());
    // Nothing left: a later sweep removes the empty root too.
    EXPECT_EQ(runSync(manager.cleanupOrphans()), 0);
    EXPECT_FALSE(QFileInfo::exists(manager.rootPath()));
    EXPECT_EQ(runSync(manager.cleanupOrphans()), 0);
}
