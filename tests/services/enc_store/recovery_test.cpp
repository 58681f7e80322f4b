#include "foundation/crypto/recovery_key.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_recovery_key.h"
#include "services/enc_store/vault_sealing.h"

using namespace vault_test;

namespace {

// Whether `mk` is the repository's master key: it opens what the repository sealed.
bool isMasterKey(EncryptedRepo& repo, const std::optional<SecureBytes>& mk) {
    if (!mk) return false;
    try {
        return crypto_core::decryptTextWithDek(*mk, repo.sealing().encryptWithMk(QStringLiteral("probe"))) ==
               QStringLiteral("probe");
    } catch (const CryptoError&) {
        return false;
    }
}

}  // namespace

TEST_F(VaultTest, ARecoveryKeyOpensTheMasterKeyUntilItIsReplaced) {
    auto repo = open(QStringLiteral("pw"));
    EXPECT_EQ(runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(RecoveryKey::encode(RecoveryKey::generate()))), std::nullopt)
        << "no recovery block yet";

    const QString first = runSync(repo->recoveryKey().setupRecoveryKey());
    EXPECT_TRUE(RecoveryKey::isValid(first));
    const QByteArray mkBytes = read(QStringLiteral("mk.json"));
    const Json mk = json::parse(mkBytes).value();
    EXPECT_EQ(mk["wrapsVersion"], 2);
    EXPECT_EQ(mk["recovery"]["iter"], kTestIterations);
    EXPECT_EQ(mk["recovery"]["kdf"], "pbkdf2-hmac-sha256");
    EXPECT_EQ(crypto_core::b64d(json::toQ(mk["recovery"]["salt"].get<std::string>())).size(), 16);
    EXPECT_EQ(crypto_core::b64d(json::toQ(mk["recovery"]["wrapped_mk"].get<std::string>())).size(), 60);
    EXPECT_EQ(read(QStringLiteral(".keyguard/mk.sealed")), mkBytes) << "sealed into the key guard at once";
    EXPECT_TRUE(repo->hasRecoveryKey());

    QString typed = first;
    typed.replace(QLatin1Char('-'), QLatin1Char(' '));
    EXPECT_TRUE(isMasterKey(*repo, runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(typed))));

    const QString second = runSync(repo->recoveryKey().setupRecoveryKey());
    EXPECT_TRUE(isMasterKey(*repo, runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(second))));
    EXPECT_EQ(runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(first)), std::nullopt);

    // A reopened vault reads the block from mk.json.
    auto again = open(QStringLiteral("pw"));
    EXPECT_TRUE(isMasterKey(*again, runSync(again->recoveryKey().unwrapMkWithRecoveryKey(second))));
}

// A new key opens the vault at once but stands as not kept until the user
// confirms it (the set-up dialog's OK); only the key of the vault's block
// confirms it, and the mark lives in mk.json, so a reopened vault still knows.
TEST_F(VaultTest, ARecoveryKeyStandsAsNotKeptUntilItsOwnKeyConfirmsIt) {
    auto repo = open(QStringLiteral("pw"));
    EXPECT_FALSE(repo->recoveryKeyConfirmed()) << "no key at all";
    const QString first = runSync(repo->recoveryKey().setupRecoveryKey());
    EXPECT_TRUE(repo->hasRecoveryKey());
    EXPECT_FALSE(repo->recoveryKeyConfirmed());
    EXPECT_TRUE(isMasterKey(*repo, runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(first)))) << "it opens, kept or not";
    EXPECT_FALSE(open(QStringLiteral("pw"))->recoveryKeyConfirmed()) << "read back from mk.json";

    const QString second = runSync(repo->recoveryKey().setupRecoveryKey());
    EXPECT_FALSE(runSync(repo->recoveryKey().confirmRecoveryKey(first))) << "an older key confirms nothing";
    EXPECT_FALSE(runSync(repo->recoveryKey().confirmRecoveryKey(QStringLiteral("not a key"))));
    EXPECT_FALSE(repo->recoveryKeyConfirmed());

    EXPECT_TRUE(runSync(repo->recoveryKey().confirmRecoveryKey(second)));
    EXPECT_TRUE(repo->recoveryKeyConfirmed());
    const QByteArray mkBytes = read(QStringLiteral("mk.json"));
    EXPECT_EQ(read(QStringLiteral(".keyguard/mk.sealed")), mkBytes) << "sealed into the key guard at once";
    auto again = open(QStringLiteral("pw"));
    EXPECT_TRUE(again->recoveryKeyConfirmed());
    EXPECT_TRUE(isMasterKey(*again, runSync(again->recoveryKey().unwrapMkWithRecoveryKey(second))));

    // The next key is not kept until confirmed in its turn.
    runSync(again->recoveryKey().setupRecoveryKey());
    EXPECT_FALSE(again->recoveryKeyConfirmed());
}

TEST_F(VaultTest, WrongOrMalformedRecoveryInput) {
    auto repo = open(QStringLiteral("pw"));
    const QString key = runSync(repo->recoveryKey().setupRecoveryKey());
    QString typo = key;
    typo[0] = typo[0] == QLatin1Char('2') ? QLatin1Char('3') : QLatin1Char('2');
    EXPECT_EQ(runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(typo)), std::nullopt);
    EXPECT_EQ(runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(QString())), std::nullopt);
    // A well-formed key of another vault passes the checksum but opens nothing.
    EXPECT_EQ(runSync(repo->recoveryKey().unwrapMkWithRecoveryKey(RecoveryKey::encode(RecoveryKey::generate()))), std::nullopt);

    Json mk = json::parse(read(QStringLiteral("mk.json"))).value();
    mk["recovery"].erase("salt");
    write(QStringLiteral("mk.json"), json::dump(mk));
    write(QStringLiteral(".keyguard/mk.sealed"), json::dump(mk));
    keychain->setFailing(true);  // nothing vouches for the old copy
    auto damaged = open(QStringLiteral("pw"));
    keychain->setFailing(false);
    EXPECT_THROW(runSync(damaged->recoveryKey().unwrapMkWithRecoveryKey(key)), TypeError);
}

TEST_F(VaultTest, SettingUpARecoveryKeyNeedsTheUnlockedVault) {
    auto repo = makeRepo();
    try {
        runSync(repo->recoveryKey().setupRecoveryKey());
        ADD_FAILURE() << "set up while locked";
    } catch (const StateError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("MK not unlocked"));
    }
}

TEST_F(VaultTest, ARecoveryOpeningResetsItsOwnVaultAndLeavesTheOpenOneCurrent) {
    QString key;
    {
        auto owner = open(QStringLiteral("forgotten"));
        key = runSync(owner->recoveryKey().setupRecoveryKey());
        runSync(owner->createNote(QStringLiteral("note"), {}, QStringLiteral("kept")));
    }
    // Another vault is the open one while this one is recovered.
    QTemporaryDir otherDir;
    auto current = EncryptedRepo::create(
        [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("other"); }, {}, options());
    runSync(current->init(otherDir.path()));

    auto recovering = runSync(EncryptedRepo::openForRecovery(root, {}, options()));
    EXPECT_EQ(EncryptedRepo::to(), current) << "a recovery opening never becomes the current repository";
    EXPECT_FALSE(recovering->isUnlocked());
    EXPECT_TRUE(recovering->hasRecoveryKey());
    std::optional<SecureBytes> mk = runSync(recovering->recoveryKey().unwrapMkWithRecoveryKey(key));
    ASSERT_TRUE(mk.has_value());
    runSync(recovering->rotation().changeMasterPasswordWithMk(std::move(*mk), QStringLiteral("chosen anew")));

    EXPECT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("chosen anew"))));
    EXPECT_FALSE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("forgotten"))));
    auto reopened = open(QStringLiteral("chosen anew"));
    ASSERT_EQ(runSync(reopened->list()).size(), 1);
    EXPECT_EQ(runSync(reopened->list()).front().title, QStringLiteral("kept"));

    // A folder without a vault's key file is refused and stays empty.
    QTemporaryDir empty;
    EXPECT_THROW(runSync(EncryptedRepo::openForRecovery(empty.path(), {}, options())), StateError);
    EXPECT_TRUE(QDir(empty.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
