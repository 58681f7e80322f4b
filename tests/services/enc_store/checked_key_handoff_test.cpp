// The key derived to check a typed password is handed to the open that
// follows, once, and only for the same vault, key parameters and password.
#include "services/enc_store/checked_key_handoff.h"
#include "services/enc_store/vault_fixture.h"

#include <gtest/gtest.h>

using namespace vault_test;

namespace {

class CheckedKeyHandoffTest : public ::testing::Test {
protected:
    void SetUp() override {
        checked_key_handoff::setClockForTests([this] { return nowMs; });
    }
    void TearDown() override {
        checked_key_handoff::clear();
        checked_key_handoff::setClockForTests({});
    }
    qint64 nowMs = 1'000'000;
};

}  // namespace

TEST_F(CheckedKeyHandoffTest, TheKeyGoesOnlyToTheSameVaultParametersAndPasswordOnceWhileFresh) {
    const MkKdfParams params(QStringLiteral("c2FsdA=="), 1000);
    const SecureBytes key(QByteArrayLiteral("0123456789abcdef0123456789abcdef").constData(), 32);
    struct Case {
        const char* what;
        QString root;
        MkKdfParams params;
        QString password;
        qint64 laterMs;
        bool handed;
    };
    const QString root = QStringLiteral("/vaults/a");
    const std::vector<Case> cases{
        {"same", root, params, QStringLiteral("pw"), 0, true},
        {"at the end of its time", root, params, QStringLiteral("pw"), checked_key_handoff::kKeepMs, true},
        {"stale", root, params, QStringLiteral("pw"), checked_key_handoff::kKeepMs + 1, false},
        {"clock went back", root, params, QStringLiteral("pw"), -1, false},
        {"other password", root, params, QStringLiteral("pw "), 0, false},
        {"other vault", QStringLiteral("/vaults/b"), params, QStringLiteral("pw"), 0, false},
        {"other salt", root, MkKdfParams(QStringLiteral("b3RoZXI="), 1000), QStringLiteral("pw"), 0, false},
        {"other rounds", root, MkKdfParams(params.salt, 1001), QStringLiteral("pw"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        checked_key_handoff::put(root, params, QStringLiteral("pw"), key);
        nowMs += c.laterMs;
        std::optional<SecureBytes> got = checked_key_handoff::take(c.root, c.params, c.password);
        EXPECT_EQ(got.has_value(), c.handed);
        if (got) {
            EXPECT_TRUE(*got == key);
        }
        // Whatever the answer, nothing is left for a second taker.
        EXPECT_FALSE(checked_key_handoff::take(root, params, QStringLiteral("pw")).has_value());
    }
}

TEST_F(VaultTest, AVaultOpensWithTheKeyItsPasswordCheckDerived) {
    {
        auto repo = open(QStringLiteral("pw"));
        runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("kept")));
    }
    ASSERT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw"))));
    auto repo = open(QStringLiteral("pw"));
    EXPECT_TRUE(repo->isUnlocked());
    ASSERT_EQ(runSync(repo->list()).size(), 1u);
    EXPECT_EQ(runSync(repo->list()).front().title, QStringLiteral("kept"));
    repo.reset();

    // A checked password does not open the vault for another one.
    ASSERT_TRUE(runSync(EncryptedRepo::verifyPasswordForVault(root, QStringLiteral("pw"))));
    EXPECT_EQ(expectAppError([&] { open(QStringLiteral("wrong")); }).en(),
              QStringLiteral("Password incorrect or cancelled"));
}
