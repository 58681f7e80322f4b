// Which token the Agent API runs with, and what reaches the keychain: first
// start, an older settings file's token moved, the keychain winning a
// conflict, and a keychain that cannot be read or written.
#include "core/agent_api/agent_api_config.h"
#include "core/agent_api/agent_api_token_storage.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

namespace agent_api_token_storage_test {

// A keychain whose reads or writes fail on their own.
class SplitFailingKeychain : public MemoryKeychain {
public:
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (failReads) throw IoError(QStringLiteral("keychain locked"));
        co_return peek(key);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        ++writes;
        if (failWrites) throw IoError(QStringLiteral("keychain refused"));
        co_await MemoryKeychain::write(key, value);
    }
};

class AgentApiTokenStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto kc = std::make_unique<SplitFailingKeychain>();
        keychain = kc.get();
        Keychain::setInstance(std::move(kc));
    }
    void TearDown() override { Keychain::setInstance(std::make_unique<MemoryKeychain>()); }

    std::optional<QString> stored() const { return keychain->peek(QStringLiteral("agent-api-token")); }
    void store(const QString& token) { runSync(keychain->MemoryKeychain::write(QStringLiteral("agent-api-token"), token)); }

    SplitFailingKeychain* keychain = nullptr;
};

bool isTokenForm(const QString& token) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(token).hasMatch();
}

TEST(AgentApiConfig, GeneratedTokensAre64LowerHexDigitsAndDiffer) {
    const QString a = AgentApiConfig::generateToken();
    const QString b = AgentApiConfig::generateToken();
    EXPECT_TRUE(isTokenForm(a)) << a.toStdString();
    EXPECT_TRUE(isTokenForm(b));
    EXPECT_NE(a, b);
}

TEST_F(AgentApiTokenStorageTest, FirstStartStoresANewTokenAndHandsItToTheSettings) {
    AppSettings settings;
    const AgentApiTokenChoice choice = runSync(AgentApiTokenStorage::migrateOrGenerate(settings));
    EXPECT_TRUE(isTokenForm(choice.token));
    EXPECT_FALSE(choice.thisRunOnly);
    EXPECT_EQ(stored(), choice.token);
    EXPECT_EQ(settings.aiAgentApiToken, choice.token);
    // The next start keeps it.
    AppSettings later;
    EXPECT_EQ(runSync(AgentApiTokenStorage::migrateOrGenerate(later)).token, choice.token);
}

TEST_F(AgentApiTokenStorageTest, AnOlderFilesTokenMovesIntoTheKeychain) {
    AppSettings settings;
    settings.aiAgentApiToken = QStringLiteral("from-the-settings-file");
    const AgentApiTokenChoice choice = runSync(AgentApiTokenStorage::migrateOrGenerate(settings));
    EXPECT_EQ(choice.token, QStringLiteral("from-the-settings-file"));
    EXPECT_FALSE(choice.thisRunOnly);
    EXPECT_EQ(stored(), QStringLiteral("from-the-settings-file"));
}

TEST_F(AgentApiTokenStorageTest, TheKeychainsTokenWinsOverTheSettings) {
    store(QStringLiteral("kept-in-keychain"));
    AppSettings settings;
    settings.aiAgentApiToken = QStringLiteral("stale");
    const AgentApiTokenChoice choice = runSync(AgentApiTokenStorage::migrateOrGenerate(settings));
    EXPECT_EQ(choice.token, QStringLiteral("kept-in-keychain"));
    EXPECT_EQ(settings.aiAgentApiToken, QStringLiteral("kept-in-keychain"));
    EXPECT_EQ(stored(), QStringLiteral("kept-in-keychain"));
    EXPECT_EQ(keychain->writes, 0);
}

TEST_F(AgentApiTokenStorageTest, AnUnreadableKeychainKeepsItsTokenAndServesThisRunOnly) {
    store(QStringLiteral("every-client-has-this"));
    keychain->failReads = true;
    struct Case {
        const char* what;
        QString inSettings;
    };
    const QList<Case> cases = {{"no token in the settings", QString()},
                               {"a token in the settings", QStringLiteral("from-the-file")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings settings;
        settings.aiAgentApiToken = c.inSettings;
        const AgentApiTokenChoice choice = runSync(AgentApiTokenStorage::migrateOrGenerate(settings));
        EXPECT_TRUE(choice.thisRunOnly);
        if (c.inSettings.isEmpty()) EXPECT_TRUE(isTokenForm(choice.token));
        else EXPECT_EQ(choice.token, c.inSettings);
        EXPECT_EQ(settings.aiAgentApiToken, choice.token);
        EXPECT_EQ(keychain->writes, 0);
        EXPECT_EQ(stored(), QStringLiteral("every-client-has-this"));
    }
    EXPECT_EQ(runSync(AgentApiTokenStorage::read()), std::nullopt);
    // Once the keychain answers again, the stored token is back.
    keychain->failReads = false;
    AppSettings next;
    EXPECT_EQ(runSync(AgentApiTokenStorage::migrateOrGenerate(next)).token, QStringLiteral("every-client-has-this"));
}

TEST_F(AgentApiTokenStorageTest, AFailedWriteStillServesTheTokenForThisRun) {
    keychain->failWrites = true;
    for (const QString& inSettings : {QString(), QStringLiteral("from-the-file")}) {
        AppSettings settings;
        settings.aiAgentApiToken = inSettings;
        const AgentApiTokenChoice choice = runSync(AgentApiTokenStorage::migrateOrGenerate(settings));
        EXPECT_TRUE(choice.thisRunOnly);
        EXPECT_FALSE(choice.token.isEmpty());
        if (!inSettings.isEmpty()) {
            EXPECT_EQ(choice.token, inSettings);
        }
        EXPECT_EQ(stored(), std::nullopt);
    }
    EXPECT_THROW(runSync(AgentApiTokenStorage::write(QStringLiteral("x"))), IoError);
}

}  // namespace agent_api_token_storage_test
