#include "core/backup/backup_restore.h"
#include "core/backup/backup_service.h"
#include "support/coro.h"
#include "support/qt_printers.h"
#include "utils/errors.h"
#include "vault_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

using namespace vault_fixture;

namespace {

class RestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        vault_ = tmp_.filePath("vaults/Work");
        makeVault(vault_, tmp_.filePath("outside"));
        archive_ = runSync(BackupService(vault_, {.backupsDir = tmp_.filePath("backups")}).createBackup());
        dest_ = tmp_.filePath("restored");
    }

    // Everything under the destination, hidden staging folders included.
    QStringList destEntries() const {
        return QDir(dest_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir tmp_;
    QString vault_;
    QString archive_;
    QString dest_;
};

TEST_F(RestoreTest, RestoredFolderHasTheSameFilesAndBytes) {
    QString stagedSeen;
    bool finalExistedDuringCheck = true;
    QMap<QString, QByteArray> stagedTree;
    QList<double> progress;
    RestoreOptions o;
    o.archivePath = archive_;
    o.destinationDir = dest_;
    o.verify = [&](QString staged) -> QCoro::Task<void> {
        stagedSeen = staged;
        stagedTree = tree(staged);
        finalExistedDuringCheck = QFileInfo::exists(QDir(dest_).filePath("Work"));
        co_return;
    };
    o.onProgress = [&](double f) { progress << f; };
    const RestoreResult r = runSync(restoreBackup(o));

    EXPECT_EQ(r.vaultPath, QDir(dest_).filePath("Work"));
    EXPECT_EQ(tree(r.vaultPath), tree(vault_));
    EXPECT_EQ(r.fileCount, tree(vault_).size());
    EXPECT_EQ(stagedTree, tree(vault_));  // the check sees the whole vault
    EXPECT_FALSE(finalExistedDuringCheck);
    EXPECT_FALSE(QFileInfo::exists(stagedSeen));
    EXPECT_EQ(destEntries(), QStringList{"Work"});
    EXPECT_FALSE(QFileInfo(r.vaultPath + "/mk-link.json").isSymLink());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 1.0);
}

TEST_F(RestoreTest, AnotherFolderNameAndAnExistingTarget) {
    RestoreOptions o{archive_, dest_, "Work (restored)", {}, {}};
    EXPECT_EQ(tree(runSync(restoreBackup(o)).vaultPath), tree(vault_));

    // The same name again: refused, and the folder there is left as it was.
    writeFile(dest_ + "/Work/keep.txt", "mine");
    try {
        runSync(restoreBackup({archive_, dest_, {}, {}, {}}));
        ADD_FAILURE() << "an existing folder must not be restored over";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("target_exists"));
        EXPECT_NE(e.zh(), e.en());
    }
    EXPECT_EQ(tree(dest_ + "/Work").keys(), QStringList{"keep.txt"});
    EXPECT_EQ(destEntries(), (QStringList{"Work", "Work (restored)"}));

    EXPECT_THROW(runSync(restoreBackup({archive_, dest_, "../escape", {}, {}})), ArgumentError);
}

TEST_F(RestoreTest, AFailedCheckRemovesTheStagedCopy) {
    RestoreOptions o{archive_, dest_, {}, {}, {}};
    o.verify = [](QString) -> QCoro::Task<void> {
        throw StateError("Wrong password", "密码错误");
        co_return;
    };
    EXPECT_THROW(runSync(restoreBackup(o)), StateError);
    EXPECT_TRUE(destEntries().isEmpty());
}

TEST_F(RestoreTest, ADamagedArchiveWritesNothing) {
    QFile f(archive_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(f.size() / 2);
    f.close();
    EXPECT_THROW(runSync(restoreBackup({archive_, dest_, {}, {}, {}})), IoError);
    EXPECT_TRUE(destEntries().isEmpty());
}

TEST(RestoreEntryNames, SafePartsTable) {
    struct Row {
        const char* name;
        bool safe;
    } rows[] = {
        {"Work/notes/a.json.enc", true},
        {"Work/.keyguard/vault_id", true},
        {"Work/notes/笔记 一.md.enc", true},
        {"Work/notes/", true},
        {"Work/..hidden", true},
        {"../evil", false},
        {"Work/../../evil", false},
        {"Work/notes/..", false},
        {"/etc/passwd", false},
        {"C:/evil", false},
        {"c:evil", false},
        {"Work\\..\\evil", false},
        {"Work//a", false},
        {"Work/./a", false},
        {"", false},
        {"Work/a\nb", false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(backup_restore::safeEntryParts(QString::fromUtf8(r.name)).has_value(), r.safe) << r.name;
    }
    EXPECT_EQ(*backup_restore::safeEntryParts("Work/notes/a.enc"), (QStringList{"Work", "notes", "a.enc"}));
}

// Archives made by another tool with entries that try to leave the target.
class UnsafeArchiveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(UnsafeArchiveTest, IsRefusedBeforeAnythingIsWritten) {
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("bad.nbk");
    const QString dest = tmp.filePath("a/b/restored");
    const char* script = R"(
import sys, zipfile
kind, path = sys.argv[1], sys.argv[2]
z = zipfile.ZipFile(path, 'w')
z.writestr('Work/notes/ok.json.enc', 'fine')
def add(name, data='x', link=False):
    info = zipfile.ZipInfo(name)
    if link:
        info.create_system = 3
        info.external_attr = (0o120777 << 16)
    z.writestr(info, data)
if kind == 'parent': add('../../evil.txt')
elif kind == 'nested_parent': add('Work/../../../evil.txt')
elif kind == 'absolute': add(sys.argv[3] + '/evil.txt')
elif kind == 'drive': add('C:/evil.txt')
elif kind == 'backslash': add('Work\\..\\..\\evil.txt')
elif kind == 'symlink': add('Work/notes/link', '../../../evil.txt', link=True)
elif kind == 'two_folders': add('Other/evil.txt')
elif kind == 'top_file': add('evil.txt')
z.close()
)";
    const ToolRun made = runTool("/usr/bin/python3", {"-c", script, GetParam(), archive, tmp.path()});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();

    try {
        runSync(restoreBackup({archive, dest, {}, {}, {}}));
        ADD_FAILURE() << "restored an archive with an unsafe entry";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("unsafe_entry"));
    }
    QStringList everything;
    QDirIterator it(tmp.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) everything << QDir(tmp.path()).relativeFilePath(it.next());
    EXPECT_EQ(everything, QStringList{"bad.nbk"});
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("../evil.txt")));
}

INSTANTIATE_TEST_SUITE_P(Entries, UnsafeArchiveTest,
                         ::testing::Values("parent", "nested_parent", "absolute", "drive", "backslash", "symlink",
                                           "two_folders", "top_file"));

}  // namespace
