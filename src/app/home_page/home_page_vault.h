#pragma once
// The vault side of the home page: the launch sequence and the opening of the
// launch vault, re-opening on another (or a new) vault in one fixed order,
// switching and creating vaults from the gate, the session password handed
// on once, locking (by hand and when idle) and the master password change.
//
// Passwords pass through here in memory only: never logged, and the session
// copy is wiped on lock and close.
#include "app/home_page/home_page_part.h"
#include "core/vault/vault_open_mark.h"
#include "app/home_page/home_page_vault_peers.h"
#include "app/home_page/vault_switcher.h"
#include "core/unlock_throttle/unlock_throttle.h"
#include "core/vault/vault_registry.h"
#include "services/enc_store/encrypted_repo_fwd.h"
#include "ui/vault/vault_onboarding.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/master_password_dialog.h"
#include "widgets/dialogs/recovery_key_input_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class BackupScheduler;
class HomePageVaultIdle;
class HomePageVaultSession;
class AppSettings;
class QQuickItem;
class SettingsService;
class VaultKeychain;

// What one unlock prompt shows; `validate` answers none to accept.
struct VaultUnlockPrompt {
    QString vaultName;
    QString vaultPath;
    std::optional<QString> hint;
    bool hasRecoveryKey = false;
    ThrottleState throttle;
    MasterPasswordValidate validate;
    std::function<void()> useRecoveryKey;
};

// The dialogs and stores the vault flows use; the defaults are the app's.
struct HomePageVaultDeps {
    using UnlockDialog = std::function<QCoro::Task<std::optional<QString>>(VaultUnlockPrompt)>;
    UnlockDialog askUnlock;
    std::function<QCoro::Task<MasterPasswordResult>()> askPasswordTwice;
    std::function<QCoro::Task<bool>(QString key)> showRecoveryKey;
    // The vault's password before a new recovery key replaces one; none
    // when the user gives none. `validate` checks each try.
    std::function<QCoro::Task<std::optional<QString>>(QString vaultName, MasterPasswordValidate validate)> askCurrentPassword;
    // The recovery key dialog for the vault in `vaultPath`, working on what
    // `deps` gives it (that vault's repository).
    std::function<QCoro::Task<bool>(QString vaultPath, RecoveryKeyInputDeps deps)> recoveryKeyInput;
    std::function<QCoro::Task<std::optional<CreateVaultResult>>(QString root)> createDialog;
    std::function<QCoro::Task<std::optional<QString>>(QString root, QStringList recent)> openDialog;
    std::function<QCoro::Task<VaultSwitchChoice>(VaultSwitcherInputs)> switcherDialog;
    // The new display name (trimmed), none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QString vaultPath, QString currentLabel)> renameDialog;
    // Shows a folder in the system file manager.
    std::function<void(QString folder)> revealFolder;
    // The backup scheduler of an open vault, made as the vault opens or after
    // its settings change (then `notify` shows a run's outcome); may throw.
    std::function<std::unique_ptr<BackupScheduler>(QString vaultPath, const AppSettings& settings, bool opening,
                                                   std::function<void(const QString&)> notify)>
        makeBackupScheduler;
    // Another app has the vault open (`holder`): true opens it read-only
    // here, false keeps it closed.
    std::function<QCoro::Task<bool>(VaultOpenMarkInfo holder)> askOpenReadOnly;
    // The documents folder that holds "TesVaults" (the platform's when empty).
    QString documentsDir;
    EncryptedRepoOptions repoOptions;
    VaultRegistry* registry = nullptr;   // one of its own when null
    SettingsService* settings = nullptr; // the process-wide one when null
    VaultKeychain* keychain = nullptr;   // the process-wide one when null
};

class HomePageVault : public HomePagePart {
    Q_OBJECT
    Q_PROPERTY(bool bootstrapping READ bootstrapping NOTIFY changed)
    Q_PROPERTY(bool vaultSwitching READ vaultSwitching NOTIFY changed)
    Q_PROPERTY(QString switchingVaultLabel READ switchingVaultLabel NOTIFY changed)
    Q_PROPERTY(QString vaultsRoot READ vaultsRoot NOTIFY changed)
    Q_PROPERTY(QStringList recentVaults READ recentVaults NOTIFY changed)
    Q_PROPERTY(QString vaultLabel READ vaultLabel NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString switchingText READ switchingText CONSTANT)

public:
    using Deps = HomePageVaultDeps;
    static constexpr std::chrono::seconds kPasswordCacheTime{20};
    static constexpr int kTrashKeepDays = 30;

    HomePageVault(HomePageContext& page, std::unique_ptr<HomePageVaultPeers> peers);
    ~HomePageVault() override;
    void setDeps(Deps deps);

    void initStep(HomeInitStep step) override;
    void firstFrameStep(HomeFrameStep step) override;
    void disposeStep(HomeDisposeStep step) override;

    bool bootstrapping() const { return bootstrapping_; }
    bool vaultSwitching() const { return vaultSwitching_; }
    QString switchingVaultLabel() const { return switchingVaultLabel_; }
    QString vaultsRoot() const;
    QStringList recentVaults() const { return recentVaults_; }
    QString vaultLabel() const;
    QString snackText() const;
    bool locked() const { return locked_; }
    // The open vault was opened read-only: another app has it open.
    bool readOnly() const { return readOnly_; }
    static QString switchingText();

    // Dialogs open over this item's window (the home page's view).
    Q_INVOKABLE void setDialogContext(QQuickItem* item) { dialogContext_ = item; }
    QQuickItem* dialogContext() const { return dialogContext_.data(); }

    // ---- Launch ---------------------------------------------------------------
    QCoro::Task<void> bootstrapOnLaunch();
    // The launch's open of the vault used last, from what the registry said.
    QCoro::Task<void> setup(VaultRegistry::LastAndRecent known);

    // ---- Re-opening, switching, creating -------------------------------------
    QCoro::Task<bool> reinitForVault(QString folder, bool silent = false);
    // The gate's and the switcher's ways in.
    Q_INVOKABLE void openVault(const QString& folder);
    // A vault of the welcome screen's recent list: opened as it is, and said so.
    Q_INVOKABLE void openRecentVault(const QString& folder);
    QCoro::Task<bool> openRecent(QString folder);
    Q_INVOKABLE void switchVault();
    Q_INVOKABLE void createVault();
    Q_INVOKABLE void createVaultAt(const QString& name, const QString& path);
    QCoro::Task<void> switchOrCreateVault(bool newVault);
    QCoro::Task<bool> createVaultIn(QString name, QString path);
    QCoro::Task<bool> openVaultAt(QString folder);

    // ---- Labels and the vault list ----------------------------------------------
    // Writes the sanitised name and the time of the rename.
    Q_INVOKABLE bool renameVault(const QString& vaultPath, const QString& name);
    // The same with the rename's time, which the cloud registry compares.
    bool renameVaultAt(const QString& vaultPath, const QString& name, const QDateTime& when);
    // Asks for a new display name and stores it.
    QCoro::Task<void> promptRenameVaultLabel(QString vaultPath);
    // The open vault's label was written by another part (a name pulled from
    // the cloud): the views read it again.
    void labelWrittenElsewhere() { Q_EMIT changed(); }
    // The switcher over the recent vaults; acts on its choice once closed.
    QCoro::Task<void> showExplorerVaultSwitcherSheet();
    Q_INVOKABLE void openSwitcher();
    QStringList otherVaults() const { return otherVaults_; }
    QCoro::Task<void> refreshOtherVaults();
    // Opens a vault chosen from a list.
    QCoro::Task<bool> explorerUnlockVault(QString vaultPath);
    QCoro::Task<bool> explorerUnlockVaultWithBiometric(QString vaultPath);

    // ---- Session password ------------------------------------------------------
    HomePageVaultSession& session() const { return *session_; }
    VaultKeychain& vaultKeychain() { return keychain(); }
    bool recoveryInProgress() const { return bootstrapRecoveryInProgress_; }

    // ---- Locking ---------------------------------------------------------------
    // Flushes, closes the notes, forgets every password and key and shows the
    // unlock form.
    Q_INVOKABLE void lockNow();
    QCoro::Task<void> lockVault();
    // A copy was made: the clipboard is emptied after the set seconds.
    void armClipClearTimer();
    // The idle watch: input counts as activity, the auto-lock and the
    // note passwords' idle time.
    HomePageVaultIdle& idle() const { return *idle_; }
    void settingsChanged(const AppSettings& previous) override;

    // ---- Master password -------------------------------------------------------
    // Re-keys the open vault; the keychain entry and the session password
    // follow the new password.
    QCoro::Task<void> changeMasterPassword(QString oldPassword, QString newPassword);

    // ---- Recovery key ----------------------------------------------------------
    bool hasRecoveryKey() const;
    // Makes a new recovery key for the open vault and shows it once; a
    // failure is said in the snack bar and changes nothing.
    // Asks for the vault's password first when a recovery key exists; the
    // new key stands as not kept until the set-up dialog's OK.
    QCoro::Task<void> setupRecoveryKey();
    bool recoveryKeyConfirmed() const;

    // ---- Trash -----------------------------------------------------------------
    QCoro::Task<void> cleanupTrashOlderThanDays(int days = kTrashKeepDays);
    // Repairs the note history of the vault set up and purges that of gone notes.
    void startHistoryMaintenance(const QString& folder);

    // For tests: how many repositories were made and how many prompts shown.
    int promptsShown() const { return promptsShown_; }
    std::shared_ptr<EncryptedRepo> repo() const { return repo_; }
    // The recent vaults and their folder bookmarks.
    VaultRegistry& registry();
    BackupScheduler* backupScheduler() const { return backupScheduler_.get(); }

Q_SIGNALS:
    void changed();

private:
    struct Opening;
    QCoro::Task<std::optional<QString>> askPassword(std::shared_ptr<Opening> opening, QString reason);
    QCoro::Task<std::optional<QString>> obtainPassword(std::shared_ptr<Opening> opening, QString reason);
    QCoro::Task<std::optional<QString>> promptUnlock(std::shared_ptr<Opening> opening);
    // The recovery key resets the vault password; then the vault opens anew.
    QCoro::Task<void> recoverWithKey(QString folder, bool fromForm);
    // Picks the form of a typed password that opens the vault: trimmed first,
    // then as typed.
    static QCoro::Task<QString> openingForm(QString folder, QString typed);
    // Both answer what kept words from the vault, as the user is told it.
    QCoro::Task<std::optional<QString>> flushOpenVault();
    QCoro::Task<std::optional<QString>> flushClosedNotes();
    QCoro::Task<void> startVaultServices(QString folder);
    void clearVaultCaches();
    // Tabs, current note and list go with the vault they belong to.
    void forgetOpenNotes();
    void resetToNoVault();
    QCoro::Task<void> scan();
    // Sync for the vault now open: deferred past its first frame.
    void restartSyncAfterSwitch();
    QCoro::Task<void> refreshRecent();
    QCoro::Task<void> recordRecent(QString folder);
    void setupBackup(const QString& folder, bool opening);
    void finishSwitching();
    void showSnack(const QString& text);
    void showBrandCanvas(const QString& folder);
    SettingsService& settingsService();
    VaultKeychain& keychain();
    QCoro::Task<std::optional<QString>> unlockDialog(VaultUnlockPrompt prompt);

    Deps deps_;
    // Which app has the vault open: this one's mark of the open vault, or
    // the answer to another app holding it (none keeps it closed).
    struct Claim {
        std::shared_ptr<VaultOpenMark::Taken> mark;
        bool readOnly = false;
    };
    QCoro::Task<std::optional<Claim>> claimVault(QString folder);
    // The claim of the vault now open; the previous vault's mark goes.
    void adoptClaim(const QString& folder, Claim claim);
    // The folders nothing writes into while `folder` is being opened.
    void holdReadOnly(const QString& folder, bool readOnly);
    void refreshMark();
    void showReadOnlySnack();
    std::shared_ptr<VaultOpenMark::Taken> mark_;
    // The claim of a vault being opened, until it is adopted.
    std::optional<std::pair<QString, Claim>> pendingClaim_;
    QString claimFolder_;
    bool readOnly_ = false;
    qint64 markRefreshedMs_ = 0;
    std::unique_ptr<VaultRegistry> ownRegistry_;
    std::unique_ptr<HomePageVaultPeers> peers_;
    QPointer<QQuickItem> dialogContext_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    bool bootstrapping_ = true;
    bool settingsLoaded_ = false;
    // The launch's sweep of other runs' temporary folders, waiting for the first frame.
    bool orphanSweepHeld_ = false;
    // The no-vault launch's cache clearing, waiting for it too.
    bool cacheClearHeld_ = false;
    bool vaultSwitching_ = false;
    QString switchingVaultLabel_;
    bool locked_ = false;
    // Why the last re-opening failed, when that was not a refused or
    // cancelled password.
    std::optional<QString> openFailure_;
    bool bootstrapRecoveryInProgress_ = false;
    QStringList recentVaults_;
    quint64 recentListings_ = 0;  // how many times recentVaults_ was listed
    QStringList otherVaults_;

    std::shared_ptr<EncryptedRepo> repo_;
    std::shared_ptr<Opening> opening_;
    std::shared_ptr<QPromise<bool>> reinit_;
    QString reinitFolder_;

    std::unique_ptr<HomePageVaultSession> session_;
    std::optional<QString> pendingVaultHint_;

    std::unique_ptr<BackupScheduler> backupScheduler_;
    QString backupFolder_;
    std::unique_ptr<TimerSource::Handle> clipClear_;
    // The sync's restart a moment after a vault switch.
    std::unique_ptr<TimerSource::Handle> syncRestart_;
    std::unique_ptr<HomePageVaultIdle> idle_;
    int promptsShown_ = 0;
};
