#include "core/backup/backup_restore.h"
#include "core/backup/backup_service.h"
#include "core/vault/vault_identity.h"
#include "support/coro.h"
#include "support/qt_printers.h"
#include "utils/errors.h"
#include "vault_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>

#include <ctime>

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

// The chosen folder takes the package whatever it holds: files of the same
// names are replaced, the others left; only a folder can take it, and its
// subfolders are never gone through when they are links.
TEST_F(RestoreTest, TheChosenFolderTakesThePackageOverItsFilesOfTheSameNames) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> prepare;
        QStringList kept;     // the folder's own files left beside the vault's
        QString refusedCode;  // or why nothing moved in
    };
    const QList<Case> cases{
        {"missing", [](const QString&) {}, {}, {}},
        {"empty", [](const QString& f) { QDir().mkpath(f); }, {}, {}},
        {"holding files of its own", [](const QString& f) { writeFile(f + "/.mine", "x"); writeFile(f + "/notes/mine.md", "y"); },
         {".mine", "notes/mine.md"}, {}},
        {"holding another vault", [](const QString& f) { writeFile(f + "/mk.json", "{}"); writeFile(f + "/index.json.enc", "old"); },
         {}, {}},
        {"a file, not a folder", [](const QString& f) { writeFile(f, "x"); }, {}, "target_not_folder"},
        {"its notes folder a link outside", [this](const QString& f) {
             QDir().mkpath(f);
             QDir().mkpath(tmp_.filePath("elsewhere"));
             QFile::link(tmp_.filePath("elsewhere"), f + "/notes");
         }, {}, "target_not_folder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Chosen %1").arg(++n);
        const QString chosen = QDir(dest_).filePath(name);
        c.prepare(chosen);
        RestoreOptions o = opts(name);
        o.intoChosenFolder = true;
        if (c.refusedCode.isEmpty()) {
            const QMap<QString, QByteArray> before = tree(chosen);
            EXPECT_EQ(runSync(restoreBackup(o)).vaultPath, chosen);
            QMap<QString, QByteArray> expected = tree(vault_);
            for (const QString& k : c.kept) expected.insert(k, before.value(k));
            EXPECT_EQ(tree(chosen), expected);
            continue;
        }
        try {
            runSync(restoreBackup(o));
            ADD_FAILURE() << "unpacked where it must not";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.code(), c.refusedCode);
            EXPECT_NE(e.zh(), e.en());
        }
        EXPECT_TRUE(tree(tmp_.filePath("elsewhere")).isEmpty());
    }
    // Nothing staged is left beside them.
    for (const QString& e : destEntries()) EXPECT_FALSE(e.startsWith(QLatin1Char('.'))) << e.toStdString();
}

// Any ZIP of a vault: names as they are, or below their one common top
// folder, "\" read as "/", and each file's time the one the archive stores,
// read as UTC whatever the zone.
TEST(PackageLayout, NamesAndTimesAsTheArchiveGivesThem) {
    struct Row {
        const char* label;
        const char* entries;  // "|"-separated; a trailing "/" is a folder entry
        QStringList written;
    } rows[] = {
        {"one top folder", "MyVault/|MyVault/notes/|MyVault/notes/a.json.enc|MyVault/mk.json", {"mk.json", "notes/a.json.enc"}},
        {"a file at the top", "notes/a.json.enc|mk.json", {"mk.json", "notes/a.json.enc"}},
        {"backslashes", "MyVault\\notes\\a.json.enc|MyVault\\mk.json", {"mk.json", "notes/a.json.enc"}},
        {"two top folders", "A/x.enc|B/y.enc", {"A/x.enc", "B/y.enc"}},
        {"only folders", "MyVault/|MyVault/notes/", {}},
    };
    const char* script = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[2], 'w')
for name in sys.argv[1].split('|'):
    info = zipfile.ZipInfo(name, date_time=(2021, 5, 6, 7, 8, 10))
    z.writestr(info, '' if name.endswith('/') else 'bytes of ' + name)
z.close()
)";
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        QTemporaryDir tmp;
        const QString archive = tmp.filePath("package.zip");
        const ToolRun made = runTool("/usr/bin/python3", {"-c", script, QString::fromUtf8(r.entries), archive});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        RestoreOptions o;
        o.archivePath = archive;
        o.destinationDir = tmp.filePath("target");
        o.folderName = "Chosen";
        o.intoChosenFolder = true;
        const QString chosen = runSync(restoreBackup(o)).vaultPath;
        const QMap<QString, QByteArray> written = tree(chosen);
        EXPECT_EQ(written.keys(), r.written);
        for (const QString& file : r.written) {
            EXPECT_TRUE(written.value(file).startsWith("bytes of ")) << file.toStdString();
            EXPECT_EQ(QFileInfo(chosen + "/" + file).lastModified().toUTC(), QDateTime(QDate(2021, 5, 6), QTime(7, 8, 10), Qt::UTC))
                << file.toStdString();
        }
    }
    if (zone.isNull()) qunsetenv("TZ"); else qputenv("TZ", zone);
    tzset();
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

    // A package unpacked into a chosen folder may lay its files out as it
    // likes; what climbs out or links is refused either way.
    const bool layoutOnly = QByteArray(GetParam()) == "two_folders" || QByteArray(GetParam()) == "top_file";
    for (const bool chosenFolder : {false, true}) {
        SCOPED_TRACE(chosenFolder ? "into a chosen folder" : "a restore");
        RestoreOptions o;
        o.archivePath = archive;
        o.destinationDir = dest;
        o.folderName = chosenFolder ? QStringLiteral("Chosen") : QString();
        o.intoChosenFolder = chosenFolder;
        if (chosenFolder && layoutOnly) {
            const QStringList expected = QByteArray(GetParam()) == "two_folders"
                                             ? QStringList{"Other/evil.txt", "Work/notes/ok.json.enc"}
                                             : QStringList{"Work/notes/ok.json.enc", "evil.txt"};
            EXPECT_EQ(tree(runSync(restoreBackup(o)).vaultPath).keys(), expected);
            QDir(tmp.filePath("a")).removeRecursively();
            continue;
        }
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
}

INSTANTIATE_TEST_SUITE_P(Entries, UnsafeArchiveTest,
                         ::testing::Values("parent", "nested_parent", "absolute", "drive", "backslash", "symlink",
                                           "two_folders", "top_file"));

}  // namespace
