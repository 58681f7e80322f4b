#include "core/backup/zip_archive.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "support/file_modes.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include <sys/stat.h>

// Every writer that goes through these makes its files 0600 and its folders
// 0700 under the umask of a common desktop, and narrows what an older
// version left readable to others.
TEST(PrivateFiles, FoldersAndFilesAreTheOwnersAloneWhateverTheUmask) {
    const file_modes::Umask desktop(022);
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    ::chmod(QFile::encodeName(tmp.path()).constData(), 0755);

    // Each missing level is made 0700; one that exists keeps its mode.
    ASSERT_TRUE(private_files::makeFolders(root.filePath(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(private_files::makeFolders(root.filePath(QStringLiteral("a/b/c"))));
    EXPECT_EQ(file_modes::of(root.filePath(QStringLiteral("a"))), 0700u);
    EXPECT_EQ(file_modes::of(root.filePath(QStringLiteral("a/b/c"))), 0700u);
    EXPECT_EQ(file_modes::of(tmp.path()), 0755u);
    // A file in the way is an error, not a folder.
    QFile blocker(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(private_files::makeFolders(root.filePath(QStringLiteral("file/sub"))));

    struct Case {
        const char* what;
        std::function<void(const QString& path)> write;
    };
    const Case cases[] = {
        {"the atomic writer", [](const QString& p) { AtomicWriter().writeBlocking(p, "x"); }},
        {"a replacement", [](const QString& p) { atomic_file::replaceFile(p, "x"); }},
        {"a synced copy", [](const QString& p) { atomic_file::writeAndSync(p, "x"); }},
        {"an appending log",
         [](const QString& p) {
             ASSERT_TRUE(private_files::makeFolders(QFileInfo(p).path()));
             QFile f(p);
             ASSERT_TRUE(private_files::openForWriting(f, QIODevice::WriteOnly | QIODevice::Append));
             f.write("x");
         }},
        {"an archive",
         [](const QString& p) {
             ASSERT_TRUE(private_files::makeFolders(QFileInfo(p).path()));
             QFile source(p + QStringLiteral(".src"));
             ASSERT_TRUE(private_files::openForWriting(source, QIODevice::WriteOnly));
             source.write("content");
             source.close();
             zip_archive::writeFiles(p, {{QStringLiteral("a.txt"), source.fileName()}}, 6);
             QFile::remove(source.fileName());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fresh = root.filePath(QStringLiteral("new/%1/file").arg(QString::fromLatin1(c.what)));
        c.write(fresh);
        EXPECT_EQ(file_modes::of(fresh), 0600u);
        EXPECT_EQ(file_modes::of(QFileInfo(fresh).path()), 0700u) << "its missing folders";
        EXPECT_EQ(file_modes::of(root.filePath(QStringLiteral("new"))), 0700u);

        // A file others could read, as an older version wrote it.
        const QString old = root.filePath(QStringLiteral("a/%1").arg(QString::fromLatin1(c.what)));
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(QFile::encodeName(old).constData(), 0644);
        c.write(old);
        EXPECT_EQ(file_modes::of(old), 0600u);
    }
}

// Writers that make the same new folder at once all get it: one that looked
// between another's mkdir and its own took the new folder for a file in the
// way (a sync round's two staged index writes into a vault's new .sync).
TEST(PrivateFiles, WritersMakingTheSameNewFolderAtOnceAllGetIt) {
    QTemporaryDir tmp;
    constexpr int kWriters = 4;
    for (int round = 0; round < 200; ++round) {
        const QString dir = QDir(tmp.path()).filePath(QStringLiteral("r%1/vault/.sync").arg(round));
        std::latch go(kWriters);
        std::atomic<int> made{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&] {
                go.arrive_and_wait();
                if (private_files::makeFolders(dir)) ++made;
            });
        }
        for (std::thread& t : writers) t.join();
        ASSERT_EQ(made.load(), kWriters) << "round " << round;
    }
}
