#include "core/sync/sync_apply.h"
#include "utils/bilingual.h"
#include "support/json_text.h"
#include "sync_round_driver.h"
#include "sync_test_fixture.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <functional>

using sync_test::RoundDriver;
using sync_test::SyncFixture;

namespace tessik::detail_sync_apply_test {

class ApplyTest : public SyncFixture {
protected:
    // The state after a first round of this device: every file agreed on.
    void agree() {
        RoundDriver(ctx).run();
        logs.clear();
        errors.clear();
        progress.clear();
        client->clearCalls();
    }
    // What another device did: its bytes on the remote and in the remote index.
    void remoteWrites(const QString& rel, const QByteArray& bytes, qint64 ts) {
        remote().files.insert(rel, bytes);
        Json doc = remoteIndex();
        doc["files"][rel.toStdString()] = Idx{ts, bytes.size(), sync_test::sha256Hex(bytes), false}.toJson();
        remote().index = runSync(codec->encodeAsync(doc));
    }
    void remoteDeletes(const QString& rel, qint64 ts) {
        remote().files.remove(rel);
        Json doc = remoteIndex();
        doc["files"][rel.toStdString()] = Idx::tombstone(ts).toJson();
        remote().index = runSync(codec->encodeAsync(doc));
    }
    static QString textOf(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList conflictFiles() const { return QDir(path(QStringLiteral("conflicts"))).entryList(QDir::Files); }
    QList<ConflictRecord> records() { return runSync(ConflictStore(vault).loadConflicts()); }
    // Every file under the temporary folder that is not inside the vault.
    QStringList filesOutsideTheVault() const {
        QStringList out;
        QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (!p.startsWith(vault + QLatin1Char('/'))) out << p;
        }
        return out;
    }
    // A changed note and a new one, each turned by `turn` between the scan
    // and its upload: neither goes up, the remote keeps the note's entry and
    // never hears of the new one.
    void turnBothBeforeTheirUpload(const std::function<void(const QString& rel)>& turn) {
        write(QStringLiteral("notes/a.json.enc"), "a");
        agree();
        const Json before = remoteIndex()["files"]["notes/a.json.enc"];
        write(QStringLiteral("notes/a.json.enc"), "a changed");
        write(QStringLiteral("notes/fresh.json.enc"), "fresh");
        client->setHook([&turn](const QString& op, const QString&) {
            if (op != QLatin1String("readIndex")) return;
            for (const QString& rel : {QStringLiteral("notes/a.json.enc"), QStringLiteral("notes/fresh.json.enc")}) turn(rel);
        });
        RoundDriver(ctx).run();
        client->setHook({});
        EXPECT_TRUE(client->calls().filter(QStringLiteral("upload")).isEmpty());
        const Json files = remoteIndex()["files"];
        EXPECT_EQ(files["notes/a.json.enc"], before);
        EXPECT_FALSE(files.contains("notes/fresh.json.enc"));
        EXPECT_EQ(progress.back()[2], 2);
    }
};

// A backend whose upload is followed, before it returns, by whatever a test
// makes of it: a save landing while the request is out.
class AfterUploadClient : public MemorySyncClient {
public:
    std::function<void(const QString&)> afterUpload;
    QCoro::Task<void> uploadFile(QString vaultId, QString relativePath, QString localFile) override {
        co_await MemorySyncClient::uploadFile(std::move(vaultId), relativePath, std::move(localFile));
        if (afterUpload) afterUpload(relativePath);
    }
    QCoro::Task<void> uploadBytes(QString vaultId, QString relativePath, QByteArray bytes) override {
        co_await MemorySyncClient::uploadBytes(std::move(vaultId), relativePath, std::move(bytes));
        if (afterUpload) afterUpload(relativePath);
    }
};

}  // namespace tessik::detail_sync_apply_test

using tessik::detail_sync_apply_test::AfterUploadClient;
using tessik::detail_sync_apply_test::ApplyTest;

TEST(SyncApplyNames, ConflictCopyNames) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"tag_graph_v2.json", "tag_graph_v2.17.json"},
        {"notes/abc.json.enc", "notes_abc.json.17.enc"},
        {"notes/sub/x.md", "notes_sub_x.17.md"},
        {"notes/README", "notes_README.17"},
        {"resources/.env", "resources_.17.env"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SyncApply::conflictCopyName(QString::fromLatin1(c.path), 17), QString::fromLatin1(c.name));
    }
}

TEST_F(ApplyTest, EachActionMovesItsFilesAndSaysSo) {
    write(QStringLiteral("notes/keep.json.enc"), "keep");
    write(QStringLiteral("notes/old.json.enc"), "old");
    write(QStringLiteral("notes/gone.json.enc"), "gone");
    write(QStringLiteral("history/gone/1.hist.enc"), "h");
    write(QStringLiteral("resources/both.txt"), "base");
    write(QStringLiteral("notes/mine.json.enc"), "mine");
    agree();

    remoteWrites(QStringLiteral("notes/old.json.enc"), "newer there", kNow);
    remoteWrites(QStringLiteral("notes/theirs.json.enc"), "theirs", kNow);
    remoteDeletes(QStringLiteral("notes/gone.json.enc"), kNow - 1000);
    remoteWrites(QStringLiteral("resources/both.txt"), "edited there", kNow);
    write(QStringLiteral("resources/both.txt"), "edited here");
    write(QStringLiteral("notes/new.json.enc"), "new here");
    QFile::remove(path(QStringLiteral("notes/mine.json.enc")));

    const MergeResult result = RoundDriver(ctx).run();

    EXPECT_EQ(read(QStringLiteral("notes/old.json.enc")), "newer there");
    EXPECT_EQ(read(QStringLiteral("notes/theirs.json.enc")), "theirs");
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/new.json.enc")), "new here");
    // A remote deletion: the file goes to the backup folder and its history with it.
    EXPECT_FALSE(exists(QStringLiteral("notes/gone.json.enc")));
    EXPECT_EQ(read(QStringLiteral("tessiknotesBackups/notes/gone.json.enc.deleted_%1").arg(kNow - 1000)), "gone");
    EXPECT_FALSE(exists(QStringLiteral("history/gone")));
    // A local deletion reaches the remote.
    EXPECT_FALSE(remote().files.contains(QStringLiteral("notes/mine.json.enc")));
    // Both changed: the local version stays in "conflicts" with its record, the remote one takes its place.
    EXPECT_EQ(read(QStringLiteral("resources/both.txt")), "edited there");
    const QString copyName = QStringLiteral("resources_both.%1.txt").arg(kNow);
    EXPECT_EQ(conflictFiles(), QStringList{copyName});
    EXPECT_EQ(read(QStringLiteral("conflicts/") + copyName), "edited here");
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records()[0].originalPath, QStringLiteral("resources/both.txt"));
    EXPECT_EQ(records()[0].conflictPath, path(QStringLiteral("conflicts/") + copyName));
    EXPECT_FALSE(records()[0].resolved);

    QStringList expected = {
        QStringLiteral("↓ notes/old.json.enc"),
        QStringLiteral("🗑 Local file moved to trash notes/gone.json.enc"),
        QStringLiteral("⚠ Conflict: local copy saved to conflicts/") + copyName,
        QStringLiteral("↓ resources/both.txt (conflict: downloaded remote version)"),
        QStringLiteral("🗑 Remote file deleted notes/mine.json.enc"),
        QStringLiteral("↑ notes/new.json.enc"),
        QStringLiteral("↓ notes/theirs.json.enc"),
    };
    // Paths are handled in the order the scan met them; each says what happened to it.
    QStringList said = logs.filter(QRegularExpression(QStringLiteral("^(↓|↑|🗑|⚠|🔀)")));
    said.sort();
    expected.sort();
    EXPECT_EQ(said, expected);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
    // Planned: 1 upload, 3 downloads (two downloads and the conflict); each counted as done.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), (std::array<int, 4>{1, 3, 0, 0}));
    EXPECT_EQ(progress.back(), (std::array<int, 4>{1, 3, 1, 3}));

    // The new index and base say the same as the files.
    const Json files = remoteIndex()["files"];
    EXPECT_EQ(files["notes/old.json.enc"]["hash"], sync_test::sha256Hex("newer there").toStdString());
    EXPECT_EQ(files["notes/mine.json.enc"]["deleted"], true);
    EXPECT_EQ(result.find(QStringLiteral("notes/gone.json.enc"))->action, MergeAction::delete_);

    // A second round finds nothing to do.
    logs.clear();
    client->clearCalls();
    RoundDriver(ctx).run();
    EXPECT_TRUE(logs.filter(QRegularExpression(QStringLiteral("^(↓|↑|🗑|⚠|🔀)"))).isEmpty()) << qPrintable(logs.join('\n'));
    EXPECT_TRUE(client->calls().filter(QRegularExpression(QStringLiteral("^(upload|download|delete) "))).isEmpty());
}

// Trashed on the other device: the note leaves "notes" here too, but its
// history stays with it, as it does where it was trashed.
TEST_F(ApplyTest, ANoteTrashedOnTheOtherDeviceKeepsItsHistory) {
    write(QStringLiteral("notes/kept.json.enc"), "kept");
    write(QStringLiteral("history/kept/1.hist.enc"), "h");
    agree();
    remoteDeletes(QStringLiteral("notes/kept.json.enc"), kNow - 1000);
    remoteWrites(QStringLiteral(".trash/kept.json.enc"), "kept", kNow - 1000);

    RoundDriver(ctx).run();

    EXPECT_FALSE(exists(QStringLiteral("notes/kept.json.enc")));
    EXPECT_EQ(read(QStringLiteral(".trash/kept.json.enc")), "kept");
    EXPECT_EQ(read(QStringLiteral("history/kept/1.hist.enc")), "h");
}

TEST_F(ApplyTest, MessagesFollowTheInterfaceLanguageAndKeepTheirTypeMarks) {
    write(QStringLiteral("notes/gone.json.enc"), "gone");
    write(QStringLiteral("resources/both.txt"), "base");
    agree();
    remoteDeletes(QStringLiteral("notes/gone.json.enc"), kNow);
    remoteWrites(QStringLiteral("resources/both.txt"), "there", kNow);
    write(QStringLiteral("resources/both.txt"), "here");
    setInterfaceChinese(true);
    RoundDriver(ctx).run();
    setInterfaceChinese(false);
    QStringList said = logs.filter(QRegularExpression(QStringLiteral("^(↓|↑|🗑|⚠|🔀)")));
    said.sort();
    QStringList expected = {
        QStringLiteral("🗑 本地已移入回收站 notes/gone.json.enc"),
        QStringLiteral("⚠ 冲突：本地已留副本 conflicts/resources_both.%1.txt").arg(kNow),
        QStringLiteral("↓ resources/both.txt (冲突：已下载远端版本)"),
    };
    expected.sort();
    EXPECT_EQ(said, expected);
}

TEST_F(ApplyTest, AFailedUploadStopsTheApplyAndWritesNoIndex) {
    write(QStringLiteral("notes/a.json.enc"), "a");
    agree();
    const QByteArray indexBefore = *remote().index;
    const QByteArray baseBefore = read(QStringLiteral(".sync/index.base.json"));
    write(QStringLiteral("notes/b.json.enc"), "b");
    write(QStringLiteral("notes/c.json.enc"), "c");
    int uploads = 0;
    client->setHook([&uploads](const QString& op, const QString& p) {
        if (op == QLatin1String("upload") && ++uploads == 1) {
            throw HttpException(QStringLiteral("PUT %1 => 503 (Service Unavailable)").arg(p));
        }
    });
    EXPECT_THROW(RoundDriver(ctx).run(), HttpException);
    // Later paths were not touched, and neither index changed.
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(*remote().index, indexBefore);
    EXPECT_EQ(read(QStringLiteral(".sync/index.base.json")), baseBefore);

    // The next round starts again from the unchanged base.
    client->setHook({});
    RoundDriver(ctx).run();
    EXPECT_TRUE(remote().files.contains(QStringLiteral("notes/b.json.enc")));
    EXPECT_TRUE(remote().files.contains(QStringLiteral("notes/c.json.enc")));
}

TEST_F(ApplyTest, AMissingRemoteFileIsPassedOverOnEveryBackend) {
    write(QStringLiteral("notes/a.json.enc"), "a");
    agree();
    remoteWrites(QStringLiteral("notes/lost.json.enc"), "lost", kNow);
    remote().files.remove(QStringLiteral("notes/lost.json.enc"));
    RoundDriver(ctx).run();
    EXPECT_EQ(logs.filter(QStringLiteral("⚠ notes/lost.json.enc: remote file not found, skipped")).size(), 1);
    EXPECT_FALSE(exists(QStringLiteral("notes/lost.json.enc")));
    EXPECT_EQ(progress.back()[3], 1);

    // A WebDAV-style "404" is the same.
    remoteWrites(QStringLiteral("notes/lost2.json.enc"), "lost", kNow);
    client->setHook([](const QString& op, const QString& p) {
        if (op == QLatin1String("download") && p.contains(QLatin1String("lost2"))) {
            throw HttpException(QStringLiteral("GET lost2 => 404 (Not Found)"));
        }
    });
    logs.clear();
    RoundDriver(ctx).run();
    EXPECT_EQ(logs.filter(QStringLiteral("lost2.json.enc: remote file not found, skipped")).size(), 1);
}

TEST_F(ApplyTest, ASaveLandingDuringTheRoundSurvivesAsAConflictCopy) {
    write(QStringLiteral("notes/a.json.enc"), "scanned");
    agree();
    remoteWrites(QStringLiteral("notes/a.json.enc"), "from the other device", kNow);
    // The editor saves after the scan, while the download runs.
    client->setHook([this](const QString& op, const QString& p) {
        if (op == QLatin1String("download") && p == QLatin1String("notes/a.json.enc")) {
            write(QStringLiteral("notes/a.json.enc"), "saved during the round");
        }
    });
    RoundDriver(ctx).run();
    EXPECT_EQ(read(QStringLiteral("notes/a.json.enc")), "from the other device");
    ASSERT_EQ(conflictFiles().size(), 1);
    EXPECT_EQ(read(QStringLiteral("conflicts/") + conflictFiles()[0]), "saved during the round");
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records()[0].originalPath, QStringLiteral("notes/a.json.enc"));
}

// An open note's editor writes what it has typed before the round replaces
// the note, and shows the replaced note right after; typing that reached the
// file after the scan is merged with the download, not set aside.
TEST_F(ApplyTest, AnOpenEditorsTypingIsWrittenFirstMergedWithADownloadAndShownAtOnce) {
    write(QStringLiteral("notes/a.json.enc"), "base");
    write(QStringLiteral("attachments/p.bin"), "picture");
    agree();
    remoteWrites(QStringLiteral("notes/a.json.enc"), "remote", kNow);
    remoteWrites(QStringLiteral("attachments/p.bin"), "picture 2", kNow);
    QStringList calls;
    QByteArray typed;  // what the open editor has not written yet
    ctx->callbacks.beforeNoteReplaced = [&](QString rel) -> QCoro::Task<void> {
        calls << QStringLiteral("before ") + rel;
        if (!typed.isEmpty()) write(rel, std::exchange(typed, {}));
        co_return;
    };
    ctx->callbacks.afterNoteReplaced = [&](QString rel) -> QCoro::Task<void> {
        calls << QStringLiteral("after ") + rel + QStringLiteral(": ") + textOf(path(rel));
        co_return;
    };
    ctx->callbacks.onBlockLevelMerge = [](QString, QString l, QString r,
                                          std::optional<QString>) -> QCoro::Task<std::optional<BlockMergeOutcome>> {
        BlockMergeOutcome out;
        out.merged = (textOf(l) + QLatin1Char('+') + textOf(r)).toUtf8();
        co_return out;
    };
    RoundDriver(ctx).run();
    EXPECT_EQ(calls, QStringList({"before notes/a.json.enc", "after notes/a.json.enc: remote"}));
    EXPECT_EQ(read(QStringLiteral("attachments/p.bin")), "picture 2");

    remoteWrites(QStringLiteral("notes/a.json.enc"), "remote 2", kNow + 1);
    clock->advanceMs(5);
    typed = "typed";
    calls.clear();
    RoundDriver(ctx).run();
    EXPECT_EQ(read(QStringLiteral("notes/a.json.enc")), "typed+remote 2");
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/a.json.enc")), "typed+remote 2");
    EXPECT_TRUE(conflictFiles().isEmpty()) << qPrintable(conflictFiles().join(','));
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last(), QStringLiteral("after notes/a.json.enc: typed+remote 2"));
    EXPECT_EQ(calls.filter(QStringLiteral("after ")).size(), 1) << qPrintable(calls.join(" | "));
}

TEST_F(ApplyTest, AnUploadWhoseFileVanishedKeepsTheRemoteEntry) {
    turnBothBeforeTheirUpload([this](const QString& rel) { QFile::remove(path(rel)); });
}

TEST_F(ApplyTest, AnUploadOfAFileStillBeingWrittenWaitsForTheNextRound) {
    // Both become files whose bytes never match their stat, as one being
    // written does.
    turnBothBeforeTheirUpload([this](const QString& rel) {
        QFile::remove(path(rel));
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/status"), path(rel)));
    });
    EXPECT_EQ(logs.filter(QStringLiteral("changed during this round; kept for the next round")).size(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ApplyTest, AMergedFileSavedDuringItsUploadIsRecordedAsTheVersionSent) {
    // The merged file goes up, then a save lands before the round records
    // it: the index names what went up, and the next round sends the save.
    struct Case {
        const char* what;
        QString path;
        QByteArray base, local, remote;
    };
    const std::vector<Case> cases = {
        {"a note's blocks", QStringLiteral("notes/n.json.enc"), "base", "local edit", "remote edit"},
        {"the tag graph", QStringLiteral("tag_graph_v2.json"), R"({"version":3,"tags":{"a":{"tag_id":"a"}}})",
         R"({"version":3,"tags":{"a":{"tag_id":"a","name":"A"}}})",
         R"({"version":3,"tags":{"a":{"tag_id":"a"},"b":{"tag_id":"b"}}})"},
    };
    auto saving = std::make_shared<AfterUploadClient>();
    client = saving;
    ctx->client = saving;
    ctx->callbacks.onBlockLevelMerge = [](QString, QString, QString,
                                          std::optional<QString>) -> QCoro::Task<std::optional<BlockMergeOutcome>> {
        BlockMergeOutcome out;
        out.merged = "merged";
        out.loser = MergeLoser::none;
        co_return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.path, c.base);
        agree();
        write(c.path, c.local);
        remoteWrites(c.path, c.remote, kNow);
        clock->advanceMs(5);
        const QByteArray later = QByteArray("saved during the upload of ") + c.what;
        saving->afterUpload = [&](const QString& rel) {
            if (rel == c.path) write(c.path, later);
        };
        RoundDriver(ctx).run();
        saving->afterUpload = {};
        const QByteArray sent = remote().files.value(c.path);
        EXPECT_NE(sent, later);
        EXPECT_NE(sent, c.remote);
        EXPECT_EQ(remoteIndex()["files"][c.path.toStdString()]["hash"], sync_test::sha256Hex(sent).toStdString());
        EXPECT_EQ(read(c.path), later);
        RoundDriver(ctx).run();
        EXPECT_EQ(remote().files.value(c.path), later);
        EXPECT_EQ(remoteIndex()["files"][c.path.toStdString()]["hash"], sync_test::sha256Hex(later).toStdString());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ApplyTest, ARebuiltRemoteViewDeletesNothing) {
    write(QStringLiteral("notes/a.json.enc"), "a");
    write(QStringLiteral("notes/attachments/a/img.png.enc"), "img");
    write(QStringLiteral("tag_graph_v2.json"), R"({"version":3,"tags":{}})");
    write(QStringLiteral("reminders/r.json"), "r");
    ctx->syncReminders = true;
    client->setListsFolders(false);  // a files-only backend: the attachment's sub-folder is not listed
    agree();
    // The remote index is lost; the files stay.
    remote().index.reset();
    RoundDriver(ctx).run();
    for (const char* p : {"notes/a.json.enc", "notes/attachments/a/img.png.enc", "tag_graph_v2.json",
                          "reminders/r.json"}) {
        EXPECT_TRUE(exists(QString::fromLatin1(p))) << p;
        EXPECT_TRUE(remote().files.contains(QString::fromLatin1(p))) << p;
    }
    EXPECT_FALSE(exists(QStringLiteral("tessiknotesBackups")));
    EXPECT_TRUE(client->calls().filter(QStringLiteral("delete ")).isEmpty());
    // And the index written from it is whole again.
    EXPECT_EQ(remoteIndex()["files"].size(), 4u);
}

TEST_F(ApplyTest, AnIndexKeyThatLeavesTheVaultWritesNothingOutsideIt) {
    // A plain index as someone without the key could write it; its entries
    // point above the vault and the remote holds bytes for them.
    remote().files.insert(QStringLiteral("../escaped.txt"), "owned");
    remote().files.insert(QStringLiteral("notes/../../escaped2.txt"), "owned");
    remote().files.insert(QStringLiteral("notes/a.json.enc"), "a");
    remote().index = QByteArray(R"({"files":{"../escaped.txt":{"ts":1,"size":5,"hash":"x"},)"
                                R"("notes/../../escaped2.txt":{"ts":1,"size":5,"hash":"x"},)"
                                R"("notes/a.json.enc":{"ts":1,"size":1,"hash":")") +
                     sync_test::sha256Hex("a").toLatin1() + QByteArray(R"("}}})");
    const QStringList before = filesOutsideTheVault();
    RoundDriver(ctx).run();
    EXPECT_EQ(filesOutsideTheVault(), before);
    EXPECT_EQ(read(QStringLiteral("notes/a.json.enc")), "a");
    EXPECT_EQ(logs.filter(QStringLiteral("leaves the vault")).size(), 2);
}

TEST_F(ApplyTest, AStopBetweenPathsEndsTheApplyQuietly) {
    write(QStringLiteral("notes/a.json.enc"), "a");
    write(QStringLiteral("notes/b.json.enc"), "b");
    int uploads = 0;
    client->setHook([&](const QString& op, const QString&) { uploads += op == QLatin1String("upload"); });
    ctx->stopRequested = [&] { return uploads >= 1; };
    RoundDriver(ctx).run();
    EXPECT_EQ(uploads, 1);
}

TEST_F(ApplyTest, BaseCopiesOfNotesFollowTheResult) {
    write(QStringLiteral("notes/a.json.enc"), "a");
    write(QStringLiteral("notes/b.json.enc"), "b");
    write(QStringLiteral("resources/r.bin"), "r");
    agree();
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "a");
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/b.json.enc")), "b");
    EXPECT_FALSE(exists(QStringLiteral(".sync/base_notes/r.bin")));
    QFile::remove(path(QStringLiteral("notes/b.json.enc")));
    write(QStringLiteral("notes/a.json.enc"), "a2");
    RoundDriver(ctx).run();
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "a2");
    EXPECT_FALSE(exists(QStringLiteral(".sync/base_notes/b.json.enc")));
}

// Copies made while the apply runs replace the old ones only once it is done,
// and only for notes it left as they were when copied.
TEST_F(ApplyTest, StagedBaseCopiesReplaceTheOldOnesOnlyWhenSaved) {
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    write(QStringLiteral("notes/b.json.enc"), "beta");
    write(QStringLiteral("notes/c.json.enc"), "gamma");
    agree();
    write(QStringLiteral("notes/a.json.enc"), "alpha, edited");
    write(QStringLiteral("notes/b.json.enc"), "beta, edited");
    write(QStringLiteral("notes/c.json.enc"), "gamma, edited");
    RoundDriver d(ctx);
    const IdxMap scanned = runSync(d.scans->scanLocalAsIndex(runSync(d.files->readBaseIndex())));
    MergeResult result;
    for (const auto& [p, idx] : scanned) result.insert(p, MergeEntry{idx, MergeAction::upload});
    auto modified = [this](const QString& rel) {
        return QFileInfo(path(rel)).fileTime(QFileDevice::FileModificationTime);
    };
    const QStringList copies{QStringLiteral("a.json.enc"), QStringLiteral("b.json.enc"), QStringLiteral("c.json.enc")};
    auto baseFolder = [this] {
        return QDir(path(QStringLiteral(".sync/base_notes"))).entryList(QDir::Files | QDir::Hidden);
    };

    // An apply that fails: the copies it had are what stays.
    SyncApply::discardBaseNotes(runSync(d.apply->stageBaseNotes(result, scanned)));
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "alpha");
    EXPECT_EQ(baseFolder(), copies);

    const auto staged = runSync(d.apply->stageBaseNotes(result, scanned));
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "alpha");
    // Saved again after its copy was made: the copy is still the agreed version.
    write(QStringLiteral("notes/b.json.enc"), "beta, saved again");
    // Gone before its upload, which then keeps the remote's entry.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("notes/c.json.enc"))));
    result.insert(QStringLiteral("notes/c.json.enc"), MergeEntry{*runSync(d.files->readBaseIndex()).find(
                                                                     QStringLiteral("notes/c.json.enc")),
                                                                 MergeAction::noop});
    runSync(d.apply->saveBaseNotes(result, scanned, staged));
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "alpha, edited");
    EXPECT_EQ(modified(QStringLiteral(".sync/base_notes/a.json.enc")), modified(QStringLiteral("notes/a.json.enc")));
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/b.json.enc")), "beta, edited");
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/c.json.enc")), "gamma");
    EXPECT_EQ(baseFolder(), copies);
}

// The ancestor of a later block merge: a note saved again after the round
// saw it keeps the copy it had rather than pass its new blocks off as agreed.
TEST_F(ApplyTest, ABaseCopyIsOnlyEverTheAgreedVersion) {
    write(QStringLiteral("notes/e.json.enc"), "one");
    agree();
    write(QStringLiteral("notes/e.json.enc"), "two");
    RoundDriver d(ctx);
    const IdxMap scanned = runSync(d.scans->scanLocalAsIndex(runSync(d.files->readBaseIndex())));
    MergeResult result;
    for (const auto& [p, idx] : scanned) result.insert(p, MergeEntry{idx, MergeAction::upload});
    write(QStringLiteral("notes/e.json.enc"), "three, saved after the scan");
    runSync(d.apply->saveBaseNotes(result, scanned));
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/e.json.enc")), "one");
    // The next round, which agrees on the new version, copies it.
    RoundDriver(ctx).run();
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/e.json.enc")), "three, saved after the scan");
}

// A base copy carries its note's size and time, which is what lets a round
// skip reading it; anything else is checked against the agreed bytes.
TEST_F(ApplyTest, ABaseCopyNotStampedByItsNoteIsCheckedAndMended) {
    write(QStringLiteral("notes/a.json.enc"), "alpha");
    agree();
    const QString note = path(QStringLiteral("notes/a.json.enc"));
    const QString base = path(QStringLiteral(".sync/base_notes/a.json.enc"));
    auto modified = [](const QString& p) { return QFileInfo(p).fileTime(QFileDevice::FileModificationTime); };
    EXPECT_EQ(modified(base), modified(note));

    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    auto setModified = [](const QString& p, const QDateTime& t) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    };
    // Other bytes of the same size: replaced by the agreed version.
    write(QStringLiteral(".sync/base_notes/a.json.enc"), "omega");
    setModified(base, old);
    RoundDriver(ctx).run();
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "alpha");
    EXPECT_EQ(modified(base), modified(note));

    // The agreed bytes without the stamp (an older copy): kept, and stamped.
    setModified(base, old);
    RoundDriver(ctx).run();
    EXPECT_EQ(read(QStringLiteral(".sync/base_notes/a.json.enc")), "alpha");
    EXPECT_EQ(modified(base), modified(note));
}

TEST_F(ApplyTest, ConflictingNotesGoThroughTheBlockMergeFirst) {
    write(QStringLiteral("notes/n.json.enc"), "base");
    agree();
    write(QStringLiteral("notes/n.json.enc"), "local edit");
    remoteWrites(QStringLiteral("notes/n.json.enc"), "remote edit", kNow);

    struct Call {
        QString path, local, remote;
        std::optional<QString> base;
    };
    std::vector<Call> calls;
    MergeLoser loser = MergeLoser::local;
    ctx->callbacks.onBlockLevelMerge = [&](QString p, QString l, QString r,
                                           std::optional<QString> b) -> QCoro::Task<std::optional<BlockMergeOutcome>> {
        Call call{p, textOf(l), textOf(r), std::nullopt};
        if (b) call.base = textOf(*b);
        calls.push_back(call);
        BlockMergeOutcome out;
        out.merged = "merged";
        out.loser = loser;
        out.resolvedConflictCount = 1;
        co_return out;
    };
    RoundDriver(ctx).run();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, QStringLiteral("notes/n.json.enc"));
    EXPECT_EQ(calls[0].local, QStringLiteral("local edit"));
    EXPECT_EQ(calls[0].remote, QStringLiteral("remote edit"));
    EXPECT_EQ(calls[0].base, QStringLiteral("base"));
    EXPECT_EQ(read(QStringLiteral("notes/n.json.enc")), "merged");
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/n.json.enc")), "merged");
    EXPECT_EQ(logs.filter(QStringLiteral("🔀 notes/n.json.enc (block-level merge succeeded)")).size(), 1);
    // The losing version is kept with its record.
    ASSERT_EQ(conflictFiles().size(), 1);
    EXPECT_EQ(read(QStringLiteral("conflicts/") + conflictFiles()[0]), "local edit");
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(remoteIndex()["files"]["notes/n.json.enc"]["hash"], sync_test::sha256Hex("merged").toStdString());
    EXPECT_FALSE(exists(QStringLiteral(".sync/merge_tmp/n.json.enc")));

    // A merge that would drop the remote side's block is not taken: the copy
    // holds the local version, the remote one takes the file's place and
    // nothing goes up, so the record tells the sides as they are.
    write(QStringLiteral("notes/n.json.enc"), "local edit 2");
    remoteWrites(QStringLiteral("notes/n.json.enc"), "remote edit 2", kNow + 1);
    clock->advanceMs(5);
    loser = MergeLoser::remote;
    logs.clear();
    RoundDriver(ctx).run();
    ASSERT_EQ(records().size(), 2);
    EXPECT_EQ(records()[1].originalPath, QStringLiteral("notes/n.json.enc"));
    QFile second(records()[1].conflictPath);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "local edit 2");
    EXPECT_EQ(read(QStringLiteral("notes/n.json.enc")), "remote edit 2");
    EXPECT_EQ(remote().files.value(QStringLiteral("notes/n.json.enc")), "remote edit 2");
    EXPECT_EQ(logs.filter(QStringLiteral("🔀")).size(), 0) << logs.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logs.filter(QStringLiteral("remote copy")).size(), 0);
    EXPECT_EQ(logs.filter(QStringLiteral("⚠ Conflict: local copy saved to conflicts/")).size(), 1);
    EXPECT_EQ(logs.filter(QStringLiteral("↓ notes/n.json.enc (conflict: downloaded remote version)")).size(), 1);
    EXPECT_FALSE(exists(QStringLiteral(".sync/merge_tmp/n.json.enc")));
}

TEST_F(ApplyTest, ANoteTheBlockMergeCannotTakeBecomesAConflictCopy) {
    write(QStringLiteral("notes/n.json.enc"), "base");
    agree();
    write(QStringLiteral("notes/n.json.enc"), "local edit");
    remoteWrites(QStringLiteral("notes/n.json.enc"), "remote edit", kNow);
    ctx->callbacks.onBlockLevelMerge = [](QString, QString, QString,
                                          std::optional<QString>) -> QCoro::Task<std::optional<BlockMergeOutcome>> {
        co_return std::nullopt;  // a note with a note password
    };
    RoundDriver(ctx).run();
    EXPECT_EQ(read(QStringLiteral("notes/n.json.enc")), "remote edit");
    ASSERT_EQ(conflictFiles().size(), 1);
    EXPECT_EQ(read(QStringLiteral("conflicts/") + conflictFiles()[0]), "local edit");

    // A save during the merge makes the merge step back to the conflict copy.
    write(QStringLiteral("notes/n.json.enc"), "local edit 2");
    remoteWrites(QStringLiteral("notes/n.json.enc"), "remote edit 2", kNow + 1);
    clock->advanceMs(5);
    ctx->callbacks.onBlockLevelMerge = [this](QString, QString, QString,
                                              std::optional<QString>) -> QCoro::Task<std::optional<BlockMergeOutcome>> {
        write(QStringLiteral("notes/n.json.enc"), "saved while merging");
        BlockMergeOutcome out;
        out.merged = "merged";
        co_return out;
    };
    logs.clear();
    RoundDriver(ctx).run();
    EXPECT_EQ(read(QStringLiteral("notes/n.json.enc")), "remote edit 2");
    EXPECT_EQ(logs.filter(QStringLiteral("[BlockMerge] notes/n.json.enc merge attempt failed")).size(), 1);
    QStringList kept;
    for (const QString& name : conflictFiles()) kept << QString::fromUtf8(read(QStringLiteral("conflicts/") + name));
    EXPECT_TRUE(kept.contains(QStringLiteral("saved while merging"))) << qPrintable(kept.join(','));
}

TEST_F(ApplyTest, TagFilesChangedOnBothSidesAreMergedNotCopied) {
    write(QStringLiteral("tag_graph_v2.json"),
          R"({"version":3,"tags":{"a":{"tag_id":"a","name":"A"},"b":{"tag_id":"b","name":"B"}},"inference_version":1})");
    agree();
    EXPECT_TRUE(exists(QStringLiteral(".sync/base_tags/tag_graph_v2.json")));
    write(QStringLiteral("tag_graph_v2.json"),
          R"({"version":3,"tags":{"a":{"tag_id":"a","name":"A here"},"b":{"tag_id":"b","name":"B"}},"inference_version":1})");
    remoteWrites(QStringLiteral("tag_graph_v2.json"),
                 R"({"version":3,"tags":{"a":{"tag_id":"a","name":"A"},"b":{"tag_id":"b","name":"B there"},"c":{"tag_id":"c"}},"inference_version":1})",
                 kNow);
    RoundDriver(ctx).run();
    const QByteArray merged =
        R"({"version":3,"tags":{"a":{"tag_id":"a","name":"A here"},"b":{"tag_id":"b","name":"B there"},"c":{"tag_id":"c"}},"inference_version":1})";
    EXPECT_EQ(read(QStringLiteral("tag_graph_v2.json")), merged);
    EXPECT_EQ(remote().files.value(QStringLiteral("tag_graph_v2.json")), merged);
    EXPECT_EQ(read(QStringLiteral(".sync/base_tags/tag_graph_v2.json")), merged);
    EXPECT_EQ(logs.filter(QStringLiteral("🔀 tag_graph_v2.json (tag merge: 1 added, 2 auto, 0 LWW)")).size(), 1);
    EXPECT_TRUE(conflictFiles().isEmpty());

    // A local file that is not JSON cannot be merged: conflict copy and the remote version.
    write(QStringLiteral("tag_graph_v2.json"), "not json");
    remoteWrites(QStringLiteral("tag_graph_v2.json"), R"({"version":3,"tags":{}})", kNow + 1);
    logs.clear();
    RoundDriver(ctx).run();
    EXPECT_EQ(read(QStringLiteral("tag_graph_v2.json")), R"({"version":3,"tags":{}})");
    EXPECT_EQ(logs.filter(QStringLiteral("[TagMerge] tag_graph_v2.json merge failed")).size(), 1);
    ASSERT_EQ(conflictFiles().size(), 1);
    EXPECT_EQ(read(QStringLiteral("conflicts/") + conflictFiles()[0]), "not json");
}

// The integrity check moved a note's files to quarantine: the round does not
// take them for deleted here, so the other devices keep the note, and a newer
// version of it from them comes back.
TEST_F(ApplyTest, AQuarantinedNoteIsNotDeletedAndANewerOneComesBack) {
    const QString note = QStringLiteral("notes/n1.json.enc");
    const QString picture = QStringLiteral("notes/attachments/n1/pic.png.enc");
    write(note, "note");
    write(picture, "pic");
    write(QStringLiteral("notes/gone.json.enc"), "gone");
    agree();
    for (const QString& rel : {note, picture}) {
        const QString kept = path(QStringLiteral(".quarantine/20270101T000000/n1/") + QFileInfo(rel).fileName());
        QDir().mkpath(QFileInfo(kept).absolutePath());
        ASSERT_TRUE(QFile::rename(path(rel), kept));
    }
    // A note deleted here the ordinary way goes everywhere.
    QFile::remove(path(QStringLiteral("notes/gone.json.enc")));
    RoundDriver(ctx).run();
    EXPECT_EQ(remote().files.value(note), "note");
    EXPECT_EQ(remote().files.value(picture), "pic");
    EXPECT_FALSE(remoteIndex()["files"][note.toStdString()].value("deleted", false));
    EXPECT_FALSE(remote().files.contains(QStringLiteral("notes/gone.json.enc")));
    EXPECT_FALSE(exists(note)) << "nothing is written here for the quarantined note";

    remoteWrites(note, "newer note", kNow + 10);
    clock->advanceMs(5);
    RoundDriver(ctx).run();
    EXPECT_EQ(read(note), "newer note");
}
