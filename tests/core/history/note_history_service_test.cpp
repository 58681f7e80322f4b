#include "history_fixture.h"
#include "odd_documents.h"
#include "core/diff_utils/diff_utils.h"
#include "foundation/io/process_pools.h"
#include "support/helpers.h"
#include "support/write_order_log.h"

#include <QtCore/QProcess>

namespace note_history_service_test {

using history_test::HistoryTest;

TEST_F(HistoryTest, TheFirstSaveWritesOneSealedVersionAnOutsideReaderOpensWithTheNoteKey) {
    const SecureBytes dek = addNote(QStringLiteral("n1"));
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("first 版本"), QStringLiteral("manual"), true));
    const HistoryMeta m = meta(QStringLiteral("n1"));
    ASSERT_EQ(m.snapshots.size(), 1);
    const SnapshotMeta& s = m.snapshots[0];
    EXPECT_EQ(s.filename, QStringLiteral("20250310_120000.hist.enc"));
    EXPECT_EQ(s.timestamp, QStringLiteral("2025-03-10T12:00:00.000"));
    EXPECT_EQ(s.contentHash, CanonicalSerializer::computeHash(HistoryTest::docWith(QStringLiteral("first 版本"))));
    EXPECT_TRUE(s.important);
    EXPECT_EQ(s.manualSaveCount, 1);
    EXPECT_EQ(s.size, QFileInfo(QDir(dir(QStringLiteral("n1"))).filePath(s.filename)).size());
    EXPECT_EQ(m.totalSize, s.size);
    EXPECT_EQ(files(QStringLiteral("n1")), (QStringList{s.filename, QStringLiteral("meta.json.enc")}));

    QProcess python;
    python.start(QStringLiteral("python3"), {testSourcePath(QStringLiteral("core/history/read_history.py")), dir(QStringLiteral("n1")),
                                             QString::fromLatin1(dek.toByteArray().toHex())});
    ASSERT_TRUE(python.waitForFinished(20000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const Json index = parseJson(lines[0].toStdString());
    EXPECT_EQ(index, m.toJson()) << "keys in their order, lastCleanup null";
    EXPECT_EQ(index.begin().key(), "noteId");
    EXPECT_EQ(parseJson(lines[1].toStdString()), HistoryTest::docWith(QStringLiteral("first 版本")));
}

TEST_F(HistoryTest, SwitchedOffNothingIsWritten) {
    addNote(QStringLiteral("n1"));
    settings.historyEnabled = false;
    EXPECT_FALSE(save(QStringLiteral("n1"), QStringLiteral("a"), QStringLiteral("manual"), true));
    EXPECT_FALSE(QFileInfo::exists(dir(QStringLiteral("n1"))));
}

TEST_F(HistoryTest, NonManualSavesAreThrottledPerProcessManualOnesNever) {
    addNote(QStringLiteral("n1"));
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("a")));
    advanceSeconds(10);
    EXPECT_FALSE(save(QStringLiteral("n1"), QStringLiteral("b"))) << "10 s after a version, with a 30 s interval";
    EXPECT_TRUE(save(QStringLiteral("n1"), QStringLiteral("b"), QStringLiteral("manual"), true));
    EXPECT_TRUE(save(QStringLiteral("n1"), QStringLiteral("c"), QString::fromLatin1(NoteHistoryService::kBeforeRestore)))
        << "the version kept before a restore is never throttled";
    advanceSeconds(1);
    EXPECT_FALSE(save(QStringLiteral("n1"), QStringLiteral("d")));
    service = makeService();  // a restart forgets the times
    EXPECT_TRUE(save(QStringLiteral("n1"), QStringLiteral("d")));
    EXPECT_EQ(meta(QStringLiteral("n1")).snapshots.size(), 4);
}

TEST_F(HistoryTest, AnUnchangedDocumentWritesNothingAndAManualSavePinsTheNewest) {
    addNote(QStringLiteral("n1"));
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("a")));
    advanceSeconds(60);
    // Key order, timestamps and empty members make no new version.
    Json same = HistoryTest::docWith(QStringLiteral("a"));
    same["updatedAt"] = 5;
    same["extra"] = Json::array();
    EXPECT_FALSE(runSync(service->saveHistorySnapshot(same, QStringLiteral("n1"), QStringLiteral("periodic"), root, false)));
    EXPECT_EQ(files(QStringLiteral("n1")).size(), 2);
    EXPECT_FALSE(save(QStringLiteral("n1"), QStringLiteral("a"), QStringLiteral("manual"), true));
    SnapshotMeta newest = meta(QStringLiteral("n1")).snapshots.value(0);
    EXPECT_TRUE(newest.important);
    EXPECT_EQ(newest.manualSaveCount, 1);
    EXPECT_FALSE(save(QStringLiteral("n1"), QStringLiteral("a"), QStringLiteral("manual"), true));
    EXPECT_EQ(meta(QStringLiteral("n1")).snapshots.value(0).manualSaveCount, 2);
    EXPECT_EQ(meta(QStringLiteral("n1")).snapshots.size(), 1);
    EXPECT_TRUE(save(QStringLiteral("n1"), QStringLiteral("a"), QString::fromLatin1(NoteHistoryService::kBeforeRestore)))
        << "the version kept before a restore marks the point even when unchanged";
    EXPECT_EQ(meta(QStringLiteral("n1")).snapshots.size(), 2);
}

TEST_F(HistoryTest, TwoVersionsInOneSecondKeepBothFilesAndOneNoteSavesInOrder) {
    addNote(QStringLiteral("n1"));
    // Started together: the note's lock lets one finish before the other reads the index.
    auto first = service->saveHistorySnapshot(HistoryTest::docWith(QStringLiteral("one")), QStringLiteral("n1"), QStringLiteral("manual"), root, true);
    auto second = service->saveHistorySnapshot(HistoryTest::docWith(QStringLiteral("two")), QStringLiteral("n1"), QStringLiteral("manual"), root, true);
    EXPECT_TRUE(runSync(std::move(first)));
    EXPECT_TRUE(runSync(std::move(second)));
    const HistoryMeta m = meta(QStringLiteral("n1"));
    ASSERT_EQ(m.snapshots.size(), 2);
    EXPECT_NE(m.snapshots[0].filename, m.snapshots[1].filename);
    EXPECT_EQ(QSet<QString>({m.snapshots[0].filename, m.snapshots[1].filename}),
              QSet<QString>({QStringLiteral("20250310_120000.hist.enc"), QStringLiteral("20250310_120000_2.hist.enc")}));
    QSet<QString> texts;
    for (const SnapshotMeta& s : m.snapshots) {
        const Json doc = runSync(service->loadSnapshot(s.filename, QStringLiteral("n1"), root));
        EXPECT_EQ(CanonicalSerializer::computeHash(doc), s.contentHash);
        texts << extractTextFromDraft(doc);
    }
    EXPECT_EQ(texts, QSet<QString>({QStringLiteral("one\n"), QStringLiteral("two\n")}));
    EXPECT_EQ(m.totalSize, m.snapshots[0].size + m.snapshots[1].size);
}

// The version's file holds the document's compact text as nlohmann's dump
// writes it (replacement characters and all) and the index the list's, the
// bytes earlier builds wrote for the same input.
TEST_F(HistoryTest, AVersionsFileAndTheIndexHoldTheTextsEarlierBuildsWrote) {
    const SecureBytes dek = addNote(QStringLiteral("n1"));
    const QString metaFile = QDir(dir(QStringLiteral("n1"))).filePath(QStringLiteral("meta.json.enc"));
    for (const history_test::OddDocument& d : history_test::oddDocuments()) {
        advanceSeconds(60);
        ASSERT_TRUE(runSync(service->saveHistorySnapshot(d.doc, QStringLiteral("n1"), QStringLiteral("manual"), root, true))) << d.name;
        const HistoryMeta m = meta(QStringLiteral("n1"));
        const QString file = QDir(dir(QStringLiteral("n1"))).filePath(m.snapshots.value(0).filename);
        EXPECT_EQ(crypto_core::decryptBytesWithDek(dek, vault_test::readBytes(file)), json::dump(d.doc)) << d.name;
        EXPECT_EQ(crypto_core::decryptBytesWithDek(dek, vault_test::readBytes(metaFile)), json::dump(m.toJson())) << d.name;
        EXPECT_EQ(m.snapshots.value(0).contentHash, CanonicalSerializer::computeHash(d.doc)) << d.name;
    }
}

// A save reads the index beside the hash, before it has the note's lock: a
// mark written meanwhile must not be lost from the index the save writes.
TEST_F(HistoryTest, AMarkMadeWhileASaveIsHashedStaysInTheIndexTheSaveWrites) {
    addNote(QStringLiteral("n1"));
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("a")));
    const QString first = meta(QStringLiteral("n1")).snapshots.value(0).filename;
    advanceSeconds(60);
    auto saving = service->saveHistorySnapshot(HistoryTest::docWith(QStringLiteral("b")), QStringLiteral("n1"),
                                               QStringLiteral("periodic"), root, false);
    auto marking = service->toggleSnapshotImportant(first, true, QStringLiteral("n1"), root);
    runSync(std::move(marking));
    EXPECT_TRUE(runSync(std::move(saving)));
    const HistoryMeta m = meta(QStringLiteral("n1"));
    ASSERT_EQ(m.snapshots.size(), 2);
    EXPECT_EQ(m.snapshots[1].filename, first);
    EXPECT_TRUE(m.snapshots[1].important);
}

// A vault locked while a save is under way writes no version and no index.
TEST_F(HistoryTest, AVaultLockedWhileASaveIsUnderWayWritesNothing) {
    addNote(QStringLiteral("n1"));
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("a")));
    const QStringList before = files(QStringLiteral("n1"));
    const QByteArray index = vault_test::readBytes(QDir(dir(QStringLiteral("n1"))).filePath(QStringLiteral("meta.json.enc")));
    advanceSeconds(60);
    // Held at its first step: on a busy machine a save let run could pass its
    // check before the lock below, and it would rightly write.
    QPromise<void> held;
    held.start();
    settingsHeld = held.future();
    auto saving = service->saveHistorySnapshot(HistoryTest::docWith(QStringLiteral("b")), QStringLiteral("n1"),
                                               QStringLiteral("periodic"), root, false);
    repo->lock();
    held.finish();
    settingsHeld.reset();
    bool saved = false;
    try {
        saved = runSync(std::move(saving));
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(files(QStringLiteral("n1")), before);
    EXPECT_EQ(vault_test::readBytes(QDir(dir(QStringLiteral("n1"))).filePath(QStringLiteral("meta.json.enc"))), index);
}

// The version's file and the index are written side by side, but the index
// is put in place only after the version's file is and its folder flushed:
// a crash at any moment leaves every listed version readable. A failure of
// either leaves the index listing what it listed.
TEST_F(HistoryTest, TheIndexTakesItsPlaceOnlyAfterTheVersionsFileIsInPlaceAndFlushed) {
    addNote(QStringLiteral("n1"));
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("a")));
    const QString folder = QFileInfo(dir(QStringLiteral("n1"))).canonicalFilePath();
    const QString index = QDir(folder).filePath(QStringLiteral("meta.json.enc"));
    WriteOrderLog log;

    advanceSeconds(60);
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("b")));
    const QString version = meta(QStringLiteral("n1")).snapshots.value(0).filename;
    ASSERT_EQ(version, QStringLiteral("20250310_120100.hist.enc"));
    const QStringList events = log.events();
    const qsizetype versionPlaced = events.indexOf(QStringLiteral("rename ") + QDir(dir(QStringLiteral("n1"))).filePath(version));
    const qsizetype indexPlaced = events.indexOf(QStringLiteral("rename ") + QDir(dir(QStringLiteral("n1"))).filePath(QStringLiteral("meta.json.enc")));
    const qsizetype flushedBetween = events.indexOf(QStringLiteral("sync ") + folder, versionPlaced);
    ASSERT_GE(versionPlaced, 0) << log.text();
    EXPECT_LT(flushedBetween, indexPlaced) << log.text();
    EXPECT_GE(events.indexOf(QStringLiteral("sync ") + folder, indexPlaced), 0) << "the index's rename is flushed too";

    for (const char* which : {".hist.enc", "meta.json.enc"}) {
        SCOPED_TRACE(which);
        const QByteArray listed = vault_test::readBytes(index);
        const QStringList before = files(QStringLiteral("n1"));
        const QString failing = QString::fromLatin1(which);
        log.failRename = [failing](const QString& target) { return target.endsWith(failing); };
        advanceSeconds(60);
        EXPECT_FALSE(save(QStringLiteral("n1"), QString::fromLatin1(which)));
        log.failRename = {};
        EXPECT_EQ(vault_test::readBytes(index), listed);
        const HistoryMeta m = meta(QStringLiteral("n1"));
        ASSERT_EQ(m.snapshots.size(), 2);
        for (const SnapshotMeta& s : m.snapshots) EXPECT_NO_THROW(runSync(service->loadSnapshot(s.filename, QStringLiteral("n1"), root))) << s.filename.toStdString();
        // The index staged beside a version that failed is not left behind
        // (a failed rename keeps its own temporary, as every write does).
        if (failing == QLatin1String(".hist.enc")) {
            QStringList after = files(QStringLiteral("n1"));
            for (const QString& f : before) after.removeOne(f);
            for (const QString& f : after) EXPECT_FALSE(f.startsWith(QLatin1String("meta.json.enc"))) << f.toStdString();
        }
    }
}

TEST_F(HistoryTest, AnIndexThatCannotBeOpenedNowIsNeverWrittenOver) {
    addNote(QStringLiteral("locked"), QStringLiteral("secret"));
    passwords.insert(QStringLiteral("locked"), QStringLiteral("secret"));
    ASSERT_TRUE(save(QStringLiteral("locked"), QStringLiteral("a")));
    const QString file = meta(QStringLiteral("locked")).snapshots.value(0).filename;
    passwords.clear();
    const QByteArray before = vault_test::readBytes(QDir(dir(QStringLiteral("locked"))).filePath(QStringLiteral("meta.json.enc")));
    advanceSeconds(60);
    EXPECT_FALSE(save(QStringLiteral("locked"), QStringLiteral("b"), QStringLiteral("manual"), true));
    EXPECT_TRUE(meta(QStringLiteral("locked")).snapshots.isEmpty()) << "read as empty while the password is not entered";
    EXPECT_ANY_THROW(runSync(service->toggleSnapshotImportant(file, true, QStringLiteral("locked"), root)));
    EXPECT_ANY_THROW(runSync(service->deleteSnapshot(file, QStringLiteral("locked"), root)));
    runSync(service->reconcileAll(root));
    EXPECT_EQ(vault_test::readBytes(QDir(dir(QStringLiteral("locked"))).filePath(QStringLiteral("meta.json.enc"))), before);
    EXPECT_EQ(files(QStringLiteral("locked")).size(), 2) << "the version stays";
    passwords.insert(QStringLiteral("locked"), QStringLiteral("secret"));
    EXPECT_EQ(meta(QStringLiteral("locked")).snapshots.size(), 1);
}

TEST_F(HistoryTest, MarkingAndDeletingChangeTheIndexAndMissingFilesFail) {
    addNote(QStringLiteral("n1"));
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("a")));
    advanceSeconds(40);
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("b")));
    HistoryMeta m = meta(QStringLiteral("n1"));
    const SnapshotMeta older = m.snapshots[1];
    runSync(service->toggleSnapshotImportant(older.filename, true, QStringLiteral("n1"), root));
    EXPECT_TRUE(meta(QStringLiteral("n1")).snapshots[1].important);
    runSync(service->toggleSnapshotImportant(QStringLiteral("nope.hist.enc"), true, QStringLiteral("n1"), root));
    runSync(service->deleteSnapshot(older.filename, QStringLiteral("n1"), root));
    m = meta(QStringLiteral("n1"));
    ASSERT_EQ(m.snapshots.size(), 1);
    EXPECT_EQ(m.totalSize, m.snapshots[0].size);
    const AppError gone = vault_test::expectAppError([&] { runSync(service->deleteSnapshot(older.filename, QStringLiteral("n1"), root)); });
    EXPECT_EQ(gone.en(), QStringLiteral("Snapshot not found: ") + older.filename);
    const AppError missing = vault_test::expectAppError([&] { runSync(service->loadSnapshot(older.filename, QStringLiteral("n1"), root)); });
    EXPECT_EQ(missing.en(), QStringLiteral("Snapshot not found: ") + older.filename);
    for (const QString& bad : {QStringLiteral("../n2/x.hist.enc"), QStringLiteral(".."), QString()}) {
        EXPECT_THROW(runSync(service->loadSnapshot(bad, QStringLiteral("n1"), root)), ArgumentError) << bad.toStdString();
        EXPECT_THROW(runSync(service->deleteSnapshot(bad, QStringLiteral("n1"), root)), ArgumentError) << bad.toStdString();
    }
    EXPECT_THROW(runSync(service->saveHistorySnapshot(HistoryTest::docWith(QStringLiteral("x")), QStringLiteral("../n1"), QStringLiteral("manual"), root, true)),
                 ArgumentError);
}

TEST_F(HistoryTest, ThinningOnTheTenthOfMarch) {
    const QDateTime now(QDate(2025, 3, 10), QTime(12, 0));
    auto at = [](QDateTime t, bool important = false) {
        SnapshotMeta s;
        s.filename = t.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".hist.enc");
        s.timestamp = NoteHistoryService::formatTimestamp(t);
        s.size = 10;
        s.important = important;
        return s;
    };
    auto names = [](const QList<SnapshotMeta>& list) {
        QStringList out;
        for (const SnapshotMeta& s : list) out << s.filename.left(15);
        return out;
    };
    const AppSettings defaults;
    const QList<SnapshotMeta> list = {
        at(QDateTime(QDate(2025, 3, 10), QTime(11, 0))),  // under 24 hours
        at(QDateTime(QDate(2025, 3, 9), QTime(13, 0))),   // under 24 hours
        at(QDateTime(QDate(2025, 3, 8), QTime(18, 0))),   // the day's newest
        at(QDateTime(QDate(2025, 3, 8), QTime(9, 0))),
        at(now.addDays(-10)),                             // 28 February: week 08
        at(now.addDays(-11)),                             // 27 February: week 08 too
        at(now.addDays(-100)),                            // past the 90 days
        at(now.addDays(-100).addSecs(-60), true),         // pinned
    };
    const NoteHistoryService::Thinned t = NoteHistoryService::thin(list, now, defaults);
    EXPECT_EQ(names(t.keep), (QStringList{"20250310_110000", "20250309_130000", "20250308_180000", "20250228_120000", "20241130_115900"}));
    EXPECT_EQ(names(t.remove), (QStringList{"20250308_090000", "20250227_120000", "20241130_120000"}));

    // The entry limit takes the oldest ordinary versions; pinned ones stay even past it.
    AppSettings limited;
    limited.historyMaxEntriesPerNote = 50;
    QList<SnapshotMeta> sixty;
    for (int i = 0; i < 60; ++i) sixty.append(at(now.addSecs(-60 * i), i >= 48));
    const NoteHistoryService::Thinned l = NoteHistoryService::thin(sixty, now, limited);
    EXPECT_EQ(l.keep.size(), 50);
    ASSERT_EQ(l.remove.size(), 10);
    EXPECT_EQ(l.remove.first().filename, sixty[47].filename) << "the oldest non-important goes first";
    EXPECT_EQ(l.remove.last().filename, sixty[38].filename);
    for (SnapshotMeta& s : sixty) s.important = true;
    EXPECT_TRUE(NoteHistoryService::thin(sixty, now, limited).remove.isEmpty());
}

// The files of this process's descriptors that were removed from `folder`.
QStringList removedButOpen(const QString& folder) {
    QStringList out;
    const QString prefix = QDir(folder).absolutePath() + QLatin1Char('/');
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fd.absoluteFilePath());
        if (target.startsWith(prefix) && target.endsWith(QLatin1String(" (deleted)"))) out << target;
    }
    return out;
}

TEST_F(HistoryTest, ASaveThinsOnlyWhenSomethingGoesAndThenStampsTheCleanup) {
    addNote(QStringLiteral("n1"));
    settings.historyMaxEntriesPerNote = 2;
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("a")));
    const QString oldest = meta(QStringLiteral("n1")).snapshots[0].filename;
    advanceSeconds(40);
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("b")));
    EXPECT_FALSE(meta(QStringLiteral("n1")).lastCleanup.has_value());
    advanceSeconds(40);
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("c")));
    const HistoryMeta m = meta(QStringLiteral("n1"));
    ASSERT_EQ(m.snapshots.size(), 2);
    EXPECT_EQ(m.lastCleanup, NoteHistoryService::formatTimestamp(clock->nowLocal()));
    EXPECT_EQ(m.totalSize, m.snapshots[0].size + m.snapshots[1].size);
    EXPECT_EQ(files(QStringLiteral("n1")).size(), 3) << "the oldest file is gone";
    EXPECT_FALSE(files(QStringLiteral("n1")).contains(oldest));
    // Removed, and held so that its blocks are freed later, off the save.
    const QString n1 = dir(QStringLiteral("n1"));
    const QStringList heldAfterC = removedButOpen(n1);
    ASSERT_EQ(heldAfterC.size(), 1);
    EXPECT_TRUE(heldAfterC[0].contains(oldest)) << heldAfterC[0].toStdString();

    // A removed file's blocks are let go of by the next save, and by the
    // store when it goes: none stays held.
    advanceSeconds(40);
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("d")));
    releasePool()->waitForDone();
    for (const QString& held : removedButOpen(n1)) EXPECT_FALSE(held.contains(oldest)) << held.toStdString();
    // With no save after it, a quiet spell lets go of what the last one removed.
    timers->advance(std::chrono::milliseconds(NoteHistoryService::kHeldForMs - 1));
    releasePool()->waitForDone();
    EXPECT_EQ(removedButOpen(n1).size(), 1) << "let go of before the quiet spell ended";
    timers->advance(std::chrono::milliseconds(1));
    releasePool()->waitForDone();
    EXPECT_EQ(removedButOpen(n1), QStringList()) << "held past the quiet spell";
    advanceSeconds(40);
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("e")));
    EXPECT_EQ(removedButOpen(n1).size(), 1);
    service.reset();
    EXPECT_EQ(removedButOpen(n1), QStringList());
}

TEST_F(HistoryTest, AThinningOfManyVersionsHoldsOnlyAFewOfTheRemovedFiles) {
    addNote(QStringLiteral("n1"));
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("v%1").arg(i)));
        advanceSeconds(40);
    }
    settings.historyMaxEntriesPerNote = 2;
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("last")));
    ASSERT_EQ(meta(QStringLiteral("n1")).snapshots.size(), 2);
    EXPECT_EQ(files(QStringLiteral("n1")).size(), 3) << "every thinned file is gone from the folder";
    EXPECT_EQ(removedButOpen(dir(QStringLiteral("n1"))).size(), NoteHistoryService::kMostHeld);
}

TEST_F(HistoryTest, RepairDropsLeftoversAndEntriesWhoseFileWasRemoved) {
    addNote(QStringLiteral("n1"));
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("a")));
    advanceSeconds(40);
    ASSERT_TRUE(save(QStringLiteral("n1"), QStringLiteral("b")));
    const QString metaPath = QDir(dir(QStringLiteral("n1"))).filePath(QStringLiteral("meta.json.enc"));
    // A crash between a snapshot's temporary and its rename.
    write(QStringLiteral("history/n1/20250310_120100.hist.enc.1234-1.tmp"), "half");
    const QByteArray before = vault_test::readBytes(metaPath);
    runSync(service->reconcileAll(root));
    EXPECT_EQ(files(QStringLiteral("n1")).size(), 3);
    EXPECT_EQ(vault_test::readBytes(metaPath), before) << "nothing dropped, nothing written";

    const HistoryMeta m = meta(QStringLiteral("n1"));
    QFile::remove(QDir(dir(QStringLiteral("n1"))).filePath(m.snapshots[0].filename));
    runSync(service->reconcileAll(root));
    const HistoryMeta repaired = meta(QStringLiteral("n1"));
    ASSERT_EQ(repaired.snapshots.size(), 1);
    EXPECT_EQ(repaired.snapshots[0], m.snapshots[1]);
    EXPECT_EQ(repaired.totalSize, m.snapshots[1].size);
}

TEST_F(HistoryTest, PurgeRemovesOnlyFoldersOfNotesThatAreGone) {
    EXPECT_EQ(runSync(service->purgeOrphans(root, {QStringLiteral("n1")})), 0) << "no history folder";
    for (const QString& id : {QStringLiteral("n1"), QStringLiteral("gone"), QStringLiteral("still")}) {
        addNote(id);
        ASSERT_TRUE(save(id, QStringLiteral("x")));
    }
    write(QStringLiteral("notes/still.json.enc"), "sealed");
    QTemporaryDir outside;
    vault_test::writeBytes(QDir(outside.path()).filePath(QStringLiteral("precious")), "keep");
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("history/link"))));

    EXPECT_EQ(runSync(service->purgeOrphans(root, {})), 0) << "an index that did not load deletes nothing";
    EXPECT_TRUE(QFileInfo::exists(dir(QStringLiteral("gone"))));
    EXPECT_EQ(runSync(service->purgeOrphans(root, {QStringLiteral("n1")})), 1);
    EXPECT_FALSE(QFileInfo::exists(dir(QStringLiteral("gone"))));
    EXPECT_TRUE(QFileInfo::exists(dir(QStringLiteral("n1"))));
    EXPECT_TRUE(QFileInfo::exists(dir(QStringLiteral("still")))) << "its note is still in the notes folder";
    EXPECT_TRUE(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("precious")))) << "links are never followed";
}

}  // namespace note_history_service_test

namespace note_history_service_test {

TEST(SnapshotTime, ReadsTheStoredFormAndNothingElse) {
    struct Case {
        const char* text;
        const char* expected;  // "yyyy-MM-ddTHH:mm:ss.zzz", or "" for no time
    };
    const Case cases[] = {
        {"2025-03-07T14:05:09.123456", "2025-03-07T14:05:09.123"},
        {"2025-03-07T14:05:09.5", "2025-03-07T14:05:09.500"},
        {"2025-03-07T14:05:09", "2025-03-07T14:05:09.000"},
        {"2025-03-07T14:05:09.", ""},
        {"2025-03-07T14:05:09.1234567", ""},
        {"2025-02-30T14:05:09.000", ""},
        {"2025-03-07T24:05:09.000", ""},
        {"2025-03-07 14:05:09.000", ""},
        {"2025-3-07T14:05:09.000", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SnapshotMeta s;
        s.timestamp = QString::fromLatin1(c.text);
        const QDateTime t = s.time();
        EXPECT_EQ(t.isValid() ? NoteHistoryService::formatTimestamp(t) : QString(), QString::fromLatin1(c.expected)) << c.text;
        if (t.isValid()) EXPECT_EQ(t.timeSpec(), Qt::LocalTime) << c.text;
    }
}

}  // namespace note_history_service_test
