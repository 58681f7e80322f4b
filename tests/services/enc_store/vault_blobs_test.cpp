#include "services/enc_store/attachment_fixture.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/enc_store/vault_blobs.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/enc_store/vault_trash.h"

using namespace vault_test;

class VaultBlobTest : public OpenVaultTest {
protected:
    std::optional<QByteArray> readBlob(const QString& key) { return runSync(repo->blobs().readVaultBlob(key)); }
};

TEST_F(VaultBlobTest, UnsafeKeysAreRefusedAndALockedVaultReadsNothing) {
    const auto before = folderState();
    for (const char* bad : {"", "../x", "a..b", "/x", "c:x", "\\x", "derived/../../mk"}) {
        const QString key = QString::fromLatin1(bad);
        const AppError w = expectAppError([&] { runSync(repo->blobs().writeVaultBlob(key, "data")); });
        EXPECT_EQ(w.en(), QStringLiteral("Invalid vault blob key: ") + key) << bad;
        EXPECT_FALSE(w.zh().isEmpty());
        const AppError r = expectAppError([&] { readBlob(key); });
        EXPECT_EQ(r.en(), QStringLiteral("Invalid vault blob key: ") + key) << bad;
    }
    EXPECT_EQ(folderState(), before);

    auto locked = EncryptedRepo::create(prompt.fn(), {}, options());
    for (const char* key : {"derived_index", "../x", ""}) {
        EXPECT_EQ(runSync(locked->blobs().readVaultBlob(QString::fromLatin1(key))), std::nullopt) << key;
    }
    const AppError w = expectAppError([&] { runSync(locked->blobs().writeVaultBlob(QStringLiteral("k"), "x")); });
    EXPECT_EQ(w.en(), QStringLiteral("Vault not unlocked: write prohibited"));
}

TEST_F(VaultBlobTest, BlobsAreSealedUnderTheVaultDataKeyInFoldersOfTheirKey) {
    ASSERT_TRUE(repo->hasVaultDek());
    EXPECT_FALSE(exists(QStringLiteral("thumbnails")));
    runSync(repo->blobs().writeVaultBlob(QStringLiteral("thumbnails/n1_w200"), "{\"png_b64\":\"\"}"));
    ASSERT_TRUE(exists(QStringLiteral("thumbnails/n1_w200.enc.json")));
    EXPECT_EQ(crypto_core::decryptBytesWithDek(*repo->vaultDek(), read(QStringLiteral("thumbnails/n1_w200.enc.json"))),
              QByteArray("{\"png_b64\":\"\"}"));
    EXPECT_EQ(readBlob(QStringLiteral("thumbnails/n1_w200")), QByteArray("{\"png_b64\":\"\"}"));
    EXPECT_EQ(readBlob(QStringLiteral("thumbnails/missing")), std::nullopt);

    // Sealed under a key this vault does not have: nothing to read.
    write(QStringLiteral("derived_index.enc.json"), crypto_core::encryptBytesWithDek(crypto_core::randKey(), "x"));
    EXPECT_EQ(readBlob(QStringLiteral("derived_index")), std::nullopt);
}

// Locked and unlocked again (not opened anew): the vault's data key comes
// back with the master key, so what was sealed before the lock still reads
// and what is sealed after goes under the same key.
TEST_F(VaultBlobTest, AVaultUnlockedAgainSealsAndReadsUnderItsDataKey) {
    runSync(repo->blobs().writeVaultBlob(QStringLiteral("derived_index"), "before the lock"));
    const SecureBytes dek = *repo->vaultDek();
    repo->lock();
    answerNext(QStringLiteral("pw"));
    runSync(repo->ensureUnlocked(QStringLiteral("test")));
    ASSERT_TRUE(repo->hasVaultDek());
    EXPECT_EQ(readBlob(QStringLiteral("derived_index")), QByteArray("before the lock"));
    runSync(repo->blobs().writeVaultBlob(QStringLiteral("thumbnails/t"), "after it"));
    EXPECT_EQ(crypto_core::decryptBytesWithDek(dek, read(QStringLiteral("thumbnails/t.enc.json"))), QByteArray("after it"));
}

TEST_F(VaultBlobTest, ABlobWrittenFromPartsIsTheBlobOfThePartsJoinedAndLeavesNoTemporary) {
    const QByteArray big = crypto_core::randBytes(100'000);
    std::vector<QByteArray> parts{QByteArray("{\"a\":"), big.left(40'001), QByteArray(), big.mid(40'001), QByteArray("}")};
    runSync(repo->blobs().writeVaultBlobParts(QStringLiteral("derived_index"), parts));
    const QByteArray joined = QByteArray("{\"a\":") + big + "}";
    EXPECT_EQ(readBlob(QStringLiteral("derived_index")), joined);
    // Replacing it keeps one file and no temporary beside it.
    runSync(repo->blobs().writeVaultBlobParts(QStringLiteral("derived_index"), {QByteArray("new")}));
    EXPECT_EQ(readBlob(QStringLiteral("derived_index")), QByteArray("new"));
    EXPECT_EQ(QDir(root).entryList({QStringLiteral("derived_index*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("derived_index.enc.json")});
}

TEST_F(VaultBlobTest, ABlobWrittenBeforeTheVaultHadADataKeyStaysReadable) {
    // A vault data key file that does not open: blobs go under the master key.
    write(QStringLiteral(".keyguard/vault.dek.sealed"), R"({"ct":"AAAA","nonce":"AAAAAAAAAAAAAAAA","mac":"AAAAAAAAAAAAAAAAAAAAAA=="})");
    repo = open(QStringLiteral("pw"));
    ASSERT_FALSE(repo->hasVaultDek());
    runSync(repo->blobs().writeVaultBlob(QStringLiteral("thumbnails/t"), "made under the master key"));
    EXPECT_EQ(crypto_core::decryptBytesWithDek(masterKey(), read(QStringLiteral("thumbnails/t.enc.json"))),
              QByteArray("made under the master key"));

    QFile::remove(path(QStringLiteral(".keyguard/vault.dek.sealed")));
    repo = open(QStringLiteral("pw"));
    ASSERT_TRUE(repo->hasVaultDek());
    EXPECT_EQ(readBlob(QStringLiteral("thumbnails/t")), QByteArray("made under the master key"));
}

TEST_F(VaultBlobTest, DecorationBlobsAreDeterministicAndReadableAfterSavingAgain) {
    const QByteArray image("\x89PNG sticker image", 18);
    const QString hash = crypto_core::sha256Hex(image);
    const QString rel = QStringLiteral("decoration_blobs/") + hash + QStringLiteral(".png.enc.json");
    EXPECT_EQ(runSync(repo->blobs().readDecorationBlob(hash)), std::nullopt);

    runSync(repo->blobs().writeDecorationBlob(hash, image));
    const QByteArray first = read(rel);
    runSync(repo->blobs().writeDecorationBlob(hash, image));
    EXPECT_EQ(read(rel), first) << "one image under one master key gives one file";
    EXPECT_EQ(runSync(repo->blobs().readDecorationBlob(hash)), image);

    // Under the master key (not the vault data key), nonce from the hash.
    EXPECT_EQ(crypto_core::decryptBytesWithDek(masterKey(), first), image);
    const Json sealed = json::parse(first).value();
    EXPECT_EQ(crypto_core::b64d(json::toQ(sealed["nonce"].get<std::string>())),
              QByteArray::fromHex(hash.left(24).toLatin1()));

    // A reopened vault reads it too.
    repo = open(QStringLiteral("pw"));
    EXPECT_EQ(runSync(repo->blobs().readDecorationBlob(hash)), image);
}

TEST_F(VaultBlobTest, DecorationHashesMustBeTheLowerCaseHashOfTheBytes) {
    const QByteArray image("sticker");
    const QString hash = crypto_core::sha256Hex(image);
    const auto before = folderState();
    for (const QString& bad : {hash.toUpper(), hash.left(63), hash + QLatin1Char('0'), QStringLiteral("../x")}) {
        const AppError e = expectAppError([&] { runSync(repo->blobs().writeDecorationBlob(bad, image)); });
        EXPECT_EQ(e.en(), QStringLiteral("sha256Hex must be 64-char lowercase hex")) << qPrintable(bad);
        EXPECT_FALSE(e.zh().isEmpty());
    }
    // A well-formed hash of other bytes would reuse that image's nonce.
    const AppError e =
        expectAppError([&] { runSync(repo->blobs().writeDecorationBlob(crypto_core::sha256Hex("other"), image)); });
    EXPECT_EQ(e.code(), enc_errors::kBadContentHash);
    EXPECT_EQ(e.en(), QStringLiteral("sha256Hex does not match the bytes"));
    EXPECT_EQ(folderState(), before);
}

TEST_F(VaultBlobTest, RemovingABlobDeletesItsFileAndAMissingOneIsNoFailure) {
    runSync(repo->blobs().writeVaultBlob(QStringLiteral("thumbnails/n1"), "picture"));
    ASSERT_TRUE(exists(QStringLiteral("thumbnails/n1.enc.json")));
    runSync(repo->blobs().removeVaultBlob(QStringLiteral("thumbnails/n1")));
    EXPECT_FALSE(exists(QStringLiteral("thumbnails/n1.enc.json")));
    EXPECT_EQ(readBlob(QStringLiteral("thumbnails/n1")), std::nullopt);
    runSync(repo->blobs().removeVaultBlob(QStringLiteral("thumbnails/n1")));

    // A key that leaves the vault folder deletes nothing.
    const auto before = folderState();
    const AppError e = expectAppError([&] { runSync(repo->blobs().removeVaultBlob(QStringLiteral("../mk"))); });
    EXPECT_EQ(e.en(), QStringLiteral("Invalid vault blob key: ../mk"));
    EXPECT_EQ(folderState(), before);

    // Locked: the file still goes, no key is needed to forget it.
    runSync(repo->blobs().writeVaultBlob(QStringLiteral("thumbnails/n2"), "picture"));
    repo->lock();
    runSync(repo->blobs().removeVaultBlob(QStringLiteral("thumbnails/n2")));
    EXPECT_FALSE(exists(QStringLiteral("thumbnails/n2.enc.json")));
}

// The picture of a note's top is sealed under the vault key alone: once the
// note has its own password, or is deleted for good, it must be gone.
TEST_F(VaultBlobTest, ANotesThumbnailGoesWhenItGetsANotePasswordAndWhenItIsPurged) {
    const QString locked = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Locked"))).id;
    const QString purged = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Purged"))).id;
    const QString purgedAll = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Purged too"))).id;
    const QString kept = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Kept"))).id;
    for (const QString& id : {locked, purged, purgedAll, kept}) {
        runSync(repo->blobs().writeVaultBlob(VaultBlobs::thumbnailKey(id), "picture of " + id.toUtf8()));
    }
    auto blobFile = [](const QString& id) { return QStringLiteral("thumbnails/") + id + QStringLiteral(".enc.json"); };

    runSync(repo->notePasswords().setNotePassword(locked, QStringLiteral("secret")));
    EXPECT_FALSE(exists(blobFile(locked)));

    runSync(repo->trash().moveToTrash(purged));
    EXPECT_TRUE(exists(blobFile(purged))) << "the trash can give the note back";
    runSync(repo->trash().deleteForever(purged));
    EXPECT_FALSE(exists(blobFile(purged)));

    runSync(repo->trash().moveToTrash(purgedAll));
    EXPECT_EQ(runSync(repo->trash().deleteAllTrashed()), 1);
    EXPECT_FALSE(exists(blobFile(purgedAll)));

    EXPECT_EQ(readBlob(VaultBlobs::thumbnailKey(kept)), QByteArray("picture of ") + kept.toUtf8());
}
