#pragma once
// The home page's side of the vault center: it opens the center for the open
// vault, hands it values read afresh on every sync status, and carries out
// each of its actions against the vault, the backups, the keychain, the
// settings and sync.
#include "app/home_page/home_page_part.h"
#include "app/home_page/maintenance/home_page_maintenance_peers.h"
#include "core/sync/sync_activity_log.h"
#include "ui/backup/maintenance_center.h"
#include "widgets/dialogs/confirm_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

class SyncController;
struct SyncControllerConfig;

class HomePageMaintenance : public HomePagePart {
    Q_OBJECT
public:
    // The views, replaceable so tests see what would be shown.
    struct Views {
        // The center itself; the default presents it over the page.
        std::function<MaintenanceCenterState*(std::optional<QString>, MaintenanceCenterValues, MaintenanceCenterCallbacks)>
            center;
        // A notice with one "OK" button.
        std::function<QCoro::Task<void>(QString title, QString text)> alert;
        // "Switch to imported vault now?"; true for Yes.
        std::function<QCoro::Task<bool>(QString path)> askSwitch;
        // The two steps of the password change: the current password
        // (checked by `verify`), then the new one with its hint.
        std::function<QCoro::Task<std::optional<QString>>(std::function<QCoro::Task<bool>(QString)> verify)>
            askCurrentPassword;
        std::function<QCoro::Task<std::pair<QString, std::optional<QString>>>(std::optional<QString> hint)>
            askNewPassword;
        // A question of the repairs; the chosen id.
        std::function<QCoro::Task<QString>(ConfirmDialogOptions)> confirm;
        // Sync's restart after its state was rebuilt.
        std::function<QCoro::Task<void>()> restartSync;
    };

    HomePageMaintenance(HomePageContext& context, std::unique_ptr<HomePageMaintenancePeers> peers);
    ~HomePageMaintenance() override;
    void setViews(Views views) { views_ = std::move(views); }

    void disposeStep(HomeDisposeStep step) override;

    // The activity bar's entry ("security") and the sync shortcuts ("sync").
    Q_INVOKABLE void openCenter(const QString& initialSection = QString());
    QCoro::Task<void> openMaintenanceCenter(std::optional<QString> initialSection);
    MaintenanceCenterState* center() const { return center_.data(); }

    // What the center shows now.
    MaintenanceCenterValues readValues() const;
    MaintenanceCenterCallbacks callbacks();

    // ---- The actions -------------------------------------------------------------
    QCoro::Task<QList<TrashItem>> loadTrash();
    QCoro::Task<std::optional<QString>> previewTrashItem(QString id);
    QCoro::Task<void> restoreTrashItem(QString id);
    QCoro::Task<void> deleteTrashItem(QString id);
    QCoro::Task<void> emptyTrash();
    QCoro::Task<QString> backupNow();
    QCoro::Task<void> openBackupFolder();
    QCoro::Task<void> exportVaultPackage();
    // True only when a package was unpacked into a new vault.
    QCoro::Task<bool> importWholeVaultPackage();
    QCoro::Task<void> changeMasterPasswordFlow();
    QCoro::Task<bool> unlockModeChanged(QString mode);
    QCoro::Task<void> testAndConnect(QString url, QString user, QString password);
    QCoro::Task<void> syncNow();
    // The global sync command: unlike the center's button it configures
    // nothing, and runs a round only where sync is set up for the vault.
    QCoro::Task<void> syncCommand();
    QCoro::Task<void> syncConfigChanged(std::optional<bool> enabled, std::optional<int> interval,
                                        std::optional<bool> reminders);

    // ---- Repairs (home_page_repairs.cpp) ---------------------------------------
    // The three that change the vault first try a backup; its failure is
    // carried in the report and the repair goes on.
    QCoro::Task<RepairNoteReport> scanNotes(RepairService::Progress progress);
    QCoro::Task<RepairNoteReport> quarantine(RepairNoteReport report);
    QCoro::Task<RepairIndexReport> recoverRegistry(RepairService::Progress progress);
    QCoro::Task<RepairIndexReport> repairIndex(RepairService::Progress progress);
    QCoro::Task<void> diagnoseForeignIndexEntries();
    QCoro::Task<void> confirmAndPurgeForeignIndexEntries(int count);
    QCoro::Task<void> resetSyncStateForCurrentVault();
    QCoro::Task<void> cleanGlobalOrphans();

    // The app's one sync controller: made on first use, kept for the page's life.
    SyncController& ensureSyncController();
    SyncController* existingSyncController() const { return sync_.get(); }
    // What every round writes first: the open panes' typing, then the note
    // and ink stores' pending writes.
    QCoro::Task<void> flushBeforeSync();
    // Makes sure the controller exists, configures sync for the open vault
    // and refreshes the conflict marks.
    QCoro::Task<void> configureSyncForCurrentVault();
    // The same, not awaited (launch, after a vault switch).
    void configureSyncSoon();

private:
    QQuickItem* dialogContext() const;
    void refreshCenter();
    void closeCenter();
    QCoro::Task<void> alert(QString title, QString text);
    QString vaultPath() const;
    SyncControllerConfig syncControllerConfig();
    void addActivity(SyncActivityType type, const QString& message);
    QCoro::Task<std::optional<QString>> askSyncPassword(QString prompt);
    QCoro::Task<QString> confirm(ConfirmDialogOptions options);
    QCoro::Task<std::optional<QString>> safetyBackup();
    bool stillTargetVault(const QString& target) const;

    std::unique_ptr<HomePageMaintenancePeers> peers_;
    Views views_;
    QPointer<MaintenanceCenterState> center_;
    std::optional<QString> centerSection_;
    std::unique_ptr<SyncController> sync_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
