// The whole-vault import: what it refuses, what a cancelled choice does, and
// a package unpacked into a new folder or under an existing one, its outcome
// handed back so a caller reports a restore only when one happened.
#include "core/backup/backup_service.h"
#include "import/whole_vault_import.h"
#include "support/coro.h"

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

TEST_F(WholeVaultImportTest, UnpacksIntoANewFolderOrUnderAnExistingOneAndOffersTheSwitch) {
    const QString fresh = tmp.filePath(QStringLiteral("Restored"));
    EXPECT_EQ(runSync(importWholeVaultPackage(steps(package, fresh))), WholeVaultImportOutcome::imported);
    EXPECT_TRUE(QFile::exists(fresh + QStringLiteral("/notes/a.json.enc")));
    EXPECT_EQ(asked, QStringList{fresh});
    EXPECT_EQ(reports, QStringList{QStringLiteral("Backup imported. You can switch to it later.")});
    EXPECT_TRUE(opened.isEmpty());

    // An existing folder is never written into: the vault lands inside it.
    const QString existing = tmp.filePath(QStringLiteral("Shelf"));
    QDir().mkpath(existing);
    reports.clear();
    EXPECT_EQ(runSync(importWholeVaultPackage(steps(package, existing, true))), WholeVaultImportOutcome::imported);
    EXPECT_TRUE(QFile::exists(existing + QStringLiteral("/Work/notes/a.json.enc")));
    EXPECT_EQ(opened, QStringList{existing + QStringLiteral("/Work")});
    EXPECT_TRUE(reports.isEmpty());

    // The same again: that folder exists now, so the import fails and says so.
    EXPECT_EQ(runSync(importWholeVaultPackage(steps(package, existing))), WholeVaultImportOutcome::failed);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Import failed: ")));
}
