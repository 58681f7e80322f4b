// Which token the Agent API runs with, and what reaches the keychain: first
// start, an older settings file's token moved, the keychain winning a
// conflict, and a keychain that cannot be read or written.
#include "core/agent_api/agent_api_config.h"
#include "core/agent_api/agent_api_token_storage.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace agent_api_token_storage_test {

// A keychain that keeps secrets, whose reads or writes fail on their own.
class SplitFailingKeychain : public MemoryKeychain {
public:
    SplitFailingKeychain() : MemoryKeychain(true) {}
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
        freshKeychain();
        AppPaths::setSupportDirOverride(support.path());
    }
    void freshKeychain() {
        auto kc = std::make_unique<SplitFailingKeychain>();
        keychain = kc.get();
        Keychain::setInstance(std::move(kc));
    }
    void TearDown() override {
        Keychain::setInstance(std::make_unique<MemoryKeychain>());
        AppPaths::setSupportDirOverride(sharedSupport);
    }
    // What a start finds: the keychain of a machine with one, or the
    // in-memory one of a machine without, empty at every start.
    void restartWithoutKeychain() { Keychain::setInstance(std::make_unique<MemoryKeychain>()); }
    QByteArray tokenFile() const {
        QFile f(AgentApiTokenStorage::filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::optional<QString> stored() const { return keychain->peek(QStringLiteral("agent-api-token")); }
    void store(const QString& token) { runSync(keychain->MemoryKeychain::write(QStringLiteral("agent-api-token"), token)); }

    SplitFailingKeychain* keychain = nullptr;
    const QString sharedSupport = AppPaths::supportDir();
    QTemporaryDir support;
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

// With no keychain that keeps it, the token lives in a file of the user's
// own: the same token at every start, so a client configured once works on.
TEST_F(AgentApiTokenStorageTest, WithoutAKeychainTheTokenIsKeptInAnOwnerOnlyFile) {
    restartWithoutKeychain();
    ASSERT_TRUE(AgentApiTokenStorage::keptInFile());
    AppSettings first;
    const AgentApiTokenChoice made = runSync(AgentApiTokenStorage::migrateOrGenerate(first));
    EXPECT_TRUE(isTokenForm(made.token));
    EXPECT_FALSE(made.thisRunOnly);
    EXPECT_EQ(tokenFile(), made.token.toLatin1() + '\n');
    const QFileDevice::Permissions mode = QFileInfo(AgentApiTokenStorage::filePath()).permissions();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(mode & others, QFileDevice::Permissions()) << "nobody but the owner";
    EXPECT_EQ(mode & (QFileDevice::ReadOwner | QFileDevice::WriteOwner), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    restartWithoutKeychain();
    AppSettings second;
    EXPECT_EQ(runSync(AgentApiTokenStorage::migrateOrGenerate(second)).token, made.token);
    EXPECT_EQ(runSync(AgentApiTokenStorage::read()), made.token);

    // A regeneration replaces it; an older settings file's token moves into it.
    const QString next = AgentApiConfig::generateToken();
    runSync(AgentApiTokenStorage::write(next));
    restartWithoutKeychain();
    EXPECT_EQ(runSync(AgentApiTokenStorage::read()), next);
    QFile::remove(AgentApiTokenStorage::filePath());
    AppSettings older;
    older.aiAgentApiToken = QStringLiteral("from-the-settings-file");
    EXPECT_EQ(runSync(AgentApiTokenStorage::migrateOrGenerate(older)).token, QStringLiteral("from-the-settings-file"));
    EXPECT_EQ(tokenFile(), "from-the-settings-file\n");
}

TEST_F(AgentApiTokenStorageTest, TheKeychainComesFirstAndTakesOverAFilesToken) {
    struct Case {
        const char* what;
        std::optional<QString> inKeychain;
        QByteArray inFile;
        QString served;
    };
    const QString file = QString(64, u'f');
    const QString keychained = QString(64, u'a');
    const QList<Case> cases = {
        {"both: the keychain's", keychained, file.toLatin1() + '\n', keychained},
        {"the file alone: moved into the keychain", std::nullopt, file.toLatin1() + '\n', file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshKeychain();
        if (c.inKeychain) store(*c.inKeychain);
        QFile f(AgentApiTokenStorage::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.inFile);
        f.close();
        AppSettings settings;
        EXPECT_EQ(runSync(AgentApiTokenStorage::migrateOrGenerate(settings)).token, c.served);
        EXPECT_EQ(stored(), c.served);
        EXPECT_FALSE(QFileInfo::exists(AgentApiTokenStorage::filePath())) << "no second copy of the secret";
    }
    // A file that holds no token is no token: a new one takes its place.
    restartWithoutKeychain();
    QFile f(AgentApiTokenStorage::filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("cut sho");
    f.close();
    AppSettings settings;
    const QString made = runSync(AgentApiTokenStorage::migrateOrGenerate(settings)).token;
    EXPECT_TRUE(isTokenForm(made));
    EXPECT_EQ(tokenFile(), made.toLatin1() + '\n');
}

}  // namespace agent_api_token_storage_test
