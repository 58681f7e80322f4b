#include "core/sync/note_block_merge.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_passwords.h"
#include "sync_round_driver.h"
#include "sync_vault_fixture.h"

using sync_test::RoundDriver;
using sync_test::SyncVaultTest;

namespace tessik::detail_note_block_merge_test {

void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        vault_test::writeBytes(QDir(to).filePath(QDir(from).relativeFilePath(p)), vault_test::readBytes(p));
    }
}

// The note store's side of the callback: its repository merges.
void mergeThrough(SyncEngineContext& ctx, const std::shared_ptr<EncryptedRepo>& repo, const std::shared_ptr<const Clock>& clock) {
    ctx.callbacks.onBlockLevelMerge = [repo, clock](QString rel, QString local, QString remote, std::optional<QString> base) {
        return note_block_merge::mergeNoteFiles(repo, rel, local, remote, base, clock->nowMs());
    };
}

}  // namespace tessik::detail_note_block_merge_test

TEST_F(SyncVaultTest, TheThreeVersionsAreOpenedMergedAndSealedAgain) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord note = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("n")));
    auto seal = [&](const Json& doc, const QString& name) {
        const QString file = QDir(tmp.path()).filePath(name);
        vault_test::writeBytes(file, *runSync(repo->noteKeys().encryptPrimaryJsonContent(note.id, doc)));
        return file;
    };
    const QString base = seal(noteDoc(note.id, {"a=1", "b=2"}, 100), QStringLiteral("base"));
    const QString local = seal(noteDoc(note.id, {"a=1 here", "b=2"}, 200), QStringLiteral("local"));
    const QString remote = seal(noteDoc(note.id, {"a=1", "b=2 there"}, 150), QStringLiteral("remote"));
    const QString rel = QStringLiteral("notes/%1.json.enc").arg(note.id);

    const std::optional<BlockMergeOutcome> out =
        runSync(note_block_merge::mergeNoteFiles(repo, rel, local, remote, base, 5));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->autoMergedCount, 2);
    EXPECT_EQ(out->loser, MergeLoser::none);
    const QString merged = QDir(tmp.path()).filePath(QStringLiteral("merged"));
    vault_test::writeBytes(merged, out->merged);
    const Json doc = *runSync(repo->noteKeys().decryptPrimaryJsonFile(note.id, merged));
    EXPECT_EQ(paragraph(doc, "a"), "1 here");
    EXPECT_EQ(paragraph(doc, "b"), "2 there");
    EXPECT_EQ(doc["updated_at"], 5);

    // One block changed on both: the older side lost it.
    const QString local2 = seal(noteDoc(note.id, {"a=mine", "b=2"}, 300), QStringLiteral("local2"));
    const std::optional<BlockMergeOutcome> lost =
        runSync(note_block_merge::mergeNoteFiles(repo, rel, local2, remote, base, 5));
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(lost->resolvedConflictCount, 0);
    const QString remote2 = seal(noteDoc(note.id, {"a=theirs", "b=2"}, 400), QStringLiteral("remote2"));
    const std::optional<BlockMergeOutcome> older =
        runSync(note_block_merge::mergeNoteFiles(repo, rel, local2, remote2, base, 5));
    ASSERT_TRUE(older.has_value());
    EXPECT_EQ(older->resolvedConflictCount, 1);
    EXPECT_EQ(older->loser, MergeLoser::local);
    // Where the local side is the newer, the remote's block would be dropped:
    // no merge, so the round keeps the local version as an ordinary conflict.
    const QString remote3 = seal(noteDoc(note.id, {"a=theirs", "b=2"}, 250), QStringLiteral("remote3"));
    EXPECT_FALSE(runSync(note_block_merge::mergeNoteFiles(repo, rel, local2, remote3, base, 5)));

    // Page ink in two different blobs: the remote's wins, and the local one
    // stays in a conflict copy unless this device's open pane keeps it.
    auto inked = [&](const char* blob, qint64 updated, const char* name) {
        Json doc = noteDoc(note.id, {"a=1", "b=2"}, updated);
        doc["meta"]["page_ink_blob_id"] = blob;
        return seal(doc, QString::fromLatin1(name));
    };
    const QString inkHere = inked("ink-here", 300, "ink-local");
    const QString inkThere = inked("ink-there", 400, "ink-remote");
    const std::optional<BlockMergeOutcome> closed =
        runSync(note_block_merge::mergeNoteFiles(repo, rel, inkHere, inkThere, base, 5));
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->loser, MergeLoser::local);
    QStringList asked;
    const std::optional<BlockMergeOutcome> open = runSync(note_block_merge::mergeNoteFiles(
        repo, rel, inkHere, inkThere, base, 5, [&](const QString& id) { return asked.append(id), true; }));
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->loser, MergeLoser::none);
    EXPECT_EQ(asked, QStringList{note.id});
    vault_test::writeBytes(merged, open->merged);
    EXPECT_EQ(runSync(repo->noteKeys().decryptPrimaryJsonFile(note.id, merged))->at("meta")["page_ink_blob_id"],
              "ink-there");
    // The newer local side would drop the remote's blob: no merge, unless
    // the open pane keeps the local strokes; the note then names the remote's.
    const QString inkNewer = inked("ink-here", 500, "ink-newer");
    EXPECT_FALSE(runSync(note_block_merge::mergeNoteFiles(repo, rel, inkNewer, inkThere, base, 5)));
    const std::optional<BlockMergeOutcome> openNewer = runSync(note_block_merge::mergeNoteFiles(
        repo, rel, inkNewer, inkThere, base, 5, [](const QString&) { return true; }));
    ASSERT_TRUE(openNewer.has_value());
    EXPECT_EQ(openNewer->loser, MergeLoser::none);
    vault_test::writeBytes(merged, openNewer->merged);
    EXPECT_EQ(runSync(repo->noteKeys().decryptPrimaryJsonFile(note.id, merged))->at("meta")["page_ink_blob_id"],
              "ink-there");

    // Nothing for a version that does not open, a note that is not here, or one with a note password.
    vault_test::writeBytes(QDir(tmp.path()).filePath(QStringLiteral("junk")), "not sealed");
    EXPECT_FALSE(runSync(note_block_merge::mergeNoteFiles(repo, rel, local, QDir(tmp.path()).filePath(QStringLiteral("junk")),
                                                          base, 5)));
    EXPECT_FALSE(runSync(note_block_merge::mergeNoteFiles(repo, QStringLiteral("notes/unknown.json.enc"), local, remote,
                                                          base, 5)));
    runSync(repo->notePasswords().setNotePassword(note.id, QStringLiteral("note pw")));
    EXPECT_FALSE(runSync(note_block_merge::mergeNoteFiles(repo, rel, local, remote, base, 5)));
}

TEST_F(SyncVaultTest, OneNoteEditedOnTwoDevices) {
    namespace t = tessik::detail_note_block_merge_test;
    auto a = open(QStringLiteral("pw"));
    const IndexRecord note = runSync(a->createNote(QStringLiteral("note"), {}, QStringLiteral("shared")));
    runSync(a->writePrimaryJson(note.id, noteDoc(note.id, {"p1=one", "p2=two", "p3=three"}, 1000)));
    auto ctxA = contextAt(root);
    t::mergeThrough(*ctxA, a, clock);
    RoundDriver(ctxA).run();

    // Device B starts from the same synced folder.
    const QString deviceB = QDir(tmp.path()).filePath(QStringLiteral("device_b"));
    t::copyTree(root, deviceB);
    const QString deviceA = root;
    root = deviceB;
    auto b = open(QStringLiteral("pw"));
    auto ctxB = contextAt(deviceB);
    t::mergeThrough(*ctxB, b, clock);
    const QString rel = QStringLiteral("notes/%1.json.enc").arg(note.id);
    auto docAt = [&](const std::shared_ptr<EncryptedRepo>& repo, const QString& folder) {
        return *runSync(repo->noteKeys().decryptPrimaryJsonFile(note.id, QDir(folder).filePath(rel)));
    };

    // Different paragraphs on each device: both edits survive, nothing is a conflict.
    runSync(a->writePrimaryJson(note.id, noteDoc(note.id, {"p1=one from A", "p2=two", "p3=three"}, 2000)));
    RoundDriver(ctxA).run();
    runSync(b->writePrimaryJson(note.id, noteDoc(note.id, {"p1=one", "p2=two", "p3=three from B"}, 1500)));
    RoundDriver(ctxB).run();
    EXPECT_EQ(logs.filter(QStringLiteral("🔀 %1 (block-level merge succeeded)").arg(rel)).size(), 1);
    RoundDriver(ctxA).run();
    for (const auto& [repo, folder] : {std::pair{a, deviceA}, std::pair{b, deviceB}}) {
        const Json doc = docAt(repo, folder);
        EXPECT_EQ(paragraph(doc, "p1"), "one from A");
        EXPECT_EQ(paragraph(doc, "p3"), "three from B");
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(deviceB).filePath(QStringLiteral("conflicts"))));

    // The same paragraph on both, the syncing device's edit the later: its
    // version is the conflict copy and the other device's takes the note, so
    // the record's copy is the local version and the note the cloud's.
    runSync(a->writePrimaryJson(note.id, noteDoc(note.id, {"p1=one from A", "p2=two by A", "p3=three from B"}, 3000)));
    RoundDriver(ctxA).run();
    runSync(b->writePrimaryJson(note.id, noteDoc(note.id, {"p1=one from A", "p2=two by B", "p3=three from B"}, 3500)));
    logs.clear();
    RoundDriver(ctxB).run();
    EXPECT_EQ(logs.filter(QStringLiteral("🔀")).size(), 0);
    EXPECT_EQ(paragraph(docAt(b, deviceB), "p2"), "two by A");
    QList<ConflictRecord> records = runSync(ConflictStore(deviceB).loadConflicts());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].originalPath, rel);
    const Json kept = *runSync(b->noteKeys().decryptPrimaryJsonFile(note.id, records[0].conflictPath));
    EXPECT_EQ(paragraph(kept, "p2"), "two by B");
    RoundDriver(ctxA).run();
    EXPECT_EQ(paragraph(docAt(a, deviceA), "p2"), "two by A");
    EXPECT_TRUE(runSync(ConflictStore(deviceA).loadConflicts()).isEmpty());

    // The syncing device's edit the older: the merge takes the other's block
    // and the local version is the copy, with the rest of both merged.
    runSync(b->writePrimaryJson(note.id, noteDoc(note.id, {"p1=one from A", "p2=two by B again", "p3=three from B"}, 5000)));
    RoundDriver(ctxB).run();
    runSync(a->writePrimaryJson(note.id, noteDoc(note.id, {"p1=one by A", "p2=two by A again", "p3=three from B"}, 4500)));
    logs.clear();
    RoundDriver(ctxA).run();
    EXPECT_EQ(logs.filter(QStringLiteral("🔀 %1 (block-level merge succeeded)").arg(rel)).size(), 1);
    const Json merged = docAt(a, deviceA);
    EXPECT_EQ(paragraph(merged, "p1"), "one by A");
    EXPECT_EQ(paragraph(merged, "p2"), "two by B again");
    records = runSync(ConflictStore(deviceA).loadConflicts());
    ASSERT_EQ(records.size(), 1);
    const Json local = *runSync(a->noteKeys().decryptPrimaryJsonFile(note.id, records[0].conflictPath));
    EXPECT_EQ(paragraph(local, "p2"), "two by A again");
    RoundDriver(ctxB).run();
    EXPECT_EQ(paragraph(docAt(b, deviceB), "p1"), "one by A");
    EXPECT_EQ(paragraph(docAt(b, deviceB), "p2"), "two by B again");
}
