// The Agent API groups without a window: the consent before the first start,
// the port and the restart notice, the masked token and its regeneration
// into the keychain, restart and keychain failures, the per-vault switch,
// and writing an outside client's configuration.
#include "widgets/dialogs/settings_dialog/agent_api_pane.h"

#include "core/agent_api/agent_api_token_storage.h"
#include "platform/app_paths.h"
#include "platform/clipboard.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/json.h"
#include "widgets/dialogs/settings_dialog/settings_dialog.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>

namespace settings_agent_api_pane_test {

class AgentApiPaneTest : public testing::Test {
protected:
    void SetUp() override {
        // A keychain that keeps secrets, as a desktop with a Secret Service has.
        auto kc = std::make_unique<MemoryKeychain>(true);
        keychain = kc.get();
        Keychain::setInstance(std::move(kc));
        setInterfaceChinese(false);
        home = qgetenv("HOME");
        qputenv("HOME", homeDir.path().toUtf8());
        AppPaths::setSupportDirOverride(support.path());
    }
    void TearDown() override {
        dialog.reset();
        qputenv("HOME", home);
        Keychain::setInstance(std::make_unique<MemoryKeychain>());
        AppPaths::setSupportDirOverride(sharedSupport);
    }
    AgentApiPaneState& open(AppSettings start, std::optional<QString> vault = std::nullopt) {
        SettingsDialogInputs in;
        in.settings = std::move(start);
        in.onChanged = [this](const AppSettings& s) { changes << s; };
        in.askAgentApiConsent = [this]() -> QCoro::Task<bool> {
            ++consents;
            co_return consentAnswer;
        };
        in.onRestartAgentApi = [this]() -> QCoro::Task<void> {
            ++restarts;
            if (restartFails) throw IoError(QStringLiteral("port in use ") + QString(100, QLatin1Char('x')), QStringLiteral("端口被占用"));
            co_return;
        };
        in.alert = [this](QString title, QString text) -> QCoro::Task<void> {
            alerts << title + QStringLiteral(" | ") + text;
            co_return;
        };
        in.vaultRoot = std::move(vault);
        dialog = std::make_unique<SettingsDialogState>(std::move(in));
        return *dialog->agentApi();
    }
    const AppSettings& now() const { return dialog->settings(); }

    MemoryKeychain* keychain = nullptr;
    const QString sharedSupport = AppPaths::supportDir();
    QTemporaryDir support;
    QTemporaryDir homeDir;
    QByteArray home;
    std::unique_ptr<SettingsDialogState> dialog;
    QList<AppSettings> changes;
    QStringList alerts;
    int consents = 0;
    int restarts = 0;
    bool consentAnswer = false;
    bool restartFails = false;
};

TEST_F(AgentApiPaneTest, TheFirstStartAsksForConsentOnceAndADeclineChangesNothing) {
    AppSettings s;
    s.aiEnabled = true;
    AgentApiPaneState& api = open(s);
    runSync(api.runSetServerEnabled(true));
    EXPECT_EQ(consents, 1);
    EXPECT_TRUE(changes.isEmpty()) << "declined: nothing stored";
    EXPECT_FALSE(now().aiAgentApiEnabled);

    consentAnswer = true;
    runSync(api.runSetServerEnabled(true));
    ASSERT_EQ(changes.size(), 1) << "on and consent in one write-back";
    EXPECT_TRUE(changes.last().aiAgentApiEnabled);
    EXPECT_TRUE(changes.last().aiAgentApiConsentGiven);
    runSync(api.runSetServerEnabled(false));
    runSync(api.runSetServerEnabled(true));
    EXPECT_EQ(consents, 2) << "no second question once given";
    EXPECT_TRUE(now().aiAgentApiEnabled);
}

TEST_F(AgentApiPaneTest, APortFrom1To65535IsStoredAndOnlyADifferentOneAsksForARestart) {
    AppSettings s;
    s.aiAgentApiPort = 9721;
    s.aiAgentApiToken = QStringLiteral("t");
    AgentApiPaneState& api = open(s);
    struct Case {
        const char* text;
        bool stored;
        bool notice;
    };
    const Case cases[] = {{"9722", true, true}, {" 9721 ", true, false}, {"0", false, false},
                          {"65536", false, false}, {"abc", false, false}, {"65535", true, true},
                          {"1", true, true}, {"9721", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const qint64 before = now().aiAgentApiPort;
        EXPECT_EQ(api.setPortText(QString::fromLatin1(c.text)), c.stored);
        if (c.stored) EXPECT_EQ(now().aiAgentApiPort, QString::fromLatin1(c.text).trimmed().toLongLong());
        else EXPECT_EQ(now().aiAgentApiPort, before);
        if (c.stored) {
            EXPECT_EQ(api.restartNotice(), c.notice);
        }
    }
    api.setAllowRemote(true);
    EXPECT_TRUE(api.restartNotice()) << "the LAN switch always needs a restart";
    runSync(api.runRestart());
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(api.restartNotice());
    EXPECT_TRUE(api.errorText().isEmpty());
}

TEST_F(AgentApiPaneTest, TheTokenIsMaskedAndARegenerationGoesToTheKeychainThenRestarts) {
    AppSettings s;
    AgentApiPaneState& api = open(s);
    EXPECT_EQ(api.tokenText(), QStringLiteral("(auto-generated)"));
    EXPECT_TRUE(api.tokenEmpty());

    runSync(api.runRegenerate());
    const QString token = now().aiAgentApiToken;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch()) << token.toStdString();
    EXPECT_EQ(keychain->peek(QLatin1String(AgentApiTokenStorage::kKey)), std::optional<QString>(token));
    EXPECT_EQ(restarts, 1) << "the server starts again on the new token";
    EXPECT_EQ(api.tokenText(), QString(16, QChar(0x2022)));
    api.toggleTokenHidden();
    EXPECT_EQ(api.tokenText(), token);
    EXPECT_FALSE(api.restartNotice());
    EXPECT_FALSE(json::dump(changes.last().toJson()).contains(token.toUtf8())) << "the token reached the settings file";

    // A restart that fails after a regeneration leaves the notice on.
    restartFails = true;
    runSync(api.runRegenerate());
    EXPECT_TRUE(api.restartNotice());
    EXPECT_TRUE(api.errorText().startsWith(QStringLiteral("restart: port in use ")));
    EXPECT_EQ(api.errorText().size(), QStringLiteral("restart: ").size() + 80) << "cut to 77 and \"...\"";
    EXPECT_TRUE(api.errorText().endsWith(QStringLiteral("...")));
    EXPECT_FALSE(api.restarting());

    // A keychain that fails keeps the old token everywhere.
    const QString kept = now().aiAgentApiToken;
    keychain->setFailing(true);
    const int before = restarts;
    runSync(api.runRegenerate());
    EXPECT_TRUE(api.errorText().startsWith(QStringLiteral("keychain: "))) << api.errorText().toStdString();
    EXPECT_EQ(now().aiAgentApiToken, kept);
    EXPECT_EQ(restarts, before) << "no restart without a stored token";
}

// Switching the server on hands the home page the token it starts with, so
// the field shows it and Copy copies it at once; before, both said
// "(auto-generated)" until a regeneration.
TEST_F(AgentApiPaneTest, SwitchingOnShowsAndCopiesTheTokenTheServerStartsWith) {
    auto clip = std::make_unique<MemoryClipboard>();
    MemoryClipboard* clipboard = clip.get();
    Clipboard::setInstance(std::move(clip));
    const auto restoreClipboard = qScopeGuard([] { Clipboard::setInstance(nullptr); });
    AppSettings s;
    s.aiEnabled = true;
    consentAnswer = true;
    AgentApiPaneState& api = open(s);
    runSync(api.runSetServerEnabled(true));
    const QString token = now().aiAgentApiToken;
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch()) << token.toStdString();
    EXPECT_EQ(keychain->peek(QLatin1String(AgentApiTokenStorage::kKey)), std::optional<QString>(token))
        << "stored, so the start finds this one";
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes.last().aiAgentApiEnabled);
    EXPECT_EQ(changes.last().aiAgentApiToken, token);
    EXPECT_EQ(api.tokenText(), QString(16, QChar(0x2022)));
    api.toggleTokenHidden();
    EXPECT_EQ(api.tokenText(), token);
    api.copyToken();
    EXPECT_EQ(clipboard->text(), token);
    EXPECT_FALSE(api.restartNotice());
}

// LAN access switched off cannot wait for a restart: the server listens on
// every interface until then. A new port moves the server once its field is
// left; switching LAN access on still waits for the user's restart.
TEST_F(AgentApiPaneTest, LanAccessOffAndANewPortRestartTheServerAtOnce) {
    AppSettings s;
    s.aiEnabled = true;
    s.aiAgentApiEnabled = true;
    s.aiAgentApiConsentGiven = true;
    s.aiAgentApiAllowRemote = true;
    s.aiAgentApiPort = 9721;
    s.aiAgentApiToken = QStringLiteral("t");
    AgentApiPaneState& api = open(s);
    api.setAllowRemote(false);
    EXPECT_EQ(restarts, 1) << "off: at once";
    EXPECT_FALSE(api.restartNotice());
    api.setAllowRemote(true);
    EXPECT_EQ(restarts, 1) << "on: when the user restarts";
    EXPECT_TRUE(api.restartNotice());

    api.commitPort();
    EXPECT_EQ(restarts, 1) << "the port it runs on";
    api.setPortText(QStringLiteral("9"));
    api.setPortText(QStringLiteral("97"));
    api.setPortText(QStringLiteral("9722"));
    EXPECT_EQ(restarts, 1) << "not while the port is typed";
    api.commitPort();
    EXPECT_EQ(restarts, 2);
    EXPECT_FALSE(api.restartNotice());
    api.commitPort();
    EXPECT_EQ(restarts, 2);

    // A failing restart says so, as the button's does.
    restartFails = true;
    api.setPortText(QStringLiteral("9723"));
    api.commitPort();
    EXPECT_EQ(restarts, 3);
    EXPECT_TRUE(api.errorText().startsWith(QStringLiteral("restart: "))) << api.errorText().toStdString();

    // With the server off nothing is restarted.
    restartFails = false;
    runSync(api.runSetServerEnabled(false));
    api.setPortText(QStringLiteral("9724"));
    api.commitPort();
    api.setAllowRemote(false);
    EXPECT_EQ(restarts, 3);
}

// Without a keychain the pane says where the token is kept instead.
TEST_F(AgentApiPaneTest, WithoutAKeychainThePaneNamesTheTokensFile) {
    EXPECT_FALSE(open(AppSettings()).tokenInFile());
    EXPECT_TRUE(open(AppSettings()).tokenFilePath().isEmpty());
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    AgentApiPaneState& api = open(AppSettings());
    EXPECT_TRUE(api.tokenInFile());
    EXPECT_EQ(api.tokenFilePath(), QDir(support.path()).filePath(QStringLiteral("agent_api_token")));
    runSync(api.runRegenerate());
    QFile file(api.tokenFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), now().aiAgentApiToken.toLatin1());
}

TEST_F(AgentApiPaneTest, AStoredTokenIsShownWithoutBeingWrittenBack) {
    runSync(AgentApiTokenStorage::write(QStringLiteral("ab").repeated(32)));
    AppSettings s;
    AgentApiPaneState& api = open(s);
    runSync(api.loadTokenFromKeychain());
    EXPECT_EQ(now().aiAgentApiToken, QStringLiteral("ab").repeated(32));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_FALSE(api.setPortText(QStringLiteral("x")));
    EXPECT_TRUE(api.setPortText(QString::number(now().aiAgentApiPort)));
    EXPECT_FALSE(api.restartNotice()) << "the stored token is the one the server started with";
}

// Copy pressed before the pane has read the stored token copies that token.
TEST_F(AgentApiPaneTest, CopyBeforeTheStoredTokenIsReadCopiesIt) {
    auto clip = std::make_unique<MemoryClipboard>();
    MemoryClipboard* clipboard = clip.get();
    Clipboard::setInstance(std::move(clip));
    const auto restoreClipboard = qScopeGuard([] { Clipboard::setInstance(nullptr); });
    runSync(AgentApiTokenStorage::write(QStringLiteral("cd").repeated(32)));
    AgentApiPaneState& api = open(AppSettings());
    runSync(api.runCopyToken());
    EXPECT_EQ(clipboard->text(), QStringLiteral("cd").repeated(32));
}

TEST_F(AgentApiPaneTest, TheVaultSwitchStoresTheVaultsKeyAndLongPathsAreCut) {
    const QString sixty = QStringLiteral("/") + QString(59, QLatin1Char('a'));
    struct Case {
        QString path;
        QString shown;
    };
    const Case cases[] = {{sixty, sixty}, {sixty + QStringLiteral("b"), QStringLiteral("...") + (sixty + QStringLiteral("b")).right(57)}};
    for (const Case& c : cases) {
        AgentApiPaneState& api = open(AppSettings(), c.path);
        EXPECT_EQ(api.vaultPathText(), c.shown);
    }
    AgentApiPaneState& api = open(AppSettings(), QStringLiteral("C:\\Vaults\\Work"));
    EXPECT_FALSE(api.vaultDisabled());
    api.setVaultDisabled(true);
    EXPECT_EQ(now().aiAgentApiDisabledVaults, QStringList{QStringLiteral("C:/Vaults/Work")});
    EXPECT_TRUE(api.vaultDisabled());
    api.setVaultDisabled(false);
    EXPECT_TRUE(now().aiAgentApiDisabledVaults.isEmpty());
}

TEST_F(AgentApiPaneTest, AClientIsConfiguredOnlyWithTheServerOnAndATokenAndKeepsItsOtherServers) {
    AppSettings s;
    s.aiAgentApiPort = 9730;
    AgentApiPaneState& api = open(s);
    const QString path = homeDir.path() + QStringLiteral("/.claude.json");
    runSync(api.connectToAiClient(QStringLiteral("Claude Code"), path));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.last(), QStringLiteral("Claude Code | Please enable the Agent API server first."));

    AppSettings on = now();
    on.aiAgentApiEnabled = true;
    on.aiAgentApiConsentGiven = true;
    dialog->apply(on);
    runSync(api.connectToAiClient(QStringLiteral("Claude Code"), path));
    EXPECT_EQ(alerts.last(), QStringLiteral("Claude Code | Please generate an API token first (click Regenerate)."));
    EXPECT_FALSE(QFile::exists(path));

    on.aiAgentApiToken = QStringLiteral("cd").repeated(32);
    dialog->apply(on);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"mcpServers":{"other":{"command":"x"}}})");
    }
    runSync(api.connectToAiClient(QStringLiteral("Claude Code"), path));
    EXPECT_TRUE(alerts.last().startsWith(QStringLiteral("Claude Code configured | Restart the app to connect Tessik.")))
        << alerts.last().toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("\"other\"")) << "other servers stay";
    EXPECT_TRUE(text.contains("http://127.0.0.1:9730/api/v1/mcp"));
    EXPECT_FALSE(text.contains("cdcd")) << "the token stays in the keychain";

    // A file that is not an object: the failure alert, the file untouched.
    const QString bad = homeDir.path() + QStringLiteral("/.cursor/mcp.json");
    QDir().mkpath(homeDir.path() + QStringLiteral("/.cursor"));
    {
        QFile b(bad);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write("[]");
    }
    runSync(api.connectToAiClient(QStringLiteral("Cursor"), bad));
    EXPECT_TRUE(alerts.last().startsWith(QStringLiteral("Cursor | Failed to update config file: "))) << alerts.last().toStdString();
}

}  // namespace settings_agent_api_pane_test
