#pragma once
// Typed application settings: the "app" section of the settings file.
//
// A value type with public fields. To change a preference, copy the record,
// assign the fields and hand the copy to SettingsService::saveApp. The
// in-class initialisers are the constructor defaults (used before the first
// load and when a load fails); AppSettings::fromJson applies the load
// defaults, which differ in a few editor and Agent API keys.
#include "models/note_kind.h"
#include "models/note_style_override.h"
#include "utils/json.h"
#include "utils/ordered_map.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// Keys that a lenient read could not take and replaced by their defaults.
// Nested keys are named by their path ("editor.size", "kindThemes.task").
struct SettingsReadReport {
    QStringList badKeys;
};

// The user's display names of one note kind.
struct KindCustomization {
    std::optional<QString> displayNameZh;
    std::optional<QString> displayNameEn;

    // Each name must be a text or absent; another type throws TypeError.
    static KindCustomization fromJson(const Json& obj);
    // Only the names that have a value, Chinese first.
    Json toJson() const;

    bool operator==(const KindCustomization&) const = default;
};

// The unlock modes of a vault.
namespace unlock_mode {
inline constexpr QLatin1String password("password");
inline constexpr QLatin1String biometric("biometric");
inline constexpr QLatin1String trustDevice("trust_device");
}  // namespace unlock_mode

class AppSettings {
public:
    // Reads the "app" object. Strict when `report` is null (a wrongly typed
    // key throws TypeError); lenient otherwise (the key takes its load
    // default and is listed in the report, the other keys are read as usual).
    static AppSettings fromJson(const Json& app, SettingsReadReport* report = nullptr);
    // The "app" object in its fixed key order. Secrets, the Agent API token
    // and unset window values are left out.
    Json toJson() const;

    // The copy that remembers the choice made in the image compression dialog.
    AppSettings rememberCompressionChoice(qint64 quality, bool compress) const;

    // Unlock mode of the vault in `vaultPath`; "password" when none is stored.
    QString getUnlockModeForVault(const QString& vaultPath) const;
    bool requireBiometricFor(const QString& vaultPath) const;
    // Whether the vault's password is kept in the keychain. Only the two modes
    // that keep it say yes: an unknown mode text is treated as "password".
    bool wantKeychainFor(const QString& vaultPath) const;
    // A copy whose map holds `mode` for the vault; this record is unchanged.
    AppSettings withVaultUnlockMode(const QString& vaultPath, const QString& mode) const;

    // The key of a WebDAV address in `webdavCertPins`: trimmed, one "/" at the end.
    static QString webdavPinKey(const QString& url);
    // The pin of an address; empty when none.
    QByteArray webdavPinFor(const QString& url) const;

    // The key of a vault folder in `vaultUnlockModes`: backslashes become "/",
    // then the path is normalised lexically (no disk access, no symlinks).
    static QString normalizeVaultKey(const QString& vaultPath);
    // Whether an absent "firstLineIndent" reads as true: the system language
    // is Chinese or Japanese.
    static bool defaultFirstLineIndentForLocale();

    bool operator==(const AppSettings&) const = default;

    // ---- General ----
    QString themeMode = QStringLiteral("system");
    bool openLastVaultOnLaunch = true;
    QString listDensity = QStringLiteral("cozy");
    QString locale = QStringLiteral("system");
    bool autosaveEnabled = true;
    qint64 autosaveMinMs = 900;
    QString previewMode = QStringLiteral("wysiwyg");
    bool previewVisible = false;
    // The rich editor engine chosen by earlier versions; kept, not acted on.
    bool useLegacyEditorEngine = false;
    QString markdownExportPolicy = QStringLiteral("onIdle");
    qint64 markdownExportIdleMs = 1200;
    qint64 toolboxLastTab = 0;
    bool toolboxHandleIntroShown = false;
    bool enableWelcomePanel = true;
    bool smartPunctuation = true;
    bool editorShowFooterStats = true;
    QStringList globalFavoritePackIds;
    bool enableDecorationSync = true;
    bool pageInkEnabled = true;
    bool pageInkNativePencilKit = true;
    bool pageInkStylusAutoEnter = false;
    bool iosTextUndoBridgeV2 = true;
    double pageInkToolbarDx = 0.0;
    double pageInkToolbarDy = 0.0;
    bool pageInkToolbarVertical = false;
    QString canvasLayoutGeneration = QStringLiteral("v1");
    bool canvasSmartGuides = true;
    bool enableMultiTab = true;
    QStringList openedNotePaths;
    qint64 lastActiveTabIndex = 0;
    bool primaryJsonEnabled = true;
    // Written, never read: developer mode lasts until the next load.
    bool devModeEnabled = false;
    bool storageLogEnabled = false;
    bool hasSeenMultiParentHint = false;
    QStringList latexFavoriteIds;
    QList<qint64> inkCanvasRecentColors;
    QString diagramTheme = QStringLiteral("modern");

    // ---- "editor" ----
    std::optional<QString> editorFontFamily = QStringLiteral("系统默认");
    double editorFontSize = 16.5;
    double editorLineHeight = 1.7;
    bool editorLigatures = true;
    QString editorFontColorHex = QStringLiteral("#2A3420");
    bool editorLined = false;
    QString editorLineColorHex = QStringLiteral("#CDD9B4");
    QString editorLineStyle = QStringLiteral("solid");
    QString editorPaperStyle = QStringLiteral("blank");
    QString editorPaperColorHex = QStringLiteral("#EFF3E8");
    QString editorTextAlign = QStringLiteral("left");
    bool editorFirstLineIndent = false;
    bool headerMetaPinned = true;
    QString editorLayoutMode = QStringLiteral("modern");
    bool showMiniToolbar = true;
    QString orderedListStyle = QStringLiteral("simple");
    QString listBreakBehavior = QStringLiteral("headingOnly");
    QString editorCustomPresets = QStringLiteral("[]");

    // ---- "pageLayout" ----
    QString pageSizeMode = QStringLiteral("adaptive");
    QString pagePaperPreset = QStringLiteral("A4");
    QString pageOrientation = QStringLiteral("portrait");
    // Read from "marginMm"; written as the mean of the four margins.
    double pageMarginMm = 25.4;
    double pageMarginTopMm = 25.4;
    double pageMarginRightMm = 25.4;
    double pageMarginBottomMm = 25.4;
    double pageMarginLeftMm = 25.4;
    double pageWidthMm = 210.0;
    double pageHeightMm = 297.0;
    double headerTopMarginPx = 64.0;
    QString headerDensity = QStringLiteral("comfortable");

    // ---- "imageCompression" ----
    bool imageCompressionEnabled = true;
    qint64 imageCompressionQuality = 80;
    qint64 imageCompressionThresholdKb = 500;
    bool imageAutoCompress = false;

    // ---- Search: "weights", "semanticSearch" ----
    double searchWeightTitle = 5.0;
    double searchWeightTag = 3.0;
    double searchWeightBody = 1.0;
    double searchWeightPin = 0.5;
    QString semanticPrecision = QStringLiteral("balanced");
    qint64 semanticMaxResults = 20;
    double semanticTitleBonus = 0.15;
    double semanticBodyBonus = 0.05;
    QString tagSortMode = QStringLiteral("custom");

    // ---- Security ----
    // Application-wide mode of older versions; per-vault modes win.
    QString vaultUnlockMode{unlock_mode::password};
    // Normalised vault folder -> "password", "biometric" or "trust_device".
    OrderedMap<QString, QString> vaultUnlockModes;
    qint64 autoLockMinutes = 0;
    bool clearClipboardOnExit = false;
    qint64 clearClipboardAfterSeconds = 0;
    bool confirmOnImportExport = true;
    bool forceReauthOnSwitch = false;
    QString npCachePolicy = QStringLiteral("session");
    qint64 npIdleTimeoutMinutes = 0;
    // The password of the bundled example library. Public by design: it is
    // offered only for a folder holding the example marker, and only when it
    // opens that vault.
    QString exampleVaultPassword = QStringLiteral("tessik-examples");

    // ---- Backup ----
    bool autoBackupEnabled = true;
    qint64 autoBackupHour = 3;
    qint64 autoBackupMinute = 0;
    qint64 backupKeepDays = 14;
    std::optional<QString> backupDir;
    qint64 backupMaxCount = 0;
    qint64 backupZipLevel = 6;
    bool notifyOnBackup = false;
    bool backupRetryOnFail = true;
    bool materialLibraryBackupHintDismissed = false;

    // ---- Export ----
    bool exportInlineImages = true;
    bool exportIncludeHidden = false;
    bool exportIncludeTrash = false;
    QString pdfPaper = QStringLiteral("A4");
    bool pdfHeaderFooter = true;
    QString exportTagFilter;
    qint64 exportDateRangeDays = 0;

    // ---- Sync ----
    bool syncEnabled = false;
    QString syncProvider = QStringLiteral("webdav");
    std::optional<QString> webdavUrl;
    std::optional<QString> webdavUser;
    bool webdavSkipCertVerification = false;
    // Self-signed certificates the user trusted: WebDAV address (as
    // `webdavPinKey` gives it) to the hex SHA-256 of the one certificate
    // that address is accepted with. Not secrets.
    OrderedMap<QString, QString> webdavCertPins;
    std::optional<QString> dropboxEmail;
    std::optional<QString> jianguoyunUser;
    std::optional<QString> localFolderPath;
    qint64 syncIntervalSeconds = 60;
    QString syncMode = QStringLiteral("manual");

    // ---- "noteHistory", "chatHistory" ----
    bool historyEnabled = true;
    qint64 historyMaxEntriesPerNote = 100;
    qint64 historyRetentionDays = 90;
    qint64 historyMinIntervalSeconds = 30;
    qint64 historyCheckpointIntervalMinutes = 5;
    bool chatHistoryEnabled = true;
    qint64 chatHistoryRetentionDays = 90;
    qint64 chatHistoryMaxSessions = 100;

    // ---- "notifications", "calendarFilters" ----
    bool systemNotificationsEnabled = true;
    QString notificationPrivacyLevel = QStringLiteral("strict");
    bool calFilterNotes = true;
    bool calFilterReminders = true;
    bool calFilterDueDates = true;

    // ---- "windowLayout", "updateCheck", "sandboxMigration" ----
    bool rememberWindowLayout = true;
    std::optional<double> mainWindowX;
    std::optional<double> mainWindowY;
    std::optional<double> mainWindowWidth;
    std::optional<double> mainWindowHeight;
    std::optional<bool> mainWindowMaximized;
    bool autoCheckUpdates = true;
    qint64 lastUpdateCheckMs = 0;
    QString dismissedUpdateVersion;
    qint64 sandboxMigrationDismissCount = 0;
    bool sandboxMigrationDontShowAgain = false;

    // ---- "ai" ----
    bool aiEnabled = false;
    QString aiProviderType = QStringLiteral("ollama");
    // Secret: in memory only, its lasting copy is in the keychain.
    QString aiApiKey;
    QString aiBaseUrl = QStringLiteral("http://127.0.0.1:11434");
    QString aiModel;
    bool aiFailoverEnabled = false;
    QString aiBackupProviderType = QStringLiteral("ollama");
    QString aiBackupBaseUrl;
    QString aiBackupApiKey;  // secret
    QString aiBackupModel;
    bool aiVisionEnabled = false;
    double aiTemperature = 0.7;
    qint64 aiMaxTokens = 2048;
    QString aiEmbeddingModel;
    QString aiEmbeddingProviderType;
    QString aiEmbeddingBaseUrl;
    QString aiEmbeddingApiKey;  // secret
    QString aiTranslateTargetLang;
    double aiChatPanelX = -1.0;
    double aiChatPanelY = -1.0;
    double aiChatPanelW = -1.0;
    double aiChatPanelH = -1.0;
    double aiChatHistoryRailW = -1.0;
    bool aiCapsuleEnabled = false;
    bool aiGhostTextEnabled = true;
    bool aiRagWritingEnabled = false;
    qint64 aiRagTopK = 10;
    bool aiChatActionsExpanded = false;
    bool aiAgentApiEnabled = false;
    qint64 aiAgentApiPort = 9721;
    // Read from older files, never written; the token storage owns it.
    QString aiAgentApiToken;
    bool aiAgentApiAllowRemote = false;
    bool aiAgentApiAllowRead = true;
    bool aiAgentApiAllowCreate = false;
    bool aiAgentApiAllowModify = false;
    bool aiAgentApiAllowDelete = false;
    bool aiAgentApiConsentGiven = false;
    bool aiAgentApiPaused = false;
    // A set: each vault key once, in insertion order.
    QStringList aiAgentApiDisabledVaults;
    bool tagAssistantEnabled = true;
    bool aiToolCallingEnabled = false;
    qint64 aiMaxToolRounds = 10;
    qint64 aiContextCharLimit = 8000;

    // ---- Note kinds ----
    // Keyed by note kind name.
    OrderedMap<QString, KindCustomization> kindCustomizations;
    // Page style of each kind that has one; never holds an empty override.
    OrderedMap<NoteKind, NoteStyleOverride> kindThemes;
};

// "zh" or "en": the language AI output is asked for. Follows the interface
// locale; "system" (or no settings) follows the platform's language.
QString effectiveAiLanguageCode(const AppSettings* settings = nullptr);
