// A user turns the AI assistant on, picks OpenAI and types its key, then
// gives the sync pane a WebDAV account and saves its password: the settings
// file afterwards holds the provider and the user name but neither secret.
// With TESSIK_SAVE_GRABS naming a folder the panes are kept as images, in
// English and then in Chinese.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace journeys::settings_secrets {

const QString kPassword = QStringLiteral("keys-stay-out-7");
const QString kApiKey = QStringLiteral("sk-journey-key-4411");
const QString kSyncPassword = QStringLiteral(" pw journey ");

QByteArray settingsText(const UserFolders& folders) {
    QFile f(folders.support + QStringLiteral("/app_settings.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void keep(Journey& j, const QString& name) {
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    if (!dir.isEmpty()) j.desktop().screenshot(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

TEST(SettingsSecretsJourney, AnAiKeyAndASyncPasswordTypedInTheSettingsCenterNeverReachTheSettingsFile) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Keys"), kPassword); });
        j.step("the AI pane takes OpenAI and its key", [&] {
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_aiSettings"));
            app->click(QStringLiteral("settingsAiEnabled"));
            app->click(QStringLiteral("settingsAiPresetBox"));
            app->click(QStringLiteral("settingsAiPresetBox_openai"));
            app->click(QStringLiteral("settingsAiApiKeyInput"));
            app->type(kApiKey);
            keep(j, QStringLiteral("settings_ai_running_en"));
        });
        j.step("the sync pane saves a password with spaces at its ends", [&] {
            app->click(QStringLiteral("settingsNav_sync"));
            app->click(QStringLiteral("settingsWebdavUrlInput"));
            app->type(QStringLiteral("nas.example/dav/"));
            app->click(QStringLiteral("settingsWebdavUserInput"));
            app->type(QStringLiteral("ann"));
            app->click(QStringLiteral("settingsSyncPasswordInput"));
            app->type(kSyncPassword);
            app->click(QStringLiteral("settingsSyncSave"));
            app->waitFor(QStringLiteral("settingsSnackText"),
                         [](const Item& i) { return i.text == QStringLiteral("Saved to system keychain"); });
            keep(j, QStringLiteral("settings_sync_running_en"));
        });
        j.step("in Chinese the panes follow at once", [&] {
            app->click(QStringLiteral("settingsNav_appearance"));
            app->click(QStringLiteral("settingsLanguageBox"));
            app->click(QStringLiteral("settingsLanguageBox_zh"));
            app->waitFor(QStringLiteral("settingsTitle"), [](const Item& i) { return i.text == QStringLiteral("设置中心"); });
            app->click(QStringLiteral("settingsNav_aiSettings"));
            app->waitFor(QStringLiteral("settingsAiApiKeyInput"));
            keep(j, QStringLiteral("settings_ai_running_zh"));
            app->click(QStringLiteral("settingsNav_sync"));
            app->waitFor(QStringLiteral("settingsSyncPasswordInput"));
            keep(j, QStringLiteral("settings_sync_running_zh"));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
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
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::settings_secrets
