// The vault center's repairs on real vault files: the attachment clean-up
// and what it must never take, the index entries of another vault's key,
// the rebuild of the local sync state around a vault switch, and the check
// and quarantine behind a safety backup that may fail.
#include "app/home_page/maintenance/global_orphan_cleanup.h"
#include "app/maintenance_wiring_fixture.h"
#include "core/repair/repair_service.h"
#include "core/sync/sync_session_guard.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/enc_store/vault_trash.h"
#include "support/json_text.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessik::detail_home_page_repairs_test {

using namespace tessik::detail_home_page_maintenance_test;

Json imageDoc(QList<std::pair<QString, QString>> blocks, QStringList linkUrls = {}) {
    Json d = Json::object();
    d["format"] = "qvnote.primary";
    d["schema_version"] = 2;
    Json root = Json::array();
    Json all = Json::object();
    int n = 0;
    for (const auto& [type, id] : blocks) {
        const std::string key = "b" + std::to_string(++n);
        root.push_back(key);
        Json b = Json::object();
        b["type"] = type.toStdString();
        if (type == QLatin1String("image")) {
            b["content"] = Json{{"resource_id", id.toStdString()}};
        } else {
            b["attrs"] = Json{{"resource_id", id.toStdString()}};
        }
        all[key] = b;
    }
    for (const QString& url : linkUrls) {
        const std::string key = "b" + std::to_string(++n);
        root.push_back(key);
        Json span = Json{{"kind", "link"}, {"data", Json{{"url", url.toStdString()}}}};
        all[key] = Json{{"type", "paragraph"}, {"content", Json{{"text", "see"}, {"spans", Json::array({span})}}}};
    }
    d["doc"] = Json{{"root", root}, {"blocks", all}};
    return d;
}

QByteArray bytesOf(char c, int size) { return QByteArray(size, c); }

void age(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << qPrintable(path);
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

class RepairsTest : public MaintenanceWiringTest {
protected:
    void SetUp() override {
        MaintenanceWiringTest::SetUp();
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
    }
    void TearDown() override {
        qputenv("HOME", oldHome);
        MaintenanceWiringTest::TearDown();
    }
    QString att(const QString& id, const QString& file = QString()) const {
        const QString dir = QDir(folder).filePath(QStringLiteral("notes/attachments/") + id);
        return file.isEmpty() ? dir : QDir(dir).filePath(file);
    }
    QString saveAttachment(const QString& id, const QString& name, const QByteArray& bytes) {
        return runSync(vault->repo()->attachments().saveAttachment(bytes, id, name));
    }
    QStringList filesIn(const QString& dir) const {
        QStringList out = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        out.sort();
        return out;
    }

    QTemporaryDir home;
    QByteArray oldHome;
};

}  // namespace tessik::detail_home_page_repairs_test

namespace tessik::detail_home_page_repairs_test {

TEST_F(RepairsTest, TheCleanUpMovesOnlyRealOrphansAndKeepsEverythingANoteReaches) {
    EncryptedRepo& repo = *vault->repo();
    const QString a = newNote(QStringLiteral("Pictures"));
    const QString b = newNote(QStringLiteral("Other"));
    const QString locked = newNote(QStringLiteral("Locked"));
    const QString trashed = newNote(QStringLiteral("Trashed"));
    const QString unsealed = newNote(QStringLiteral("Unsealed"));
    const QString damaged = newNote(QStringLiteral("Damaged"));

    saveAttachment(a, QStringLiteral("live.png"), bytesOf('L', 2000));
    // The same bytes under a second name become an alias of the first: the
    // note names only the alias, so the keeper is reached through it.
    saveAttachment(a, QStringLiteral("keeper.png"), bytesOf('K', 3000));
    saveAttachment(a, QStringLiteral("alias.png"), bytesOf('K', 3000));
    saveAttachment(a, QStringLiteral("pic.png"), bytesOf('P', 100));
    saveAttachment(a, QStringLiteral("my file.png"), bytesOf('M', 100));
    saveAttachment(a, QStringLiteral("report 2.pdf"), bytesOf('R', 100));
    saveAttachment(a, QStringLiteral("old.png"), bytesOf('O', 300 * 1024));
    saveAttachment(b, QStringLiteral("old.png"), bytesOf('o', 200 * 1024));
    saveAttachment(locked, QStringLiteral("secret.png"), bytesOf('S', 100));
    saveAttachment(trashed, QStringLiteral("x.png"), bytesOf('X', 100));
    runSync(repo.writePrimaryJson(a, imageDoc({{QStringLiteral("image"), QStringLiteral("live.png")},
                                               {QStringLiteral("image"), QStringLiteral("alias.png")},
                                               {QStringLiteral("image"), QStringLiteral("images/pic.png")},
                                               {QStringLiteral("asset"), QStringLiteral("report%202.pdf")}},
                                              {QStringLiteral("att://my%20file.png")})));
    runSync(repo.writePrimaryJson(b, imageDoc({})));
    runSync(repo.writePrimaryJson(locked, imageDoc({})));
    runSync(repo.notePasswords().setNotePassword(locked, QStringLiteral("own pw")));
    runSync(repo.writePrimaryJson(trashed, imageDoc({})));
    runSync(repo.trash().moveToTrash(trashed));
    // Notes whose document cannot be read, or whose references cannot be
    // told, keep every file.
    saveAttachment(unsealed, QStringLiteral("u.png"), bytesOf('U', 100));
    QFile unsealedFile(QDir(folder).filePath(QStringLiteral("notes/") + unsealed + QStringLiteral(".json.enc")));
    ASSERT_TRUE(unsealedFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    unsealedFile.write("not sealed");
    unsealedFile.close();
    saveAttachment(damaged, QStringLiteral("d.png"), bytesOf('D', 100));
    runSync(repo.writePrimaryJson(damaged, parseJson(R"({"format":"qvnote.primary","doc":{"blocks":[1]}})")));
    QDir().mkpath(att(QStringLiteral("stranger")));
    QFile stray(att(QStringLiteral("stranger"), QStringLiteral("y.png.enc")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("y");
    stray.close();
    QDirIterator it(QDir(folder).filePath(QStringLiteral("notes/attachments")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) age(it.next());
    const qint64 orphanBytes = QFileInfo(att(a, QStringLiteral("old.png.enc"))).size() +
                               QFileInfo(att(b, QStringLiteral("old.png.enc"))).size();

    // A picture added while the notes are being read: its note is not saved yet.
    QObject::connect(page->snack(), &PageSnack::changed, [this, a] {
        if (!page->snack()->text().startsWith(QLatin1String("Analyzing"))) return;
        QFile f(att(a, QStringLiteral("fresh.png.enc")));
        if (f.open(QIODevice::WriteOnly)) f.write("new");
    });
    answers = {QStringLiteral("start")};
    runSync(maintenance->cleanGlobalOrphans());

    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, QStringLiteral("Clean Redundant Attachments"));
    EXPECT_EQ(snackLog.first(), QStringLiteral("Analyzing attachment references..."));
    EXPECT_EQ(snackLog.last(), QStringLiteral("Cleanup complete: removed 2 files, freed ") +
                                   QString::number(double(orphanBytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB"));
    EXPECT_EQ(filesIn(att(a)), (QStringList{"alias.png.enc", "fresh.png.enc", "keeper.png.enc", "live.png.enc",
                                            "my file.png.enc", "pic.png.enc", "report 2.pdf.enc"}));
    EXPECT_TRUE(filesIn(att(b)).isEmpty());
    EXPECT_EQ(filesIn(att(locked)), QStringList{"secret.png.enc"}) << "a note with its own password keeps its files";
    EXPECT_EQ(filesIn(att(trashed)), QStringList{"x.png.enc"});
    EXPECT_EQ(filesIn(att(unsealed)), QStringList{"u.png.enc"});
    EXPECT_EQ(filesIn(att(damaged)), QStringList{"d.png.enc"});
    EXPECT_EQ(filesIn(att(QStringLiteral("stranger"))), QStringList{"y.png.enc"});

    const QStringList moved = filesIn(QDir(folder).filePath(QStringLiteral(".trash/orphans")));
    ASSERT_EQ(moved.size(), 2);
    QStringList owners;
    for (const QString& name : moved) {
        owners << name.section(QLatin1Char('_'), 0, 0);
        EXPECT_TRUE(name.contains(QStringLiteral("_old.png.enc."))) << qPrintable(name);
    }
    owners.sort();
    QStringList expected{a, b};
    expected.sort();
    EXPECT_EQ(owners, expected) << "the same name in two notes lands under two names";
    // The picture still opens through its alias.
    EXPECT_EQ(runSync(repo.attachments().readAttachment(a, QStringLiteral("alias.png"))), bytesOf('K', 3000));
}

TEST_F(RepairsTest, TheCleanUpDeclinedDoesNothingAndAVaultWithoutAttachmentsFreesNothing) {
    const QString a = newNote(QStringLiteral("Plain"));
    runSync(vault->repo()->writePrimaryJson(a, imageDoc({})));
    runSync(maintenance->cleanGlobalOrphans());  // no answer: the dialog was closed beside it
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(snackLog.isEmpty());

    QDir(QDir(folder).filePath(QStringLiteral("notes/attachments"))).removeRecursively();
    answers = {QStringLiteral("start")};
    setInterfaceChinese(true);
    runSync(maintenance->cleanGlobalOrphans());
    EXPECT_EQ(snackLog.last(), QStringLiteral("清理完成：移除了 0 个文件，释放 0.00 MB"));
    setInterfaceChinese(false);
    EXPECT_EQ(global_orphans::summary({}), QStringLiteral("Cleanup complete: removed 0 files, freed 0.00 MB"));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".trash/orphans"))));
}

TEST_F(RepairsTest, EntriesOfAnotherVaultsKeyAreListedAndPurgedButATrashedOneWithItsFileStays) {
    EncryptedRepo& repo = *vault->repo();
    const QString mine = newNote(QStringLiteral("Mine"));
    Json foreignWraps = Json::object();
    foreignWraps["mk"] = crypto_core::wrapDek(crypto_core::randKey(), crypto_core::randKey()).toJson();
    repo.insertIndexRecord(IndexRecord::make(QStringLiteral("alien-1"), QStringLiteral("note"), QStringLiteral("Alien note"), {},
                                             false, false, false, 1, 1, foreignWraps));
    repo.insertIndexRecord(IndexRecord::make(QStringLiteral("alien-2"), QStringLiteral("note"), QString(), {}, false, false,
                                             false, 1, 1, foreignWraps));
    IndexRecord binned = IndexRecord::make(QStringLiteral("binned"), QStringLiteral("note"), QStringLiteral("Binned"), {}, false,
                                           false, false, 1, 1, foreignWraps);
    binned.trashed = true;
    repo.insertIndexRecord(binned);
    QDir().mkpath(QDir(folder).filePath(QStringLiteral(".trash")));
    QFile trashedFile(QDir(folder).filePath(QStringLiteral(".trash/binned.json.enc")));
    ASSERT_TRUE(trashedFile.open(QIODevice::WriteOnly));
    trashedFile.write("sealed elsewhere");
    trashedFile.close();
    runSync(repo.saveIndexPublic());

    // Cancelled at the second question: the index stays as it is.
    answers = {QStringLiteral("remove"), QStringLiteral("cancel")};
    runSync(maintenance->diagnoseForeignIndexEntries());
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0].text, QStringLiteral("Scanned 4 entries; 2 can't be opened (this vault's key can't decrypt them, "
                                                "usually from a sync glitch):"));
    EXPECT_EQ(questions[0].detail, QStringLiteral("• alien-2\n• Alien note")) << "index order; no title gives the id";
    EXPECT_EQ(questions[0].choices[0].label, QStringLiteral("Remove These Entries (2)"));
    EXPECT_FALSE(questions[1].dismissOnOutsideTap);
    EXPECT_TRUE(questions[1].text.startsWith(QStringLiteral("This will remove 2 unopenable entries")));
    EXPECT_EQ(repo.allRecords().size(), 4);

    answers = {QStringLiteral("remove"), QStringLiteral("remove")};
    runSync(maintenance->diagnoseForeignIndexEntries());
    EXPECT_EQ(alerts.last(), QStringLiteral("Scan Result|Removed 2 entries. The note list is back to normal."));
    QStringList left;
    for (const IndexRecord& r : repo.allRecords()) left << r.id;
    left.sort();
    QStringList stay{QStringLiteral("binned"), mine};
    stay.sort();
    EXPECT_EQ(left, stay);

    questions.clear();
    runSync(maintenance->diagnoseForeignIndexEntries());
    EXPECT_TRUE(questions.isEmpty()) << "nothing to remove: a notice only";
    EXPECT_EQ(alerts.last(), QStringLiteral("Scan Result|No problem entries found — all 2 entries in this vault are fine."));
}

TEST_F(RepairsTest, TheSyncStateRebuildRemovesALinkAsALinkAndTellsAFailedRestart) {
    const QString sync = QDir(folder).filePath(QStringLiteral(".sync"));
    QDir().mkpath(sync);
    for (const char* name : {"index.etag", "conflicts.json"}) {
        QFile f(QDir(sync).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QTemporaryDir elsewhere;
    QFile kept(QDir(elsewhere.path()).filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("mine");
    kept.close();
    ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(sync).filePath(QStringLiteral("merge_tmp"))));
    runSync(VaultSyncConfig::loadSync(folder).copyWith(false).save(folder));

    HomePageMaintenance::Views v;
    v.alert = [this](QString title, QString text) -> QCoro::Task<void> {
        alerts << title + QLatin1Char('|') + text;
        co_return;
    };
    v.confirm = [this](ConfirmDialogOptions o) -> QCoro::Task<QString> {
        questions << o;
        co_return QStringLiteral("rebuild");
    };
    v.restartSync = []() -> QCoro::Task<void> {
        throw StateError(QStringLiteral("no engine"));
        co_return;
    };
    maintenance->setViews(v);
    runSync(maintenance->resetSyncStateForCurrentVault());

    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, QStringLiteral("Rebuild Sync State?"));
    EXPECT_FALSE(questions[0].dismissOnOutsideTap);
    EXPECT_EQ(snackLog, (QStringList{QStringLiteral("Sync state rebuilt (3 items cleared)"),
                                     QStringLiteral("Sync state cleared, but failed to restart sync. Please toggle the sync "
                                                    "switch off and on again, or restart the app.")}));
    EXPECT_FALSE(QFileInfo(QDir(sync).filePath(QStringLiteral("merge_tmp"))).isSymLink());
    EXPECT_TRUE(kept.exists()) << "the link's target is left alone";
    EXPECT_TRUE(QFileInfo::exists(QDir(sync).filePath(QStringLiteral("sync_config.json"))));
    EXPECT_FALSE(SyncSessionGuard::instance().holds(folder)) << "the lock is held only around the deletion";

    // Nothing left: already clean, and the restart runs.
    snackLog.clear();
    int restarts = 0;
    v.restartSync = [&restarts]() -> QCoro::Task<void> {
        ++restarts;
        co_return;
    };
    maintenance->setViews(v);
    runSync(maintenance->resetSyncStateForCurrentVault());
    EXPECT_EQ(snackLog, QStringList{QStringLiteral("Sync state already clean (nothing to rebuild)")});
    EXPECT_EQ(restarts, 1);
}

// Another process holds the vault's sync lock: nothing is cleared, the
// user is told why and what to do, and sync runs again (or says it is stopped).
TEST_F(RepairsTest, TheSyncStateRebuildSaysWhyWhenAnotherProgramSyncsAndStartsSyncAgain) {
    const QString sync = QDir(folder).filePath(QStringLiteral(".sync"));
    QDir().mkpath(sync);
    QFile etag(QDir(sync).filePath(QStringLiteral("index.etag")));
    ASSERT_TRUE(etag.open(QIODevice::WriteOnly));
    etag.close();
    const int other = ::open(QFile::encodeName(SyncSessionGuard::lockFileOf(folder)).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    struct Case {
        const char* name;
        bool restartFails;
        QStringList snacks;
    };
    const QString refused = QStringLiteral(
        "Sync state not rebuilt: Another program is syncing this vault right now. Nothing was cleared; try again once "
        "that sync has finished.");
    const QList<Case> cases{
        {"sync starts again", false, {refused}},
        {"sync cannot start again", true,
         {refused, QStringLiteral("Sync is stopped: starting it again failed. Please toggle the sync switch off and on "
                                  "again, or restart the app.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snackLog.clear();
        int restarts = 0;
        HomePageMaintenance::Views v;
        v.confirm = [](ConfirmDialogOptions) -> QCoro::Task<QString> { co_return QStringLiteral("rebuild"); };
        v.restartSync = [&restarts, fails = c.restartFails]() -> QCoro::Task<void> {
            ++restarts;
            if (fails) throw StateError(QStringLiteral("no engine"));
            co_return;
        };
        maintenance->setViews(v);
        runSync(maintenance->resetSyncStateForCurrentVault());
        EXPECT_EQ(snackLog, c.snacks);
        EXPECT_EQ(restarts, 1) << "sync, stopped for the rebuild, is started again";
        EXPECT_TRUE(etag.exists()) << "nothing was cleared";
        EXPECT_FALSE(SyncSessionGuard::instance().holds(folder));
    }
    ::close(other);

    // In Chinese.
    HomePageMaintenance::Views v;
    v.confirm = [](ConfirmDialogOptions) -> QCoro::Task<QString> { co_return QStringLiteral("rebuild"); };
    v.restartSync = []() -> QCoro::Task<void> { co_return; };
    maintenance->setViews(v);
    setInterfaceChinese(true);
    snackLog.clear();
    const int again = ::open(QFile::encodeName(SyncSessionGuard::lockFileOf(folder)).constData(), O_WRONLY);
    ASSERT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0);
    runSync(maintenance->resetSyncStateForCurrentVault());
    ::close(again);
    setInterfaceChinese(false);
    EXPECT_EQ(snackLog, QStringList{QStringLiteral("未重建同步状态：另一个程序正在同步此笔记库。未清除任何内容；请在该同步完成后重试。")});
}

TEST_F(RepairsTest, AVaultSwitchDuringTheSyncQuestionCancelsTheRebuild) {
    const QString sync = QDir(folder).filePath(QStringLiteral(".sync"));
    QDir().mkpath(sync);
    QFile etag(QDir(sync).filePath(QStringLiteral("index.etag")));
    ASSERT_TRUE(etag.open(QIODevice::WriteOnly));
    etag.close();
    const QString other = QDir(vaults.path()).filePath(QStringLiteral("Other"));
    QDir().mkpath(other);
    HomePageMaintenance::Views v;
    v.confirm = [this, other](ConfirmDialogOptions) -> QCoro::Task<QString> {
        page->setVaultFolder(other);  // the user switched while the question was open
        co_return QStringLiteral("rebuild");
    };
    maintenance->setViews(v);
    runSync(maintenance->resetSyncStateForCurrentVault());
    EXPECT_EQ(snackLog, QStringList{QStringLiteral("Vault changed during rebuild, operation cancelled")});
    EXPECT_TRUE(etag.exists());
}

TEST_F(RepairsTest, TheCheckFollowsEachNoteAndTheQuarantineSaysWhenItsBackupFailed) {
    newNote(QStringLiteral("One"));
    const QString broken = newNote(QStringLiteral("Broken"));
    newNote(QStringLiteral("Three"));
    QFile garbage(QDir(folder).filePath(QStringLiteral("notes/") + broken + QStringLiteral(".json.enc")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write("not a sealed note");
    garbage.close();

    QList<std::pair<int, int>> progress;
    const RepairNoteReport report =
        runSync(maintenance->scanNotes([&progress](int done, int total) { progress.append({done, total}); }));
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}})) << "once per note, before it";
    EXPECT_EQ(report.unreadableCount(), 1);

    // The backups folder cannot be made: the quarantine goes on and says so.
    QDir().mkpath(QDir(home.path()).filePath(QStringLiteral("Documents")));
    QFile blocker(QDir(home.path()).filePath(QStringLiteral("Documents/tessiknotesBackups")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const RepairNoteReport done = runSync(maintenance->quarantine(report));
    EXPECT_EQ(done.quarantinedCount, 1);
    ASSERT_TRUE(done.backupFailure.has_value());
    EXPECT_TRUE(repair_messages::quarantined(done).startsWith(QStringLiteral("1 file(s) quarantined (the safety backup failed: ")));
    EXPECT_FALSE(garbage.exists());
    EXPECT_EQ(page->listedNoteCount(), 3) << "the list was read again; the index keeps the record";

    // With a backups folder, the backup is made before the change.
    QFile::remove(blocker.fileName());
    const RepairIndexReport rebuilt = runSync(maintenance->repairIndex({}));
    EXPECT_FALSE(rebuilt.backupFailure.has_value());
    EXPECT_EQ(QDir(blocker.fileName()).entryList({QStringLiteral("*.nbk")}, QDir::Files).size(), 1);
}

}  // namespace tessik::detail_home_page_repairs_test
