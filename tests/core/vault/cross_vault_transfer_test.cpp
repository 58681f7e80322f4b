#include "core/vault/cross_vault_transfer.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/enc_store/vault_trash.h"
#include "services/file_service/file_service.h"
#include "support/helpers.h"
#include "support/json_text.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <csignal>

using namespace vault_test;

namespace {

const QString kSourcePw = QStringLiteral("source pw");
const QString kTargetPw = QStringLiteral("target pw");
const QByteArray kSticker = "sticker image bytes";

Json blocksDoc(const QString& id) {
    Json d = Json::object();
    d["format"] = "qvnote.primary";
    d["schema_version"] = 2;
    d["note_id"] = id.toStdString();
    d["meta"] = Json{{"title", "t"}, {"created_at", 1000}, {"updated_at", 1000}};
    d["doc"] = Json{{"root", Json::array({"b1", "b2", "b3"})},
                    {"blocks", Json{{"b1", Json{{"id", "b1"}, {"type", "paragraph"}, {"text", "one"}}},
                                    {"b2", Json{{"id", "b2"}, {"type", "paragraph"}, {"text", "two"}}},
                                    {"b3", Json{{"id", "b3"}, {"type", "paragraph"}, {"text", "three"}}}}}};
    d["meta"]["decorations"] = Json::array(
        {Json{{"anchor", Json{{"block_id", "b2"}}}, {"extras", Json{{"sha256", crypto_core::sha256Hex(kSticker).toStdString()}}}},
         Json{{"anchor", Json{{"block_id", "elsewhere"}}}}, 7});
    d["derived"] = Json{{"words", 3}};
    return d;
}


}  // namespace

class TransferTest : public VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        target = QDir(tmp.path()).filePath(QStringLiteral("target"));
        QDir().mkpath(target);
        {
            // The target vault exists with one note of its own.
            answerNext(kTargetPw);
            auto t = makeRepo();
            runSync(t->init(target));
            runSync(t->createNote(QStringLiteral("note"), {}, QStringLiteral("resident")));
        }
        repo = open(kSourcePw);
        const IndexRecord r = runSync(repo->createNote(QStringLiteral("meeting"), {QStringLiteral("work")},
                                                       QStringLiteral("Plan")));
        noteId = r.id;
        runSync(repo->writePrimaryJson(noteId, blocksDoc(noteId)));
        runSync(repo->attachments().saveAttachment("attached bytes", noteId, QStringLiteral("pic.png")));
        runSync(repo->blobs().writeDecorationBlob(crypto_core::sha256Hex(kSticker), kSticker));
    }

    std::shared_ptr<EncryptedRepo> openTarget() {
        answerNext(kTargetPw);
        auto t = makeRepo();
        runSync(t->init(target));
        return t;
    }

    QString target;
    std::shared_ptr<EncryptedRepo> repo;
    QString noteId;
};

TEST_F(TransferTest, ANoteArrivesWithNewIdsItsFilesAndItsDecorations) {
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const NoteTransferPackage p = runSync(CrossVaultTransfer::exportNoteFromCurrentVault(noteId));
    EXPECT_EQ(p.title, QStringLiteral("Plan"));
    EXPECT_EQ(p.kind, QStringLiteral("meeting"));
    EXPECT_EQ(p.attachmentData.value(QStringLiteral("pic.png")), QByteArray("attached bytes"));
    EXPECT_EQ(p.decorationBlobs.value(crypto_core::sha256Hex(kSticker)), kSticker);

    const SecureBytes mk = runSync(CrossVaultTransfer::verifyTargetVaultPassword(target, kTargetPw));
    const int snapshotsBefore = QDir(target + QStringLiteral("/.keyguard/index_snapshots")).entryList(QDir::Files).size();
    const QByteArray indexBefore = readBytes(target + QStringLiteral("/index.json.enc"));
    const ImportToVaultResult result = runSync(CrossVaultTransfer::importNoteToVault(p, false, mk, target));
    repo.reset();

    auto t = openTarget();
    const QList<IndexRecord> listed = runSync(t->list());
    ASSERT_EQ(listed.size(), 2);
    const IndexRecord& r = listed.first();
    EXPECT_EQ(r.id, result.noteId);
    EXPECT_NE(r.id, noteId);
    EXPECT_EQ(r.title, QStringLiteral("Plan"));
    EXPECT_EQ(r.tags, QStringList{QStringLiteral("work")});
    EXPECT_GE(r.created, before);
    EXPECT_EQ(r.created, r.updated);
    EXPECT_FALSE(r.hasNp);

    const Json d = *runSync(t->readPrimaryJson(r.id));
    EXPECT_EQ(d["note_id"], r.id.toStdString());
    EXPECT_TRUE(d["derived"].is_null());
    EXPECT_EQ(d["meta"]["created_at"], r.created);
    const Json& root = d["doc"]["root"];
    ASSERT_EQ(root.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string id = root[i];
        EXPECT_NE(id, "b" + std::to_string(i + 1));
        EXPECT_EQ(d["doc"]["blocks"][id]["id"], id);
        EXPECT_EQ(d["doc"]["blocks"][id]["text"], (std::vector<std::string>{"one", "two", "three"})[i]);
    }
    const Json& decos = d["meta"]["decorations"];
    ASSERT_EQ(decos.size(), 2u) << "the element that is not an object is left out";
    EXPECT_EQ(decos[0]["anchor"]["block_id"], root[1]);
    EXPECT_EQ(decos[1]["anchor"]["block_id"], "elsewhere");
    EXPECT_EQ(runSync(t->attachments().readAttachment(r.id, QStringLiteral("pic.png"))), QByteArray("attached bytes"));
    EXPECT_EQ(runSync(t->blobs().readDecorationBlob(crypto_core::sha256Hex(kSticker))), kSticker);

    // The previous index was kept as a snapshot of the target.
    const QStringList snaps = QDir(target + QStringLiteral("/.keyguard/index_snapshots")).entryList(QDir::Files);
    EXPECT_EQ(snaps.size(), snapshotsBefore + 1);
    bool found = false;
    for (const QString& s : snaps) found |= readBytes(target + QStringLiteral("/.keyguard/index_snapshots/") + s) == indexBefore;
    EXPECT_TRUE(found);
}

TEST_F(TransferTest, CreationDateAndTheSameImageTwice) {
    NoteTransferPackage p = runSync(CrossVaultTransfer::exportNoteFromCurrentVault(noteId));
    p.attachmentData.insert(QStringLiteral("deep/folder/doc.txt"), "nested");
    const SecureBytes mk = runSync(CrossVaultTransfer::verifyTargetVaultPassword(target, kTargetPw));
    runSync(CrossVaultTransfer::importNoteToVault(p, true, mk, target));
    const QString blob = target + QStringLiteral("/decoration_blobs/") + crypto_core::sha256Hex(kSticker) +
                         QStringLiteral(".png.enc.json");
    const QByteArray first = readBytes(blob);
    const ImportToVaultResult second = runSync(CrossVaultTransfer::importNoteToVault(p, true, mk, target));
    EXPECT_EQ(readBytes(blob), first);

    repo.reset();
    auto t = openTarget();
    const IndexRecord r = *t->recordCopy(second.noteId);
    EXPECT_EQ(r.created, p.createdMs);
    EXPECT_GT(r.updated, p.createdMs);
    const Json d = *runSync(t->readPrimaryJson(r.id));
    EXPECT_EQ(d["meta"]["created_at"], 1000);
    EXPECT_EQ(d["meta"]["updated_at"], r.updated);
    EXPECT_EQ(runSync(t->attachments().readAttachment(r.id, QStringLiteral("doc.txt"))), QByteArray("nested"));
}

TEST_F(TransferTest, ANotePasswordTravelsWithTheNote) {
    runSync(repo->notePasswords().setNotePassword(noteId, QStringLiteral("np"), QStringLiteral("hint")));
    FileService::instance().clearSessionCache(noteId);
    EXPECT_EQ(expectAppError([&] { runSync(CrossVaultTransfer::exportNoteFromCurrentVault(noteId)); }).code(),
              QStringLiteral("np_required"));

    FileService::instance().cacheNpPassword(noteId, QStringLiteral("np"));
    const NoteTransferPackage p = runSync(CrossVaultTransfer::exportNoteFromCurrentVault(noteId));
    FileService::instance().clearSessionCache(noteId);
    const SecureBytes mk = runSync(CrossVaultTransfer::verifyTargetVaultPassword(target, kTargetPw));
    const ImportToVaultResult result = runSync(CrossVaultTransfer::importNoteToVault(p, false, mk, target));

    repo.reset();
    auto t = openTarget();
    EXPECT_TRUE(t->notePasswords().noteHasNp(result.noteId));
    EXPECT_EQ(t->notePasswords().getNpHint(result.noteId), QStringLiteral("hint"));
    EXPECT_THROW(runSync(t->readPrimaryJson(result.noteId)), AppError);
    EXPECT_TRUE(runSync(t->readPrimaryJson(result.noteId, std::nullopt, QStringLiteral("np"))).has_value());
    EXPECT_EQ(runSync(t->attachments().readAttachment(result.noteId, QStringLiteral("pic.png"), QStringLiteral("np"))),
              QByteArray("attached bytes"));
}

TEST_F(TransferTest, TargetsThatCannotProveTheKeyAreRefusedBeforeAnythingIsWritten) {
    EXPECT_EQ(expectAppError([&] { runSync(CrossVaultTransfer::verifyTargetVaultPassword(target, QStringLiteral("no"))); }).en(),
              QStringLiteral("wrong_password"));
    const QString empty = QDir(tmp.path()).filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    EXPECT_FALSE(CrossVaultTransfer::isEncryptedVault(empty));
    EXPECT_EQ(expectAppError([&] { runSync(CrossVaultTransfer::verifyTargetVaultPassword(empty, kTargetPw)); }).en(),
              QStringLiteral("mk.json not found in target vault"));

    // mk.json without an index: no password can be proven there.
    writeBytes(empty + QStringLiteral("/mk.json"), readBytes(target + QStringLiteral("/mk.json")));
    EXPECT_TRUE(CrossVaultTransfer::isEncryptedVault(empty));
    for (const QString& pw : {kTargetPw, QStringLiteral("anything")}) {
        const AppError e = expectAppError([&] { runSync(CrossVaultTransfer::verifyTargetVaultPassword(empty, pw)); });
        EXPECT_EQ(e.code(), QStringLiteral("target_index_missing"));
        EXPECT_NE(e.zh(), e.en());
    }

    const NoteTransferPackage p = runSync(CrossVaultTransfer::exportNoteFromCurrentVault(noteId));
    const SecureBytes mk = runSync(CrossVaultTransfer::verifyTargetVaultPassword(target, kTargetPw));
    EXPECT_EQ(expectAppError([&] { runSync(CrossVaultTransfer::importNoteToVault(p, false, mk, empty)); }).code(),
              QStringLiteral("target_index_missing"));
    EXPECT_EQ(QDir(empty).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral(".keyguard"), QStringLiteral("mk.json")}));

    // The open vault would rewrite its index over the new record on its next save.
    for (const QString& open : {root, root + QStringLiteral("/.")}) {
        EXPECT_EQ(expectAppError([&] { runSync(CrossVaultTransfer::verifyTargetVaultPassword(open, kSourcePw)); }).code(),
                  QStringLiteral("target_is_open_vault"));
        EXPECT_EQ(expectAppError([&] { runSync(CrossVaultTransfer::importNoteToVault(p, false, mk, open)); }).code(),
                  QStringLiteral("target_is_open_vault"));
    }
    EXPECT_EQ(runSync(repo->list()).size(), 1);

    root = target;
    const auto before = folderState();
    const AppError e = expectAppError([&] { runSync(CrossVaultTransfer::importNoteToVault(p, false, crypto_core::randKey(), target)); });
    EXPECT_TRUE(e.en().startsWith(QStringLiteral("Cannot read target vault index: "))) << qPrintable(e.en());
    auto after = folderState();
    after.remove(QStringLiteral(".keyguard/index.lock"));
    EXPECT_EQ(after, before);
}

TEST_F(TransferTest, TrashedNotesDoNotLeaveAndLabelsComeFromTheSyncFolder) {
    runSync(repo->trash().moveToTrash(noteId));
    EXPECT_THROW(runSync(CrossVaultTransfer::exportNoteFromCurrentVault(noteId)), StateError);

    EXPECT_EQ(CrossVaultTransfer::readVaultLabel(target), QStringLiteral("target"));
    writeBytes(target + QStringLiteral("/.sync/vault.label"), "  Work notes \n");
    EXPECT_EQ(CrossVaultTransfer::readVaultLabel(target + QStringLiteral("/")), QStringLiteral("Work notes"));
    writeBytes(target + QStringLiteral("/.sync/vault.label"), "   ");
    EXPECT_EQ(CrossVaultTransfer::readVaultLabel(target), QStringLiteral("target"));
}

TEST(TransferReId, ADocumentWithoutBlocksKeepsItsDecorationsAsTheyAre) {
    Json d = parseJson(R"({"doc":{"root":["x"],"blocks":{}},"meta":{"decorations":[1,{"anchor":{"block_id":"x"}}]}})");
    EXPECT_EQ(CrossVaultTransfer::deepCopyAndReId(d), d);
    Json noDoc = parseJson(R"({"meta":{"decorations":[2]}})");
    EXPECT_EQ(CrossVaultTransfer::deepCopyAndReId(noDoc), noDoc);
}

TEST_F(TransferTest, AMoveKilledAtAnyPointLeavesEveryNoteInOneVaultOrBoth) {
    for (int i = 0; i < 24; ++i) {
        const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("N%1").arg(i)));
        runSync(repo->writePrimaryJson(r.id, blocksDoc(r.id)));
        runSync(repo->attachments().saveAttachment(QByteArray(20000, char('a' + i % 26)), r.id, QStringLiteral("pic.png")));
    }
    repo.reset();
    int killsMidWay = 0;
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        child.start(helperPath(QStringLiteral("transfer_kill_helper")), {root, target});
        ASSERT_TRUE(child.waitForStarted());
        child.write((kSourcePw + QLatin1Char('\n') + kTargetPw + QLatin1Char('\n')).toUtf8());
        child.closeWriteChannel();
        // Let a few notes go, then kill at a different point each round.
        int moved = -1;  // the "ready" line first
        QElapsedTimer waited;
        waited.start();
        while (moved < 2 + round * 3 && waited.elapsed() < 30000 && child.state() == QProcess::Running) {
            if (child.canReadLine() || child.waitForReadyRead(100)) {
                while (child.canReadLine()) {
                    child.readLine();
                    ++moved;
                }
            }
        }
        QThread::msleep(round * 7);
        if (child.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            ++killsMidWay;
        }
        child.waitForFinished();

        auto source = open(kSourcePw);
        auto t = openTarget();
        QSet<QString> arrived;
        for (const IndexRecord& r : runSync(t->list())) {
            arrived.insert(r.title);
            EXPECT_TRUE(runSync(t->readPrimaryJson(r.id)).has_value()) << "a listed note opens: " << r.title.toStdString();
        }
        for (const IndexRecord& r : source->allRecords()) {
            if (r.trashed) {
                EXPECT_TRUE(arrived.contains(r.title)) << "trashed before it arrived: " << r.title.toStdString();
            }
        }
        source.reset();
        t.reset();
    }
    EXPECT_GT(killsMidWay, 0) << "no kill landed while notes were moving";
}
