#pragma once
// The settings center: one dialog of sections, a rail on wide windows and a
// list below 600 px, where every control stores its change at once through
// one write-back (no apply or cancel). This class is the frame, the working
// copy and the panes' actions. A section is listed only once the subsystem
// behind it is in the application.
#include "core/app_settings/app_settings.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/dialogs/settings_dialog/agent_api_pane.h"
#include "widgets/dialogs/settings_dialog/ai_pane.h"
#include "widgets/dialogs/settings_dialog/material_backup_pane.h"
#include "widgets/dialogs/settings_dialog/migration_pane.h"
#include "widgets/dialogs/settings_dialog/settings_pane_context.h"
#include "widgets/dialogs/settings_dialog/sync_pane.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

// What the home page hands the settings center.
struct SettingsDialogInputs {
    AppSettings settings;
    std::function<void(const AppSettings&)> onChanged;
    // The trimmed embedding model changed (previous, new; new not empty).
    std::function<void(const QString& previous, const QString& next)> onEmbeddingModelChanged;
    // Stops the Agent API server and starts it with the current settings.
    std::function<QCoro::Task<void>()> onRestartAgentApi;
    // The AI data-flow consent; true only after "Enable AI Access".
    std::function<QCoro::Task<bool>()> askAgentApiConsent;
    // A modal notice with one "OK" button.
    std::function<QCoro::Task<void>(QString title, QString text)> alert;
    std::optional<QString> vaultRoot;
    // The sticker library the backup section works on; none: the machine's.
    MaterialLibraryService* materialLibrary = nullptr;
    std::function<void()> onLockAllNotes;
    // "system", "light" or "dark".
    QString themeMode = QStringLiteral("system");
    // Advances the mode and gives the new one.
    std::function<QString()> onToggleThemeMode;
    QColor seedColor;
    std::function<void(const QColor&)> onPickSeed;
    bool hasRecoveryKey = false;
    // The user said the key was kept (its set-up dialog's OK, not Later).
    bool recoveryKeyConfirmed = true;
    std::function<QCoro::Task<void>()> onSetupRecoveryKey;
    // The vault's recovery-key state now, after the flow ran.
    std::function<bool()> recoveryKeyPresent;
    std::function<bool()> recoveryKeyConfirmedNow;
    // Whether at least one note password is cached.
    std::function<bool()> hasCachedNotePasswords;
    std::function<void()> onShowAbout;
    // The help tiles' other ways out: the guide window, the shortcut sheet
    // and the vault center.
    std::function<void()> onOpenHelp;
    std::function<void()> onShowShortcuts;
    std::function<void()> onOpenMaintenanceCenter;
    // Opens the tag center above the settings center, which stays as it is.
    std::function<void()> onOpenTagCenter;
    std::function<QCoro::Task<std::optional<QString>>(QString hex)> onPickColorHex;
    std::optional<QString> vaultLabel;
    bool isNarrowLayout = false;
    std::optional<QString> initialSection;
};

namespace settings_center {
// The sections in their order; their names are what callers pass.
const QStringList& sectionNames();
// The named section, else "security".
QString resolveInitialSection(const std::optional<QString>& name);
// [{section, icon, label}] of the moment: developer mode and the narrow
// home page decide which entries are listed.
QVariantList navItems(bool devMode, bool narrowHome);
QString sectionLabel(const QString& section);
// The content box of the wide dialog: 860 × 640, or when maximized the
// window less 48 on each axis, at most 1280 wide.
double contentMaxWidth(double windowWidth, bool maximized);
double contentMaxHeight(double windowHeight, bool maximized);
// "#RRGGBB" of a colour (alpha dropped, upper case), and back: six digits
// opaque, eight ARGB, anything else 0xFF6750A4.
QString colorToHex(const QColor& color);
QColor parseHex(const QString& text);
// The swatches of the theme colour row (ARGB).
const QList<QRgb>& seedSwatches();
// "(Default) <folder>" when unset, "…" and the last 48 characters of a
// longer path, else the path.
QString shortPath(const std::optional<QString>& path, const QString& defaultFolder);
}  // namespace settings_center

class SettingsDialogState : public DialogController, public SettingsPaneContext {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showSettingsDialog")
    Q_PROPERTY(QVariantMap s READ settingsMap NOTIFY settingsChanged)
    Q_PROPERTY(bool chinese READ chinese NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList navItems READ navItemsNow NOTIFY settingsChanged)
    Q_PROPERTY(QString currentSection READ currentSection NOTIFY sectionChanged)
    Q_PROPERTY(QString currentSectionLabel READ currentSectionLabel NOTIFY sectionChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY layoutChanged)
    Q_PROPERTY(bool mobileSectionOpen READ mobileSectionOpen NOTIFY sectionChanged)
    Q_PROPERTY(bool maximized READ maximized NOTIFY sectionChanged)
    Q_PROPERTY(double contentMaxWidth READ contentMaxWidth NOTIFY sectionChanged)
    Q_PROPERTY(double contentMaxHeight READ contentMaxHeight NOTIFY sectionChanged)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY appearanceChanged)
    Q_PROPERTY(QColor seedColor READ seedColor NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantList swatches READ swatches CONSTANT)
    Q_PROPERTY(bool canPickCustomColor READ canPickCustomColor CONSTANT)
    Q_PROPERTY(bool hasRecoveryKey READ hasRecoveryKey NOTIFY recoveryKeyChanged)
    // "none", "set", or "unconfirmed": made and shown, and put off.
    Q_PROPERTY(QString recoveryKeyState READ recoveryKeyState NOTIFY recoveryKeyChanged)
    Q_PROPERTY(bool canRelockNotes READ canRelockNotes NOTIFY settingsChanged)
    Q_PROPERTY(QString vaultLabelText READ vaultLabelText NOTIFY settingsChanged)
    Q_PROPERTY(bool isNarrowLayout READ isNarrowLayout CONSTANT)
    Q_PROPERTY(bool languageLocked READ languageLocked CONSTANT)
    Q_PROPERTY(QString backupTimeText READ backupTimeText NOTIFY settingsChanged)
    Q_PROPERTY(QString backupDirText READ backupDirText NOTIFY settingsChanged)
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
    Q_PROPERTY(bool snackError READ snackError NOTIFY snackChanged)
    Q_PROPERTY(AiPaneState* ai READ ai CONSTANT)
    Q_PROPERTY(SyncPaneState* sync READ sync CONSTANT)
    Q_PROPERTY(AgentApiPaneState* agentApi READ agentApi CONSTANT)
    Q_PROPERTY(MigrationPaneState* migration READ migration CONSTANT)
    Q_PROPERTY(MaterialBackupPaneState* materialBackup READ materialBackup CONSTANT)

public:
    explicit SettingsDialogState(SettingsDialogInputs inputs, QObject* parent = nullptr);
    ~SettingsDialogState() override;

    // ---- SettingsPaneContext ----
    const AppSettings& settings() const override { return s_; }
    void apply(const AppSettings& next) override;
    std::weak_ptr<bool> alive() const override { return alive_; }
    void showSnack(const QString& text, int ms = 1500, bool error = false) override;
    void reinitAiService() override;
    void embeddingModelChanged(const QString& previous, const QString& next) override;
    void adoptQuietly(const AppSettings& next) override;
    std::optional<QString> vaultRoot() const override { return inputs_.vaultRoot; }
    QCoro::Task<void> restartAgentApi() override;
    QCoro::Task<bool> askAgentApiConsent() override;
    QCoro::Task<void> alert(QString title, QString text) override;
    const SettingsDialogInputs& inputs() const { return inputs_; }

    QVariantMap settingsMap() const;
    bool chinese() const;
    QVariantList navItemsNow() const;
    QString currentSection() const { return currentSection_; }
    QString currentSectionLabel() const;
    bool narrow() const { return windowWidth() < kWideFrom; }
    bool mobileSectionOpen() const { return mobileSectionOpen_; }
    bool maximized() const { return maximized_; }
    double contentMaxWidth() const;
    double contentMaxHeight() const;
    QString themeMode() const { return themeMode_; }
    QColor seedColor() const { return seed_; }
    QVariantList swatches() const;
    bool canPickCustomColor() const { return static_cast<bool>(inputs_.onPickColorHex); }
    bool hasRecoveryKey() const { return hasRecoveryKey_; }
    QString recoveryKeyState() const {
        if (!hasRecoveryKey_) return QStringLiteral("none");
        return recoveryKeyConfirmed_ ? QStringLiteral("set") : QStringLiteral("unconfirmed");
    }
    bool canRelockNotes() const;
    QString vaultLabelText() const;
    bool isNarrowLayout() const { return inputs_.isNarrowLayout; }
    bool languageLocked() const;
    QString backupTimeText() const;
    QString backupDirText() const;
    QString snackText() const { return snack_; }
    bool snackError() const { return snackError_; }
    AiPaneState* ai() const { return ai_; }
    SyncPaneState* sync() const { return sync_; }
    AgentApiPaneState* agentApi() const { return agentApi_; }
    MigrationPaneState* migration() const { return migration_; }
    MaterialBackupPaneState* materialBackup() const { return materialBackup_; }

    // ---- Frame ----
    // A tap on a rail or list entry.
    Q_INVOKABLE void tapNav(const QString& section);
    Q_INVOKABLE void back();
    Q_INVOKABLE void toggleMaximized();
    Q_INVOKABLE void close();
    void escapePressed() override { close(); }
    void outsideTapped() override { close(); }

    // ---- Writing fields ----
    // Stores one field (a name of settings_fields).
    Q_INVOKABLE void set(const QString& field, const QVariant& value);
    // A drop-down or radio choice: ignored when undefined, and with
    // `onlyIfDifferent` when it is the stored value.
    Q_INVOKABLE void choose(const QString& field, const QVariant& value, bool onlyIfDifferent = false);
    // A number field: stored when the text is an integer of at least `min`.
    Q_INVOKABLE bool setIntText(const QString& field, const QString& text, int min);

    // ---- Security and notifications ----
    Q_INVOKABLE void lockAllNotes();
    Q_INVOKABLE void setupRecoveryKey();

    // ---- Backup ----
    Q_INVOKABLE void setBackupTime(int hour, int minute);
    Q_INVOKABLE void restoreDefaultBackupDir();
    Q_INVOKABLE void pickBackupDir();
    // Stores the switch and turns the storage log on or off at once.
    Q_INVOKABLE void setStorageLog(bool enabled);
    // Asks where to save the open vault's diagnostic package and writes it;
    // a snack says where to send it or why it failed.
    Q_INVOKABLE void exportDiagnosticPackage();
    // Whether a save dialog is installed to export to.
    Q_INVOKABLE bool canExportDiagnostics() const;

    // ---- Appearance ----
    Q_INVOKABLE void toggleThemeMode();
    Q_INVOKABLE void pickSeed(const QColor& color);
    Q_INVOKABLE void pickCustomColor();
    Q_INVOKABLE QString colorToHex(const QColor& color) const { return settings_center::colorToHex(color); }
    // Relative luminance above 0.5: a black check mark.
    Q_INVOKABLE bool lightSwatch(const QColor& color) const;

    // ---- Extensions, note kinds, help ----
    Q_INVOKABLE void disableDeveloperMode();
    Q_INVOKABLE void updateKindCustomization(const QString& kind, const QString& en, const QString& zh);
    // [{kind, icon, title, en, zh, hintZh, hintEn}] of the six kinds.
    Q_INVOKABLE QVariantList kindItems() const;
    // The stored custom name of a kind in "zh" or "en"; empty when none.
    Q_INVOKABLE QString storedKindName(const QString& kind, const QString& language) const;
    // "about": closes, then opens it.
    Q_INVOKABLE void openHelpTile(const QString& tile);
    // Closes the center, then opens the vault center at its first section.
    Q_INVOKABLE void openVaultCenter();

    static QString defaultBackupsDir();

Q_SIGNALS:
    void settingsChanged();
    void sectionChanged();
    void appearanceChanged();
    void recoveryKeyChanged();
    void snackChanged();

private:
    void setSection(const QString& section);
    void closeThen(std::function<void()> next);
    QCoro::Task<void> runSetupRecoveryKey();
    QCoro::Task<void> runPickCustomColor();
    QCoro::Task<void> runPickBackupDir();
    QCoro::Task<void> runExportDiagnostics();

    SettingsDialogInputs inputs_;
    AppSettings s_;
    QString currentSection_;
    bool mobileSectionOpen_ = false;
    bool maximized_ = false;
    QString themeMode_;
    QColor seed_;
    bool hasRecoveryKey_ = false;
    bool recoveryKeyConfirmed_ = true;
    QString snack_;
    bool snackError_ = false;
    quint64 snackSerial_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    AiPaneState* ai_ = nullptr;
    SyncPaneState* sync_ = nullptr;
    AgentApiPaneState* agentApi_ = nullptr;
    MigrationPaneState* migration_ = nullptr;
    MaterialBackupPaneState* materialBackup_ = nullptr;
};

// Shows the settings center over a barrier of black at 30 % until it closes.
QCoro::Task<void> showSettingsDialog(QQuickItem* context, SettingsDialogInputs inputs);
