#pragma once
// The vault center: one modal dialog in which the user looks after the open
// vault (security, data, restore, sync, trash). It owns no service: the home
// page hands it values and callbacks, rebuilds the values on every sync
// status, and the center only lays out, navigates, confirms and reports.
// Its confirmations and the preview are drawn inside the dialog, so this
// class works, and is tested, without a window.
#include "core/repair/repair_service.h"
#include "core/sync/sync_activity_log.h"
#include "services/enc_store/trash.h"
#include "utils/errors.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QPromise>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>
#include <optional>

// What the home page reads afresh for every build of the center.
struct MaintenanceCenterValues {
    QString vaultDir;
    QString vaultName;
    int noteCount = 0;
    QString unlockMode = QStringLiteral("password");
    bool webdavConfigured = false;
    bool syncEnabled = false;
    // "syncing", "idle", "conflict", "error"; none without a controller.
    std::optional<QString> syncStatus;
    std::optional<QDateTime> lastSyncTime;
    int conflictCount = 0;
    int syncIntervalSeconds = 900;
    std::optional<QString> syncAccountLabel;
    bool syncReminders = false;
    QList<SyncActivityEntry> activityEntries;  // oldest first
    std::optional<QString> savedWebdavUrl;
    std::optional<QString> savedWebdavUser;
};

// "Test & Connect" met a server whose certificate is not trusted: the user
// may trust this one certificate (never every certificate).
class CertificateNotTrusted : public AppError {
public:
    CertificateNotTrusted(QString en, QString zh, QByteArray sha256) : AppError(std::move(en), std::move(zh)), sha256_(std::move(sha256)) {}
    const QByteArray& sha256() const { return sha256_; }

private:
    QByteArray sha256_;
};

struct MaintenanceCenterCallbacks {
    template <typename... A>
    using Async = std::function<QCoro::Task<void>(A...)>;

    // The new archive's path; throws on failure.
    std::function<QCoro::Task<QString>()> onBackupNow;
    Async<> onOpenBackupFolder;
    std::function<void(QString text)> onShowSnackBar;
    Async<> onExportVaultPackage;
    Async<> onImportVaultPackage;
    // A notes package appended to the open vault.
    Async<> onImportNotesPackage;
    // The whole-vault import after the center's confirmation: true only when
    // a backup was really restored (a cancelled choice or a refused package
    // reports itself and gives false).
    std::function<QCoro::Task<bool>()> onRestoreBackup;
    std::function<QCoro::Task<QList<TrashItem>>()> onLoadTrash;
    std::function<QCoro::Task<std::optional<QString>>(QString)> onPreviewTrashItem;
    Async<QString> onRestoreTrashItem;
    Async<QString> onDeleteTrashItem;
    Async<> onEmptyTrash;
    std::function<void()> onSwitchVault;
    Async<> onRenameVault;
    Async<> onChangePassword;
    std::function<QCoro::Task<bool>(QString)> onUnlockModeChanged;
    Async<> onSyncNow;
    Async<> onViewConflicts;
    std::function<void()> onOpenSyncSettings;
    Async<bool> onSyncEnabledChanged;
    Async<int> onSyncIntervalChanged;
    Async<> onSyncFromCloud;
    Async<bool> onSyncRemindersChanged;
    // URL and user trimmed, the password as typed; throws with a readable text.
    Async<QString, QString, QString> onTestAndConnect;
    // Keeps the certificate's SHA-256 as trusted for the address.
    std::function<void(QString url, QByteArray sha256)> onTrustCertificate;
    // Whether the device can check a fingerprint.
    std::function<bool()> biometricSupported;
    std::function<void(QString)> copyToClipboard;
    std::function<QDateTime()> now;

    // Diagnostics and repair. The three with progress are started once each
    // by the progress dialog; a failure of the safety backup before a
    // change arrives in the report, not as a throw.
    std::function<QCoro::Task<RepairNoteReport>(RepairService::Progress)> onScanNotes;
    std::function<QCoro::Task<RepairNoteReport>(RepairNoteReport)> onQuarantine;
    std::function<QCoro::Task<RepairIndexReport>(RepairService::Progress)> onRecoverRegistry;
    std::function<QCoro::Task<RepairIndexReport>(RepairService::Progress)> onRepairIndex;
    // Flows of the home page with their own dialogs and messages.
    Async<> onRebuildSyncState;
    Async<> onCheckUnopenableEntries;
    Async<> onCleanAttachments;
};

namespace maintenance_center {
// Section names in navigation order.
const QStringList& sectionNames();
// The named section, else "security".
QString resolveSection(const std::optional<QString>& name);
QString sectionLabel(const QString& section);
// The wide dialog's box: 640 × 520, maximised the screen less 48 (at most 1200 wide).
double maxWidth(double screenWidth, bool maximized);
double maxHeight(double screenHeight, bool maximized);
// A trash row's date: "Today", "Yesterday", "n days ago", or yyyy-MM-dd from 7 days.
QString trashDate(qint64 movedMs, const QDateTime& now);
// "<date> · <tags>" or "<date> · No tags".
QString trashSubtitle(const TrashItem& item, const QDateTime& now);
// After "Last sync: ".
QString syncTime(const QDateTime& at, const QDateTime& now);
// A log row's time: relative, or "M/d HH:mm" from a day on.
QString activityTime(const QDateTime& at, const QDateTime& now);
// Newest first, each "<time>  [<type>]  <message>\n".
QString logText(const QList<SyncActivityEntry>& entries, const QDateTime& now);
// The six interval choices in seconds.
const QList<int>& intervalChoices();
QString intervalLabel(int seconds);
// The note under an http address to another host, else empty.
QString urlWarning(const QString& url);
}  // namespace maintenance_center

class MaintenanceCenterState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the home page")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QVariantList navItems READ navItems CONSTANT)
    Q_PROPERTY(QString section READ section NOTIFY frameChanged)
    Q_PROPERTY(QString title READ title NOTIFY frameChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY layoutChanged)
    Q_PROPERTY(bool showSectionContent READ showSectionContent NOTIFY frameChanged)
    Q_PROPERTY(bool maximized READ maximized NOTIFY frameChanged)
    Q_PROPERTY(double panelMaxWidth READ panelMaxWidth NOTIFY frameChanged)
    Q_PROPERTY(double panelMaxHeight READ panelMaxHeight NOTIFY frameChanged)
    // Vault card.
    Q_PROPERTY(QString vaultName READ vaultName NOTIFY valuesChanged)
    Q_PROPERTY(QString vaultDir READ vaultDir NOTIFY valuesChanged)
    Q_PROPERTY(QString noteCountText READ noteCountText NOTIFY valuesChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY valuesChanged)
    Q_PROPERTY(QString badgeIcon READ badgeIcon NOTIFY valuesChanged)
    Q_PROPERTY(QString badgeTone READ badgeTone NOTIFY valuesChanged)
    // Security.
    Q_PROPERTY(QString localUnlockMode READ localUnlockMode NOTIFY localChanged)
    Q_PROPERTY(bool biometricSupported READ biometricSupported NOTIFY valuesChanged)
    // Trash.
    Q_PROPERTY(QVariantList trashRows READ trashRows NOTIFY trashChanged)
    Q_PROPERTY(bool trashLoading READ trashLoading NOTIFY trashChanged)
    // The question drawn over the content: "", "delete", "empty", "restore", "reminders".
    Q_PROPERTY(QString confirmKind READ confirmKind NOTIFY confirmChanged)
    Q_PROPERTY(bool restoreAck READ restoreAck NOTIFY confirmChanged)
    Q_PROPERTY(bool previewOpen READ previewOpen NOTIFY previewChanged)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY previewChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    // Sync.
    Q_PROPERTY(bool webdavConfigured READ webdavConfigured NOTIFY valuesChanged)
    Q_PROPERTY(QString syncStatusText READ syncStatusText NOTIFY valuesChanged)
    Q_PROPERTY(QString syncStatusIcon READ syncStatusIcon NOTIFY valuesChanged)
    Q_PROPERTY(QString syncStatusTone READ syncStatusTone NOTIFY valuesChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY valuesChanged)
    Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY valuesChanged)
    Q_PROPERTY(int conflictCount READ conflictCount NOTIFY valuesChanged)
    Q_PROPERTY(QString accountLabel READ accountLabel NOTIFY valuesChanged)
    Q_PROPERTY(bool localSyncEnabled READ localSyncEnabled NOTIFY localChanged)
    Q_PROPERTY(int intervalIndex READ intervalIndex NOTIFY localChanged)
    Q_PROPERTY(QStringList intervalLabels READ intervalLabels CONSTANT)
    Q_PROPERTY(bool localSyncReminders READ localSyncReminders NOTIFY localChanged)
    Q_PROPERTY(QVariantList activityRows READ activityRows NOTIFY valuesChanged)
    Q_PROPERTY(QString webdavUrl READ webdavUrl WRITE setWebdavUrl NOTIFY formChanged)
    Q_PROPERTY(QString webdavUser READ webdavUser WRITE setWebdavUser NOTIFY formChanged)
    Q_PROPERTY(QString webdavPassword READ webdavPassword WRITE setWebdavPassword NOTIFY formChanged)
    Q_PROPERTY(QString urlWarning READ urlWarning NOTIFY formChanged)
    Q_PROPERTY(bool testingConnection READ testingConnection NOTIFY formChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY formChanged)
    Q_PROPERTY(QString connectError READ connectError NOTIFY formChanged)
    // "AB:CD:…" of a certificate the last test met and the system does not trust.
    Q_PROPERTY(QString untrustedFingerprint READ untrustedFingerprint NOTIFY formChanged)
    // Buttons whose dialogs are not in the application are not shown.
    Q_PROPERTY(bool canViewConflicts READ canViewConflicts CONSTANT)
    Q_PROPERTY(bool canSyncFromCloud READ canSyncFromCloud CONSTANT)
    Q_PROPERTY(bool canCleanAttachments READ canCleanAttachments CONSTANT)
    Q_PROPERTY(bool canImportNotesPackage READ canImportNotesPackage CONSTANT)
    // Repair: the title, text and yes label of the repair questions.
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmYesLabel READ confirmYesLabel NOTIFY confirmChanged)
    Q_PROPERTY(bool progressOpen READ progressOpen NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(bool reportOpen READ reportOpen NOTIFY reportChanged)
    Q_PROPERTY(bool reportHasProblems READ reportHasProblems NOTIFY reportChanged)
    // [{text, icon, tone}] in the order shown.
    Q_PROPERTY(QVariantList reportLines READ reportLines NOTIFY reportChanged)
    // [{title, issues, icon}] of the invalid and unreadable notes.
    Q_PROPERTY(QVariantList reportProblems READ reportProblems NOTIFY reportChanged)

public:
    MaintenanceCenterState(std::optional<QString> initialSection, MaintenanceCenterValues values,
                           MaintenanceCenterCallbacks callbacks, QObject* parent = nullptr);
    ~MaintenanceCenterState() override;

    // A new build from the home page: local copies follow only values that changed.
    void setValues(MaintenanceCenterValues values);
    const MaintenanceCenterValues& values() const { return values_; }
    // Closed from the home page's side (switch, rename, conflicts, connected).
    void closeFromOwner() { close(); }

    bool chinese() const;
    QVariantList navItems() const;
    QString section() const { return section_; }
    QString title() const;
    bool narrow() const { return !wide(); }
    bool showSectionContent() const { return showSectionContent_; }
    bool maximized() const { return maximized_; }
    double panelMaxWidth() const;
    double panelMaxHeight() const;

    QString vaultName() const { return values_.vaultName; }
    QString vaultDir() const { return values_.vaultDir; }
    QString noteCountText() const;
    QString badgeText() const;
    QString badgeIcon() const;
    QString badgeTone() const;

    QString localUnlockMode() const { return localUnlockMode_; }
    bool biometricSupported() const;

    QVariantList trashRows() const;
    const QList<TrashItem>& trashItems() const { return trashItems_; }
    bool trashLoading() const { return trashLoading_; }
    QString confirmKind() const { return confirmKind_; }
    bool restoreAck() const { return restoreAck_; }
    bool previewOpen() const { return previewOpen_; }
    QString previewTitle() const { return previewTitle_; }
    QString previewText() const { return previewText_; }

    bool webdavConfigured() const { return values_.webdavConfigured; }
    QString syncStatusText() const;
    QString syncStatusIcon() const;
    QString syncStatusTone() const;
    bool syncing() const { return values_.syncStatus == QLatin1String("syncing"); }
    QString lastSyncText() const;
    int conflictCount() const { return values_.conflictCount; }
    QString accountLabel() const;
    bool localSyncEnabled() const { return localSyncEnabled_; }
    int localSyncInterval() const { return localSyncInterval_; }
    int intervalIndex() const;
    QStringList intervalLabels() const;
    bool localSyncReminders() const { return localSyncReminders_; }
    QVariantList activityRows() const;
    QString webdavUrl() const { return webdavUrl_; }
    void setWebdavUrl(const QString& url);
    QString webdavUser() const { return webdavUser_; }
    void setWebdavUser(const QString& user);
    QString webdavPassword() const { return webdavPassword_; }
    void setWebdavPassword(const QString& password);
    QString urlWarning() const { return maintenance_center::urlWarning(webdavUrl_); }
    bool testingConnection() const { return testingConnection_; }
    bool obscurePassword() const { return obscurePassword_; }
    QString connectError() const { return connectError_; }
    QString untrustedFingerprint() const;
    bool canViewConflicts() const { return static_cast<bool>(cb_.onViewConflicts); }
    bool canSyncFromCloud() const { return static_cast<bool>(cb_.onSyncFromCloud); }
    bool canCleanAttachments() const { return static_cast<bool>(cb_.onCleanAttachments); }
    bool canImportNotesPackage() const { return static_cast<bool>(cb_.onImportNotesPackage); }

    QString confirmTitle() const;
    QString confirmMessage() const;
    QString confirmYesLabel() const;
    bool progressOpen() const { return progressOpen_; }
    QString progressText() const { return progressText_; }
    bool reportOpen() const { return reportOpen_; }
    const RepairNoteReport& report() const { return report_; }
    bool reportHasProblems() const { return report_.problemCount() > 0; }
    QVariantList reportLines() const;
    QVariantList reportProblems() const;

    // ---- Frame ----
    Q_INVOKABLE void tapNav(const QString& section);
    Q_INVOKABLE void back();
    Q_INVOKABLE void toggleMaximized();
    Q_INVOKABLE void close();
    void escapePressed() override;
    void outsideTapped() override;
    Q_INVOKABLE void switchVault();
    Q_INVOKABLE void renameVault();

    // ---- Security ----
    Q_INVOKABLE void changePassword();
    Q_INVOKABLE void chooseUnlockMode(const QString& mode);

    // ---- Data and restore ----
    Q_INVOKABLE void backupNow();
    Q_INVOKABLE void openBackupFolder();
    Q_INVOKABLE void exportVaultPackage();
    Q_INVOKABLE void importVaultPackage();
    Q_INVOKABLE void importNotesPackage();
    Q_INVOKABLE void restoreBackup();

    // ---- Trash ----
    Q_INVOKABLE void refreshTrash();
    Q_INVOKABLE void previewTrashItem(const QString& id);
    Q_INVOKABLE void restoreTrashItem(const QString& id);
    Q_INVOKABLE void deleteTrashItem(const QString& id);
    Q_INVOKABLE void emptyTrash();
    Q_INVOKABLE void closePreview();

    // ---- The question over the content ----
    Q_INVOKABLE void answer(bool yes);
    // A tap on the shade over the content: closes what a tap beside may close.
    Q_INVOKABLE void shadeTapped();
    Q_INVOKABLE void toggleRestoreAck();

    // ---- Sync ----
    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void viewConflicts();
    Q_INVOKABLE void openSyncSettings();
    Q_INVOKABLE void setSyncEnabled(bool on);
    Q_INVOKABLE void chooseIntervalIndex(int index);
    Q_INVOKABLE void setSyncReminders(bool on);
    Q_INVOKABLE void syncFromCloud();
    Q_INVOKABLE void testAndConnect();
    // Trusts the certificate the last test met for its address, then tests again.
    Q_INVOKABLE void trustCertificate();
    Q_INVOKABLE void toggleObscurePassword();
    Q_INVOKABLE void copyLogs();

    // ---- Diagnostics and repair ----
    Q_INVOKABLE void repairIndex();
    Q_INVOKABLE void recoverRegistry();
    Q_INVOKABLE void scanNotes();
    Q_INVOKABLE void rebuildSyncState();
    Q_INVOKABLE void checkUnopenableEntries();
    Q_INVOKABLE void cleanAttachments();
    Q_INVOKABLE void closeReport();
    // Closes the report and asks to quarantine its problem notes.
    Q_INVOKABLE void quarantineFromReport();

    // The flows behind the buttons, for tests that await them.
    QCoro::Task<void> loadTrash();
    QCoro::Task<void> runPreview(QString id);
    QCoro::Task<void> runRestoreItem(QString id);
    QCoro::Task<void> runDeleteItem(QString id);
    QCoro::Task<void> runEmptyTrash();
    QCoro::Task<void> runUnlockMode(QString mode);
    QCoro::Task<void> runBackupNow();
    QCoro::Task<void> runRestoreBackup();
    QCoro::Task<void> runReminders(bool on);
    QCoro::Task<void> runTestAndConnect();
    QCoro::Task<void> runRepairIndex();
    QCoro::Task<void> runRecoverRegistry();
    QCoro::Task<void> runScanNotes();
    QCoro::Task<void> runQuarantine(RepairNoteReport report);

Q_SIGNALS:
    void frameChanged();
    void valuesChanged();
    void localChanged();
    void trashChanged();
    void confirmChanged();
    void previewChanged();
    void formChanged();
    void progressChanged();
    void reportChanged();

private:
    template <typename R>
    // A failed action closes the dialog and, while the section is shown,
    // says so with `failed` of the failure's text.
    QCoro::Task<std::optional<R>> runWithProgress(QString text, std::function<QCoro::Task<R>(RepairService::Progress)> action,
                                                  std::function<QString(QString)> failed);
    bool repairShown() const;
    QCoro::Task<bool> ask(QString kind);
    void snack(const QString& text) const;
    QDateTime now() const;
    void forgetSecrets();

    MaintenanceCenterValues values_;
    MaintenanceCenterCallbacks cb_;
    QString section_;
    bool showSectionContent_ = false;
    bool maximized_ = false;
    QString localUnlockMode_;
    bool localSyncEnabled_ = false;
    int localSyncInterval_ = 900;
    bool localSyncReminders_ = false;
    QList<TrashItem> trashItems_;
    bool trashLoading_ = false;
    QString confirmKind_;
    bool restoreAck_ = false;
    std::shared_ptr<QPromise<bool>> pendingAnswer_;
    bool previewOpen_ = false;
    QString previewTitle_;
    QString previewText_;
    QString webdavUrl_;
    QString webdavUser_;
    QString webdavPassword_;
    bool testingConnection_ = false;
    bool obscurePassword_ = true;
    QString connectError_;
    QByteArray untrustedSha_;
    QString untrustedUrl_;
    bool progressOpen_ = false;
    QString progressText_;
    quint64 progressSerial_ = 0;
    bool reportOpen_ = false;
    RepairNoteReport report_;
    int quarantineCount_ = 0;
};

// Shows the center over a barrier of black at 30 % that a tap closes; gives
// the state (owned by the overlay) so the owner can hand it new values, or
// null when it cannot be shown.
MaintenanceCenterState* showMaintenanceCenter(QQuickItem* context, std::optional<QString> initialSection,
                                              MaintenanceCenterValues values, MaintenanceCenterCallbacks callbacks);
