// A user turns the AI assistant on, picks OpenAI and types its key, then
// gives the sync pane a WebDAV account and saves its password: the settings
// file afterwards holds the provider and the user name but neither secret.
// With TESSIK_SAVE_GRABS naming a folder the panes are kept as images, in
// English and then in Chinese.
#include "journeys/journey.h"
#include "support/missing_package.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

namespace journeys::settings_secrets {

const QString kPassword = QStringLiteral("keys-stay-out-7");
const QString kApiKey = QStringLiteral("sk-journey-key-4411");
const QString kSyncPassword = QStringLiteral(" pw journey ");

QByteArray settingsText(const UserFolders& folders) {
    QFile f(folders.support + QStringLiteral("/app_settings.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The user's desktop keyring for one journey: a D-Bus session of its own that
// activates nothing by itself, with a gnome-keyring unlocked in it, so what
// the app stores can be read back by secret-tool as another program would.
class Keyring {
public:
    explicit Keyring(const UserFolders& folders) : folders_(folders), bus_(folders) {
        keyring_.setProcessEnvironment(environment());
        keyring_.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--replace"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets")});
        check(keyring_.waitForStarted(5000), QStringLiteral("gnome-keyring-daemon did not start"));
        // Nothing runs an event loop here: the password must be pushed out.
        keyring_.write("journey-keyring");
        keyring_.waitForBytesWritten(5000);
        keyring_.closeWriteChannel();
        // Ready once a store goes through.
        for (int i = 0; i < 100; ++i) {
            if (secretTool({QStringLiteral("store"), QStringLiteral("--label=probe"), QStringLiteral("journey"),
                            QStringLiteral("probe")},
                           "x")
                    .has_value())
                return;
            QThread::msleep(50);
        }
        check(false, QStringLiteral("the keyring never answered: ") + lastError_);
    }
    ~Keyring() {
        keyring_.terminate();
        if (!keyring_.waitForFinished(3000)) keyring_.kill(), keyring_.waitForFinished(3000);
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        env.insert(QStringLiteral("HOME"), folders_.home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders_.runtime);
        env.remove(QStringLiteral("DISPLAY"));
        return env;
    }
    QMap<QString, QString> appEnvironment() const { return {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address()}}; }
    // Every secret the app stored under its service name.
    QStringList appSecrets() {
        const auto out = secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"),
                                     QStringLiteral("Tessik Notes")});
        check(out.has_value(), QStringLiteral("secret-tool could not search the keyring"));
        QStringList secrets;
        for (const QString& line : QString::fromUtf8(*out).split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("secret = "))) secrets << line.mid(9);
        return secrets;
    }

private:
    std::optional<QByteArray> secretTool(const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("secret-tool"), args);
        if (!p.waitForStarted(5000)) return std::nullopt;
        p.write(input);
        p.waitForBytesWritten(5000);
        p.closeWriteChannel();
        const bool done = p.waitForFinished(10000);
        const QByteArray out = p.readAll();
        if (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            lastError_ = QString::fromUtf8(out);
            return std::nullopt;
        }
        return out;
    }

    const UserFolders& folders_;
    QString lastError_;
    SessionBus bus_;
    QProcess keyring_;
};

// The settings center's road for both secrets; with `shots` the panes are kept
// under those names' suffix.
void typeBothSecrets(Journey& j, AppRun& app, bool shots) {
    j.step("create the vault", [&] { createVault(app, QStringLiteral("Keys"), kPassword); });
    j.step("the AI pane takes OpenAI and its key", [&] {
        app.click(QStringLiteral("editorEmptyState"));
        app.key(QStringLiteral("ctrl+comma"));
        app.click(QStringLiteral("settingsNav_aiSettings"));
        app.click(QStringLiteral("settingsAiEnabled"));
        app.click(QStringLiteral("settingsAiPresetBox"));
        app.click(QStringLiteral("settingsAiPresetBox_openai"));
        app.click(QStringLiteral("settingsAiApiKeyInput"));
        app.type(kApiKey);
        if (shots) keepScreen(j, QStringLiteral("settings_ai_running_en"));
    });
    j.step("the sync pane saves a password with spaces at its ends", [&] {
        app.click(QStringLiteral("settingsNav_sync"));
        app.click(QStringLiteral("settingsWebdavUrlInput"));
        app.type(QStringLiteral("nas.example/dav/"));
        app.click(QStringLiteral("settingsWebdavUserInput"));
        app.type(QStringLiteral("ann"));
        app.click(QStringLiteral("settingsSyncPasswordInput"));
        app.type(kSyncPassword);
        app.click(QStringLiteral("settingsSyncSave"));
        app.waitFor(QStringLiteral("settingsSnackText"),
                    [](const Item& i) { return i.text == QStringLiteral("Saved to system keychain"); });
        if (shots) keepScreen(j, QStringLiteral("settings_sync_running_en"));
    });
}

void checkSettingsFileHoldsNoSecret(Journey& j) {
    j.step("the file holds the choices and no secret", [&] {
        const QByteArray text = settingsText(j.folders());
        const Json all = json::parseObject(text).value_or(Json::object());
        const Json appSection = all.value("app", Json::object());
        check(appSection.value("ai", Json::object()).value("providerType", std::string()) == "openai",
              QStringLiteral("the provider is stored"));
        check(appSection.value("webdavUser", std::string()) == "ann", QStringLiteral("the user is stored"));
        check(!text.contains(kApiKey.toUtf8()), QStringLiteral("the API key is in the settings file"));
        check(!text.contains(kSyncPassword.trimmed().toUtf8()), QStringLiteral("the sync password is in the settings file"));
    });
}

TEST(SettingsSecretsJourney, AnAiKeyAndASyncPasswordTypedInTheSettingsCenterNeverReachTheSettingsFile) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        typeBothSecrets(j, *app, true);
        j.step("in Chinese the panes follow at once", [&] {
            app->click(QStringLiteral("settingsNav_appearance"));
            app->click(QStringLiteral("settingsLanguageBox"));
            app->click(QStringLiteral("settingsLanguageBox_zh"));
            app->waitFor(QStringLiteral("settingsTitle"), [](const Item& i) { return i.text == QStringLiteral("设置中心"); });
            app->click(QStringLiteral("settingsNav_aiSettings"));
            app->waitFor(QStringLiteral("settingsAiApiKeyInput"));
            keepScreen(j, QStringLiteral("settings_ai_running_zh"));
            app->click(QStringLiteral("settingsNav_sync"));
            app->waitFor(QStringLiteral("settingsSyncPasswordInput"));
            keepScreen(j, QStringLiteral("settings_sync_running_zh"));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
        checkSettingsFileHoldsNoSecret(j);
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

// With a desktop keyring the same secrets, and the Agent API's token, land in
// it exactly as typed or made, and nowhere in the settings file.
TEST(SettingsSecretsJourney, WithADesktopKeyringTheSecretsAreStoredThereAsTyped) {
    for (const auto& [tool, package] : {std::pair{"dbus-daemon", "dbus-daemon"}, std::pair{"gnome-keyring-daemon", "gnome-keyring"},
                                        std::pair{"secret-tool", "libsecret-tools"}}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << missingPackage(package, QString::fromLatin1(tool) + QStringLiteral(" is not installed"));
        }
    }
    Journey j;
    {
        // The server the switch starts gets a port of its own: on the default
        // one it could not listen while another app held it.
        QDir().mkpath(j.folders().support);
        QFile f(j.folders().support + QStringLiteral("/app_settings.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json::dump(Json{{"app", Json{{"ai", Json{{"agentApiPort", freePort()}}}}}}));
    }
    j.run([&] {
        Keyring keyring(j.folders());
        AppRun* app = &j.start(keyring.appEnvironment());
        typeBothSecrets(j, *app, false);
        QString token;
        j.step("the Agent API, behind its consent, makes its token", [&] {
            app->click(QStringLiteral("settingsNav_aiSettings"));
            clickOpening(*app, scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsAgentApiSwitch")),
                         QStringLiteral("consentAcknowledgeRow"));
            app->click(app->waitFor(QStringLiteral("consentAcknowledgeRow")));
            app->click(app->waitFor(QStringLiteral("consentConfirmButton"), [](const Item& i) { return i.enabled; }));
            app->waitGone(QStringLiteral("aiDataFlowConsentDialog"));
            // Closing the settings center starts the server, which makes the token.
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_aiSettings"));
            token = copyAgentApiToken(*app, j);
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
        checkSettingsFileHoldsNoSecret(j);
        j.step("secret-tool finds the three secrets as typed or made", [&] {
            const QByteArray file = settingsText(j.folders());
            check(!file.contains(token.toUtf8()), QStringLiteral("the Agent API token is in the settings file"));
            const QStringList secrets = keyring.appSecrets();
            check(secrets.contains(kApiKey), QStringLiteral("the API key is not in the keyring: ") + secrets.join(QStringLiteral(", ")));
            check(secrets.contains(kSyncPassword), QStringLiteral("the sync password is not in the keyring as typed"));
            check(secrets.contains(token), QStringLiteral("the Agent API token is not in the keyring"));
        });
        EXPECT_EQ(app->ownWarnings(), QStringList());
    });
}

}  // namespace journeys::settings_secrets
