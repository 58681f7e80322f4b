#include "core/app_settings/app_settings.h"
#include "platform/system_locale.h"
#include "utils/errors.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using Keys = std::vector<std::string>;

// Pins the platform locale for the test, since one load default follows it.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { system_locale::setOverride(QStringLiteral("en_US")); }
    void TearDown() override { system_locale::setOverride(std::nullopt); }
};

Keys keysOf(const Json& obj) {
    Keys keys;
    for (const auto& [k, v] : obj.items()) keys.push_back(k);
    return keys;
}

// {"a": {"b": value}} for the path "a.b".
Json withPath(const std::string& path, const Json& value) {
    Json root = Json::object();
    Json* at = &root;
    size_t start = 0;
    for (size_t dot; (dot = path.find('.', start)) != std::string::npos; start = dot + 1) {
        at = &(*at)[path.substr(start, dot - start)];
    }
    (*at)[path.substr(start)] = value;
    return root;
}

// The value at a dotted path, or a discarded value when missing.
Json atPath(const Json& root, const std::string& path) {
    const Json* at = &root;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!at->is_object() || !at->contains(part)) return Json(Json::value_t::discarded);
        at = &(*at)[part];
        if (dot == std::string::npos) return *at;
        start = dot + 1;
    }
}

// Every leaf of an object under its dotted path.
void flatten(const Json& obj, const std::string& prefix, std::map<std::string, Json>& out) {
    for (const auto& [k, v] : obj.items()) {
        const std::string path = prefix.empty() ? k : prefix + "." + k;
        if (v.is_object() && !v.empty()) {
            flatten(v, path, out);
        } else {
            out[path] = v;
        }
    }
}

const Keys kTopLevelOrder = {
    "themeMode", "openLastVaultOnLaunch", "listDensity", "locale", "autosaveEnabled", "autosaveMinMs",
    "previewMode", "previewVisible", "useLegacyEditorEngine", "markdownExportPolicy", "markdownExportIdleMs",
    "editor", "weights", "vaultUnlockMode", "vaultUnlockModes", "autoLockMinutes", "clearClipboardOnExit",
    "clearClipboardAfterSeconds", "confirmOnImportExport", "forceReauthOnSwitch", "npCachePolicy",
    "npIdleTimeoutMinutes", "exampleVaultPassword", "autoBackupEnabled", "autoBackupHour", "autoBackupMinute", "backupKeepDays",
    "backupDir", "backupMaxCount", "backupZipLevel", "notifyOnBackup", "backupRetryOnFail",
    "materialLibraryBackupHintDismissed", "exportInlineImages", "exportIncludeHidden", "exportIncludeTrash",
    "pdfPaper", "pdfHeaderFooter", "exportTagFilter", "exportDateRangeDays", "syncEnabled", "syncProvider",
    "webdavUrl", "webdavUser", "webdavSkipCertVerification", "webdavCertPins", "dropboxEmail", "jianguoyunUser", "localFolderPath",
    "syncIntervalSeconds", "syncMode", "toolboxLastTab", "toolboxHandleIntroShown", "enableWelcomePanel",
    "smartPunctuation", "editorShowFooterStats", "globalFavoritePackIds", "enableDecorationSync",
    "pageInkEnabled", "pageInkNativePencilKit", "pageInkStylusAutoEnter", "iosTextUndoBridgeV2",
    "pageInkToolbarDx", "pageInkToolbarDy", "pageInkToolbarVertical", "canvasLayoutGeneration",
    "canvasSmartGuides", "enableMultiTab", "openedNotePaths", "lastActiveTabIndex", "primaryJsonEnabled",
    "devModeEnabled", "storageLogEnabled", "hasSeenMultiParentHint", "pageLayout", "imageCompression",
    "noteHistory", "chatHistory", "kindCustomizations", "kindThemes", "notifications", "calendarFilters",
    "windowLayout", "latexFavoriteIds", "inkCanvasRecentColors", "diagramTheme", "updateCheck",
    "sandboxMigration", "ai", "tagAssistantEnabled", "aiToolCallingEnabled", "aiMaxToolRounds",
    "aiContextCharLimit", "tagSortMode", "semanticSearch"};

const std::map<std::string, Keys> kGroupOrder = {
    {"editor",
     {"family", "size", "lineHeight", "ligature", "fontColor", "lined", "lineColor", "lineStyle", "paperStyle",
      "paperColorHex", "textAlign", "firstLineIndent", "headerMetaPinned", "layoutMode", "showMiniToolbar",
      "orderedListStyle", "listBreakBehavior", "customPresets"}},
    {"weights", {"title", "tag", "body", "pin"}},
    {"pageLayout",
     {"sizeMode", "paperPreset", "orientation", "marginMm", "marginTopMm", "marginRightMm", "marginBottomMm",
      "marginLeftMm", "widthMm", "heightMm", "headerTopMarginPx", "headerDensity"}},
    {"imageCompression", {"enabled", "quality", "thresholdKb", "autoCompress"}},
    {"noteHistory",
     {"enabled", "maxEntriesPerNote", "retentionDays", "minIntervalSeconds", "checkpointIntervalMinutes"}},
    {"chatHistory", {"enabled", "retentionDays", "maxSessions"}},
    {"notifications", {"enabled", "privacyLevel"}},
    {"calendarFilters", {"notes", "reminders", "dueDates"}},
    {"windowLayout", {"remember"}},
    {"updateCheck", {"autoCheck", "lastCheckMs", "dismissedVersion"}},
    {"sandboxMigration", {"dismissCount", "dontShowAgain"}},
    {"ai",
     {"enabled", "providerType", "baseUrl", "model", "failoverEnabled", "backupProviderType", "backupBaseUrl",
      "backupModel", "visionEnabled", "temperature", "maxTokens", "embeddingModel", "embeddingProviderType",
      "embeddingBaseUrl", "translateTargetLang", "chatPanelX", "chatPanelY", "chatPanelW", "chatPanelH",
      "chatHistoryRailW", "capsuleEnabled", "ghostTextEnabled", "ragWritingEnabled", "ragTopK",
      "chatActionsExpanded", "agentApiEnabled", "agentApiPort", "agentApiAllowRemote", "agentApiAllowRead",
      "agentApiAllowCreate", "agentApiAllowModify", "agentApiAllowDelete", "agentApiConsentGiven",
      "agentApiPaused", "agentApiDisabledVaults"}},
    {"semanticSearch", {"precision", "maxResults", "titleBonus", "bodyBonus"}},
};

// A stored "app" object in which every value differs from its default:
// texts get a marker, flags flip, numbers move, lists and maps get entries.
Json everyValueChanged() {
    Json app = AppSettings().toJson();
    std::function<void(Json&, const std::string&)> change = [&](Json& obj, const std::string& prefix) {
        for (auto& [k, v] : obj.items()) {
            const std::string path = prefix + k;
            if (v.is_object()) {
                change(v, path + ".");
            } else if (v.is_string() || v.is_null()) {
                v = "changed:" + path;
            } else if (v.is_boolean()) {
                v = !v.get<bool>();
            } else if (v.is_number_integer()) {
                v = v.get<std::int64_t>() + 7;
            } else if (v.is_number_float()) {
                v = v.get<double>() + 0.25;
            }
        }
    };
    change(app, "");
    app["pageLayout"]["marginTopMm"] = 10.0;
    app["pageLayout"]["marginRightMm"] = 20.0;
    app["pageLayout"]["marginBottomMm"] = 30.0;
    app["pageLayout"]["marginLeftMm"] = 40.0;
    app["pageLayout"]["marginMm"] = 25.0;  // what a write gives: the mean of the four
    app["vaultUnlockMode"] = "biometric";
    app["vaultUnlockModes"] = {{"/b/vault", "trust_device"}, {"/a/vault", "biometric"}};
    app["webdavCertPins"] = {{"https://nas.example/dav/", "ab12"}};
    app["globalFavoritePackIds"] = {"p1", "p2"};
    app["openedNotePaths"] = {"/v/notes/1.md.enc"};
    app["latexFavoriteIds"] = {"alpha", "beta"};
    app["inkCanvasRecentColors"] = {4278190080LL, 16711680};
    app["windowLayout"] = {{"remember", false}, {"x", 10.5}, {"y", 20.0}, {"width", 800.0},
                           {"height", 600.0}, {"maximized", true}};
    app["ai"]["agentApiDisabledVaults"] = {"/v2", "/v1"};
    app["kindCustomizations"] = {{"task", {{"displayNameZh", "待办"}, {"displayNameEn", "To-do"}}},
                                 {"journal", {{"displayNameEn", "Diary"}}}};
    app["kindThemes"] = {{"meeting", {{"font_size", 18.0}, {"paper_style", "grid"}}},
                         {"note", {{"lined", true}}}};
    return app;
}

}  // namespace

TEST_F(AppSettingsTest, WritesEveryKeyInItsFixedOrder) {
    const Json j = AppSettings().toJson();
    EXPECT_EQ(keysOf(j), kTopLevelOrder);
    for (const auto& [group, keys] : kGroupOrder) {
        EXPECT_EQ(keysOf(j[group]), keys) << group;
    }

    AppSettings placed;
    placed.mainWindowX = 1;
    placed.mainWindowY = 2;
    placed.mainWindowWidth = 3;
    placed.mainWindowHeight = 4;
    placed.mainWindowMaximized = false;
    EXPECT_EQ(keysOf(placed.toJson()["windowLayout"]), (Keys{"remember", "x", "y", "width", "height", "maximized"}));
    placed.mainWindowX.reset();
    placed.mainWindowMaximized.reset();
    EXPECT_EQ(keysOf(placed.toJson()["windowLayout"]), (Keys{"remember", "y", "width", "height"}));
}

// Every key is read into the field that is written back under the same key.
TEST_F(AppSettingsTest, EveryChangedValueSurvivesARoundTrip) {
    Json stored = everyValueChanged();
    const Json written = AppSettings::fromJson(stored).toJson();
    stored["devModeEnabled"] = false;  // never read
    std::map<std::string, Json> want, got;
    flatten(stored, "", want);
    flatten(written, "", got);
    for (const auto& [path, value] : want) {
        EXPECT_EQ(got[path], value) << path;
    }
    EXPECT_EQ(keysOf(written), kTopLevelOrder);
    EXPECT_EQ(keysOf(written["vaultUnlockModes"]), (Keys{"/b/vault", "/a/vault"})) << "map order is kept";
    EXPECT_EQ(keysOf(written["kindThemes"]), (Keys{"meeting", "note"}));

    // Reading what was written gives the same record again.
    const AppSettings once = AppSettings::fromJson(stored);
    EXPECT_EQ(AppSettings::fromJson(once.toJson()), once);
}

namespace {

Json asJson(const QString& v) { return json::toStd(v); }
Json asJson(bool v) { return v; }
Json asJson(qint64 v) { return v; }
Json asJson(double v) { return v; }
Json asJson(const QStringList& v) { return json::fromStringList(v); }
Json asJson(const QList<qint64>& v) { return Json(std::vector<qint64>(v.begin(), v.end())); }
template <class T>
Json asJson(const std::optional<T>& v) {
    return v ? asJson(*v) : Json();
}

struct FieldRow {
    const char* path;
    Json (*get)(const AppSettings&);
};

#define F(field) [](const AppSettings& s) { return asJson(s.field); }
// Each stored key and the field it must land in. The maps have tests of their own.
const std::vector<FieldRow> kFieldOfKey = {
        {"themeMode", F(themeMode)},
        {"openLastVaultOnLaunch", F(openLastVaultOnLaunch)},
        {"listDensity", F(listDensity)},
        {"locale", F(locale)},
        {"autosaveEnabled", F(autosaveEnabled)},
        {"autosaveMinMs", F(autosaveMinMs)},
        {"previewMode", F(previewMode)},
        {"previewVisible", F(previewVisible)},
        {"useLegacyEditorEngine", F(useLegacyEditorEngine)},
        {"markdownExportPolicy", F(markdownExportPolicy)},
        {"markdownExportIdleMs", F(markdownExportIdleMs)},
        {"editor.family", F(editorFontFamily)},
        {"editor.size", F(editorFontSize)},
        {"editor.lineHeight", F(editorLineHeight)},
        {"editor.ligature", F(editorLigatures)},
        {"editor.fontColor", F(editorFontColorHex)},
        {"editor.lined", F(editorLined)},
        {"editor.lineColor", F(editorLineColorHex)},
        {"editor.lineStyle", F(editorLineStyle)},
        {"editor.paperStyle", F(editorPaperStyle)},
        {"editor.paperColorHex", F(editorPaperColorHex)},
        {"editor.textAlign", F(editorTextAlign)},
        {"editor.firstLineIndent", F(editorFirstLineIndent)},
        {"editor.headerMetaPinned", F(headerMetaPinned)},
        {"editor.layoutMode", F(editorLayoutMode)},
        {"editor.showMiniToolbar", F(showMiniToolbar)},
        {"editor.orderedListStyle", F(orderedListStyle)},
        {"editor.listBreakBehavior", F(listBreakBehavior)},
        {"editor.customPresets", F(editorCustomPresets)},
        {"weights.title", F(searchWeightTitle)},
        {"weights.tag", F(searchWeightTag)},
        {"weights.body", F(searchWeightBody)},
        {"weights.pin", F(searchWeightPin)},
        {"vaultUnlockMode", F(vaultUnlockMode)},
        {"autoLockMinutes", F(autoLockMinutes)},
        {"clearClipboardOnExit", F(clearClipboardOnExit)},
        {"clearClipboardAfterSeconds", F(clearClipboardAfterSeconds)},
        {"confirmOnImportExport", F(confirmOnImportExport)},
        {"forceReauthOnSwitch", F(forceReauthOnSwitch)},
        {"npCachePolicy", F(npCachePolicy)},
        {"npIdleTimeoutMinutes", F(npIdleTimeoutMinutes)},
        {"exampleVaultPassword", F(exampleVaultPassword)},
        {"autoBackupEnabled", F(autoBackupEnabled)},
        {"autoBackupHour", F(autoBackupHour)},
        {"autoBackupMinute", F(autoBackupMinute)},
        {"backupKeepDays", F(backupKeepDays)},
        {"backupDir", F(backupDir)},
        {"backupMaxCount", F(backupMaxCount)},
        {"backupZipLevel", F(backupZipLevel)},
        {"notifyOnBackup", F(notifyOnBackup)},
        {"backupRetryOnFail", F(backupRetryOnFail)},
        {"materialLibraryBackupHintDismissed", F(materialLibraryBackupHintDismissed)},
        {"exportInlineImages", F(exportInlineImages)},
        {"exportIncludeHidden", F(exportIncludeHidden)},
        {"exportIncludeTrash", F(exportIncludeTrash)},
        {"pdfPaper", F(pdfPaper)},
        {"pdfHeaderFooter", F(pdfHeaderFooter)},
        {"exportTagFilter", F(exportTagFilter)},
        {"exportDateRangeDays", F(exportDateRangeDays)},
        {"syncEnabled", F(syncEnabled)},
        {"syncProvider", F(syncProvider)},
        {"webdavUrl", F(webdavUrl)},
        {"webdavUser", F(webdavUser)},
        {"webdavSkipCertVerification", F(webdavSkipCertVerification)},
        {"dropboxEmail", F(dropboxEmail)},
        {"jianguoyunUser", F(jianguoyunUser)},
        {"localFolderPath", F(localFolderPath)},
        {"syncIntervalSeconds", F(syncIntervalSeconds)},
        {"syncMode", F(syncMode)},
        {"toolboxLastTab", F(toolboxLastTab)},
        {"toolboxHandleIntroShown", F(toolboxHandleIntroShown)},
        {"enableWelcomePanel", F(enableWelcomePanel)},
        {"smartPunctuation", F(smartPunctuation)},
        {"editorShowFooterStats", F(editorShowFooterStats)},
        {"globalFavoritePackIds", F(globalFavoritePackIds)},
        {"enableDecorationSync", F(enableDecorationSync)},
        {"pageInkEnabled", F(pageInkEnabled)},
        {"pageInkNativePencilKit", F(pageInkNativePencilKit)},
        {"pageInkStylusAutoEnter", F(pageInkStylusAutoEnter)},
        {"iosTextUndoBridgeV2", F(iosTextUndoBridgeV2)},
        {"pageInkToolbarDx", F(pageInkToolbarDx)},
        {"pageInkToolbarDy", F(pageInkToolbarDy)},
        {"pageInkToolbarVertical", F(pageInkToolbarVertical)},
        {"canvasLayoutGeneration", F(canvasLayoutGeneration)},
        {"canvasSmartGuides", F(canvasSmartGuides)},
        {"enableMultiTab", F(enableMultiTab)},
        {"openedNotePaths", F(openedNotePaths)},
        {"lastActiveTabIndex", F(lastActiveTabIndex)},
        {"primaryJsonEnabled", F(primaryJsonEnabled)},
        {"devModeEnabled", F(devModeEnabled)},
        {"storageLogEnabled", F(storageLogEnabled)},
        {"hasSeenMultiParentHint", F(hasSeenMultiParentHint)},
        {"pageLayout.sizeMode", F(pageSizeMode)},
        {"pageLayout.paperPreset", F(pagePaperPreset)},
        {"pageLayout.orientation", F(pageOrientation)},
        {"pageLayout.marginMm", F(pageMarginMm)},
        {"pageLayout.marginTopMm", F(pageMarginTopMm)},
        {"pageLayout.marginRightMm", F(pageMarginRightMm)},
        {"pageLayout.marginBottomMm", F(pageMarginBottomMm)},
        {"pageLayout.marginLeftMm", F(pageMarginLeftMm)},
        {"pageLayout.widthMm", F(pageWidthMm)},
        {"pageLayout.heightMm", F(pageHeightMm)},
        {"pageLayout.headerTopMarginPx", F(headerTopMarginPx)},
        {"pageLayout.headerDensity", F(headerDensity)},
        {"imageCompression.enabled", F(imageCompressionEnabled)},
        {"imageCompression.quality", F(imageCompressionQuality)},
        {"imageCompression.thresholdKb", F(imageCompressionThresholdKb)},
        {"imageCompression.autoCompress", F(imageAutoCompress)},
        {"noteHistory.enabled", F(historyEnabled)},
        {"noteHistory.maxEntriesPerNote", F(historyMaxEntriesPerNote)},
        {"noteHistory.retentionDays", F(historyRetentionDays)},
        {"noteHistory.minIntervalSeconds", F(historyMinIntervalSeconds)},
        {"noteHistory.checkpointIntervalMinutes", F(historyCheckpointIntervalMinutes)},
        {"chatHistory.enabled", F(chatHistoryEnabled)},
        {"chatHistory.retentionDays", F(chatHistoryRetentionDays)},
        {"chatHistory.maxSessions", F(chatHistoryMaxSessions)},
        {"notifications.enabled", F(systemNotificationsEnabled)},
        {"notifications.privacyLevel", F(notificationPrivacyLevel)},
        {"calendarFilters.notes", F(calFilterNotes)},
        {"calendarFilters.reminders", F(calFilterReminders)},
        {"calendarFilters.dueDates", F(calFilterDueDates)},
        {"windowLayout.remember", F(rememberWindowLayout)},
        {"windowLayout.x", F(mainWindowX)},
        {"windowLayout.y", F(mainWindowY)},
        {"windowLayout.width", F(mainWindowWidth)},
        {"windowLayout.height", F(mainWindowHeight)},
        {"windowLayout.maximized", F(mainWindowMaximized)},
        {"latexFavoriteIds", F(latexFavoriteIds)},
        {"inkCanvasRecentColors", F(inkCanvasRecentColors)},
        {"diagramTheme", F(diagramTheme)},
        {"updateCheck.autoCheck", F(autoCheckUpdates)},
        {"updateCheck.lastCheckMs", F(lastUpdateCheckMs)},
        {"updateCheck.dismissedVersion", F(dismissedUpdateVersion)},
        {"sandboxMigration.dismissCount", F(sandboxMigrationDismissCount)},
        {"sandboxMigration.dontShowAgain", F(sandboxMigrationDontShowAgain)},
        {"ai.enabled", F(aiEnabled)},
        {"ai.providerType", F(aiProviderType)},
        {"ai.apiKey", F(aiApiKey)},
        {"ai.baseUrl", F(aiBaseUrl)},
        {"ai.model", F(aiModel)},
        {"ai.failoverEnabled", F(aiFailoverEnabled)},
        {"ai.backupProviderType", F(aiBackupProviderType)},
        {"ai.backupBaseUrl", F(aiBackupBaseUrl)},
        {"ai.backupApiKey", F(aiBackupApiKey)},
        {"ai.backupModel", F(aiBackupModel)},
        {"ai.visionEnabled", F(aiVisionEnabled)},
        {"ai.temperature", F(aiTemperature)},
        {"ai.maxTokens", F(aiMaxTokens)},
        {"ai.embeddingModel", F(aiEmbeddingModel)},
        {"ai.embeddingProviderType", F(aiEmbeddingProviderType)},
        {"ai.embeddingBaseUrl", F(aiEmbeddingBaseUrl)},
        {"ai.embeddingApiKey", F(aiEmbeddingApiKey)},
        {"ai.translateTargetLang", F(aiTranslateTargetLang)},
        {"ai.chatPanelX", F(aiChatPanelX)},
        {"ai.chatPanelY", F(aiChatPanelY)},
        {"ai.chatPanelW", F(aiChatPanelW)},
        {"ai.chatPanelH", F(aiChatPanelH)},
        {"ai.chatHistoryRailW", F(aiChatHistoryRailW)},
        {"ai.capsuleEnabled", F(aiCapsuleEnabled)},
        {"ai.ghostTextEnabled", F(aiGhostTextEnabled)},
        {"ai.ragWritingEnabled", F(aiRagWritingEnabled)},
        {"ai.ragTopK", F(aiRagTopK)},
        {"ai.chatActionsExpanded", F(aiChatActionsExpanded)},
        {"ai.agentApiEnabled", F(aiAgentApiEnabled)},
        {"ai.agentApiPort", F(aiAgentApiPort)},
        {"ai.agentApiToken", F(aiAgentApiToken)},
        {"ai.agentApiAllowRemote", F(aiAgentApiAllowRemote)},
        {"ai.agentApiAllowRead", F(aiAgentApiAllowRead)},
        {"ai.agentApiAllowCreate", F(aiAgentApiAllowCreate)},
        {"ai.agentApiAllowModify", F(aiAgentApiAllowModify)},
        {"ai.agentApiAllowDelete", F(aiAgentApiAllowDelete)},
        {"ai.agentApiConsentGiven", F(aiAgentApiConsentGiven)},
        {"ai.agentApiPaused", F(aiAgentApiPaused)},
        {"ai.agentApiDisabledVaults", F(aiAgentApiDisabledVaults)},
        {"tagAssistantEnabled", F(tagAssistantEnabled)},
        {"aiToolCallingEnabled", F(aiToolCallingEnabled)},
        {"aiMaxToolRounds", F(aiMaxToolRounds)},
        {"aiContextCharLimit", F(aiContextCharLimit)},
        {"tagSortMode", F(tagSortMode)},
        {"semanticSearch.precision", F(semanticPrecision)},
        {"semanticSearch.maxResults", F(semanticMaxResults)},
        {"semanticSearch.titleBonus", F(semanticTitleBonus)},
        {"semanticSearch.bodyBonus", F(semanticBodyBonus)},
};
#undef F

// A stored object holding every key, with values that differ between keys:
// texts, numbers and lists are unique per key; flags carry bit `bit` of the
// key's index, so any two keys differ in some pass.
Json distinctValues(int bit) {
    AppSettings placed;
    placed.mainWindowX = placed.mainWindowY = placed.mainWindowWidth = placed.mainWindowHeight = 1.0;
    placed.mainWindowMaximized = true;
    Json app = placed.toJson();
    app["ai"]["apiKey"] = app["ai"]["backupApiKey"] = app["ai"]["embeddingApiKey"] = "";
    app["ai"]["agentApiToken"] = "";
    int index = 0;
    std::function<void(Json&, const std::string&)> fill = [&](Json& obj, const std::string& prefix) {
        for (auto& [k, v] : obj.items()) {
            const std::string path = prefix + k;
            if (path == "vaultUnlockModes" || path == "kindCustomizations" || path == "kindThemes" ||
                path == "webdavCertPins")
                continue;
            if (v.is_object()) {
                fill(v, path + ".");
                continue;
            }
            ++index;
            if (v.is_boolean() || path == "windowLayout.maximized") {
                v = ((index >> bit) & 1) != 0;
            } else if (v.is_number_integer()) {
                v = 1000 * bit + index;
            } else if (v.is_number_float()) {
                v = 1000.0 * bit + index + 0.5;
            } else if (v.is_array()) {
                v = path == "inkCanvasRecentColors" ? Json::array({index}) : Json::array({"v" + std::to_string(index)});
            } else {
                v = "v" + std::to_string(index) + "-" + std::to_string(bit);
            }
        }
    };
    fill(app, "");
    return app;
}

}  // namespace

TEST_F(AppSettingsTest, EveryKeyLandsInItsOwnField) {
    std::map<std::string, Json> leaves;
    flatten(distinctValues(0), "", leaves);
    std::set<std::string> tablePaths, storedPaths;
    for (const FieldRow& row : kFieldOfKey) tablePaths.insert(row.path);
    for (const auto& [path, v] : leaves) {
        if (path != "vaultUnlockModes" && path != "kindCustomizations" && path != "kindThemes" &&
            path != "webdavCertPins") {
            storedPaths.insert(path);
        }
    }
    EXPECT_EQ(tablePaths, storedPaths) << "every stored key is checked";

    for (int bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(bit);
        const Json stored = distinctValues(bit);
        const AppSettings s = AppSettings::fromJson(stored);
        for (const FieldRow& row : kFieldOfKey) {
            const Json expected = std::string(row.path) == "devModeEnabled" ? Json(false) : atPath(stored, row.path);
            EXPECT_EQ(row.get(s), expected) << row.path;
        }
    }
}

TEST_F(AppSettingsTest, NumbersKeepTheirJsonKind) {
    const Json j = AppSettings::fromJson(withPath("windowLayout.x", 100)).toJson();
    EXPECT_TRUE(j["windowLayout"]["x"].is_number_float());
    EXPECT_TRUE(j["weights"]["pin"].is_number_float());
    EXPECT_TRUE(j["pageInkToolbarDx"].is_number_float());
    EXPECT_TRUE(j["autosaveMinMs"].is_number_integer());
    EXPECT_EQ(json::dumpString(j["pageLayout"]["widthMm"]), "210.0");
}

// Only the keys the record is known to start differently may differ.
TEST_F(AppSettingsTest, LoadDefaultsDifferFromConstructorDefaultsOnlyWhereIntended) {
    for (const char* platform : {"en_US", "ja_JP"}) {
        SCOPED_TRACE(platform);
        system_locale::setOverride(QString::fromLatin1(platform));
        std::map<std::string, Json> loaded, constructed;
        flatten(AppSettings::fromJson(Json::object()).toJson(), "", loaded);
        flatten(AppSettings().toJson(), "", constructed);
        std::map<std::string, std::pair<Json, Json>> differences;
        for (const auto& [path, value] : loaded) {
            if (constructed[path] != value) differences[path] = {value, constructed[path]};
        }
        std::map<std::string, std::pair<Json, Json>> expected = {
            {"editor.family", {nullptr, "系统默认"}},
            {"editor.size", {16.0, 16.5}},
            {"editor.lineHeight", {1.5, 1.7}},
            {"editor.fontColor", {"#333333", "#2A3420"}},
            {"editor.lineColor", {"#E0E0E0", "#CDD9B4"}},
            {"editor.paperColorHex", {"#FFFFFF", "#EFF3E8"}},
            {"ai.agentApiAllowCreate", {true, false}},
            {"ai.agentApiAllowModify", {true, false}},
        };
        if (std::string(platform) == "ja_JP") expected["editor.firstLineIndent"] = {true, false};
        EXPECT_EQ(differences, expected);
    }

    const AppSettings loaded = AppSettings::fromJson(Json::object());
    EXPECT_EQ(loaded.aiProviderType, "ollama");
    EXPECT_EQ(loaded.aiAgentApiPort, 9721);
    EXPECT_EQ(loaded.aiBaseUrl, "http://127.0.0.1:11434");
    EXPECT_EQ(loaded.pageMarginTopMm, 25.4);
    EXPECT_EQ(loaded.pageMarginLeftMm, 25.4);
    EXPECT_EQ(loaded.vaultUnlockMode, "password");
    EXPECT_FALSE(loaded.backupDir.has_value());
    EXPECT_EQ(AppSettings::fromJson(Json()), loaded) << "a null section reads like an empty one";
}

// One stored value, by dotted path, and what reading it gives (as written
// back), or that the load fails.
struct RuleCase {
    const char* name;
    std::string path;
    Json stored;
    Json expected;  // discarded: the load fails
};

const Json kFails = Json(Json::value_t::discarded);

std::vector<RuleCase> ruleCases() {
    return {
        // true unless false / false unless true
        {"tuf string no", "openLastVaultOnLaunch", "no", true},
        {"tuf zero", "smartPunctuation", 0, true},
        {"tuf false", "smartPunctuation", false, false},
        {"tuf null", "canvasSmartGuides", nullptr, true},
        {"fut true", "previewVisible", true, true},
        {"fut string true", "previewVisible", "true", false},
        {"fut one", "clearClipboardOnExit", 1, false},
        {"nested tuf", "editor.showMiniToolbar", "off", true},
        // boolean
        {"boolean string", "pageInkToolbarVertical", "true", kFails},
        {"boolean true", "pageInkToolbarVertical", true, true},
        {"boolean null", "editor.lined", nullptr, false},
        {"boolean number", "noteHistory.enabled", 0, kFails},
        // integer
        {"integer real truncates", "autosaveMinMs", 900.9, 900},
        {"integer negative real", "autoLockMinutes", -5.7, -5},
        {"integer negative kept", "autoLockMinutes", -5, -5},
        {"integer string", "autosaveMinMs", "900", kFails},
        {"integer huge real", "updateCheck.lastCheckMs", 1e30, std::numeric_limits<std::int64_t>::max()},
        {"integer null", "backupKeepDays", nullptr, 14},
        // strict integer
        {"strict integer", "aiMaxToolRounds", 12, 12},
        {"strict integer written as real", "aiMaxToolRounds", 12.0, kFails},
        {"strict integer fraction", "aiContextCharLimit", 8000.5, kFails},
        {"strict integer string", "aiContextCharLimit", "8000", kFails},
        // real
        {"real from integer", "weights.tag", 2, 2.0},
        {"real string", "editor.size", "16", kFails},
        {"real null", "ai.temperature", nullptr, 0.7},
        // text
        {"text kept unchecked", "themeMode", "sepia", "sepia"},
        {"text not trimmed", "exportTagFilter", "  a ", "  a "},
        {"text number", "themeMode", 42, kFails},
        {"text bool", "ai.model", true, kFails},
        // optional and trimmed text
        {"optional text null", "editor.family", nullptr, nullptr},
        {"optional text", "editor.family", "Noto Serif", "Noto Serif"},
        {"optional text number", "editor.family", 3, kFails},
        {"trimmed text", "webdavUrl", "  https://dav.example/x \t", "https://dav.example/x"},
        {"trimmed text blank", "backupDir", "   ", ""},
        {"trimmed text list", "webdavUser", Json::array({"a"}), kFails},
        // optional real and boolean
        {"optional real integer", "windowLayout.x", 100, 100.0},
        {"optional real string", "windowLayout.width", "800", kFails},
        {"optional boolean string", "windowLayout.maximized", "yes", kFails},
        {"optional boolean", "windowLayout.maximized", false, false},
        // lists
        {"text list mixed", "openedNotePaths", Json::array({12, "a", true, 1.5, nullptr}),
         Json::array({"12", "a", "true", "1.5", "null"})},
        {"text list not a list", "globalFavoritePackIds", "p1", kFails},
        {"typed text list", "latexFavoriteIds", Json::array({"a", "b"}), Json::array({"a", "b"})},
        {"typed text list with number", "latexFavoriteIds", Json::array({"a", 1}), kFails},
        {"integer list truncates", "inkCanvasRecentColors", Json::array({1.9, -2.5, 4294967295LL}),
         Json::array({1, -2, 4294967295LL})},
        {"integer list with text", "inkCanvasRecentColors", Json::array({1, "2"}), kFails},
        {"integer list null", "inkCanvasRecentColors", nullptr, Json::array()},
        // the set of disabled vaults
        {"text set filters and dedups", "ai.agentApiDisabledVaults", Json::array({"/p", 3, "/p", "/q"}),
         Json::array({"/p", "/q"})},
        {"text set not a list", "ai.agentApiDisabledVaults", "/p", kFails},
        // groups
        {"group not an object", "noteHistory", Json::array(), kFails},
        {"group string", "editor", "big", kFails},
        {"group null", "weights", nullptr, Json{{"title", 5.0}, {"tag", 3.0}, {"body", 1.0}, {"pin", 0.5}}},
        // never read
        {"dev mode never read", "devModeEnabled", true, false},
        {"dev mode wrong type ignored", "devModeEnabled", "x", false},
        // unlock mode text
        {"unlock mode text kept", "vaultUnlockMode", "face", "face"},
        {"unlock mode number", "vaultUnlockMode", 1, kFails},
    };
}

TEST_F(AppSettingsTest, ReadingRules) {
    const Json defaults = AppSettings::fromJson(Json::object()).toJson();
    for (const RuleCase& c : ruleCases()) {
        SCOPED_TRACE(c.name);
        const Json stored = withPath(c.path, c.stored);
        if (c.expected.is_discarded()) {
            EXPECT_THROW(AppSettings::fromJson(stored), TypeError);
            // Leniently the key takes its load default and is reported.
            SettingsReadReport report;
            const Json lenient = AppSettings::fromJson(stored, &report).toJson();
            EXPECT_EQ(report.badKeys, QStringList{QString::fromStdString(c.path)});
            EXPECT_EQ(lenient, defaults);
        } else {
            const Json written = AppSettings::fromJson(stored).toJson();
            EXPECT_EQ(atPath(written, c.path), c.expected);
            SettingsReadReport report;
            EXPECT_EQ(AppSettings::fromJson(stored, &report).toJson(), written);
            EXPECT_TRUE(report.badKeys.isEmpty());
        }
    }
}

TEST_F(AppSettingsTest, PageMarginsFallBackToTheUniformMargin) {
    const struct {
        const char* name;
        Json pageLayout;
        std::array<double, 4> margins;  // top, right, bottom, left
        double writtenUniform;
    } cases[] = {
        {"nothing stored", Json::object(), {25.4, 25.4, 25.4, 25.4}, 25.4},
        {"only uniform", {{"marginMm", 10}}, {10, 10, 10, 10}, 10},
        {"top and uniform", {{"marginTopMm", 10}, {"marginMm", 20}}, {10, 20, 20, 20}, 17.5},
        {"all four", {{"marginTopMm", 1}, {"marginRightMm", 2}, {"marginBottomMm", 3}, {"marginLeftMm", 6}},
         {1, 2, 3, 6}, 3},
        {"null own margin", {{"marginLeftMm", nullptr}, {"marginMm", 12}}, {12, 12, 12, 12}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppSettings s = AppSettings::fromJson({{"pageLayout", c.pageLayout}});
        EXPECT_EQ((std::array<double, 4>{s.pageMarginTopMm, s.pageMarginRightMm, s.pageMarginBottomMm,
                                         s.pageMarginLeftMm}),
                  c.margins);
        EXPECT_DOUBLE_EQ(s.toJson()["pageLayout"]["marginMm"].get<double>(), c.writtenUniform);
    }
}

TEST_F(AppSettingsTest, FirstLineIndentDefaultFollowsThePlatformLanguage) {
    const struct {
        const char* platform;
        Json stored;
        bool expected;
    } cases[] = {
        {"ja_JP", nullptr, true},         {"zh_TW", nullptr, true},     {"zh-Hans-CN", nullptr, true},
        {"en_GB", nullptr, false},        {"ko_KR", nullptr, false},    {"C", nullptr, false},
        {"", nullptr, false},             {"zho", nullptr, true},       {"jpn_JP", nullptr, true},
        {"ja_JP.UTF-8", false, false},    {"en_US", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        system_locale::setOverride(QString::fromLatin1(c.platform));
        Json editor = Json::object();
        if (!c.stored.is_null()) editor["firstLineIndent"] = c.stored;
        EXPECT_EQ(AppSettings::fromJson({{"editor", editor}}).editorFirstLineIndent, c.expected);
    }
}

TEST_F(AppSettingsTest, SecretsAreReadButNeverWritten) {
    const Json stored = {{"ai",
                          {{"apiKey", "sk-main"},
                           {"backupApiKey", "sk-backup"},
                           {"embeddingApiKey", "sk-embed"},
                           {"agentApiToken", "tok"},
                           {"model", "m"}}}};
    const AppSettings s = AppSettings::fromJson(stored);
    EXPECT_EQ(s.aiApiKey, "sk-main");
    EXPECT_EQ(s.aiBackupApiKey, "sk-backup");
    EXPECT_EQ(s.aiEmbeddingApiKey, "sk-embed");
    EXPECT_EQ(s.aiAgentApiToken, "tok");
    const QString written = json::dumpString(s.toJson());
    for (const char* secret : {"sk-main", "sk-backup", "sk-embed", "tok\"", "apiKey", "agentApiToken"}) {
        EXPECT_FALSE(written.contains(QLatin1String(secret))) << secret;
    }
    EXPECT_THROW(AppSettings::fromJson({{"ai", {{"apiKey", 5}}}}), TypeError);
}

TEST_F(AppSettingsTest, LenientReadListsBadKeysAndKeepsTheRest) {
    const Json stored = {
        {"themeMode", 42},
        {"locale", "zh"},
        {"editor", {{"size", "big"}, {"lineHeight", 2.0}, {"family", "Serif"}}},
        {"noteHistory", Json::array()},
        {"latexFavoriteIds", Json::array({"a", 1})},
        {"aiMaxToolRounds", 12.0},
        {"ai", {{"maxTokens", "x"}, {"model", "llama"}}},
        {"kindThemes", {{"task", {{"font_size", "huge"}}}, {"note", {{"lined", true}}}}},
        {"kindCustomizations", {{"task", {{"displayNameZh", 5}, {"displayNameEn", "To-do"}}}}},
        {"vaultUnlockMode", Json::array()},
        {"biometricsEnabled", true},
    };
    EXPECT_THROW(AppSettings::fromJson(stored), TypeError);

    SettingsReadReport report;
    const AppSettings s = AppSettings::fromJson(stored, &report);
    const std::set<QString> bad(report.badKeys.begin(), report.badKeys.end());
    EXPECT_EQ(bad, (std::set<QString>{"themeMode", "editor.size", "noteHistory", "latexFavoriteIds",
                                      "aiMaxToolRounds", "ai.maxTokens", "kindThemes.task",
                                      "kindCustomizations.task.displayNameZh", "vaultUnlockMode"}));
    // The bad keys take their load defaults...
    EXPECT_EQ(s.themeMode, "system");
    EXPECT_EQ(s.editorFontSize, 16.0);
    EXPECT_EQ(s.historyMaxEntriesPerNote, 100);
    EXPECT_TRUE(s.latexFavoriteIds.isEmpty());
    EXPECT_EQ(s.aiMaxToolRounds, 10);
    EXPECT_EQ(s.aiMaxTokens, 2048);
    EXPECT_EQ(s.vaultUnlockMode, "biometric") << "the legacy switch still decides";
    // ...and everything else is read as usual.
    EXPECT_EQ(s.locale, "zh");
    EXPECT_EQ(s.editorLineHeight, 2.0);
    EXPECT_EQ(s.editorFontFamily, QString("Serif"));
    EXPECT_EQ(s.aiModel, "llama");
    EXPECT_FALSE(s.kindThemes.contains(NoteKind::task));
    ASSERT_TRUE(s.kindThemes.contains(NoteKind::note));
    EXPECT_EQ(s.kindThemes.find(NoteKind::note)->lined, true);
    EXPECT_EQ(s.kindCustomizations.value("task"), (KindCustomization{std::nullopt, QString("To-do")}));
}

TEST_F(AppSettingsTest, LegacyUnlockModeKeys) {
    const struct {
        const char* name;
        Json stored;
        QString expected;
    } cases[] = {
        {"nothing", Json::object(), "password"},
        {"biometrics", {{"biometricsEnabled", true}}, "biometric"},
        {"both legacy", {{"biometricsEnabled", true}, {"rememberOnThisDevice", true}}, "biometric"},
        {"remember only", {{"biometricsEnabled", false}, {"rememberOnThisDevice", true}}, "trust_device"},
        {"remember as text", {{"rememberOnThisDevice", "true"}}, "password"},
        {"null mode uses legacy", {{"vaultUnlockMode", nullptr}, {"rememberOnThisDevice", true}}, "trust_device"},
        {"stored mode wins", {{"vaultUnlockMode", "password"}, {"biometricsEnabled", true}}, "password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppSettings s = AppSettings::fromJson(c.stored);
        EXPECT_EQ(s.vaultUnlockMode, c.expected);
        const Json written = s.toJson();
        EXPECT_FALSE(written.contains("biometricsEnabled"));
        EXPECT_FALSE(written.contains("rememberOnThisDevice"));
    }
}

TEST_F(AppSettingsTest, VaultUnlockModesAreReadTolerantly) {
    EXPECT_TRUE(AppSettings::fromJson({{"vaultUnlockModes", Json::array({"x"})}}).vaultUnlockModes.isEmpty());
    EXPECT_TRUE(AppSettings::fromJson({{"vaultUnlockModes", "x"}}).vaultUnlockModes.isEmpty());
    const AppSettings s =
        AppSettings::fromJson({{"vaultUnlockModes", {{"/v/one", 1}, {"/v/two", "biometric"}, {"/v/three", "odd"}}}});
    EXPECT_EQ(s.getUnlockModeForVault("/v/one"), "password");
    EXPECT_EQ(s.getUnlockModeForVault("/v/two"), "biometric");
    EXPECT_EQ(s.getUnlockModeForVault("/v/three"), "odd") << "an unknown mode text is kept as it is";
    EXPECT_EQ(s.toJson()["vaultUnlockModes"]["/v/three"], "odd");
}

TEST_F(AppSettingsTest, ACertificatePinBelongsToItsAddressHoweverItsEndIsWritten) {
    const AppSettings s = AppSettings::fromJson(
        {{"webdavCertPins", {{"https://nas.example/dav/", "ab12"}, {"https://odd.example/", 7}}}});
    for (const char* url : {"https://nas.example/dav", " https://nas.example/dav/ ", "https://nas.example/dav//"}) {
        EXPECT_EQ(s.webdavPinFor(QString::fromLatin1(url)), QByteArray("ab12")) << url;
    }
    EXPECT_TRUE(s.webdavPinFor("https://nas.example/").isEmpty()) << "another address has none";
    EXPECT_TRUE(s.webdavPinFor("https://odd.example/").isEmpty()) << "a pin that is not text is dropped";
    EXPECT_EQ(s.toJson()["webdavCertPins"], Json({{"https://nas.example/dav/", "ab12"}}));
}

TEST_F(AppSettingsTest, UnlockModeDecidesKeychainAndBiometrics) {
    const struct {
        const char* stored;  // null: no entry for the vault
        bool keychain;
        bool biometric;
    } cases[] = {
        {nullptr, false, false},       {"password", false, false}, {"biometric", true, true},
        {"trust_device", true, false}, {"face_id", false, false},  {"", false, false},
        {"Biometric", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        AppSettings s;
        if (c.stored) s = s.withVaultUnlockMode("/vaults/work", QString::fromUtf8(c.stored));
        EXPECT_EQ(s.wantKeychainFor("/vaults/work"), c.keychain);
        EXPECT_EQ(s.requireBiometricFor("/vaults/work"), c.biometric);
        EXPECT_FALSE(s.wantKeychainFor("/vaults/other"));
    }
}

TEST_F(AppSettingsTest, VaultKeysIgnoreSpellingOfTheSamePath) {
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"/Users/a/Vault", "/Users/a/Vault"},
        {"/Users/a/Vault/", "/Users/a/Vault"},
        {"/Users//a///Vault", "/Users/a/Vault"},
        {"/Users/a/./Vault/.", "/Users/a/Vault"},
        {"/Users/a/x/../Vault", "/Users/a/Vault"},
        {"/../Users/a/Vault", "/Users/a/Vault"},
        {"C:\\Users\\a\\Vault", "C:/Users/a/Vault"},
        {"C:\\Users\\a\\Vault\\", "C:/Users/a/Vault"},
        {"C:\\Users\\a\\x\\..\\Vault", "C:/Users/a/Vault"},
        {"rel/../../up", "../up"},
        {"./", "."},
        {"", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AppSettings::normalizeVaultKey(QString::fromUtf8(c.path)), QString::fromUtf8(c.key));
    }

    const AppSettings before;
    const AppSettings after = before.withVaultUnlockMode("/Users/a/Vault/", "biometric");
    EXPECT_TRUE(before.vaultUnlockModes.isEmpty()) << "the original record is unchanged";
    EXPECT_EQ(after.getUnlockModeForVault("/Users/a/Vault"), "biometric");
    EXPECT_EQ(after.toJson()["vaultUnlockModes"], (Json{{"/Users/a/Vault", "biometric"}}));

    const AppSettings win = AppSettings().withVaultUnlockMode("D:\\Notes\\Main", "trust_device");
    EXPECT_EQ(win.getUnlockModeForVault("D:/Notes/Main"), "trust_device");
    // Setting again replaces the entry rather than adding a second one.
    const AppSettings again = win.withVaultUnlockMode("D:/Notes/Main/", "password");
    EXPECT_EQ(again.vaultUnlockModes.size(), 1);
    EXPECT_EQ(again.getUnlockModeForVault("D:\\Notes\\Main"), "password");
}

TEST_F(AppSettingsTest, KindThemesKeepOnlyKnownKindsWithAStyle) {
    const Json stored = {{"kindThemes",
                          {{"Task", {{"font_size", 20}}},
                           {"task", {{"font_size", 100}, {"text_align", "justify"}}},
                           {"journal", {{"unknown", 1}}},
                           {"meeting", Json::object()},
                           {"project", "grid"},
                           {"reference", {{"favorite_pack_ids", Json::array()}}},
                           {"diary", {{"lined", true}}}}}};
    const AppSettings s = AppSettings::fromJson(stored);
    ASSERT_EQ(s.kindThemes.size(), 1);
    const NoteStyleOverride* task = s.kindThemes.find(NoteKind::task);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->fontSize, 72.0);
    EXPECT_EQ(task->textAlign, QString("justify"));
    EXPECT_EQ(s.toJson()["kindThemes"], (Json{{"task", {{"font_size", 72.0}, {"text_align", "justify"}}}}));

    EXPECT_THROW(AppSettings::fromJson({{"kindThemes", Json::array()}}), TypeError);
    EXPECT_THROW(AppSettings::fromJson({{"kindThemes", {{"task", {{"font_color", 3}}}}}}), TypeError);
    EXPECT_TRUE(AppSettings::fromJson({{"kindThemes", nullptr}}).kindThemes.isEmpty());
}

TEST_F(AppSettingsTest, KindCustomizations) {
    const AppSettings s = AppSettings::fromJson(
        {{"kindCustomizations",
          {{"task", {{"displayNameZh", "任务"}, {"displayNameEn", nullptr}}}, {"note", "Notes"}, {"anything", Json::object()}}}});
    EXPECT_EQ(s.kindCustomizations.size(), 2) << "a value that is not an object is dropped; keys are not checked";
    EXPECT_EQ(s.kindCustomizations.value("task"), (KindCustomization{QString("任务"), std::nullopt}));
    EXPECT_EQ(s.toJson()["kindCustomizations"], (Json{{"task", {{"displayNameZh", "任务"}}}, {"anything", Json::object()}}));

    EXPECT_EQ(keysOf(KindCustomization{QString("中"), QString("en")}.toJson()),
              (Keys{"displayNameZh", "displayNameEn"}));
    EXPECT_THROW(KindCustomization::fromJson({{"displayNameEn", false}}), TypeError);
    EXPECT_THROW(AppSettings::fromJson({{"kindCustomizations", Json::array()}}), TypeError);
}

TEST_F(AppSettingsTest, EffectiveAiLanguageCode) {
    const struct {
        const char* locale;  // null: no settings given
        const char* platform;
        const char* expected;
    } cases[] = {
        {"zh", "en_US", "zh"},       {"en", "zh_CN", "en"},     {"system", "zh_TW", "zh"},
        {"system", "zh-Hant-TW", "zh"}, {"system", "de_DE", "en"}, {"fr", "zh_CN", "en"},
        {"zh_Hant", "en_US", "zh"},  {"", "zh_CN", "zh"},       {nullptr, "zh_CN", "zh"},
        {nullptr, "", "en"},         {"system", "C", "en"},     {"ZH", "en_US", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale ? c.locale : "(none)") + " on " + c.platform);
        system_locale::setOverride(QString::fromLatin1(c.platform));
        if (c.locale) {
            AppSettings s;
            s.locale = QString::fromLatin1(c.locale);
            EXPECT_EQ(effectiveAiLanguageCode(&s), c.expected);
        } else {
            EXPECT_EQ(effectiveAiLanguageCode(), c.expected);
        }
    }
}

TEST_F(AppSettingsTest, RememberCompressionChoice) {
    const AppSettings s;
    const AppSettings compress = s.rememberCompressionChoice(65, true);
    EXPECT_TRUE(compress.imageAutoCompress);
    EXPECT_EQ(compress.imageCompressionQuality, 65);
    EXPECT_TRUE(compress.imageCompressionEnabled);

    const AppSettings keep = s.rememberCompressionChoice(65, false);
    EXPECT_FALSE(keep.imageCompressionEnabled);
    EXPECT_FALSE(keep.imageAutoCompress);
    EXPECT_EQ(keep.imageCompressionQuality, 80);
}
