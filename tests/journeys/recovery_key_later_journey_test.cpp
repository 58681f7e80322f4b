// A new vault's recovery key put off with Later: the settings center said
// "Recovery key set", though the user never kept it. It says the key was not
// confirmed as saved, also after a restart; a new key, made with the vault's
// password and kept with OK, is reported as set. In both languages.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::recovery_key_later {

const QString kPassword = QStringLiteral("harbour-lights-17");

struct Texts {
    QString notConfirmed;
    QString set;
};

Texts textsFor(const QString& locale) {
    if (locale == QLatin1String("zh")) return {QStringLiteral("恢复密钥尚未确认保存"), QStringLiteral("恢复密钥已设置")};
    return {QStringLiteral("Recovery key not confirmed as saved"), QStringLiteral("Recovery key set")};
}

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

void openSecuritySettings(AppRun& app) {
    app.click(QStringLiteral("activitySettings"));
    app.waitFor(QStringLiteral("settingsNav_security"));
    app.click(QStringLiteral("settingsNav_security"));
}

class RecoveryKeyLaterJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(RecoveryKeyLaterJourney, AKeyPutOffIsNotReportedAsSetUntilOneIsKept) {
    const QString locale = QLatin1String(GetParam());
    const Texts texts = textsFor(locale);
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", locale.toStdString()}});
    const QString folder = j.folders().vault(QStringLiteral("Later"));
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a new vault's recovery key put off with Later", [&] {
            app->click(QStringLiteral("getStartedButton"));
            app->click(QStringLiteral("nameFieldInput"));
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("Later"));
            app->waitFor(QStringLiteral("pathField"), [](const Item& i) { return i.text.endsWith(QStringLiteral("/Later")); });
            app->click(QStringLiteral("createButton"));
            app->click(QStringLiteral("passwordFieldInput"));
            app->type(kPassword);
            app->click(QStringLiteral("confirmFieldInput"));
            app->type(kPassword);
            app->click(QStringLiteral("confirmButton"));
            app->waitFor(QStringLiteral("recoveryKeyText"), [](const Item& i) { return !i.text.isEmpty(); }, 60000);
            app->click(QStringLiteral("laterButton"));
            app->waitGone(QStringLiteral("recoveryKeySetupDialog"));
            app->waitFor(QStringLiteral("newNoteButton"));
            EXPECT_EQ(quit(*app), 0);
            const VaultDump vault = readVault(folder, kPassword);
            check(vault.json.value("hasRecoveryKey", false) && !vault.json.value("recoveryKeyConfirmed", true),
                  QStringLiteral("the key put off is stored, as not kept"));
        });
        app = &j.start();
        j.step("after a restart the settings say the key was not confirmed", [&] {
            unlockAtLaunch(*app, kPassword);
            openSecuritySettings(*app);
            app->waitFor(QStringLiteral("settingsRecoveryStatus"), [&](const Item& i) { return i.text == texts.notConfirmed; });
            shot(j, QStringLiteral("recovery-not-confirmed-") + locale);
        });
        j.step("a new key with the vault's password, kept with OK, is set", [&] {
            app->click(QStringLiteral("settingsRecoveryButton"));
            app->waitFor(QStringLiteral("masterPasswordDialog"));
            app->click(QStringLiteral("passwordField"));
            app->type(kPassword);
            shot(j, QStringLiteral("recovery-asks-the-password-") + locale);
            app->click(app->waitFor(QStringLiteral("confirmButton"), [](const Item& i) { return i.enabled; }));
            app->waitFor(QStringLiteral("recoveryKeyText"), [](const Item& i) { return !i.text.isEmpty(); }, 60000);
            app->click(QStringLiteral("confirmRow"));
            app->click(app->waitFor(QStringLiteral("okButton"), [](const Item& i) { return i.enabled; }));
            app->waitGone(QStringLiteral("recoveryKeySetupDialog"));
            app->waitFor(QStringLiteral("settingsRecoveryStatus"), [&](const Item& i) { return i.text == texts.set; });
            shot(j, QStringLiteral("recovery-set-") + locale);
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the vault holds the key kept", [&] {
            const VaultDump vault = readVault(folder, kPassword);
            check(vault.json.value("hasRecoveryKey", false) && vault.json.value("recoveryKeyConfirmed", false),
                  QStringLiteral("the vault holds no kept recovery key"));
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, RecoveryKeyLaterJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::recovery_key_later
