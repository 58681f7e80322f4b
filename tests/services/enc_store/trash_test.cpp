#include "platform/app_paths.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/note_drafts.h"
#include "services/enc_store/note_errors.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_trash.h"

using namespace vault_test;

namespace {


Json docWithText(const QString& text) {
    return Json{{"format", "qvnote.primary"}, {"schema_version", 2}, {"body", text.toStdString()}};
}

void setMtime(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

class TrashTest : public VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        repo = open(QStringLiteral("pw"));
    }
    QString create(const QString& title) {
        return runSync(repo->createNote(QStringLiteral("note"), {}, title)).id;
    }
    QString notes(const QString& id, const char* suffix = ".json.enc") const {
        return QStringLiteral("notes/") + id + QLatin1String(suffix);
    }
    QString trash(const QString& id, const char* suffix = ".json.enc") const {
        return QStringLiteral(".trash/") + id + QLatin1String(suffix);
    }
    QString body(const QString& id) {
        const Json d = *runSync(repo->readPrimaryJson(id));
        return d.contains("body") ? QString::fromStdString(d.at("body").get<std::string>()) : QString();
    }

    std::shared_ptr<EncryptedRepo> repo;
};

}  // namespace

TEST_F(TrashTest, MovingKeepsFileTimesAndMovesEveryFileOfTheNote) {
    const QString id = create(QStringLiteral("T"));
    write(notes(id, ".md.enc"), QByteArray("legacy"));
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    setMtime(path(notes(id)), old);
    clock->advanceMs(777);

    runSync(repo->trash().moveToTrash(id));
    EXPECT_FALSE(exists(notes(id)));
    EXPECT_FALSE(exists(notes(id, ".md.enc")));
    EXPECT_TRUE(exists(trash(id, ".md.enc")));
    EXPECT_EQ(QFileInfo(path(trash(id))).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    const IndexRecord r = *repo->recordCopy(id);
    EXPECT_TRUE(r.trashed);
    EXPECT_EQ(r.updated, clock->nowMs());
    EXPECT_EQ(runSync(repo->list()).size(), 0);
    EXPECT_EQ(runSync(repo->trash().listTrash()).size(), 1);
    EXPECT_EQ(TrashItem::fromRecord(r).trashedAtMs, clock->nowMs());
    EXPECT_EQ(body(id), QString()) << "a trashed note still reads";
}

TEST_F(TrashTest, AnUnknownIdBecomesATrashedPlaceholder) {
    const QString first = create(QStringLiteral("first"));
    runSync(repo->trash().moveToTrash(QStringLiteral("0123456789abcdef")));
    const IndexRecord r = *repo->recordCopy(QStringLiteral("0123456789abcdef"));
    EXPECT_TRUE(r.trashed);
    EXPECT_EQ(r.title, QStringLiteral("01234567"));
    EXPECT_EQ(r.wraps["mk"], repo->recordCopy(first)->wraps["mk"]);
    EXPECT_EQ(indexDocument(*repo)["items"].back()["id"], "0123456789abcdef");
    EXPECT_THROW(runSync(repo->trash().moveToTrash(QStringLiteral("../x"))), ArgumentError);
}

TEST_F(TrashTest, BatchesSaveOnceAndReportFailures) {
    const QString a = create(QStringLiteral("a"));
    const QString b = create(QStringLiteral("b"));
    const QByteArray before = read(QStringLiteral("index.json.enc"));
    TrashBatchResult none = runSync(repo->trash().batchMoveToTrash({}));
    EXPECT_EQ(none.moved, 0);
    EXPECT_TRUE(none.failedIds.isEmpty());
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), before);

    clock->advanceMs(10);
    TrashBatchResult res = runSync(repo->trash().batchMoveToTrash({a, QStringLiteral("bad/id"), b}));
    EXPECT_EQ(res.moved, 2);
    EXPECT_EQ(res.failedIds, QStringList{QStringLiteral("bad/id")});
    EXPECT_EQ(repo->recordCopy(a)->updated, repo->recordCopy(b)->updated);
    EXPECT_EQ(runSync(repo->trash().listTrash()).size(), 2);
    const Json index = indexDocument(*repo);
    for (const Json& item : index["items"]) EXPECT_EQ(item["trashed"], true);
}

TEST_F(TrashTest, AWriteToATrashedNoteStaysWithItAndRestoreKeepsIt) {
    const QString id = create(QStringLiteral("T"));
    runSync(repo->writePrimaryJson(id, docWithText(QStringLiteral("before trash"))));
    runSync(repo->trash().moveToTrash(id));
    // A save that was pending when the note went to the trash.
    runSync(repo->writePrimaryJson(id, docWithText(QStringLiteral("late save"))));
    EXPECT_FALSE(exists(notes(id))) << "nothing lands in notes while the note is trashed";
    EXPECT_EQ(body(id), QStringLiteral("late save"));

    runSync(repo->trash().restoreFromTrash(id));
    EXPECT_FALSE(repo->recordCopy(id)->trashed);
    EXPECT_FALSE(exists(trash(id)));
    EXPECT_EQ(body(id), QStringLiteral("late save"));
}

TEST_F(TrashTest, RestoreNeverOverwritesANewerLiveCopy) {
    const QString id = create(QStringLiteral("T"));
    const SecureBytes key = runSync(repo->noteKeys().noteDataKey(id));
    runSync(repo->writePrimaryJson(id, docWithText(QStringLiteral("old"))));
    runSync(repo->trash().moveToTrash(id));
    // A newer copy that reached "notes" some other way (an older version of
    // the app, or sync).
    write(notes(id), crypto_core::encryptTextWithDek(key, json::dumpString(docWithText(QStringLiteral("newer")))));
    setMtime(path(trash(id)), QDateTime::currentDateTime().addSecs(-600));

    runSync(repo->trash().restoreFromTrash(id));
    EXPECT_EQ(body(id), QStringLiteral("newer"));

    // The other way round the trashed copy wins.
    runSync(repo->trash().moveToTrash(id));
    write(notes(id), crypto_core::encryptTextWithDek(key, json::dumpString(docWithText(QStringLiteral("stale")))));
    setMtime(path(notes(id)), QDateTime::currentDateTime().addSecs(-600));
    runSync(repo->trash().restoreFromTrash(id));
    EXPECT_EQ(body(id), QStringLiteral("newer"));
}

TEST_F(TrashTest, RestoreNeedsAFileAndAKnownRecord) {
    const QString onlyMd = create(QStringLiteral("md"));
    runSync(repo->trash().moveToTrash(onlyMd));
    QFile::remove(path(trash(onlyMd)));
    write(trash(onlyMd, ".md"), QByteArray("plain"));
    runSync(repo->trash().restoreFromTrash(onlyMd));
    EXPECT_TRUE(exists(notes(onlyMd, ".md")));
    EXPECT_FALSE(repo->recordCopy(onlyMd)->trashed);

    const QString gone = create(QStringLiteral("gone"));
    runSync(repo->trash().moveToTrash(gone));
    QFile::remove(path(trash(gone)));  // the trash cleanup took it
    EXPECT_EQ(failureCode([&] { runSync(repo->trash().restoreFromTrash(gone)); }), enc_errors::kTrashFileMissing);
    EXPECT_TRUE(repo->recordCopy(gone)->trashed);
    EXPECT_EQ(failureCode([&] { runSync(repo->trash().restoreFromTrash(QStringLiteral("nobody"))); }),
              enc_errors::kRecordMissing);
}

TEST_F(TrashTest, DeletingForeverRemovesFilesDraftsAndHistory) {
    const QString id = create(QStringLiteral("T"));
    const QString keep = create(QStringLiteral("keep"));
    write(QStringLiteral("history/") + id + QStringLiteral("/meta.json.enc"), QByteArray("h"));
    const QString draft = note_drafts::fileForNoteFile(repo->layout().noteFile(id, QStringLiteral(".md.enc")));
    const QString keptDraft = note_drafts::fileForNoteFile(repo->layout().noteFile(keep, QStringLiteral(".md.enc")));
    writeBytes(draft, QByteArray("draft"));
    writeBytes(keptDraft, QByteArray("draft"));
    EXPECT_TRUE(draft.startsWith(QDir(AppPaths::supportDir()).filePath(QStringLiteral("drafts"))));

    runSync(repo->trash().moveToTrash(id));
    // A stale copy in "notes" belongs to the same note and goes with it.
    write(notes(id, ".md"), QByteArray("stale"));
    runSync(repo->trash().deleteForever(id));
    EXPECT_FALSE(repo->recordCopy(id).has_value());
    EXPECT_FALSE(exists(trash(id)));
    EXPECT_FALSE(exists(notes(id, ".md")));
    EXPECT_FALSE(exists(QStringLiteral("history/") + id));
    EXPECT_FALSE(QFileInfo::exists(draft));
    EXPECT_TRUE(QFileInfo::exists(keptDraft));
    EXPECT_EQ(indexDocument(*repo)["items"].size(), 1u);
}

TEST_F(TrashTest, ALiveNoteIsNeverDeletedForever) {
    const QString id = create(QStringLiteral("live"));
    const auto state = folderState();
    EXPECT_EQ(failureCode([&] { runSync(repo->trash().deleteForever(id)); }), enc_errors::kNotTrashed);
    EXPECT_EQ(folderState(), state);
    EXPECT_TRUE(repo->recordCopy(id).has_value());
    EXPECT_EQ(failureCode([&] { runSync(repo->trash().deleteForever(QStringLiteral("nobody"))); }),
              enc_errors::kRecordMissing);
}

TEST_F(TrashTest, EmptyingTheTrashKeepsRecordsWhoseFilesStay) {
    EXPECT_EQ(runSync(repo->trash().deleteAllTrashed()), 0);
    const QString live = create(QStringLiteral("live"));
    const QString a = create(QStringLiteral("a"));
    const QString stuck = create(QStringLiteral("stuck"));
    runSync(repo->trash().batchMoveToTrash({a, stuck}));
    // A folder where a file is expected cannot be removed as a file.
    QFile::remove(path(trash(stuck)));
    QDir().mkpath(path(trash(stuck)));
    write(trash(stuck) + QStringLiteral("/inside"), QByteArray("x"));

    EXPECT_EQ(runSync(repo->trash().deleteAllTrashed()), 1);
    EXPECT_FALSE(repo->recordCopy(a).has_value());
    EXPECT_TRUE(repo->recordCopy(stuck).has_value()) << "still listed, so it can be retried";
    EXPECT_TRUE(repo->recordCopy(live).has_value());
    EXPECT_TRUE(exists(notes(live)));
    EXPECT_EQ(runSync(repo->trash().listTrash()).size(), 1);
}

TEST_F(TrashTest, ChangesNeedAnUnlockedVaultAndListingAsks) {
    auto locked = makeRepo();
    for (auto op : std::initializer_list<std::function<void()>>{
             [&] { runSync(locked->trash().moveToTrash(QStringLiteral("a"))); },
             [&] { runSync(locked->trash().batchMoveToTrash({QStringLiteral("a")})); },
             [&] { runSync(locked->trash().restoreFromTrash(QStringLiteral("a"))); },
             [&] { runSync(locked->trash().deleteForever(QStringLiteral("a"))); },
             [&] { runSync(locked->trash().deleteAllTrashed()); }}) {
        EXPECT_EQ(failureCode(op), enc_errors::kLocked);
    }
    prompt.reasons.clear();
    answerNext(std::nullopt);
    EXPECT_TRUE(runSync(locked->trash().listTrash()).isEmpty());
    EXPECT_EQ(prompt.reasons, QStringList{QStringLiteral("Enter vault password to view trash")});
}
