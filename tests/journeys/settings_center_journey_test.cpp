// A new user opens the settings center with Ctrl+, and with the gear, picks
// Chinese, and finds the dialog and the window in Chinese at once and after a
// restart; the choice is in the settings file. The help menu shows About with
// the version and build.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

namespace journeys::settings_center {

const QString kPassword = QStringLiteral("gear-and-comma-5");

Json settingsFile(const UserFolders& folders) {
    QFile f(folders.support + QStringLiteral("/app_settings.json"));
    if (!f.open(QIODevice::ReadOnly)) return Json::object();
    return json::parseObject(f.readAll()).value_or(Json::object());
}

TEST(SettingsCenterJourney, CtrlCommaAndTheGearOpenItAndChineseHoldsOverARestart) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Prefs"), kPassword); });
        j.step("Ctrl+, opens the settings center at Security", [&] {
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->waitFor(QStringLiteral("settingsNav_security"));
            app->waitFor(QStringLiteral("settingsOpenLastVault"));
            check(app->waitFor(QStringLiteral("settingsTitle")).text == QLatin1String("Settings"),
                  QStringLiteral("the title says Settings"));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("the gear opens it too, and Chinese switches it at once", [&] {
            app->click(QStringLiteral("activitySettings"));
            app->click(QStringLiteral("settingsNav_appearance"));
            app->click(QStringLiteral("settingsLanguageBox"));
            app->click(QStringLiteral("settingsLanguageBox_zh"));
            app->waitFor(QStringLiteral("settingsTitle"),
                         [](const Item& i) { return i.text == QStringLiteral("设置中心"); });
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            app->waitFor(QStringLiteral("emptyCreateFirstNote"), [](const Item& i) { return i.text == QStringLiteral("创建第一篇笔记"); });
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the file holds the language", [&] {
            const Json app = settingsFile(j.folders()).value("app", Json::object());
            check(app.value("locale", std::string()) == "zh", QStringLiteral("locale is ") +
                                                                 QString::fromStdString(app.value("locale", std::string())));
        });
        app = &j.start();
        j.step("after a restart the window is in Chinese", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitFor(QStringLiteral("emptyCreateFirstNote"), [](const Item& i) { return i.text == QStringLiteral("创建第一篇笔记"); });
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->waitFor(QStringLiteral("settingsTitle"),
                         [](const Item& i) { return i.text == QStringLiteral("设置中心"); });
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("Help, then About, shows the version and build", [&] {
            app->click(QStringLiteral("activityHelp"));
            // User Guide, Feature Tour, Keyboard Shortcuts, a divider, About.
            app->click(QStringLiteral("frostedMenuRow4"));
            const Item version = app->waitFor(QStringLiteral("aboutVersion"));
            check(QRegularExpression(QStringLiteral("^v\\S+ \\(\\S+\\)$")).match(version.text).hasMatch(),
                  QStringLiteral("the version line reads ") + version.text);
            check(app->waitFor(QStringLiteral("aboutBuildDate")).text.startsWith(QStringLiteral("编译日期")),
                  QStringLiteral("the build date line is in Chinese"));
            app->click(QStringLiteral("aboutClose"));
            app->waitGone(QStringLiteral("aboutDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

// The navigation's tag center entry opens the tag center over the settings
// center, which still shows its section once the tag center closes.
TEST(SettingsCenterJourney, TheTagCenterEntryOpensTheCenterOverTheSettings) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Prefs"), kPassword); });
        j.step("Sync, then the tag center entry", [&] {
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_sync"));
            app->waitFor(QStringLiteral("settingsWebdavUrlInput"));
            app->click(QStringLiteral("settingsNav_tagCenter"));
            app->waitFor(QStringLiteral("tagCenterSidebar"));
            const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
            if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/settings_tag_center_en.png"));
        });
        j.step("closing the tag center leaves the settings center at Sync", [&] {
            app->click(QStringLiteral("tagCenterClose"));
            app->waitGone(QStringLiteral("tagCenterSidebar"));
            app->waitFor(QStringLiteral("settingsWebdavUrlInput"));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::settings_center
