#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/mk_file.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_sealing.h"

using namespace vault_test;

namespace {


QByteArray legacyIndex(const Json& items) {
    Json doc = Json::object();
    doc["version"] = 1;
    doc["items"] = items;
    return json::dump(doc);
}

Json legacyItem(const QString& id, const std::optional<Wrapped>& mk) {
    Json wraps = Json::object();
    if (mk) wraps["mk"] = mk->toJson();
    IndexRecord r = IndexRecord::make(id, QStringLiteral("note"), QStringLiteral("old"), {}, false, false, false, 5,
                                      6, wraps);
    return r.toJson();
}

}  // namespace

TEST_F(VaultTest, ANewFolderBecomesAVaultUnderTheFirstPassword) {
    auto repo = open(QStringLiteral("first"));
    EXPECT_EQ(prompt.reasons, QStringList{QStringLiteral("Set vault password for new vault")});
    for (const char* rel : {"mk.json", "index.json.enc", "notes", "notes/attachments", ".trash", ".keyguard/vault_id",
                            ".keyguard/vault.dek.sealed", ".keyguard/index_snapshots"}) {
        EXPECT_TRUE(exists(QString::fromLatin1(rel))) << rel;
    }
    const Json mk = json::parse(read(QStringLiteral("mk.json"))).value();
    EXPECT_EQ(mk["iter"], kTestIterations);
    EXPECT_EQ(crypto_core::b64d(json::toQ(mk["salt"].get<std::string>())).size(), 16);
    EXPECT_EQ(mk["kdf"], "pbkdf2-hmac-sha256");
    EXPECT_EQ(indexDocument(*repo)["items"], Json::array());
    EXPECT_TRUE(repo->isUnlocked());
    EXPECT_TRUE(repo->hasVaultDek());
    EXPECT_TRUE(runSync(repo->verifyVaultPassword(QStringLiteral("first"))));
    for (const char* other : {"First", "first ", "", "x"}) {
        EXPECT_FALSE(runSync(repo->verifyVaultPassword(QString::fromLatin1(other)))) << other;
    }
    EXPECT_EQ(json::parse(read(QStringLiteral(".keyguard/vault_id"))), std::nullopt)
        << "the vault id is a bare fingerprint, not JSON";
    EXPECT_EQ(read(QStringLiteral(".keyguard/vault_id")), crypto_core::sha256Hex(read(QStringLiteral("mk.json"))).toUtf8());
}

TEST_F(VaultTest, ProductionVaultsUse600000Iterations) {
    EncryptedRepo::Options o = options();
    o.newVaultIterations = EncryptedRepo::Options{}.newVaultIterations;
    answerNext(QStringLiteral("pw"));
    auto repo = EncryptedRepo::create(prompt.fn(), {}, o);
    runSync(repo->init(root));
    EXPECT_EQ(json::parse(read(QStringLiteral("mk.json"))).value()["iter"], 600000);
}

TEST_F(VaultTest, ReopeningAsksToUnlockAndRefusalsChangeNothing) {
    {
        auto repo = open(QStringLiteral("pw"));
        repo->insertIndexRecord(record(QStringLiteral("n1"), QStringLiteral("Kept")));
        runSync(repo->saveIndexPublic());
    }
    const auto before = folderState();
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("wrong"))}) {
        const AppError e = expectAppError([&] { open(answer); });
        EXPECT_EQ(e.en(), QStringLiteral("Password incorrect or cancelled"));
        EXPECT_EQ(e.zh(), QStringLiteral("口令错误或已取消"));
        EXPECT_EQ(folderState(), before);
    }
    prompt.reasons.clear();
    auto repo = open(QStringLiteral("pw"));
    EXPECT_EQ(prompt.reasons, QStringList{QStringLiteral("Enter vault password to unlock")});
    ASSERT_EQ(repo->recordCount(), 1);
    EXPECT_EQ(repo->recordCopy(QStringLiteral("n1"))->title, QStringLiteral("Kept"));
}

TEST_F(VaultTest, AttachmentsMoveFromTheirFormerFolder) {
    struct Case {
        bool newFolderHasA;
        QStringList newHolds;
        bool oldRemains;
    };
    const Case cases[] = {{false, {QStringLiteral("a"), QStringLiteral("b")}, false},
                          {true, {QStringLiteral("a"), QStringLiteral("b")}, true}};
    for (const Case& c : cases) {
        QTemporaryDir folder;
        root = folder.path();
        write(QStringLiteral("attachments/a/x.enc"), "old-a");
        write(QStringLiteral("attachments/b/y.enc"), "old-b");
        if (c.newFolderHasA) write(QStringLiteral("notes/attachments/a/z.enc"), "new-a");
        open(QStringLiteral("pw"));
        EXPECT_EQ(QDir(path(QStringLiteral("notes/attachments"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  c.newHolds);
        EXPECT_EQ(read(QStringLiteral("notes/attachments/b/y.enc")), QByteArray("old-b"));
        EXPECT_EQ(exists(QStringLiteral("attachments/a/x.enc")), c.oldRemains);
        EXPECT_EQ(exists(QStringLiteral("attachments")), c.oldRemains);
    }
}

TEST_F(VaultTest, AnOlderUnsealedIndexIsSealedAtItsFirstUnlock) {
    // mk.json of the older vault and a note key wrapped under its master key.
    const MkKdfParams params = MkKdfParams::newDefault(kTestIterations);
    MkFile mkFile;
    mkFile.params = params;
    write(QStringLiteral("mk.json"), mkFile.toBytes());
    const SecureBytes mk = crypto_core::deriveMkBlocking(QStringLiteral("old pw"), params);
    const Wrapped wrap = crypto_core::wrapDek(mk, crypto_core::randKey());
    const QByteArray plain = legacyIndex(Json::array({legacyItem(QStringLiteral("n1"), wrap)}));

    for (const QByteArray& form : {plain, plain.toBase64()}) {
        write(QStringLiteral("index.json.enc"), form);
        QDir(path(QStringLiteral(".keyguard"))).removeRecursively();
        EXPECT_EQ(expectAppError([&] { open(QStringLiteral("not it")); }).code(), enc_errors::kRefused);
        EXPECT_EQ(read(QStringLiteral("index.json.enc")), form) << "a refused password rewrites nothing";

        auto repo = open(QStringLiteral("old pw"));
        EXPECT_EQ(repo->recordCopy(QStringLiteral("n1"))->wraps["mk"], wrap.toJson());
        EXPECT_TRUE(crypto_core::looksLikeSecretBoxJson(read(QStringLiteral("index.json.enc"))));
        EXPECT_EQ(indexDocument(*repo)["items"][0]["id"], "n1");
    }
}

TEST_F(VaultTest, AnOlderIndexWithoutKeyWrapsAcceptsAnyPasswordOnce) {
    MkFile mkFile;
    mkFile.params = MkKdfParams::newDefault(kTestIterations);
    write(QStringLiteral("mk.json"), mkFile.toBytes());
    write(QStringLiteral("index.json.enc"), legacyIndex(Json::array({legacyItem(QStringLiteral("n1"), std::nullopt)})));
    auto repo = open(QStringLiteral("anything"));
    EXPECT_EQ(repo->recordCount(), 1);
}

TEST_F(VaultTest, AnUnsealedIndexIsRefusedOnceTheVaultHadASealedOne) {
    auto repo = open(QStringLiteral("pw"));
    // Someone (or a sync of a damaged file) puts a plain index in its place.
    const QByteArray plain = legacyIndex(Json::array({legacyItem(QStringLiteral("intruder"), std::nullopt)}));
    write(QStringLiteral("index.json.enc"), plain);

    const AppError reload = expectAppError([&] { runSync(repo->loadIndex()); });
    EXPECT_EQ(reload.code(), enc_errors::kIndexNotSealed);
    EXPECT_EQ(repo->recordCount(), 0);

    const AppError reopen = expectAppError([&] { open(QStringLiteral("any password")); });
    EXPECT_EQ(reopen.code(), enc_errors::kRefused);
    EXPECT_FALSE(runSync(repo->verifyVaultPassword(QStringLiteral("any password"))));
    EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("any password"))));
    EXPECT_EQ(read(QStringLiteral("index.json.enc")), plain);
}

TEST_F(VaultTest, AMissingIndexIsNotANewVaultWhileNotesOrSnapshotsRemain) {
    {
        auto repo = open(QStringLiteral("pw"));
        repo->insertIndexRecord(record(QStringLiteral("n1"), QStringLiteral("Precious")));
        runSync(repo->saveIndexPublic());
        clock->advanceMs(1000);
        runSync(repo->saveIndexPublic());  // leaves a snapshot holding n1
        write(QStringLiteral("notes/n1.json.enc"), "sealed note");
    }
    QFile::remove(path(QStringLiteral("index.json.enc")));
    const auto before = folderState();

    const AppError e = expectAppError([&] { open(QStringLiteral("a new password")); });
    EXPECT_EQ(e.code(), enc_errors::kIndexMissing);
    EXPECT_FALSE(e.zh().isEmpty());
    EXPECT_EQ(folderState(), before);
    EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("a new password"))));

    // The failed repository offers the recovery: a wrong password restores nothing.
    answerNext(QStringLiteral("a new password"));
    auto repo = makeRepo();
    EXPECT_THROW(runSync(repo->init(root)), StateError);
    answerNext(QStringLiteral("wrong"));
    EXPECT_FALSE(runSync(repo->recoverIndexFromSnapshot()));
    EXPECT_EQ(folderState(), before);
    answerNext(QStringLiteral("pw"));
    EXPECT_TRUE(runSync(repo->recoverIndexFromSnapshot()));
    EXPECT_TRUE(repo->isUnlocked());
    EXPECT_TRUE(repo->hasVaultDek());
    EXPECT_EQ(repo->recordCopy(QStringLiteral("n1"))->title, QStringLiteral("Precious"));
    EXPECT_TRUE(exists(QStringLiteral("index.json.enc")));

    // A folder with only mk.json and the key guard is still a new vault.
    QTemporaryDir other;
    root = other.path();
    {
        open(QStringLiteral("one"));
    }
    QFile::remove(path(QStringLiteral("index.json.enc")));
    EXPECT_NO_THROW(open(QStringLiteral("two")));
}

TEST_F(VaultTest, AVaultDataKeyThatDoesNotOpenFallsBackToTheMasterKey) {
    { open(QStringLiteral("pw")); }
    const Wrapped foreign = crypto_core::wrapDek(crypto_core::randKey(), crypto_core::randKey());
    write(QStringLiteral(".keyguard/vault.dek.sealed"), json::dump(foreign.toJson()));
    const QByteArray before = read(QStringLiteral(".keyguard/vault.dek.sealed"));
    auto repo = open(QStringLiteral("pw"));
    EXPECT_TRUE(repo->isUnlocked());
    EXPECT_FALSE(repo->hasVaultDek());
    EXPECT_EQ(read(QStringLiteral(".keyguard/vault.dek.sealed")), before);

    // A healthy one is the same key at every open.
    QTemporaryDir other;
    root = other.path();
    auto first = open(QStringLiteral("pw"));
    auto second = open(QStringLiteral("pw"));
    EXPECT_EQ(*first->vaultDek(), *second->vaultDek());
}

TEST_F(VaultTest, TheAccessorReturnsTheLatestRepositoryWhileItIsOwned) {
    auto a = makeRepo();
    auto b = makeRepo();
    EXPECT_EQ(EncryptedRepo::to(), b);
    b.reset();
    a.reset();
    const AppError e = expectAppError([] { EncryptedRepo::to(); });
    EXPECT_EQ(e.en(), QStringLiteral("EncryptedRepo not initialized! Create instance in main first."));
    EXPECT_EQ(e.zh(), QStringLiteral("EncryptedRepo尚未初始化！请先在main中创建实例。"));
}

TEST_F(VaultTest, PasswordChecksAgainstAnotherFolder) {
    EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("x"))));
    MkFile mkFile;
    mkFile.params = MkKdfParams::newDefault(kTestIterations);
    write(QStringLiteral("mk.json"), mkFile.toBytes());
    EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("x"))));
    { open(QStringLiteral("real")); }
    EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("real"))));
    EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("x"))));
    write(QStringLiteral("mk.json"), "{broken");
    EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("real"))));
}

TEST_F(VaultTest, ALockedRepositoryPromptsAgainWithTheCallersReason) {
    auto repo = open(QStringLiteral("pw"));
    // An index sealed under another key drops the master key at reload.
    write(QStringLiteral("index.json.enc"), crypto_core::encryptTextWithDek(crypto_core::randKey(), QStringLiteral("{}")));
    const AppError e = expectAppError([&] { runSync(repo->loadIndex()); });
    EXPECT_EQ(e.en(), QStringLiteral("Master key incorrect, cannot unlock index"));
    EXPECT_FALSE(repo->isUnlocked());

    EXPECT_THROW(repo->sealing().encryptWithMk(QStringLiteral("x")), StateError);
    EXPECT_EQ(repo->sealing().decryptWithMk("{}"), std::nullopt);
    prompt.reasons.clear();
    answerNext(std::nullopt);
    const AppError refused = expectAppError([&] { runSync(repo->ensureUnlocked(QStringLiteral("Why I ask"))); });
    EXPECT_EQ(refused.en(), QStringLiteral("Vault password not provided or incorrect"));
    EXPECT_EQ(refused.zh(), QStringLiteral("未提供库密码或口令错误"));
    EXPECT_EQ(prompt.reasons, QStringList{QStringLiteral("Why I ask")});
}

TEST_F(VaultTest, ValuesSealedWithTheMasterKey) {
    auto repo = open(QStringLiteral("pw"));
    const QByteArray sealed = repo->sealing().encryptWithMk(QStringLiteral("提醒 reminder"));
    EXPECT_EQ(repo->sealing().decryptWithMk(sealed), QStringLiteral("提醒 reminder"));
    EXPECT_EQ(repo->sealing().decryptWithMk(crypto_core::encryptTextWithDek(crypto_core::randKey(), QStringLiteral("x"))),
              std::nullopt);
    // The same master key after a reopen.
    auto again = open(QStringLiteral("pw"));
    EXPECT_EQ(again->sealing().decryptWithMk(sealed), QStringLiteral("提醒 reminder"));
}

// The open only looks whether the index is there before it asks for the
// password; something in its place that does not read as a file must fail
// the open as a read would, never make a new vault.
TEST_F(VaultTest, AnIndexThatIsNoFileFailsTheOpenBeforeThePrompt) {
    { open(QStringLiteral("pw")); }
    QFile::remove(path(QStringLiteral("index.json.enc")));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("index.json.enc"))));
    const auto before = folderState();
    prompt.reasons.clear();

    const AppError e = expectAppError([&] { open(QStringLiteral("a new password")); });
    EXPECT_FALSE(e.en().isEmpty());
    EXPECT_FALSE(e.zh().isEmpty());
    EXPECT_TRUE(prompt.reasons.isEmpty());
    EXPECT_EQ(folderState(), before);
}

TEST_F(VaultTest, DamagedFilesFailTheOpenWithTheirReasonAndWriteNothing) {
    { open(QStringLiteral("pw")); }
    const QByteArray goodMk = read(QStringLiteral("mk.json"));
    const QByteArray goodIndex = read(QStringLiteral("index.json.enc"));
    Json sealedIndex = json::parse(goodIndex).value();
    auto flippedIndex = [&](const char* member) {
        Json j = sealedIndex;
        QByteArray raw = crypto_core::b64d(json::toQ(j[member].get<std::string>()));
        raw[raw.size() / 2] = static_cast<char>(raw[raw.size() / 2] ^ 0x40);
        j[member] = json::toStd(crypto_core::b64e(raw));
        return json::dump(j);
    };
    struct Case {
        const char* name;
        const char* file;
        QByteArray content;
        QString code;
    };
    const QString mkInvalid = enc_errors::kMkJsonInvalid;
    const QString refused = enc_errors::kRefused;
    const std::vector<Case> cases = {
        {"mk.json not JSON", "mk.json", "salt=abc", mkInvalid},
        {"mk.json truncated", "mk.json", goodMk.left(goodMk.size() / 2), mkInvalid},
        {"mk.json a list", "mk.json", "[]", mkInvalid},
        {"salt a number", "mk.json", R"({"salt":12,"iter":1000})", mkInvalid},
        {"salt not base64", "mk.json", R"({"salt":"***","iter":1000})", mkInvalid},
        {"iter a string", "mk.json", R"({"salt":"c2FsdA==","iter":"1000"})", mkInvalid},
        {"iter zero", "mk.json", R"({"salt":"c2FsdA==","iter":0})", mkInvalid},
        {"iter missing", "mk.json", R"({"salt":"c2FsdA=="})", mkInvalid},
        {"hint a number", "mk.json", goodMk.left(goodMk.size() - 1) + R"(,"hint":5})", mkInvalid},
        {"recovery a string", "mk.json", goodMk.left(goodMk.size() - 1) + R"(,"recovery":"x"})", mkInvalid},
        {"index truncated", "index.json.enc", goodIndex.left(goodIndex.size() - 10), refused},
        {"index empty", "index.json.enc", QByteArray(), refused},
        {"index nonce altered", "index.json.enc", flippedIndex("nonce"), refused},
        {"index mac altered", "index.json.enc", flippedIndex("mac"), refused},
        {"index ct altered", "index.json.enc", flippedIndex("ct"), refused},
    };
    for (const Case& c : cases) {
        write(QStringLiteral("mk.json"), goodMk);
        write(QStringLiteral("index.json.enc"), goodIndex);
        write(QString::fromLatin1(c.file), c.content);
        const auto before = folderState();
        const AppError e = expectAppError([&] { open(QStringLiteral("pw")); });
        EXPECT_EQ(e.code(), c.code) << c.name << ": " << e.what();
        EXPECT_FALSE(e.zh().isEmpty()) << c.name;
        EXPECT_EQ(folderState(), before) << c.name;
    }
    // A wrong password on the healthy files is refused the same way.
    write(QStringLiteral("mk.json"), goodMk);
    write(QStringLiteral("index.json.enc"), goodIndex);
    const auto before = folderState();
    EXPECT_EQ(expectAppError([&] { open(QStringLiteral("PW")); }).code(), refused);
    EXPECT_EQ(folderState(), before);
}
