#include "core/backup/backup_restore.h"
#include "core/backup/backup_service.h"
#include "core/backup/zip_archive.h"
#include "core/vault/vault_open_mark.h"
#include "manual_schedule_clock.h"
#include "support/coro.h"
#include "support/helpers.h"
#include "support/qt_printers.h"
#include "utils/errors.h"
#include "vault_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <memory>

#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace vault_fixture;

namespace {

ScheduleClock::TimePoint utc(int y, int mo, int d, int h, int mi, int s, int ms, int us = 0) {
    const QDateTime t(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    return ScheduleClock::TimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch()) + std::chrono::microseconds(us));
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class BackupServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        vault_ = tmp_.filePath("Work");
        backups_ = tmp_.filePath("backups");
        makeVault(vault_, tmp_.filePath("outside"));
    }

    QTemporaryDir tmp_;
    QString vault_;
    QString backups_;
};

TEST(BackupNaming, StampIsCompactUtcWithMicrosecondsOnlyWhenSet) {
    EXPECT_EQ(backup_naming::archiveName("Work", utc(2026, 12, 15, 16, 34, 26, 123, 456)),
              QStringLiteral("Work_20261215T163426123456Z.nbk"));
    EXPECT_EQ(backup_naming::stamp(utc(2025, 3, 1, 4, 5, 9, 7)), QStringLiteral("20250301T040509007Z"));
    EXPECT_EQ(backup_naming::stamp(utc(2025, 3, 1, 4, 5, 9, 0, 1)), QStringLiteral("20250301T040509000001Z"));
}

TEST(BackupNaming, ArchiveTestMatchesOnlyThisVaultsNames) {
    struct Row {
        const char* vault;
        const char* file;
        bool ours;
    } rows[] = {
        {"Work", "Work_20261215T163426123Z.nbk", true},
        {"Work", "Work_20261215T163426123456Z.nbk", true},
        {"a", "ab_20261215T163426123Z.nbk", false},
        {"Notes", "Notes_2_20261215T163426123Z.nbk", false},
        {"Notes_2", "Notes_2_20261215T163426123Z.nbk", true},
        {"Work", "Work_20261215T163426123Z.nbk.part", false},
        {"Work", "Work_20261215T163426Z.nbk", false},
        {"Work", "Work_latest.nbk", false},
        {"Work", "work_20261215T163426123Z.nbk", false},
        {"W.rk", "Work_20261215T163426123Z.nbk", false},
        {"My Notes (1)", "My Notes (1)_20261215T163426123Z.nbk", true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(backup_naming::isArchiveOf(r.vault, r.file), r.ours) << r.vault << " / " << r.file;
    }
    EXPECT_TRUE(backup_naming::isPartialArchiveOf("Work", ".Work_20261215T163426123Z.nbk.part"));
    EXPECT_TRUE(backup_naming::isPartialArchiveOf("Work", ".Work_20261215T163426123Z.nbk.part.aB3xYz"));
    EXPECT_FALSE(backup_naming::isPartialArchiveOf("Wor", ".Work_20261215T163426123Z.nbk.part"));
}

TEST(BackupService, OptionsAreClampedAtConstruction) {
    BackupService s("/v/Work", {.backupsDir = "  /b  ", .retention = 5s, .maxCount = -4, .zipLevel = 12});
    EXPECT_EQ(s.backupsDir(), QStringLiteral("/b"));
    EXPECT_EQ(s.maxCount(), 0);
    EXPECT_EQ(s.zipLevel(), 9);
    EXPECT_EQ(BackupService("/v", {.zipLevel = -1}).zipLevel(), 0);
}

TEST(BackupService, DefaultFolderPrefersDocumentsInHome) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    EXPECT_EQ(defaultBackupsDir(), home.filePath("tessiknotesBackups"));
    QDir(home.path()).mkdir("Documents");
    EXPECT_EQ(defaultBackupsDir(), home.filePath("Documents/tessiknotesBackups"));
    EXPECT_EQ(BackupService("/v").backupsDir(), home.filePath("Documents/tessiknotesBackups"));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Documents/tessiknotesBackups")));  // not created here
    qputenv("HOME", oldHome);
}

TEST_F(BackupServiceTest, ArchiveHoldsEveryRegularFileUnderTheVaultNameAndOutsideToolsReadIt) {
    ManualScheduleClock clock(utc(2026, 12, 15, 16, 34, 26, 123, 456));
    BackupService service(vault_, {.backupsDir = backups_}, &clock);
    const QString archive = runSync(service.createBackup());

    EXPECT_EQ(archive, QDir(backups_).filePath("Work_20261215T163426123456Z.nbk"));
    EXPECT_EQ(filesIn(backups_), QStringList{"Work_20261215T163426123456Z.nbk"});  // no temporary left

    const ToolRun unzipTest = runTool("unzip", {"-t", archive});
    EXPECT_EQ(unzipTest.exitCode, 0) << unzipTest.output.toStdString();
    const ToolRun pyTest = runTool("/usr/bin/python3", {"-m", "zipfile", "-t", archive});
    EXPECT_EQ(pyTest.exitCode, 0) << pyTest.output.toStdString();

    // Names as another tool sees them: UTF-8, all under "Work/", no link, no folder entry.
    const ToolRun names = runTool("/usr/bin/python3",
                                  {"-c", "import sys, zipfile; print('\\n'.join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))",
                                   archive});
    ASSERT_EQ(names.exitCode, 0) << names.output.toStdString();
    QStringList expected;
    for (const QString& rel : tree(vault_).keys()) expected << "Work/" + rel;
    expected.sort();
    EXPECT_EQ(names.output.trimmed().split('\n'), expected);
    EXPECT_FALSE(expected.join(' ').contains("link"));

    // Extracted by unzip, every file has the vault's bytes.
    QTemporaryDir out;
    ASSERT_EQ(runTool("unzip", {"-q", archive, "-d", out.path()}).exitCode, 0);
    EXPECT_EQ(tree(out.filePath("Work")), tree(vault_));
}

TEST_F(BackupServiceTest, StoredLevelZeroIsStillAValidArchive) {
    BackupService service(vault_, {.backupsDir = backups_, .zipLevel = 0});
    const QString archive = runSync(service.createBackup());
    EXPECT_EQ(runTool("unzip", {"-t", archive}).exitCode, 0);
    zip_archive::Reader reader(archive);
    EXPECT_EQ(reader.entries().size(), tree(vault_).size());
}

TEST_F(BackupServiceTest, TwoBackupsInOneSecondGetDifferentNames) {
    BackupService service(vault_, {.backupsDir = backups_});
    const QString a = runSync(service.createBackup());
    const QString b = runSync(service.createBackup());
    EXPECT_NE(a, b);
    EXPECT_EQ(filesIn(backups_).size(), 2);

    // The same instant on a stopped clock never overwrites the first archive.
    ManualScheduleClock clock(utc(2026, 1, 2, 3, 4, 5, 6));
    BackupService frozen(vault_, {.backupsDir = backups_}, &clock);
    const QString c = runSync(frozen.createBackup());
    const QString d = runSync(frozen.createBackup());
    EXPECT_EQ(QFileInfo(c).fileName(), QStringLiteral("Work_20260102T030405006Z.nbk"));
    EXPECT_EQ(QFileInfo(d).fileName(), QStringLiteral("Work_20260102T030405006001Z.nbk"));
}

TEST_F(BackupServiceTest, BackupFolderInsideTheVaultIsLeftOutButItsNamesakesAreNot) {
    const QString inside = vault_ + "/backups";
    writeFile(inside + "/Work_20200101T000000000Z.nbk", "old archive");
    writeFile(vault_ + "/backups2/kept.txt", "a folder whose name merely starts the same");
    BackupService service(vault_, {.backupsDir = inside});
    const QString archive = runSync(service.createBackup());
    zip_archive::Reader reader(archive);
    QStringList names;
    for (const auto& e : reader.entries()) names << e.name;
    EXPECT_FALSE(names.join(' ').contains("Work/backups/"));
    EXPECT_TRUE(names.contains("Work/backups2/kept.txt"));
}

TEST_F(BackupServiceTest, TemporariesOfWritesInFlightAndTheOpenMarkAreLeftOut) {
    // Such a temporary may be renamed away between the listing and the read.
    writeFile(vault_ + "/notes/n.json.enc", "sealed");
    writeFile(vault_ + "/notes/n.json.enc.7156-608902694.77.tmp", "half written");
    writeFile(vault_ + "/notes/plain.tmp", "a file of the user's");
    // The mark of the app that has the vault open, restored elsewhere, would
    // have that copy taken for one open in another app.
    writeFile(vault_ + "/" + VaultOpenMark::kFileName, R"({"host":"h","pid":7})");
    writeFile(vault_ + "/notes/" + VaultOpenMark::kFileName, "a note folder's namesake");
    BackupService service(vault_, {.backupsDir = backups_});
    const QString archive = runSync(service.createBackup());
    zip_archive::Reader reader(archive);
    QStringList names;
    for (const auto& e : reader.entries()) names << e.name;
    EXPECT_TRUE(names.contains("Work/notes/n.json.enc"));
    EXPECT_TRUE(names.contains("Work/notes/plain.tmp"));
    EXPECT_FALSE(names.join(' ').contains("77.tmp"));
    EXPECT_FALSE(names.contains(QStringLiteral("Work/") + VaultOpenMark::kFileName));
    EXPECT_TRUE(names.contains(QStringLiteral("Work/notes/") + VaultOpenMark::kFileName));
}

TEST_F(BackupServiceTest, AVaultInsideTheBackupFolderIsStillBackedUpWhole) {
    BackupService service(vault_, {.backupsDir = tmp_.path()});
    const QString archive = runSync(service.createBackup());
    EXPECT_EQ(zip_archive::Reader(archive).entries().size(), tree(vault_).size());
}

TEST_F(BackupServiceTest, FailuresLeaveNoArchiveAndNoTemporary) {
    BackupService missing(tmp_.filePath("NoSuchVault"), {.backupsDir = backups_});
    EXPECT_THROW(runSync(missing.createBackup()), IoError);

    BackupService same(vault_, {.backupsDir = vault_});
    EXPECT_THROW(runSync(same.createBackup()), ArgumentError);

    if (::geteuid() != 0) {  // root reads any file
        const QString locked = vault_ + "/notes/locked.json.enc";
        writeFile(locked, "x");
        QFile::setPermissions(locked, QFileDevice::Permissions());
        BackupService service(vault_, {.backupsDir = backups_});
        try {
            runSync(service.createBackup());
            ADD_FAILURE() << "an unreadable file must fail the backup";
        } catch (const IoError& e) {
            EXPECT_TRUE(e.en().contains("locked.json.enc")) << e.en().toStdString();
            EXPECT_FALSE(e.zh().isEmpty());
        }
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    EXPECT_TRUE(filesIn(backups_).isEmpty()) << filesIn(backups_).join(' ').toStdString();
}

TEST(ZipArchive, AGoneSourceIsLeftOutButOneThatCannotBeReadFailsTheArchive) {
    QTemporaryDir dir;
    writeFile(dir.filePath("a.txt"), "a");
    writeFile(dir.filePath("c.txt"), "c");
    const QString out = dir.filePath("out.zip");
    const QStringList leftOut = zip_archive::writeFiles(
        out, {{"V/a.txt", dir.filePath("a.txt")}, {"V/gone.txt", dir.filePath("gone.txt")}, {"V/c.txt", dir.filePath("c.txt")}}, 6);
    EXPECT_EQ(leftOut, QStringList{"V/gone.txt"});
    {
        zip_archive::Reader reader(out);
        QMap<QString, QByteArray> stored;
        for (const auto& e : reader.entries()) stored.insert(e.name, reader.readAll(e));
        EXPECT_EQ(stored, (QMap<QString, QByteArray>{{"V/a.txt", "a"}, {"V/c.txt", "c"}}));
    }
    QFile::remove(out);

    // A folder opens but does not read, also for root.
    QDir().mkpath(dir.filePath("folder.txt"));
    try {
        zip_archive::writeFiles(out, {{"V/a.txt", dir.filePath("a.txt")}, {"V/folder.txt", dir.filePath("folder.txt")}}, 6);
        ADD_FAILURE() << "a source that cannot be read must fail the archive";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.en().contains(dir.filePath("folder.txt"))) << e.en().toStdString();
    }
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"a.txt", "c.txt"}));
}

// The vault changes under a backup: snapshots rotate, the trash and
// attachment folders empty, at the very moment the backup reaches them.
class VaultChangingBackupTest : public BackupServiceTest {
protected:
    void SetUp() override {
        BackupServiceTest::SetUp();
        fill();
        previous_ = qInstallMessageHandler(&VaultChangingBackupTest::capture);
        warnings().clear();
    }
    void TearDown() override {
        zip_archive::setBeforeReadForTests({});
        setBeforeListingForTests({});
        qInstallMessageHandler(previous_);
    }

    void fill() {
        makeVault(vault_, tmp_.filePath("outside"));
        writeFile(vault_ + "/.keyguard/index_snapshots/20270104-120004.enc", randomBytes(3000, 7));
        writeFile(vault_ + "/.keyguard/index_snapshots/20270104-120009.enc", randomBytes(3000, 8));
        writeFile(vault_ + "/notes/attachments/3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70/scan.pdf.enc", randomBytes(5000, 9));
    }

    static QStringList& warnings() {
        static QStringList w;
        return w;
    }
    static void capture(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) warnings() << text;
    }

    // Runs `change` once, when `step` first comes to `at` (a path below the vault).
    std::function<void(const QString&)> onceAt(const QString& at, std::function<void()> change) {
        auto done = std::make_shared<bool>(false);
        const QString abs = QDir(vault_).filePath(at);
        return [abs, change, done](const QString& path) {
            if (*done || path != abs) return;
            *done = true;
            change();
        };
    }

    QtMessageHandler previous_ = nullptr;
};

TEST_F(VaultChangingBackupTest, WhatGoesBeforeItIsReadIsLeftOutAndTheRestRestores) {
    const QString attachments = "notes/attachments/3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70";
    struct Case {
        const char* what;
        bool atListing;  // else when the archive reaches the file
        QString at;
        QString removed;
    };
    const Case cases[] = {
        {"a snapshot rotated out as it is read", false, ".keyguard/index_snapshots/20270104-120004.enc",
         ".keyguard/index_snapshots/20270104-120004.enc"},
        {"a folder removed once its first file is read", false, attachments + "/photo.png.enc", attachments},
        {"a folder removed as it is listed", true, attachments, attachments},
        {"the trash emptied as it is listed", true, ".trash", ".trash"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString removed = QDir(vault_).filePath(c.removed);
        ASSERT_TRUE(QFileInfo::exists(removed));
        // The change removes what it names, and only when it is reached.
        auto change = [removed] {
            if (QFileInfo(removed).isDir()) QDir(removed).removeRecursively();
            else QFile::remove(removed);
        };
        if (c.atListing) setBeforeListingForTests(onceAt(c.at, change));
        else zip_archive::setBeforeReadForTests(onceAt(c.at, change));

        ManualScheduleClock clock(utc(2027, 1, 4, 12, 0, 5, round++));
        QString archive;
        try {
            archive = runSync(BackupService(vault_, {.backupsDir = backups_}, &clock).createBackup());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        zip_archive::setBeforeReadForTests({});
        setBeforeListingForTests({});
        if (archive.isEmpty()) {
            fill();
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(removed)) << "the change never ran";
        EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();

        QStringList names;
        const zip_archive::Reader reader(archive);
        for (const auto& e : reader.entries()) names << e.name;
        names.sort();
        QStringList expected;
        for (const QString& rel : tree(vault_).keys()) expected << "Work/" + rel;
        expected.sort();
        EXPECT_EQ(names, expected);

        QTemporaryDir out;
        RestoreOptions o;
        o.archivePath = archive;
        o.destinationDir = out.path();
        runSync(restoreBackup(o));
        EXPECT_EQ(tree(out.filePath("Work")), tree(vault_));

        fill();  // puts back what the case removed
    }
}

TEST_F(VaultChangingBackupTest, AFileThatTurnsUnreadableAsItIsReachedStillFailsTheBackup) {
    // Replaced by a folder of its name: it opens but does not read, also for root.
    const QString note = "notes/3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70.json.enc";
    const QString abs = QDir(vault_).filePath(note);
    zip_archive::setBeforeReadForTests(onceAt(note, [abs] {
        QFile::remove(abs);
        QDir().mkpath(abs);
    }));
    try {
        runSync(BackupService(vault_, {.backupsDir = backups_}).createBackup());
        ADD_FAILURE() << "a file that cannot be read must fail the backup";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.en().contains(note)) << e.en().toStdString();
    }
    EXPECT_TRUE(QFileInfo(abs).isDir()) << "the change never ran";
    EXPECT_TRUE(filesIn(backups_).isEmpty()) << filesIn(backups_).join(' ').toStdString();
}

TEST_F(VaultChangingBackupTest, AFileWithoutReadPermissionStillFailsTheBackup) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const QString note = "notes/3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70.json.enc";
    const QString abs = QDir(vault_).filePath(note);
    zip_archive::setBeforeReadForTests(onceAt(note, [abs] { QFile::setPermissions(abs, QFileDevice::Permissions()); }));
    try {
        runSync(BackupService(vault_, {.backupsDir = backups_}).createBackup());
        ADD_FAILURE() << "a file that cannot be read must fail the backup";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.en().contains(note)) << e.en().toStdString();
    }
    QFile::setPermissions(abs, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(filesIn(backups_).isEmpty()) << filesIn(backups_).join(' ').toStdString();
}

// A compressed entry whose headers state another size than its data inflates
// to is refused, and never hands on more bytes than it states.
TEST(ZipArchive, AnEntryThatInflatesToAnotherSizeThanItStatesIsRefused) {
    const QByteArray data(4000, 'x');
    const QByteArray good = zip_archive::writeToMemory({{"V/a.txt", data}}, 6);
    // The uncompressed size sits 22 bytes into the local header, 24 into the central one.
    const auto stating = [&](quint32 size) {
        QByteArray bytes = good;
        for (const auto& [signature, offset] : {std::pair{QByteArray("PK\x03\x04", 4), 22}, std::pair{QByteArray("PK\x01\x02", 4), 24}}) {
            const qsizetype at = bytes.indexOf(signature);
            for (int i = 0; i < 4; ++i) bytes[at + offset + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    {
        zip_archive::Reader reader(good);
        EXPECT_EQ(reader.readAll(reader.entries().first()), data);
    }
    for (const quint32 stated : {quint32{10}, quint32{5000}}) {
        zip_archive::Reader reader(stating(stated));
        ASSERT_EQ(reader.entries().first().size, stated);
        quint64 handedOn = 0;
        try {
            reader.read(reader.entries().first(), [&](const char*, qint64 n) { handedOn += static_cast<quint64>(n); });
            ADD_FAILURE() << "stated " << stated << " bytes for " << data.size();
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), "archive_failed");
            EXPECT_TRUE(e.en().contains("V/a.txt")) << e.en().toStdString();
            EXPECT_TRUE(e.zh().contains("大小不符")) << e.zh().toStdString();
        }
        EXPECT_LE(handedOn, stated);
    }
}

TEST_F(BackupServiceTest, AKilledBackupNeverLeavesATornArchiveAndItsLeftoversAreSwept) {
    // Enough incompressible bytes that a kill lands while the archive is written.
    for (int i = 0; i < 12; ++i) writeFile(vault_ + QStringLiteral("/notes/big%1.enc").arg(i), randomBytes(4 << 20, 100 + i));
    QDir().mkpath(backups_);
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        child.start(helperPath("backup_kill_helper"), {vault_, backups_});
        ASSERT_TRUE(child.waitForStarted());
        // Kill as soon as something is being written, at a different point each round.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            const QStringList names = filesIn(backups_);
            if (std::any_of(names.begin(), names.end(), [](const QString& n) { return n.startsWith('.'); })) break;
            QThread::usleep(200);
        }
        QThread::msleep(round * 150);
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished();
        for (const QString& name : filesIn(backups_)) {
            if (name.endsWith(".nbk")) {
                EXPECT_EQ(runTool("unzip", {"-tq", QDir(backups_).filePath(name)}).exitCode, 0) << name.toStdString();
            }
        }
    }
    const QStringList left = filesIn(backups_);
    ASSERT_TRUE(std::any_of(left.begin(), left.end(), [](const QString& n) { return n.startsWith('.'); }))
        << "no kill landed while an archive was being written";
    // Leftovers of killed runs are swept by a pruning a day later.
    for (const QString& name : filesIn(backups_)) {
        if (!name.endsWith(".nbk")) setModified(QDir(backups_).filePath(name), std::chrono::system_clock::now() - 25h);
    }
    runSync(BackupService(vault_, {.backupsDir = backups_}).purgeOld());
    for (const QString& name : filesIn(backups_)) EXPECT_TRUE(name.endsWith(".nbk")) << name.toStdString();
}

TEST_F(BackupServiceTest, ProgressRisesToOneOnTheCallingThread) {
    QList<double> seen;
    bool otherThread = false;
    BackupService service(vault_, {.backupsDir = backups_});
    runSync(service.createBackup([&](double f) {
        seen << f;
        otherThread = otherThread || QThread::currentThread() != QCoreApplication::instance()->thread();
    }));
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.first(), 0.0);
    EXPECT_EQ(seen.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FALSE(otherThread);
}

// Pruning: names, ages and counts.
class PurgeTest : public BackupServiceTest {
protected:
    ScheduleClock::TimePoint now_ = utc(2026, 6, 1, 3, 0, 0, 0);

    QString archiveAged(const QString& name, std::chrono::seconds age) {
        const QString path = QDir(backups_).filePath(name);
        writeFile(path, "zip");
        setModified(path, now_ - age);
        return path;
    }
};

TEST_F(PurgeTest, AgeAndNameRules) {
    const auto day = std::chrono::hours(24);
    archiveAged("Work_20260518T030000000Z.nbk", 14 * day);            // exactly the retention: kept
    archiveAged("Work_20260518T025959000Z.nbk", 14 * day + 1s);       // one second more: deleted
    archiveAged("Work_20260101T000000000Z.nbk", 150 * day);           // deleted
    archiveAged("Work_2_20260101T000000000Z.nbk", 150 * day);         // another vault
    archiveAged("Workshop_20260101T000000000Z.nbk", 150 * day);       // another vault
    archiveAged("Work_20260101T000000000Z.zip", 150 * day);           // not an archive
    archiveAged("notes.txt", 150 * day);
    archiveAged(".Work_20260101T000000000Z.nbk.part", 2 * day);      // left by a killed backup
    archiveAged(".Work_20260531T230000000Z.nbk.part", std::chrono::hours(4));  // maybe still being written
    writeFile(backups_ + "/sub/Work_20260101T000000000Z.nbk", "zip");
    setModified(backups_ + "/sub/Work_20260101T000000000Z.nbk", now_ - 150 * day);

    ManualScheduleClock clock(now_);
    runSync(BackupService(vault_, {.backupsDir = backups_}, &clock).purgeOld());
    EXPECT_EQ(filesIn(backups_),
              (QStringList{".Work_20260531T230000000Z.nbk.part", "Work_20260101T000000000Z.zip",
                           "Work_20260518T030000000Z.nbk", "Work_2_20260101T000000000Z.nbk",
                           "Workshop_20260101T000000000Z.nbk", "notes.txt"}));
    EXPECT_TRUE(QFileInfo::exists(backups_ + "/sub/Work_20260101T000000000Z.nbk"));
}

TEST_F(PurgeTest, CountKeepsTheNewestByModificationTime) {
    // Names deliberately out of step with the times: the times decide.
    archiveAged("Work_20260101T000000001Z.nbk", 5h);
    archiveAged("Work_20260101T000000002Z.nbk", 1h);
    archiveAged("Work_20260101T000000003Z.nbk", 4h);
    archiveAged("Work_20260101T000000004Z.nbk", 2h);
    archiveAged("Work_20260101T000000005Z.nbk", 3h);
    archiveAged("Other_20260101T000000000Z.nbk", 9h);
    ManualScheduleClock clock(now_);
    runSync(BackupService(vault_, {.backupsDir = backups_, .maxCount = 3}, &clock).purgeOld());
    EXPECT_EQ(filesIn(backups_), (QStringList{"Other_20260101T000000000Z.nbk", "Work_20260101T000000002Z.nbk",
                                              "Work_20260101T000000004Z.nbk", "Work_20260101T000000005Z.nbk"}));
}

TEST_F(PurgeTest, ZeroOrNegativeRetentionKeepsEverythingIncludingTheFreshArchive) {
    // The real clock: the fresh archive is a few milliseconds old when pruned.
    const QString old = QDir(backups_).filePath("Work_20200101T000000000Z.nbk");
    for (auto retention : {0s, -3600s}) {
        BackupService service(vault_, {.backupsDir = backups_, .retention = retention});
        writeFile(old, "zip");
        setModified(old, std::chrono::system_clock::now() - std::chrono::hours(24 * 400));
        const QString fresh = runSync(service.createBackup());
        runSync(service.purgeOld());
        EXPECT_TRUE(QFileInfo::exists(fresh));
        EXPECT_TRUE(QFileInfo::exists(old));
    }
}

TEST_F(PurgeTest, MissingFolderIsNotAnError) {
    EXPECT_NO_THROW(runSync(BackupService(vault_, {.backupsDir = tmp_.filePath("none")}).purgeOld()));
}

}  // namespace
