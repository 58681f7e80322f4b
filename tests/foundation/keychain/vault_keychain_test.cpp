#include "foundation/keychain/vault_keychain.h"
#include "platform/keychain.h"
#include "foundation/crypto/crypto_core.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace {

class VaultKeychainTest : public ::testing::Test {
protected:
    MemoryKeychain keychain;
    VaultKeychain vk{&keychain};
    const QString path = QStringLiteral("/home/u/Vaults/Work");
};

}  // namespace

TEST_F(VaultKeychainTest, PasswordEntriesCarryTheFingerprintTheyWereSavedFor) {
    runSync(vk.savePasswordWithFingerprint(path, QStringLiteral("fp-1"), QStringLiteral("s3cret")));
    EXPECT_EQ(keychain.peek(QStringLiteral("vault_pwd_") + crypto_core::sha256Hex(path.toUtf8())),
              QStringLiteral("{\"pwd\":\"s3cret\",\"fp\":\"fp-1\"}"));
    EXPECT_EQ(runSync(vk.readPassword(path)), QStringLiteral("s3cret"));
    EXPECT_EQ(runSync(vk.readPasswordIfFingerprintMatches(path, QStringLiteral("fp-1"))), QStringLiteral("s3cret"));
    EXPECT_EQ(runSync(vk.readPasswordIfFingerprintMatches(path, QStringLiteral("fp-2"))), std::nullopt);

    // Saved without a fingerprint: readable, but never vouched for a vault.
    runSync(vk.savePassword(path, QStringLiteral("plain")));
    EXPECT_EQ(runSync(vk.readPassword(path)), QStringLiteral("plain"));
    EXPECT_EQ(runSync(vk.readPasswordIfFingerprintMatches(path, QString())), std::nullopt);

    runSync(vk.deletePassword(path));
    EXPECT_EQ(runSync(vk.readPassword(path)), std::nullopt);
}

TEST_F(VaultKeychainTest, OlderAndDamagedEntries) {
    const QString key = VaultKeychain::keyFor(path);
    runSync(keychain.write(key, QStringLiteral("{\"value\":\"old\"}")));
    EXPECT_EQ(runSync(vk.readPassword(path)), QStringLiteral("old"));
    runSync(keychain.write(key, QStringLiteral("not json")));
    EXPECT_EQ(runSync(vk.readPassword(path)), std::nullopt);
    runSync(keychain.write(key, QStringLiteral("[\"pwd\"]")));
    EXPECT_EQ(runSync(vk.readPassword(path)), std::nullopt);

    // The entry follows the path exactly as given.
    runSync(vk.savePassword(path, QStringLiteral("a")));
    runSync(vk.savePassword(path.toUpper(), QStringLiteral("b")));
    EXPECT_EQ(runSync(vk.readPassword(path)), QStringLiteral("a"));
    EXPECT_EQ(runSync(vk.readPassword(path.toUpper())), QStringLiteral("b"));
}

TEST_F(VaultKeychainTest, FingerprintsAndKeychainFailures) {
    runSync(vk.saveMkFingerprint(QStringLiteral("vid"), QStringLiteral("abc")));
    EXPECT_EQ(keychain.peek(QStringLiteral("mk_fp_vid")), QStringLiteral("abc"));
    EXPECT_EQ(runSync(vk.readMkFingerprint(QStringLiteral("vid"))), QStringLiteral("abc"));

    keychain.setFailing(true);
    EXPECT_EQ(runSync(vk.readMkFingerprint(QStringLiteral("vid"))), std::nullopt);
    EXPECT_THROW(runSync(vk.readMkFingerprintOrThrow(QStringLiteral("vid"))), IoError);
    EXPECT_NO_THROW(runSync(vk.deleteMkFingerprint(QStringLiteral("vid"))));
    EXPECT_THROW(runSync(vk.savePassword(path, QStringLiteral("x"))), IoError);
    EXPECT_THROW(runSync(vk.readPassword(path)), IoError);

    keychain.setFailing(false);
    runSync(vk.deleteMkFingerprint(QStringLiteral("vid")));
    EXPECT_EQ(runSync(vk.readMkFingerprint(QStringLiteral("vid"))), std::nullopt);
}
