#include "core/backup/backup_restore.h"
#include "core/backup/backup_service.h"
#include "core/vault/vault_identity.h"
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

    RestoreOptions opts(const QString& name = {}) const {
        RestoreOptions o;
        o.archivePath = archive_;
        o.destinationDir = dest_;
        o.folderName = name;
        return o;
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
    RestoreOptions o = opts("Work (restored)");
    EXPECT_EQ(tree(runSync(restoreBackup(o)).vaultPath), tree(vault_));

    // The same name again: refused, and the folder there is left as it was.
    writeFile(dest_ + "/Work/keep.txt", "mine");
    try {
        runSync(restoreBackup(opts()));
        ADD_FAILURE() << "an existing folder must not be restored over";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("target_exists"));
        EXPECT_NE(e.zh(), e.en());
    }
    EXPECT_EQ(tree(dest_ + "/Work").keys(), QStringList{"keep.txt"});
    EXPECT_EQ(destEntries(), (QStringList{"Work", "Work (restored)"}));

    EXPECT_THROW(runSync(restoreBackup(opts("../escape"))), ArgumentError);
}

// A chooser names only folders that exist: an empty one takes the vault
// itself, one holding anything is never written into.
TEST_F(RestoreTest, AnEmptyChosenFolderTakesTheVaultAndOneHoldingAnythingIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> prepare;
        bool restores;
    };
    const QList<Case> cases{
        {"missing", [](const QString&) {}, true},
        {"empty", [](const QString& f) { QDir().mkpath(f); }, true},
        {"holding a hidden file", [](const QString& f) { writeFile(f + "/.mine", "x"); }, false},
        {"holding another vault", [](const QString& f) { writeFile(f + "/mk.json", "{}"); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Chosen %1").arg(++n);
        const QString chosen = QDir(dest_).filePath(name);
        c.prepare(chosen);
        const QMap<QString, QByteArray> before = tree(chosen);
        RestoreOptions o = opts(name);
        o.intoEmptyFolder = true;
        if (c.restores) {
            EXPECT_EQ(runSync(restoreBackup(o)).vaultPath, chosen);
            EXPECT_EQ(tree(chosen), tree(vault_));
            continue;
        }
        try {
            runSync(restoreBackup(o));
            ADD_FAILURE() << "a folder holding files must not be restored into";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.code(), QStringLiteral("target_not_empty"));
            EXPECT_EQ(e.en(), QStringLiteral("The folder %1 is not empty; choose an empty folder for the restored vault").arg(chosen));
            EXPECT_EQ(e.zh(), QStringLiteral("文件夹 %1 不是空的，请为恢复的笔记库选择一个空文件夹").arg(chosen));
        }
        EXPECT_EQ(tree(chosen), before);
    }
    // Nothing staged is left beside them.
    for (const QString& e : destEntries()) EXPECT_FALSE(e.startsWith(QLatin1Char('.'))) << e.toStdString();
}

// Restored beside the vault it was made of, the copy gets an identity of its
// own and none of the original's sync bookkeeping; where no such vault
// exists (the original is gone) the restore keeps the identity.
TEST_F(RestoreTest, ACopyGetsAnIdentityOfItsOwnAndARestoreInPlaceKeepsIt) {
    for (const char* f : {"index.base.json", "index.etag", "conflicts.json", "sync_config.json", "base_notes/n.json.enc"}) {
        writeFile(vault_ + "/.sync/" + f, "x");
    }
    writeFile(vault_ + "/.sync/active_vault_id", "b9e5");
    archive_ = runSync(BackupService(vault_, {.backupsDir = tmp_.filePath("backups")}).createBackup());
    QStringList asked;
    RestoreOptions copy = opts("Copy");
    copy.identityTaken = [&asked](QString id) {
        asked << id;
        return true;
    };
    const RestoreResult copied = runSync(restoreBackup(copy));
    EXPECT_EQ(asked, QStringList{"b9e5"});
    EXPECT_TRUE(copied.newIdentity);
    const QMap<QString, QByteArray> c = tree(copied.vaultPath);
    const QByteArray id = c.value(".keyguard/vault_id");
    EXPECT_EQ(id.size(), 64);
    EXPECT_NE(id, "b9e5");
    EXPECT_EQ(c.value(".sync/active_vault_id"), id);
    EXPECT_EQ(fingerprintOf(copied.vaultPath), QString::fromLatin1(id));
    for (const char* gone : {".sync/index.base.json", ".sync/index.etag", ".sync/conflicts.json", ".sync/base_notes/n.json.enc"}) {
        EXPECT_FALSE(c.contains(gone)) << gone;
    }
    // The notes, keys and settings are the original's.
    QMap<QString, QByteArray> same = tree(vault_);
    for (const char* differs : {".keyguard/vault_id", ".sync/active_vault_id", ".sync/index.base.json", ".sync/index.etag",
                                ".sync/conflicts.json", ".sync/base_notes/n.json.enc"}) {
        same.remove(differs);
    }
    QMap<QString, QByteArray> rest = c;
    rest.remove(".keyguard/vault_id");
    rest.remove(".sync/active_vault_id");
    EXPECT_EQ(rest, same);

    RestoreOptions inPlace = opts("Back");
    inPlace.identityTaken = [](QString) { return false; };
    const RestoreResult back = runSync(restoreBackup(inPlace));
    EXPECT_FALSE(back.newIdentity);
    EXPECT_EQ(tree(back.vaultPath), tree(vault_));
}

TEST_F(RestoreTest, AFailedCheckRemovesTheStagedCopy) {
    RestoreOptions o = opts();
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
    EXPECT_THROW(runSync(restoreBackup(opts())), IoError);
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

    RestoreOptions o;
    o.archivePath = archive;
    o.destinationDir = dest;
    try {
        runSync(restoreBackup(o));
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
