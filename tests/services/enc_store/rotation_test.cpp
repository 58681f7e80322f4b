#include "services/enc_store/attachment_fixture.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/mk_file.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/rotation_fixture.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/enc_store/vault_recovery_key.h"
#include "services/enc_store/vault_sealing.h"

using namespace vault_test;

namespace {

const QString kDecoDir = QStringLiteral("decoration_blobs/");

QStringList keyguardNames(const QString& root) {
    return QDir(QDir(root).filePath(QStringLiteral(".keyguard"))).entryList(QDir::AllEntries | QDir::Hidden |
                                                                             QDir::NoDotAndDotDot);
}

}  // namespace

class RotationTest : public VaultTest {
protected:
    ScopedMkSealedLocation reminders{kReminderLocation};
};

TEST_F(RotationTest, ChangeReSealsEverythingAndOnlyTheNewPasswordOpens) {
    auto repo = open(kOldPassword);
    const VaultContent content = populate(*repo, root);
    runSync(repo->setVaultPasswordHint(QStringLiteral("the usual")));
    const Json oldMk = json::parse(read(QStringLiteral("mk.json"))).value();
    ASSERT_TRUE(repo->hasRecoveryKey());

    runSync(repo->rotation().changeMasterPassword(kOldPassword, kNewPassword));

    EXPECT_TRUE(runSync(repo->verifyVaultPassword(kNewPassword)));
    EXPECT_FALSE(runSync(repo->verifyVaultPassword(kOldPassword)));
    const Json mk = json::parse(read(QStringLiteral("mk.json"))).value();
    EXPECT_NE(mk["salt"], oldMk["salt"]);
    EXPECT_EQ(mk["iter"], kTestIterations);
    EXPECT_EQ(mk["hint"], "the usual");
    EXPECT_FALSE(mk.contains("recovery"));
    EXPECT_FALSE(mk.contains("wrapsVersion"));
    EXPECT_FALSE(repo->hasRecoveryKey());
    EXPECT_EQ(runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(content.recoveryKey)), std::nullopt);
    EXPECT_TRUE(keyguardNames(root).filter(QStringLiteral("mk.json.bak")).size() >= 1);
    expectContent(*repo, content, root);

    // The same, from a fresh open of the folder.
    auto again = open(kNewPassword);
    expectContent(*again, content, root);
}

TEST_F(RotationTest, AWrongOldPasswordChangesNothing) {
    auto repo = open(kOldPassword);
    const VaultContent content = populate(*repo, root);
    const auto before = folderState();
    const AppError e = expectAppError([&] { runSync(repo->rotation().changeMasterPassword(QStringLiteral("guess"), kNewPassword)); });
    EXPECT_EQ(e.code(), enc_errors::kRefused);
    EXPECT_EQ(folderState(), before);
    expectContent(*repo, content, root);

    // A locked repository proves the old password against the index.
    auto locked = EncryptedRepo::create(prompt.fn(), {}, options());
    answerNext(std::nullopt);
    EXPECT_THROW(runSync(locked->init(root)), StateError);
    const auto afterOpen = folderState();
    EXPECT_THROW(runSync(locked->rotation().changeMasterPassword(QStringLiteral("guess"), kNewPassword)), StateError);
    EXPECT_EQ(folderState(), afterOpen);
}

TEST_F(RotationTest, AFailedWriteRollsBackAtOnce) {
    // The writer refuses mk.json once the journal is open: the change fails
    // and the vault is as it was.
    bool failMk = false;
    EncryptedRepo::WriteAtomic base = EncryptedRepo::defaultWriter();
    auto writer = [&failMk, base](QString path, QByteArray data) -> QCoro::Task<void> {
        if (failMk && path.endsWith(QStringLiteral("/mk.json"))) {
            throw IoError(QStringLiteral("disk full"), QStringLiteral("磁盘已满"));
        }
        co_await base(path, data);
    };
    answerNext(kOldPassword);
    auto repo = EncryptedRepo::create(prompt.fn(), writer, options());
    runSync(repo->init(root));
    const VaultContent content = populate(*repo, root);
    VaultRotation::setRotationStepHook([&failMk](const QString& step) {
        if (step == QStringLiteral("journal_open")) failMk = true;
    });
    EXPECT_THROW(runSync(repo->rotation().changeMasterPassword(kOldPassword, kNewPassword)), IoError);
    VaultRotation::setRotationStepHook({});
    failMk = false;

    EXPECT_FALSE(repo->rotationInProgress());
    expectContent(*repo, content, root);
    EXPECT_TRUE(repo->hasRecoveryKey());
    auto again = open(kOldPassword);
    expectContent(*again, content, root);
    EXPECT_FALSE(runSync(again->verifyVaultPassword(kNewPassword)));
}

TEST_F(RotationTest, LeftoverJournalFilesAtOpen) {
    {
        auto repo = open(kOldPassword);
        runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("x")));
    }
    const QByteArray mkBytes = read(QStringLiteral("mk.json"));
    const QByteArray indexBytes = read(QStringLiteral("index.json.enc"));

    // Copies without a journal: only deleted.
    write(QStringLiteral(".keyguard/rotation.mk.old"), "stale");
    open(kOldPassword);
    EXPECT_FALSE(exists(QStringLiteral(".keyguard/rotation.mk.old")));
    EXPECT_EQ(read(QStringLiteral("mk.json")), mkBytes);

    // A journal with its copies: both come back and are trusted again, even
    // over a new mk.json that was already sealed.
    {
        auto repo = open(kOldPassword);
        MkFile other = MkFile::parse(mkBytes);
        other.params = MkKdfParams::newDefault(kTestIterations);
        write(QStringLiteral("mk.json"), other.toBytes());
        write(QStringLiteral(".keyguard/mk.sealed"), other.toBytes());
        write(QStringLiteral("index.json.enc"), "{}");
    }
    write(QStringLiteral(".keyguard/rotation.mk.old"), mkBytes);
    write(QStringLiteral(".keyguard/rotation.index.old"), indexBytes);
    write(QStringLiteral(".keyguard/rotation.journal"), "{\"v\":1}");
    auto repo = open(kOldPassword);
    EXPECT_EQ(read(QStringLiteral("mk.json")), mkBytes);
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), indexBytes);
    EXPECT_EQ(read(QStringLiteral(".keyguard/mk.sealed")), mkBytes);
    EXPECT_EQ(repo->recordCount(), 1);
    for (const char* f : {".keyguard/rotation.journal", ".keyguard/rotation.mk.old", ".keyguard/rotation.index.old"})
        EXPECT_FALSE(exists(QString::fromLatin1(f))) << f;
}

TEST_F(RotationTest, DecorationBlobsKeepTheirNonceAndAFailureLeavesTheMarker) {
    auto repo = open(kOldPassword);
    const VaultContent content = populate(*repo, root, false);
    const QString blobRel = kDecoDir + content.decorationHash() + QStringLiteral(".png.enc.json");
    const QByteArray oldSealed = read(blobRel);
    write(kDecoDir + QStringLiteral("notes.txt"), "not a blob");

    runSync(repo->rotation().changeMasterPassword(kOldPassword, kNewPassword));
    const Json before = json::parse(oldSealed).value();
    const Json after = json::parse(read(blobRel)).value();
    EXPECT_EQ(after["nonce"], before["nonce"]);
    EXPECT_NE(after["ct"], before["ct"]);
    EXPECT_EQ(read(kDecoDir + QStringLiteral("notes.txt")), QByteArray("not a blob"));
    EXPECT_FALSE(runSync(repo->rotation().isDecorationHealPending()));

    // A blob that does not open under the current key stays behind, marked.
    const QString bad = QString(64, QLatin1Char('a')) + QStringLiteral(".png.enc.json");
    write(kDecoDir + bad, crypto_core::encryptBytesWithDek(crypto_core::randKey(), "x"));
    runSync(repo->rotation().changeMasterPassword(kNewPassword, kOldPassword));
    EXPECT_TRUE(runSync(repo->rotation().isDecorationHealPending()));
    EXPECT_TRUE(exists(QStringLiteral(".keyguard/decoration_heal_pending")));
    EXPECT_EQ(runSync(repo->blobs().readDecorationBlob(content.decorationHash())), content.decoration);
}

TEST_F(RotationTest, ChangeFromTheRecoveredKeyCarriesTheVaultDataKeyOver) {
    VaultContent content;
    {
        auto repo = open(kOldPassword);
        content = populate(*repo, root);
    }
    // The recovery dialog: the open was cancelled, the recovery key gave the key back.
    answerNext(std::nullopt);
    auto repo = makeRepo();
    EXPECT_THROW(runSync(repo->init(root)), StateError);
    std::optional<SecureBytes> mk = runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(content.recoveryKey));
    ASSERT_TRUE(mk.has_value());
    EXPECT_THROW(runSync(repo->rotation().changeMasterPasswordWithMk(crypto_core::randKey(), kNewPassword)), StateError);
    runSync(repo->rotation().changeMasterPasswordWithMk(*mk, kNewPassword));

    auto again = open(kNewPassword);
    EXPECT_TRUE(again->hasVaultDek());
    expectContent(*again, content, root);
}

TEST_F(RotationTest, RemoteRotationNeedsProofAndAdoptsTheRemoteMkJson) {
    auto repo = open(kOldPassword);
    const VaultContent content = populate(*repo, root, false);
    const auto before = folderState();

    MkFile remote;
    remote.params = MkKdfParams::newDefault(kTestIterations);
    remote.hint = QStringLiteral("remote hint");
    const QByteArray remoteMk = remote.toBytes();
    const SecureBytes newKey = runSync(crypto_core::deriveMk(kNewPassword, remote.params));
    const QByteArray remoteIndex = crypto_core::encryptTextWithDek(newKey, QStringLiteral("{\"version\":1,\"items\":[]}"));
    const QByteArray otherIndex =
        crypto_core::encryptTextWithDek(crypto_core::randKey(), QStringLiteral("{\"version\":1,\"items\":[]}"));

    struct Refusal {
        const char* what;
        QByteArray mk;
        std::optional<QByteArray> index;
        MkKdfParams params;
    };
    const Refusal refusals[] = {
        {"index under another key", remoteMk, otherIndex, remote.params},
        {"no index while notes exist", remoteMk, std::nullopt, remote.params},
        {"blank index", remoteMk, QByteArray("  "), remote.params},
        {"mk.json that does not parse", "not json", remoteIndex, remote.params},
        {"key of other parameters", remoteMk, remoteIndex, MkKdfParams::newDefault(kTestIterations)},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(runSync(repo->rotation().acceptRemoteRotation(r.mk, r.index, newKey, r.params))) << r.what;
        EXPECT_EQ(folderState(), before) << r.what;
    }
    auto locked = EncryptedRepo::create(prompt.fn(), {}, options());
    EXPECT_FALSE(runSync(locked->rotation().acceptRemoteRotation(remoteMk, remoteIndex, newKey, remote.params)));

    EXPECT_TRUE(runSync(repo->rotation().acceptRemoteRotation(remoteMk, remoteIndex, newKey, remote.params)));
    EXPECT_EQ(read(QStringLiteral("mk.json")), remoteMk);
    EXPECT_EQ(read(QStringLiteral(".keyguard/mk.sealed")), remoteMk);
    EXPECT_EQ(repo->hint(), QStringLiteral("remote hint"));
    expectContent(*repo, content, root);
    auto again = open(kNewPassword);
    expectContent(*again, content, root);
}

TEST_F(RotationTest, ANoteAddedWhileTheChangeRunsIsReWrappedToo) {
    auto repo = open(kOldPassword);
    populate(*repo, root, false);
    const SecureBytes dek = crypto_core::randKey();
    VaultRotation::setRotationStepHook([&](const QString& step) {
        if (step != QStringLiteral("journal_open")) return;
        IndexRecord r = record(QStringLiteral("late-note"));
        r.wraps = Json{{"mk", repo->sealing().wrapWithMk(dek).toJson()}};
        repo->insertIndexRecord(r);
    });
    runSync(repo->rotation().changeMasterPassword(kOldPassword, kNewPassword));
    VaultRotation::setRotationStepHook({});

    auto again = open(kNewPassword);
    const std::optional<IndexRecord> late = again->recordCopy(QStringLiteral("late-note"));
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(again->sealing().unwrapWithMk(Wrapped::fromJson(late->wraps["mk"])), dek);
}

TEST_F(RotationTest, TheIndexIsNotReloadedFromDiskWhileAChangeRuns) {
    auto repo = open(kOldPassword);
    const VaultContent content = populate(*repo, root);
    const QList<IndexRecord> before = runSync(repo->list());
    const QByteArray index = read(QStringLiteral("index.json.enc"));

    // Half re-sealed on disk: a reload now would fail or bring back stale wraps.
    repo->setRotationInProgress(true);
    write(QStringLiteral("index.json.enc"), QByteArray("not an index"));
    try {
        runSync(repo->getRecord(QStringLiteral("unknown-note")));
        ADD_FAILURE() << "an unknown note was found";
    } catch (const AppError& e) {
        EXPECT_EQ(e.code(), enc_errors::recordMissing(QString()).code()) << qPrintable(e.en());
    }
    EXPECT_EQ(runSync(repo->list()).size(), before.size());

    repo->setRotationInProgress(false);
    write(QStringLiteral("index.json.enc"), index);
    EXPECT_EQ(runSync(repo->list()).size(), before.size());
}
