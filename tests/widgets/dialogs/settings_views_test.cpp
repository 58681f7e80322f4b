// The settings center and the about dialog as drawn: the rail or the section
// list by window width, each pane's controls storing at once, the Chinese
// texts, and the about dialog's version line and developer gesture.
#include "dialog_view_fixture.h"

#include <QtCore/QPointer>

#include "config/app_config.h"
#include "core/ai/ai_config.h"
#include "services/diagnostics/diagnostic_log.h"
#include "core/distribution_channel/distribution_channel.h"
#include "core/sticker/material_library_service.h"
#include "support/image_bytes.h"
#include "platform/file_open_dialog.h"
#include "platform/keychain.h"
#include "utils/json.h"
#include "widgets/dialogs/settings_dialog/ai_pane.h"
#include "widgets/dialogs/about_dialog/about_dialog.h"
#include "widgets/dialogs/settings_dialog/settings_dialog.h"

namespace settings_views_test {

class SettingsViewTest : public DialogViewTest {
protected:
    SettingsDialogInputs inputs(AppSettings start = {}) {
        SettingsDialogInputs in;
        in.settings = std::move(start);
        in.onChanged = [this](const AppSettings& s) { changes << s; };
        in.themeMode = QStringLiteral("light");
        in.onToggleThemeMode = [] { return QStringLiteral("dark"); };
        in.seedColor = QColor(0xFF5B7553);
        in.onPickSeed = [this](const QColor& c) { seeds << c; };
        in.onShowAbout = [this] { ++aboutShown; };
        in.vaultLabel = QStringLiteral("Work");
        return in;
    }
    QString textOf(const char* name) { return find(QString::fromLatin1(name))->property("text").toString(); }
    // Scrolls the pane until the item is in view, and gives it.
    QQuickItem* reveal(const char* name) {
        QQuickItem* item = find(QString::fromLatin1(name));
        auto* flick = find(QStringLiteral("settingsPane"));
        if (!item || !flick) return item;
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        flick->setProperty("contentY", std::max(0.0, y - 80));
        settle(30);
        return item;
    }
    void closeDialog() {
        click(find(QStringLiteral("settingsClose")));
        EXPECT_TRUE(goneSoon(QStringLiteral("settingsDialog")));
    }

    QList<AppSettings> changes;
    QList<QColor> seeds;
    int aboutShown = 0;
};

TEST_F(SettingsViewTest, AWideWindowShowsTheRailAndEachPaneStoresItsControlsAtOnce) {
    openWindow(1200, 800);
    auto task = showSettingsDialog(page(), inputs());
    shown();
    QQuickItem* panel = find(QStringLiteral("settingsPanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 860);
    EXPECT_EQ(panel->height(), 640);
    EXPECT_TRUE(shownItem(find(QStringLiteral("settingsRail"))));
    EXPECT_FALSE(find(QStringLiteral("settingsSectionList"))->isVisible());
    EXPECT_EQ(textOf("settingsTitle"), QStringLiteral("Settings"));
    // Opens at Security, its entry marked.
    EXPECT_TRUE(find(QStringLiteral("settingsNav_security"))->property("selected").toBool());
    keep(grab(), QStringLiteral("settings_wide_en"));

    click(find(QStringLiteral("settingsOpenLastVault")));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes.last().openLastVaultOnLaunch);

    click(find(QStringLiteral("settingsNav_backup")));
    EXPECT_TRUE(find(QStringLiteral("settingsNav_backup"))->property("selected").toBool());
    click(find(QStringLiteral("settingsAutoBackup")));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_NE(changes.last().autoBackupEnabled, AppSettings().autoBackupEnabled);

    click(find(QStringLiteral("settingsNav_appearance")));
    click(find(QStringLiteral("settingsSwatch_2")));
    ASSERT_EQ(seeds.size(), 1);
    EXPECT_EQ(seeds.last(), QColor::fromRgba(settings_center::seedSwatches()[2]));
    click(find(QStringLiteral("settingsThemeMode")));
    EXPECT_EQ(textOf("settingsThemeModeName"), QStringLiteral("Dark"));
    EXPECT_FALSE(find(QStringLiteral("settingsCustomColor"))->isVisible()) << "no colour picker given";

    click(find(QStringLiteral("settingsMaximize")));
    EXPECT_EQ(panel->width(), 1200 - 48);
    EXPECT_EQ(panel->height(), 800 - 48);
    closeDialog();
    runSync(std::move(task));
}

TEST_F(SettingsViewTest, BelowSixHundredPixelsTheSectionListLeadsToOnePaneAndBack) {
    openWindow(599, 800);
    SettingsDialogInputs in = inputs();
    in.isNarrowLayout = true;
    auto task = showSettingsDialog(page(), std::move(in));
    shown();
    QQuickItem* panel = find(QStringLiteral("settingsPanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 599);
    EXPECT_TRUE(shownItem(find(QStringLiteral("settingsSectionList"))));
    EXPECT_FALSE(find(QStringLiteral("settingsRail"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("settingsMaximize"))->isVisible());
    keep(grab(), QStringLiteral("settings_narrow_en"));

    click(find(QStringLiteral("settingsListItem_editor")));
    EXPECT_EQ(textOf("settingsTitle"), QStringLiteral("Editor"));
    EXPECT_TRUE(shownItem(find(QStringLiteral("settingsPane"))));
    EXPECT_FALSE(find(QStringLiteral("settingsSectionList"))->isVisible());
    click(find(QStringLiteral("settingsBack")));
    EXPECT_EQ(textOf("settingsTitle"), QStringLiteral("Settings"));
    EXPECT_TRUE(shownItem(find(QStringLiteral("settingsSectionList"))));

    // The help entry of a narrow home page closes the dialog, then shows about.
    click(find(QStringLiteral("settingsListItem_helpAndInfo")));
    click(find(QStringLiteral("settingsHelp_about")));
    EXPECT_TRUE(goneSoon(QStringLiteral("settingsDialog")));
    runSync(std::move(task));
    settle(50);
    EXPECT_EQ(aboutShown, 1);
}

TEST_F(SettingsViewTest, ChineseTextsAndTheLanguageChoiceAreStored) {
    setInterfaceChinese(true);
    openWindow(1200, 800);
    SettingsDialogInputs in = inputs();
    in.initialSection = QStringLiteral("appearance");
    auto task = showSettingsDialog(page(), std::move(in));
    shown();
    EXPECT_EQ(textOf("settingsTitle"), QStringLiteral("设置中心"));
    EXPECT_TRUE(find(QStringLiteral("settingsNav_appearance"))->property("selected").toBool());
    QQuickItem* language = find(QStringLiteral("settingsLanguage"));
    ASSERT_TRUE(language);
    EXPECT_TRUE(language->isVisible());
    keep(grab(), QStringLiteral("settings_wide_zh"));
    QMetaObject::invokeMethod(language, "chosen", Q_ARG(QVariant, QVariant(QStringLiteral("en"))));
    settle(30);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.last().locale, QStringLiteral("en"));
    closeDialog();
    runSync(std::move(task));
}

// An Escape with a drop-down open closes the drop-down alone, as on every
// desktop; the next one closes the dialog.
TEST_F(SettingsViewTest, AnEscapeClosesAnOpenDropDownFirstAndTheDialogAfter) {
    openWindow(1200, 800);
    SettingsDialogInputs in = inputs();
    in.initialSection = QStringLiteral("appearance");
    auto task = showSettingsDialog(page(), std::move(in));
    shown();
    QQuickItem* box = reveal("settingsLanguageBox");
    ASSERT_TRUE(box);
    QPointer<QObject> popup = box->property("popup").value<QObject*>();
    ASSERT_TRUE(popup);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        click(box);
        ASSERT_TRUE(popup->property("opened").toBool());
        QTest::keyClick(window(), Qt::Key_Escape);
        settle(250);
        ASSERT_TRUE(popup && find(QStringLiteral("settingsDialog"))) << "the Escape for the drop-down closed the dialog";
        EXPECT_FALSE(popup->property("visible").toBool()) << "the drop-down stayed open";
    }
    EXPECT_TRUE(changes.isEmpty()) << "closing the list chose nothing";
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_TRUE(goneSoon(QStringLiteral("settingsDialog")));
    runSync(std::move(task));
}

TEST_F(SettingsViewTest, TheHistoryPaneStoresItsChoicesAndExportsTheDiagnosticPackage) {
    auto files = std::make_unique<MemoryFileOpenDialog>();
    MemoryFileOpenDialog* saveDialog = files.get();
    FileOpenDialog::setInstance(std::move(files));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("support"));
    saveDialog->answer(std::nullopt);
    saveDialog->answer(target);
    // A folder that is a file: the write fails.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    saveDialog->answer(dir.filePath(QStringLiteral("blocker/p.zip")));

    openWindow(1200, 800);
    AppSettings start;
    start.historyMaxEntriesPerNote = 75;
    start.historyMinIntervalSeconds = 120;
    SettingsDialogInputs in = inputs(start);
    in.initialSection = QStringLiteral("history");
    auto task = showSettingsDialog(page(), std::move(in));
    shown();
    EXPECT_TRUE(find(QStringLiteral("settingsNav_history"))->property("selected").toBool());
    EXPECT_EQ(find(QStringLiteral("settingsHistoryMaxEntriesBox"))->property("displayText").toString(), QString())
        << "a stored value outside the list selects nothing";
    EXPECT_EQ(find(QStringLiteral("settingsHistoryMinIntervalBox"))->property("displayText").toString(),
              QStringLiteral("120s"));
    EXPECT_EQ(find(QStringLiteral("settingsHistoryCheckpointBox"))->property("displayText").toString(),
              QStringLiteral("5m"));
    keep(grab(), QStringLiteral("settings_history_en"));

    click(find(QStringLiteral("settingsHistoryEnabled")));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes.last().historyEnabled);
    struct Case {
        const char* box;
        int index;
        qint64 AppSettings::*field;
        qint64 want;
    };
    const Case cases[] = {
        {"settingsHistoryMaxEntriesBox", 3, &AppSettings::historyMaxEntriesPerNote, 500},
        {"settingsHistoryRetentionBox", 0, &AppSettings::historyRetentionDays, 30},
        {"settingsHistoryMinIntervalBox", 0, &AppSettings::historyMinIntervalSeconds, 15},
        {"settingsHistoryCheckpointBox", 4, &AppSettings::historyCheckpointIntervalMinutes, 30},
        {"settingsChatHistoryMaxBox", 2, &AppSettings::chatHistoryMaxSessions, 200},
        {"settingsChatHistoryRetentionBox", 4, &AppSettings::chatHistoryRetentionDays, 365},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        QQuickItem* box = reveal(c.box);
        ASSERT_TRUE(box);
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, c.index));
        settle(30);
        EXPECT_EQ(changes.last().*c.field, c.want);
    }
    EXPECT_FALSE(changes.last().historyEnabled) << "each change keeps the earlier ones";

    // No storage log file is open here: the switch is stored, no file starts.
    click(reveal("settingsStorageLog"));
    EXPECT_TRUE(changes.last().storageLogEnabled);
    EXPECT_FALSE(DiagnosticLog::instance().fileLogEnabled());

    QQuickItem* exportRow = reveal("settingsExportDiagnostics");
    ASSERT_TRUE(shownItem(exportRow));
    click(exportRow);
    settle(100);
    EXPECT_EQ(textOf("settingsSnackText"), QString()) << "a cancelled save dialog says nothing";
    click(exportRow);
    const QString written = target + QStringLiteral(".zip");
    for (int i = 0; i < 100 && !QFileInfo::exists(written); ++i) settle(30);
    settle(50);
    QFile zip(written);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly)) << "the package goes where the user said, as a ZIP";
    EXPECT_EQ(zip.read(2), QByteArray("PK"));
    EXPECT_TRUE(saveDialog->suggestedNames().value(0).startsWith(QStringLiteral("diagnostic_")));
    EXPECT_EQ(textOf("settingsSnackText"),
              QStringLiteral("Diagnostic package exported. Please send it to ") + kSupportEmail());
    keep(grab(), QStringLiteral("settings_history_exported_en"));
    click(exportRow);
    for (int i = 0; i < 100 && !textOf("settingsSnackText").startsWith(QStringLiteral("Failed")); ++i) settle(30);
    EXPECT_TRUE(textOf("settingsSnackText").startsWith(QStringLiteral("Failed to export diagnostic package: ")))
        << textOf("settingsSnackText").toStdString();
    closeDialog();
    runSync(std::move(task));
    FileOpenDialog::setInstance(nullptr);
}

TEST_F(SettingsViewTest, TheAiPaneShowsOnlyItsSwitchUntilOnThenFollowsThePreset) {
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        changes.clear();
        openWindow(1200, 800);
        SettingsDialogInputs in = inputs();
        in.initialSection = QStringLiteral("aiSettings");
        auto task = showSettingsDialog(page(), std::move(in));
        shown();
        auto* dialog = top<SettingsDialogState>();
        ASSERT_TRUE(dialog);
        dialog->ai()->setReinit([](AiConfig, std::optional<AiConfig>) {});
        EXPECT_TRUE(find(QStringLiteral("settingsNav_aiSettings"))->property("selected").toBool());
        EXPECT_FALSE(find(QStringLiteral("settingsAiPreset"))->isVisible()) << "AI off: the switch alone";

        click(find(QStringLiteral("settingsAiEnabled")));
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_TRUE(changes.last().aiEnabled);
        settle(30);
        EXPECT_TRUE(shownItem(find(QStringLiteral("settingsAiPreset"))));
        EXPECT_FALSE(find(QStringLiteral("settingsAiApiKey"))->isVisible()) << "Ollama needs no key";
        EXPECT_EQ(textOf("settingsAiPrivacy"),
                  zh ? QStringLiteral("Ollama 在本地运行，所有数据留在你的设备上，不会发送到外部服务器。")
                     : QStringLiteral("Ollama runs locally. All data stays on your device and is never sent to external servers."));

        QMetaObject::invokeMethod(find(QStringLiteral("settingsAiPreset")), "chosen",
                                  Q_ARG(QVariant, QVariant(QStringLiteral("openai"))));
        settle(60);
        EXPECT_EQ(changes.last().aiProviderType, QStringLiteral("openai"));
        EXPECT_EQ(changes.last().aiBaseUrl, QStringLiteral("https://api.openai.com/v1"));
        QQuickItem* key = find(QStringLiteral("settingsAiApiKeyInput"));
        ASSERT_TRUE(shownItem(key));
        EXPECT_EQ(key->property("echoMode").toInt(), 2) << "the key starts hidden";
        click(key);
        type(QStringLiteral("sk-view"));
        EXPECT_EQ(changes.last().aiApiKey, QStringLiteral("sk-view"));
        EXPECT_TRUE(shownItem(find(QStringLiteral("settingsAiManualModel")))) << "no models listed yet";
        EXPECT_TRUE(textOf("settingsAiPrivacy").startsWith(zh ? QStringLiteral("笔记内容将发送到远程") : QStringLiteral("Note content")));

        // Max tool rounds goes with tool calling and keeps its value.
        const qint64 rounds = changes.last().aiMaxToolRounds;
        for (int i = 0; i < 2; ++i) {
            const bool was = changes.last().aiToolCallingEnabled;
            EXPECT_EQ(find(QStringLiteral("settingsAiMaxToolRounds"))->isVisible(), was);
            click(reveal("settingsAiToolCalling"));
            settle(30);
            EXPECT_EQ(changes.last().aiToolCallingEnabled, !was);
            EXPECT_EQ(find(QStringLiteral("settingsAiMaxToolRounds"))->isVisible(), !was);
            EXPECT_EQ(changes.last().aiMaxToolRounds, rounds);
        }
        // The Agent API: the switch alone until the server is on.
        EXPECT_TRUE(find(QStringLiteral("settingsAgentApiSwitch"))->isVisible());
        EXPECT_FALSE(find(QStringLiteral("settingsAgentApiPort"))->isVisible());
        AppSettings on = dialog->settings();
        on.aiAgentApiEnabled = true;
        dialog->apply(on);
        settle(30);
        EXPECT_TRUE(find(QStringLiteral("settingsAgentApiPort"))->isVisible());
        EXPECT_EQ(find(QStringLiteral("settingsAgentApiTokenInput"))->property("text").toString(),
                  zh ? QStringLiteral("（自动生成）") : QStringLiteral("(auto-generated)"));
        keep(grab(), zh ? QStringLiteral("settings_ai_zh") : QStringLiteral("settings_ai_en"));
        closeDialog();
        runSync(std::move(task));
    }
}

TEST_F(SettingsViewTest, TheSyncPaneKeepsTheTypedPasswordOutOfTheSettingsAndFollowsTheProvider) {
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    openWindow(1200, 800);
    AppSettings start;
    start.syncProvider = QStringLiteral("webdav");
    SettingsDialogInputs in = inputs(start);
    in.initialSection = QStringLiteral("sync");
    auto task = showSettingsDialog(page(), std::move(in));
    shown();
    auto* dialog = top<SettingsDialogState>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(find(QStringLiteral("settingsNav_sync"))->property("selected").toBool());
    EXPECT_TRUE(shownItem(find(QStringLiteral("settingsWebdavRows"))));
    EXPECT_FALSE(shownItem(find(QStringLiteral("settingsLocalFolderRows"))));

    click(find(QStringLiteral("settingsWebdavUserInput")));
    type(QStringLiteral("ann"));
    EXPECT_EQ(changes.last().webdavUser, std::optional<QString>(QStringLiteral("ann")));
    QQuickItem* password = find(QStringLiteral("settingsSyncPasswordInput"));
    ASSERT_TRUE(shownItem(password));
    EXPECT_EQ(password->property("echoMode").toInt(), 2) << "hidden at first";
    click(password);
    type(QStringLiteral(" pw "));
    EXPECT_EQ(dialog->sync()->password(), QStringLiteral(" pw ")) << "never trimmed";
    for (const AppSettings& c : changes) EXPECT_FALSE(json::dump(c.toJson()).contains(" pw "));
    EXPECT_FALSE(find(QStringLiteral("settingsSyncClear"))->isEnabled()) << "nothing saved yet";
    // Switching sections keeps what was typed.
    click(find(QStringLiteral("settingsNav_editor")));
    click(find(QStringLiteral("settingsNav_sync")));
    EXPECT_EQ(find(QStringLiteral("settingsSyncPasswordInput"))->property("text").toString(), QStringLiteral(" pw "));
    keep(grab(), QStringLiteral("settings_sync_en"));

    QMetaObject::invokeMethod(find(QStringLiteral("settingsSyncProvider")), "chosen",
                              Q_ARG(QVariant, QVariant(QStringLiteral("local_folder"))));
    settle(30);
    EXPECT_EQ(changes.last().syncProvider, QStringLiteral("local_folder"));
    EXPECT_FALSE(find(QStringLiteral("settingsWebdavRows"))->isVisible());
    EXPECT_TRUE(shownItem(find(QStringLiteral("settingsLocalFolderRows"))));
    EXPECT_TRUE(shownItem(find(QStringLiteral("settingsDecorationSync"))));
    closeDialog();
    runSync(std::move(task));
}

TEST_F(SettingsViewTest, TheMigrationBlockShowsItsStatusAndTheReportDialogOpensAndCloses) {
    openWindow(1200, 800);
    AppSettings start;
    start.devModeEnabled = true;
    SettingsDialogInputs in = inputs(start);
    in.initialSection = QStringLiteral("extensions");
    auto task = showSettingsDialog(page(), std::move(in));
    shown();
    auto* dialog = top<SettingsDialogState>();
    ASSERT_TRUE(dialog);
    MigrationPaneState::Source source;
    source.status = []() -> QCoro::Task<MigrationStatus> { co_return MigrationStatus{3, 1, 2, 0, 0}; };
    source.latestReport = []() -> QCoro::Task<std::optional<MigrationReport>> {
        NoteMigrationResult r{QStringLiteral("a"), QStringLiteral("Roses"), true, std::nullopt, false, false, 100, 300};
        co_return MigrationReport::fromResults(ReportTime::fromMs(0), ReportTime::fromMs(1000), false, {r});
    };
    dialog->migration()->setSource(source);
    EXPECT_FALSE(find(QStringLiteral("settingsMigrationRun"))->isVisible()) << "no buttons before a status";
    runSync(dialog->migration()->refreshStatus());
    settle(30);
    EXPECT_TRUE(shownItem(find(QStringLiteral("settingsMigrationRun"))));
    EXPECT_TRUE(shownItem(find(QStringLiteral("settingsMigrationDryRun"))));
    EXPECT_FALSE(find(QStringLiteral("settingsMigrationDone"))->isVisible());
    click(find(QStringLiteral("settingsMigrationReport")));
    settle(60);
    QQuickItem* close = find(QStringLiteral("settingsMigrationReportClose"));
    ASSERT_TRUE(shownItem(close));
    keep(grab(), QStringLiteral("settings_migration_report_en"));
    click(close);
    settle(60);
    EXPECT_TRUE(dialog->migration()->report().isEmpty());
    closeDialog();
    runSync(std::move(task));
}

TEST_F(SettingsViewTest, TheBackupPanesLibrarySectionExportsAndImportsWithItsMessageInBothLanguages) {
    QTemporaryDir dir;
    MemoryKeychain keychain{true};
    MaterialLibraryService library{MaterialLibraryService::Options{dir.filePath(QStringLiteral("library")), &keychain, {}}};
    ASSERT_TRUE(runSync(library.init()));
    QImage image(9, 9, QImage::Format_ARGB32);
    image.fill(0xFFCC5533);
    ASSERT_TRUE(runSync(library.addPng(test_images::encode(image, "PNG"))).item);
    auto files = std::make_unique<MemoryFileOpenDialog>();
    MemoryFileOpenDialog* picker = files.get();
    FileOpenDialog::setInstance(std::move(files));
    const QString target = dir.filePath(QStringLiteral("stickers.zip"));
    picker->answer(target);
    picker->answer(target);

    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        setInterfaceChinese(chinese);
        openWindow(1000, 760);
        SettingsDialogInputs in = inputs();
        in.initialSection = QStringLiteral("backup");
        in.materialLibrary = &library;
        auto task = showSettingsDialog(page(), std::move(in));
        shown();
        QQuickItem* exportButton = reveal("materialLibraryExport");
        QQuickItem* importButton = find(QStringLiteral("materialLibraryImport"));
        ASSERT_TRUE(shownItem(exportButton));
        ASSERT_TRUE(shownItem(importButton));
        EXPECT_EQ(exportButton->property("text").toString(), chinese ? QStringLiteral("导出备份") : QStringLiteral("Export backup"));
        EXPECT_EQ(importButton->property("text").toString(), chinese ? QStringLiteral("导入备份") : QStringLiteral("Import backup"));
        EXPECT_NEAR(exportButton->width(), importButton->width(), 0.5) << "side by side, equal width";
        EXPECT_FALSE(find(QStringLiteral("materialLibraryMessage"))->isVisible());
        if (!chinese) {
            click(exportButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("materialLibraryMessageText") == QStringLiteral("Material Library exported."); }, 15000))
                << textOf("materialLibraryMessageText").toStdString();
            EXPECT_TRUE(QFileInfo::exists(target));
        } else {
            click(importButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("materialLibraryMessageText") == QStringLiteral("导入完成：新增 1 · 跳过 0 · 失败 0。"); }, 15000))
                << textOf("materialLibraryMessageText").toStdString();
        }
        EXPECT_TRUE(shownItem(find(QStringLiteral("materialLibraryMessage"))));
        EXPECT_TRUE(exportButton->isEnabled() && importButton->isEnabled());
        keep(grab(), chinese ? QStringLiteral("settings_material_library_zh") : QStringLiteral("settings_material_library_en"));
        closeDialog();
        runSync(std::move(task));
    }
    EXPECT_EQ(runSync(library.listItems()).size(), 1) << "the import added no second copy";
    setInterfaceChinese(false);
    FileOpenDialog::setInstance(nullptr);
}

TEST_F(SettingsViewTest, TheSecurityPaneHidesTheIdleFieldForOnEverySwitch) {
    openWindow(1200, 800);
    auto task = showSettingsDialog(page(), inputs());
    shown();
    auto* dialog = top<SettingsDialogState>();
    ASSERT_TRUE(dialog);
    QQuickItem* idle = find(QStringLiteral("settingsIdleMinutes"));
    ASSERT_TRUE(idle);
    EXPECT_TRUE(idle->isVisible());
    dialog->choose(QStringLiteral("npCachePolicy"), QStringLiteral("none"));
    settle(30);
    EXPECT_FALSE(idle->isVisible());
    EXPECT_FALSE(find(QStringLiteral("settingsRelockAll"))->isEnabled()) << "no note password cached";
    EXPECT_EQ(find(QStringLiteral("settingsRecoveryButton"))->property("text").toString(),
              QStringLiteral("Set Up Recovery Key"));
    closeDialog();
    runSync(std::move(task));
}

// The security pane starts and ends with the ways to the vault center, and
// the editor and appearance panes hold the greeting, the mini toolbar and the
// window layout switches.
TEST_F(SettingsViewTest, TheVaultCenterRowsLeadThereAndTheGreetingToolbarAndLayoutSwitchesStore) {
    openWindow(1200, 800);
    int vaultCenterOpened = 0;
    SettingsDialogInputs in = inputs();
    in.onOpenMaintenanceCenter = [&] { ++vaultCenterOpened; };
    auto task = showSettingsDialog(page(), std::move(in));
    shown();
    QQuickItem* first = find(QStringLiteral("settingsVaultUnlockMode"));
    ASSERT_TRUE(shownItem(first));
    EXPECT_LT(first->mapToScene({0, 0}).y(), find(QStringLiteral("settingsOpenLastVault"))->mapToScene({0, 0}).y());
    EXPECT_EQ(reveal("settingsVaultCenter")->property("subtitle").toString(), QStringLiteral("Work"));

    const struct {
        const char* nav;
        const char* row;
        bool (*field)(const AppSettings&);
    } switches[] = {
        {"settingsNav_editor", "settingsDailyGreeting", [](const AppSettings& s) { return s.enableWelcomePanel; }},
        {"settingsNav_editor", "settingsMiniToolbar", [](const AppSettings& s) { return s.showMiniToolbar; }},
        {"settingsNav_editor", "settingsCanvasSmartGuides", [](const AppSettings& s) { return s.canvasSmartGuides; }},
        {"settingsNav_appearance", "settingsRememberWindowLayout",
         [](const AppSettings& s) { return s.rememberWindowLayout; }},
    };
    for (const auto& sw : switches) {
        click(find(QString::fromLatin1(sw.nav)));
        const qsizetype before = changes.size();
        click(reveal(sw.row));
        ASSERT_EQ(changes.size(), before + 1) << sw.row;
        EXPECT_NE(sw.field(changes.last()), sw.field(AppSettings())) << sw.row;
    }

    click(find(QStringLiteral("settingsNav_security")));
    click(find(QStringLiteral("settingsVaultUnlockMode")));
    EXPECT_TRUE(goneSoon(QStringLiteral("settingsDialog")));
    runSync(std::move(task));
    settle(50);
    EXPECT_EQ(vaultCenterOpened, 1);

    SettingsDialogInputs none = inputs();
    none.vaultLabel.reset();
    auto second = showSettingsDialog(page(), std::move(none));
    shown();
    EXPECT_EQ(reveal("settingsVaultCenter")->property("subtitle").toString(), QStringLiteral("No vault opened"));
    closeDialog();
    runSync(std::move(second));
}

TEST_F(SettingsViewTest, TheNotificationsPaneSwitchesAndKeepsThePrivacyLevelWhileOff) {
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh" : "en");
        setInterfaceChinese(chinese);
        changes.clear();
        openWindow(1200, 800);
        AppSettings start;
        start.notificationPrivacyLevel = QStringLiteral("normal");
        SettingsDialogInputs in = inputs(start);
        in.initialSection = QStringLiteral("notifications");
        auto task = showSettingsDialog(page(), std::move(in));
        shown();
        EXPECT_TRUE(find(QStringLiteral("settingsNav_notifications"))->property("selected").toBool());
        EXPECT_EQ(find(QStringLiteral("settingsPrivacy_normal"))->property("title").toString(),
                  chinese ? QStringLiteral("标准") : QStringLiteral("Normal"));
        EXPECT_TRUE(find(QStringLiteral("settingsPrivacy_normal"))->property("selected").toBool());
        keep(grab(), chinese ? QStringLiteral("settings_notifications_zh") : QStringLiteral("settings_notifications_en"));

        click(find(QStringLiteral("settingsPrivacy_full")));
        ASSERT_EQ(changes.size(), 1);
        EXPECT_EQ(changes.last().notificationPrivacyLevel, QStringLiteral("full"));
        EXPECT_TRUE(find(QStringLiteral("settingsPrivacy_full"))->property("selected").toBool());

        // Off hides the levels and keeps the stored one; on shows it again.
        click(find(QStringLiteral("settingsSystemNotifications")));
        ASSERT_EQ(changes.size(), 2);
        EXPECT_FALSE(changes.last().systemNotificationsEnabled);
        EXPECT_EQ(changes.last().notificationPrivacyLevel, QStringLiteral("full"));
        EXPECT_FALSE(find(QStringLiteral("settingsNotificationPrivacy"))->isVisible());
        click(find(QStringLiteral("settingsSystemNotifications")));
        ASSERT_EQ(changes.size(), 3);
        EXPECT_TRUE(changes.last().systemNotificationsEnabled);
        EXPECT_TRUE(shownItem(find(QStringLiteral("settingsNotificationPrivacy"))));
        EXPECT_TRUE(find(QStringLiteral("settingsPrivacy_full"))->property("selected").toBool());
        EXPECT_FALSE(find(QStringLiteral("settingsPrivacy_normal"))->property("selected").toBool());
        closeDialog();
        runSync(std::move(task));
    }
    setInterfaceChinese(false);
}

TEST_F(SettingsViewTest, TheNotePasswordChoiceShowsItsTextsWhole) {
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        openWindow(1200, 800);
        auto task = showSettingsDialog(page(), inputs());
        shown();
        QQuickItem* box = reveal("settingsNpPolicyBox");
        ASSERT_TRUE(box);
        auto cut = [](QQuickItem* item) {
            auto* text = item ? item->property("contentItem").value<QQuickItem*>() : nullptr;
            return !text || text->property("truncated").toBool();
        };
        EXPECT_FALSE(cut(box)) << "the chosen text, chinese " << chinese;
        click(box);
        QObject* popup = box->property("popup").value<QObject*>();
        ASSERT_TRUE(popup);
        ASSERT_TRUE(popup->property("opened").toBool());
        settle(100);
        keep(grab(), chinese ? QStringLiteral("settings_np_choice_zh") : QStringLiteral("settings_np_choice_en"));
        for (const char* row : {"settingsNpPolicyBox_session", "settingsNpPolicyBox_none"}) {
            QQuickItem* item = find(QString::fromLatin1(row));
            ASSERT_TRUE(item) << row;
            EXPECT_FALSE(cut(item)) << row << " chinese " << chinese;
        }
        // The list closes by itself: an Escape for it reached the dialog's own
        // Escape now and then in a loaded instrumented run and closed the
        // dialog (docs/engineering.md).
        QMetaObject::invokeMethod(popup, "close");
        settle(30);
        ASSERT_FALSE(popup->property("visible").toBool());
        closeDialog();
        runSync(std::move(task));
    }
}

TEST_F(SettingsViewTest, DeveloperModeAddsTheMultiTabAndPreviewSwitchesAndTheExtensionsSectionWhichEndsIt) {
    openWindow(1200, 800);
    for (const bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "developer mode" : "plain");
        changes.clear();
        AppSettings start;
        start.devModeEnabled = dev;
        SettingsDialogInputs in = inputs(start);
        in.initialSection = QStringLiteral("editor");
        auto task = showSettingsDialog(page(), std::move(in));
        shown();
        click(find(QStringLiteral("settingsFooterStats")));
        ASSERT_EQ(changes.size(), 1);
        EXPECT_NE(changes.last().editorShowFooterStats, start.editorShowFooterStats);
        EXPECT_EQ(find(QStringLiteral("settingsMultiTab"))->isVisible(), dev);
        EXPECT_EQ(find(QStringLiteral("settingsPreviewVisible"))->isVisible(), dev);
        EXPECT_EQ(find(QStringLiteral("settingsNav_extensions")) != nullptr, dev);
        if (dev) {
            click(find(QStringLiteral("settingsPreviewVisible")));
            EXPECT_TRUE(changes.last().previewVisible) << "the stored preview choice follows its switch";
            click(find(QStringLiteral("settingsNav_extensions")));
            click(find(QStringLiteral("settingsDisableDevMode")));
            EXPECT_FALSE(changes.last().devModeEnabled);
            EXPECT_TRUE(find(QStringLiteral("settingsNav_security"))->property("selected").toBool());
            settle(30);
            EXPECT_EQ(find(QStringLiteral("settingsNav_extensions")), nullptr);
        }
        closeDialog();
        runSync(std::move(task));
    }
}

TEST_F(SettingsViewTest, ANoteTypesFieldStoresItsNameAsTypedAndItsClearButtonRemovesIt) {
    openWindow(1200, 800);
    AppSettings start;
    start.devModeEnabled = true;
    KindCustomization stored;
    stored.displayNameEn = QStringLiteral("Minutes");
    start.kindCustomizations.insert(QStringLiteral("meeting"), stored);
    SettingsDialogInputs in = inputs(start);
    in.initialSection = QStringLiteral("noteKind");
    auto task = showSettingsDialog(page(), std::move(in));
    shown();
    click(find(QStringLiteral("settingsKind_meeting")));
    QQuickItem* en = find(QStringLiteral("settingsKindEn_meeting"));
    QQuickItem* zh = find(QStringLiteral("settingsKindZh_meeting"));
    ASSERT_TRUE(en && zh);
    EXPECT_TRUE(shownItem(en));
    EXPECT_EQ(en->property("text").toString(), QStringLiteral("Minutes")) << "the stored name is shown";
    click(zh);
    type(QStringLiteral("hy"));
    keep(grab(), QStringLiteral("settings_note_types_en"));
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().kindCustomizations.value(QStringLiteral("meeting")).displayNameZh,
              std::optional<QString>(QStringLiteral("hy")));
    EXPECT_EQ(changes.last().kindCustomizations.value(QStringLiteral("meeting")).displayNameEn,
              std::optional<QString>(QStringLiteral("Minutes")));
    QMetaObject::invokeMethod(en, "suffixClicked");
    QMetaObject::invokeMethod(zh, "suffixClicked");
    settle(30);
    EXPECT_FALSE(changes.last().kindCustomizations.contains(QStringLiteral("meeting")));
    closeDialog();
    runSync(std::move(task));
}

TEST_F(DialogViewTest, TheAboutDialogShowsVersionAndBuildAndTheGestureTurnsOnDeveloperMode) {
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        openWindow(1200, 800);
        int devOn = 0;
        QList<bool> autoChecks;
        AboutDialogInputs in;
        in.autoCheckUpdates = true;
        in.onDevModeEnabled = [&] { ++devOn; };
        in.onAutoCheckChanged = [&](bool on) { autoChecks << on; };
        auto task = CustomAboutDialog::show(page(), std::move(in));
        shown();
        auto* dialog = top<CustomAboutDialogState>();
        ASSERT_TRUE(dialog);
        const QString version = find(QStringLiteral("aboutVersion"))->property("text").toString();
        EXPECT_EQ(version, QStringLiteral("v%1 (%2)").arg(AppConfig::version(), AppConfig::buildNumber()));
        EXPECT_TRUE(find(QStringLiteral("aboutBuildDate"))->property("text").toString().contains(AppConfig::buildDate()));
        EXPECT_EQ(find(QStringLiteral("aboutCheckText"))->property("text").toString(),
                  zh ? QStringLiteral("检查更新") : QStringLiteral("Check for Updates"));
        keep(grab(), zh ? QStringLiteral("about_zh") : QStringLiteral("about_en"));

        click(find(QStringLiteral("aboutAutoCheck")));
        EXPECT_EQ(autoChecks, QList<bool>{false});

        // Taps without Ctrl and Alt held count for nothing.
        for (int i = 0; i < CustomAboutDialogState::kGestureTaps; ++i) click(find(QStringLiteral("aboutVersion")));
        EXPECT_EQ(devOn, 0);
        dialog->setHeldForTests(true, true);
        for (int i = 0; i < CustomAboutDialogState::kGestureTaps - 1; ++i) click(find(QStringLiteral("aboutVersion")));
        EXPECT_EQ(devOn, 0);
        click(find(QStringLiteral("aboutVersion")));
        EXPECT_EQ(devOn, 1);
        EXPECT_TRUE(dialog->devMode());
        EXPECT_EQ(dialog->snackText(), zh ? QStringLiteral("开发者模式已启用") : QStringLiteral("Developer mode enabled"));
        click(find(QStringLiteral("aboutClose")));
        EXPECT_TRUE(goneSoon(QStringLiteral("aboutDialog")));
        runSync(std::move(task));
    }
}

}  // namespace settings_views_test
