// A new user opens the settings center with Ctrl+, and with the gear, picks
// Chinese, and finds the dialog and the window in Chinese at once and after a
// restart; the choice is in the settings file. The help menu shows About with
// the version and build.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

namespace journeys::settings_center {

const QString kPassword = QStringLiteral("gear-and-comma-5");

Json settingsFile(const UserFolders& folders) {
    QFile f(folders.support + QStringLiteral("/app_settings.json"));
    if (!f.open(QIODevice::ReadOnly)) return Json::object();
    return json::parseObject(f.readAll()).value_or(Json::object());
}

// In the open settings center: Chinese from the appearance section, which
// switches the center at once, then closed.
void switchToChineseAndClose(AppRun& app) {
    app.click(QStringLiteral("settingsNav_appearance"));
    app.click(QStringLiteral("settingsLanguageBox"));
    app.click(QStringLiteral("settingsLanguageBox_zh"));
    app.waitFor(QStringLiteral("settingsTitle"), [](const Item& i) { return i.text == QStringLiteral("设置中心"); });
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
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
        j.step("an Escape closes an open drop-down alone, the next one the center", [&] {
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_appearance"));
            app->click(QStringLiteral("settingsLanguageBox"));
            app->waitFor(QStringLiteral("settingsLanguageBox_zh"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("settingsLanguageBox_zh"));
            check(app->settledMap().shown(QStringLiteral("settingsDialog")).has_value(),
                  QStringLiteral("the Escape for the drop-down closed the settings center"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("the gear opens it too, and Chinese switches it at once", [&] {
            app->click(QStringLiteral("activitySettings"));
            switchToChineseAndClose(*app);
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

// A tab opened after the start is still among the open tabs once a setting
// changes: the setting's save must not bring back the tabs of the start.
TEST(SettingsCenterJourney, ATabOpenedBeforeASettingChangesIsKeptOverARestart) {
    Journey j;
    const QString words = QStringLiteral("kept over a setting");
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and a note", [&] {
            createVault(*app, QStringLiteral("Tabs"), kPassword);
            newNoteWithTheCaretInItsBody(*app);
            app->type(words);
            app->waitFor(QStringLiteral("tabTitle0"));
        });
        j.step("then a setting changes: the language", [&] {
            app->click(QStringLiteral("activitySettings"));
            switchToChineseAndClose(*app);
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the file keeps the tab beside the language", [&] {
            const Json settings = settingsFile(j.folders()).value("app", Json::object());
            check(settings.value("locale", std::string()) == "zh", QStringLiteral("the language was not kept"));
            const Json tabs = settings.value("openedNotePaths", Json::array());
            check(tabs.is_array() && tabs.size() == 1,
                  QStringLiteral("the open tabs are ") + QString::fromUtf8(json::dump(tabs)));
        });
        app = &j.start();
        j.step("after a restart the note is back in its tab", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitUntil(
                [&](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.text.contains(words)) return true;
                    }
                    return false;
                },
                QStringLiteral("the note's words in its tab"), 30000);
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

// The note history section: a user keeps fewer versions, less often, then
// switches the history off; the settings file holds each choice. In Chinese
// the section shows its own texts.
TEST(SettingsCenterJourney, TheNoteHistorySectionStoresEachChoiceAtOnce) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Prefs"), kPassword); });
        j.step("Note History: 50 versions, every 60 s at most, then off", [&] {
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_history"));
            app->click(QStringLiteral("settingsHistoryMaxEntriesBox"));
            app->click(QStringLiteral("settingsHistoryMaxEntriesBox_50"));
            app->waitGone(QStringLiteral("settingsHistoryMaxEntriesBox_50"));
            app->click(QStringLiteral("settingsHistoryMinIntervalBox"));
            app->click(QStringLiteral("settingsHistoryMinIntervalBox_60"));
            app->waitGone(QStringLiteral("settingsHistoryMinIntervalBox_60"));
            app->click(QStringLiteral("settingsHistoryEnabled"));
            app->waitFor(QStringLiteral("settingsHistoryEnabled"), [](const Item& i) { return i.checked == false; });
            if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/settings_history_en.png"));
            scrollSettingsTo(*app, j.desktop(), QStringLiteral("settingsExportDiagnostics"));
            if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/settings_history_diagnostics_en.png"));
        });
        j.step("the file holds the choices", [&] {
            Json history;
            for (int i = 0; i < 50; ++i) {
                history = settingsFile(j.folders()).value("app", Json::object()).value("noteHistory", Json::object());
                if (history.value("enabled", true) == false) break;
                QThread::msleep(100);
            }
            check(history.value("enabled", true) == false, QStringLiteral("note history is off in the file"));
            check(history.value("maxEntriesPerNote", 0) == 50, QStringLiteral("50 versions kept"));
            check(history.value("minIntervalSeconds", 0) == 60, QStringLiteral("one version a minute at most"));
        });
        j.step("in Chinese the section shows its texts", [&] {
            app->click(QStringLiteral("settingsNav_appearance"));
            app->click(QStringLiteral("settingsLanguageBox"));
            app->click(QStringLiteral("settingsLanguageBox_zh"));
            app->waitFor(QStringLiteral("settingsTitle"), [](const Item& i) { return i.text == QStringLiteral("设置中心"); });
            app->click(QStringLiteral("settingsNav_history"));
            app->waitFor(QStringLiteral("settingsHistoryEnabled"));
            if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/settings_history_zh.png"));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

// The notifications section: a user lets reminders show the note's title,
// then turns system notifications off, which hides the levels but keeps the
// choice; the settings file holds both. In Chinese, on again, the same level
// is still chosen.
TEST(SettingsCenterJourney, TheNotificationsSectionSwitchesAndKeepsThePrivacyLevel) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
        auto notifications = [&] {
            return settingsFile(j.folders()).value("app", Json::object()).value("notifications", Json::object());
        };
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Prefs"), kPassword); });
        j.step("Notifications: show the title, then off", [&] {
            app->click(QStringLiteral("editorEmptyState"));
            app->key(QStringLiteral("ctrl+comma"));
            app->click(QStringLiteral("settingsNav_notifications"));
            app->waitFor(QStringLiteral("settingsPrivacy_strict"), [](const Item& i) { return i.checked == true; });
            app->click(QStringLiteral("settingsPrivacy_normal"));
            app->waitFor(QStringLiteral("settingsPrivacy_normal"), [](const Item& i) { return i.checked == true; });
            if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/settings_notifications_en.png"));
            app->click(QStringLiteral("settingsSystemNotifications"));
            app->waitFor(QStringLiteral("settingsSystemNotifications"), [](const Item& i) { return i.checked == false; });
            app->waitGone(QStringLiteral("settingsPrivacy_normal"));
            if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/settings_notifications_off_en.png"));
        });
        j.step("the file holds the switch and the level", [&] {
            Json n;
            for (int i = 0; i < 50; ++i) {
                n = notifications();
                if (n.value("enabled", true) == false) break;
                QThread::msleep(100);
            }
            check(n.value("enabled", true) == false, QStringLiteral("system notifications are off in the file"));
            check(n.value("privacyLevel", "") == "normal", QStringLiteral("the title may be shown"));
        });
        j.step("in Chinese, on again, the same level is chosen", [&] {
            app->click(QStringLiteral("settingsNav_appearance"));
            app->click(QStringLiteral("settingsLanguageBox"));
            app->click(QStringLiteral("settingsLanguageBox_zh"));
            app->waitFor(QStringLiteral("settingsTitle"), [](const Item& i) { return i.text == QStringLiteral("设置中心"); });
            app->click(QStringLiteral("settingsNav_notifications"));
            app->click(QStringLiteral("settingsSystemNotifications"));
            const Item normal = app->waitFor(QStringLiteral("settingsPrivacy_normal"));
            check(normal.checked == true && normal.text == QStringLiteral("标准"), QStringLiteral("标准 is still chosen"));
            if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/settings_notifications_zh.png"));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            EXPECT_EQ(quit(*app), 0);
            check(notifications().value("enabled", false) == true, QStringLiteral("on again in the file"));
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::settings_center
