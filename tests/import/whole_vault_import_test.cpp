// The whole-vault import: what it refuses, what a cancelled choice does, a
// package unpacked into the chosen folder (new, or holding files) with its outcome
// handed back so a caller reports a restore only when one happened, and a
// restore beside its original made a copy.
#include "core/backup/backup_service.h"
#include "import/whole_vault_import.h"
#include "support/coro.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace tessik::detail_whole_vault_import_test {

template <typename T>
QCoro::Task<T> give(T value) {
    co_return value;
}

class WholeVaultImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString vault = tmp.filePath(QStringLiteral("Work"));
        QDir().mkpath(vault + QStringLiteral("/notes"));
        QFile f(vault + QStringLiteral("/notes/a.json.enc"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("sealed");
        f.close();
        BackupOptions o;
        o.backupsDir = tmp.filePath(QStringLiteral("backups"));
        package = runSync(BackupService(vault, o).createBackup());
    }
    WholeVaultImportSteps steps(std::optional<QString> file, std::optional<QString> folder, bool switchNow = false) {
        WholeVaultImportSteps s;
        s.chooseFile = [file] { return give(file); };
        s.chooseFolder = [folder] { return give(folder); };
        s.askSwitch = [this, switchNow](QString path) {
            asked << path;
            return give(switchNow);
        };
        s.openVault = [this](QString path) {
            opened << path;
            return give(true);
        };
        s.report = [this](QString text) { reports << text; };
        return s;
    }
    QTemporaryDir tmp;
    QString package;
    QStringList asked, opened, reports;
};

}  // namespace tessik::detail_whole_vault_import_test

using tessik::detail_whole_vault_import_test::WholeVaultImportTest;

TEST_F(WholeVaultImportTest, RefusesWhatIsNoPackageAndEndsSilentlyOnACancelledChoice) {
    const QString text = tmp.filePath(QStringLiteral("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK");  // shorter than four bytes of a ZIP header
    f.close();
    EXPECT_EQ(runSync(importWholeVaultPackage(steps(text, tmp.filePath(QStringLiteral("x"))))), WholeVaultImportOutcome::refused);
    EXPECT_EQ(reports, QStringList{QStringLiteral("Not a valid backup package (nbk/zip)")});

    reports.clear();
    EXPECT_EQ(runSync(importWholeVaultPackage(steps(std::nullopt, std::nullopt))), WholeVaultImportOutcome::cancelled);
    EXPECT_EQ(runSync(importWholeVaultPackage(steps(package, std::nullopt))), WholeVaultImportOutcome::cancelled);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(WholeVaultImportTest, UnpacksIntoTheChosenFolderAndOffersTheSwitch) {
    const QString fresh = tmp.filePath(QStringLiteral("Restored"));
    EXPECT_EQ(runSync(importWholeVaultPackage(steps(package, fresh))), WholeVaultImportOutcome::imported);
    EXPECT_TRUE(QFile::exists(fresh + QStringLiteral("/notes/a.json.enc")));
    EXPECT_EQ(asked, QStringList{fresh});
    EXPECT_EQ(reports, QStringList{QStringLiteral("Backup imported. You can switch to it later.")});
    EXPECT_TRUE(opened.isEmpty());

    // An empty folder the user made for it takes the vault itself.
    const QString empty = tmp.filePath(QStringLiteral("Shelf"));
    QDir().mkpath(empty);
    reports.clear();
    EXPECT_EQ(runSync(importWholeVaultPackage(steps(package, empty, true))), WholeVaultImportOutcome::imported);
    EXPECT_TRUE(QFile::exists(empty + QStringLiteral("/notes/a.json.enc")));
    EXPECT_EQ(opened, QStringList{empty});
    EXPECT_TRUE(reports.isEmpty());

}

// A folder holding files takes the package over the files of the same names;
// one holding a vault only once the user says so.
TEST_F(WholeVaultImportTest, AFolderHoldingFilesTakesThePackageAndOneHoldingAVaultAsksFirst) {
    const QString shelf = tmp.filePath(QStringLiteral("Shelf"));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    write(shelf + QStringLiteral("/todo.txt"), "mine");
    EXPECT_EQ(runSync(importWholeVaultPackage(steps(package, shelf))), WholeVaultImportOutcome::imported);
    EXPECT_EQ(read(shelf + QStringLiteral("/notes/a.json.enc")), "sealed");
    EXPECT_EQ(read(shelf + QStringLiteral("/todo.txt")), "mine");

    // Now it holds a vault: no answer, or No, leaves it as it is.
    write(shelf + QStringLiteral("/notes/a.json.enc"), "changed since");
    QStringList questions;
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "yes" : "no");
        reports.clear();
        asked.clear();
        WholeVaultImportSteps s = steps(package, shelf);
        s.askUnpackOverVault = [&questions, answer](QString folder) {
            questions << folder;
            return tessik::detail_whole_vault_import_test::give(answer);
        };
        EXPECT_EQ(runSync(importWholeVaultPackage(std::move(s))),
                  answer ? WholeVaultImportOutcome::imported : WholeVaultImportOutcome::cancelled);
        EXPECT_EQ(read(shelf + QStringLiteral("/notes/a.json.enc")), answer ? QByteArray("sealed") : QByteArray("changed since"));
        EXPECT_EQ(read(shelf + QStringLiteral("/todo.txt")), "mine");
        EXPECT_EQ(asked, answer ? QStringList{shelf} : QStringList{});
        EXPECT_EQ(reports, answer ? QStringList{QStringLiteral("Backup imported. You can switch to it later.")} : QStringList{});
    }
    EXPECT_EQ(questions, (QStringList{shelf, shelf}));
    EXPECT_EQ(runSync(importWholeVaultPackage(steps(package, shelf))), WholeVaultImportOutcome::cancelled)
        << "nobody to ask is a no";
}

TEST_F(WholeVaultImportTest, NeitherTheOpenVaultNorAFolderInsideItTakesAPackage) {
    const QString vault = tmp.filePath(QStringLiteral("Work"));
    const QString inside = vault + QStringLiteral("/notes/new");  // not made yet: its parent decides
    const QString viaLink = tmp.filePath(QStringLiteral("WorkLink"));
    ASSERT_TRUE(QFile::link(vault, viaLink));
    const auto before = QDir(vault + QStringLiteral("/notes")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& target : {vault, vault + QStringLiteral("/"), inside, viaLink + QStringLiteral("/notes")}) {
        SCOPED_TRACE(target.toStdString());
        reports.clear();
        WholeVaultImportSteps s = steps(package, target);
        s.openVaultFolder = vault;
        EXPECT_EQ(runSync(importWholeVaultPackage(std::move(s))), WholeVaultImportOutcome::refused);
        EXPECT_EQ(reports, QStringList{QStringLiteral("The open vault cannot take a package: choose a folder outside it")});
        EXPECT_TRUE(asked.isEmpty());
    }
    EXPECT_EQ(QDir(vault + QStringLiteral("/notes")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // A sibling whose name starts like the vault's is outside it.
    WholeVaultImportSteps beside = steps(package, tmp.filePath(QStringLiteral("Work2")));
    beside.openVaultFolder = vault;
    EXPECT_EQ(runSync(importWholeVaultPackage(std::move(beside))), WholeVaultImportOutcome::imported);
}

TEST_F(WholeVaultImportTest, PastACapOrWithANameThatClimbsOutNothingIsWritten) {
    using import_zip_fixture::lines;
    struct Case {
        const char* name;
        QString body;
        QString after;
        QString reason;
    };
    const QList<Case> cases = {
        {"over 4 GiB", lines({"z.writestr('V/notes/a', 'x')", "z.writestr('V/notes/b', 'y')"}),
         import_zip_fixture::statedSizeIs(0xFFFFFFF0u), QStringLiteral("The archive unpacks to more than 4 GiB and was not imported")},
        {"100,001 entries", lines({"for n in range(100001): z.writestr('V/notes/%d' % n, '')"}), {},
         QStringLiteral("The archive holds more than 100,000 entries and was not imported")},
        {"climbs out", lines({"z.writestr('V/../x', 'x')"}), {}, QString()},
        {"a bomb", lines({"z.writestr('V/notes/a', 'x' * 100000)"}), import_zip_fixture::statedSizeIs(10), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = tmp.filePath(QString::fromUtf8(c.name) + QStringLiteral(".nbk"));
        import_zip_fixture::writeZip(archive, c.body, c.after);
        const QString target = tmp.filePath(QStringLiteral("Into-") + QString::number(qHash(QString::fromUtf8(c.name))));
        reports.clear();
        EXPECT_EQ(runSync(importWholeVaultPackage(steps(archive, target))), WholeVaultImportOutcome::failed);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Import failed: ") + c.reason)) << reports[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/notes"))) << "nothing written";
        EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral(".*restore-*")}, QDir::AllEntries | QDir::Hidden).isEmpty())
            << "no staging left";
    }
}

TEST_F(WholeVaultImportTest, ARestoreBesideItsOriginalIsACopyWithAnIdentityOfItsOwn) {
    QFile mk(tmp.filePath(QStringLiteral("Work/mk.json")));
    ASSERT_TRUE(mk.open(QIODevice::WriteOnly));
    mk.write(R"({"salt":"c2FsdA==","iter":1000})");
    mk.close();
    BackupOptions o;
    o.backupsDir = tmp.filePath(QStringLiteral("backups"));
    const QString withKey = runSync(BackupService(tmp.filePath(QStringLiteral("Work")), o).createBackup());
    QStringList seen;
    WholeVaultImportSteps s = steps(withKey, tmp.filePath(QStringLiteral("Copy")));
    s.identityTaken = [&seen](QString id) {
        seen << id;
        return true;
    };
    EXPECT_EQ(runSync(importWholeVaultPackage(std::move(s))), WholeVaultImportOutcome::imported);
    // The package's vault has no identity file: its key file names it, and the copy gets its own.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].isEmpty());
    QFile id(tmp.filePath(QStringLiteral("Copy/.keyguard/vault_id")));
    ASSERT_TRUE(id.open(QIODevice::ReadOnly));
    EXPECT_NE(QString::fromLatin1(id.readAll()), seen[0]);
}
