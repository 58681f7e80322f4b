#include "app/home_page/maintenance/home_page_maintenance.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "core/backup/backup_service.h"
#include "core/derived/note_index_entries.h"
#include "core/sync/note_block_merge.h"
#include "core/sync/sync_controller.h"
#include "core/sync/sync_keychain.h"
#include "core/sync/sync_status_service.h"
#include "core/sync/vault_sync_service.h"
#include "core/sync/vault_sync_config.h"
#include "core/sync/webdav_connection_check.h"
#include "core/vault/vault_identity.h"
#include "foundation/io/private_files.h"
#include "foundation/keychain/vault_keychain.h"
#include "import/whole_vault_import.h"
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"
#include "platform/folder_picker.h"
#include "platform/url_launcher.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_exchange.h"
#include "services/enc_store/vault_trash.h"
#include "services/note_service/note_service.h"
#include "services/local_auth_service/local_auth_service.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/master_password_dialog.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtCore/QUrl>

namespace tessik::detail_home_page_maintenance {
Q_LOGGING_CATEGORY(lcMaintenance, "tessik.maintenance")

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

StateError noRepository() {
    return StateError(QStringLiteral("FileService not initialized"), QStringLiteral("笔记库尚未打开"));
}

QCoro::Task<void> done() { co_return; }
QCoro::Task<std::optional<QString>> noPassword() { co_return std::nullopt; }
QCoro::Task<QString> fingerprintTask(QString folder) { co_return fingerprintOf(folder); }
QCoro::Task<void> detach(QCoro::Task<void> task) { co_await std::move(task); }
}  // namespace tessik::detail_home_page_maintenance

namespace d = tessik::detail_home_page_maintenance;

HomePageMaintenance::HomePageMaintenance(HomePageContext& context, std::unique_ptr<HomePageMaintenancePeers> peers)
    : HomePagePart(context, QStringLiteral("maintenance")), peers_(std::move(peers)) {
    connect(&SyncStatusService::instance(), &SyncStatusService::stateChanged, this, [this] { refreshCenter(); });
    // An engine belongs to the vault it was built for: another vault (or
    // none) ends it before it could touch the new one's files.
    context.whenVaultFolderChanges(this, [this] {
        if (sync_ && sync_->service() && sync_->currentVaultPath() != canon(vaultPath())) sync_->stopAllSyncsImmediate();
    });
}

HomePageMaintenance::~HomePageMaintenance() {
    *alive_ = false;
    if (sync_) sync_->dispose();
}

void HomePageMaintenance::disposeStep(HomeDisposeStep step) {
    if (step == HomeDisposeStep::backupSyncAndClipboard && sync_) sync_->dispose();
}

QQuickItem* HomePageMaintenance::dialogContext() const { return peers_->dialogHost(); }

QString HomePageMaintenance::vaultPath() const { return context().vaultFolder().value_or(QString()); }

QCoro::Task<void> HomePageMaintenance::alert(QString title, QString text) {
    if (views_.alert) {
        co_await views_.alert(title, text);
        co_return;
    }
    QQuickItem* context = dialogContext();
    if (!context) co_return;
    ConfirmDialogOptions options;
    options.title = title;
    options.text = text;
    options.choices = {{QStringLiteral("ok"), d::tr2("OK", "确定"), QStringLiteral("filled")}};
    options.cancelId = QStringLiteral("ok");
    co_await showConfirmDialog(context, std::move(options));
}

// ---- Opening --------------------------------------------------------------------

void HomePageMaintenance::openCenter(const QString& initialSection) {
    auto opening = openMaintenanceCenter(initialSection.isEmpty() ? std::nullopt : std::optional<QString>(initialSection));
    Q_UNUSED(opening)
}

QCoro::Task<void> HomePageMaintenance::openMaintenanceCenter(std::optional<QString> initialSection) {
    if (!context().isMounted() || center_) co_return;
    if (!context().vaultFolder()) {
        co_await alert(d::tr2("Hint", "提示"), d::tr2("Please open a vault first", "请先打开一个笔记库"));
        co_return;
    }
    centerSection_ = initialSection;
    MaintenanceCenterValues values = readValues();
    MaintenanceCenterCallbacks cb = callbacks();
    if (views_.center) {
        center_ = views_.center(initialSection, std::move(values), std::move(cb));
    } else if (QQuickItem* context = dialogContext()) {
        center_ = showMaintenanceCenter(context, initialSection, std::move(values), std::move(cb));
    }
}

void HomePageMaintenance::refreshCenter() {
    if (center_ && center_->isOpen() && context().vaultFolder()) center_->setValues(readValues());
}

void HomePageMaintenance::closeCenter() {
    if (center_) center_->closeFromOwner();
}

MaintenanceCenterValues HomePageMaintenance::readValues() const {
    MaintenanceCenterValues v;
    const QString folder = vaultPath();
    const AppSettings& s = context().app().settings();
    v.vaultDir = folder;
    v.vaultName = displayNameFor(folder);
    v.noteCount = int(context().listedNotes().size());
    v.unlockMode = s.getUnlockModeForVault(folder);
    // A sync folder chosen in the settings is an account too: without the
    // status view its vault could never turn sync on.
    const QString syncFolder = s.localFolderPath.value_or(QString()).trimmed();
    const bool folderAccount = s.syncProvider == QLatin1String("local_folder") && !syncFolder.isEmpty();
    v.webdavConfigured = (s.webdavUrl && !s.webdavUrl->isEmpty()) || folderAccount;
    const VaultSyncConfig config = VaultSyncConfig::loadSync(folder);
    v.syncEnabled = config.enabled;
    v.syncIntervalSeconds = config.intervalSeconds;
    v.syncReminders = config.syncReminders;
    if (sync_) {
        v.syncStatus = sync_->statusString();
        v.lastSyncTime = sync_->lastSyncTime();
        v.activityEntries = sync_->activityEntries();
    }
    v.conflictCount = SyncStatusService::instance().current().conflictCount;
    if (folderAccount) {
        v.syncAccountLabel = bilingual(QStringLiteral("External Folder · "), QStringLiteral("外部文件夹 · ")) + syncFolder;
    } else if (s.webdavUrl) {
        v.syncAccountLabel = QStringLiteral("WebDAV · ") + s.webdavUser.value_or(QString());
    }
    v.savedWebdavUrl = s.webdavUrl;
    v.savedWebdavUser = s.webdavUser;
    return v;
}

MaintenanceCenterCallbacks HomePageMaintenance::callbacks() {
    QPointer<HomePageMaintenance> self(this);
    MaintenanceCenterCallbacks cb;
    cb.onBackupNow = [self] { return self->backupNow(); };
    cb.onOpenBackupFolder = [self] { return self->openBackupFolder(); };
    cb.onShowSnackBar = [self](QString text) {
        if (self) self->context().showSnack(text);
    };
    cb.onExportVaultPackage = [self] { return self->exportVaultPackage(); };
    cb.onImportVaultPackage = [self]() -> QCoro::Task<void> { return [](QPointer<HomePageMaintenance> p) -> QCoro::Task<void> {
        if (p) co_await p->importWholeVaultPackage();
    }(self); };
    cb.onRestoreBackup = [self] { return self->importWholeVaultPackage(); };
    if (peers_->canImportNotesPackage()) {
        cb.onImportNotesPackage = [self]() -> QCoro::Task<void> {
            return [](QPointer<HomePageMaintenance> p) -> QCoro::Task<void> {
                if (!p) co_return;
                auto importing = p->peers_->importNotesPackage();
                co_await std::move(importing);
            }(self);
        };
    }
    cb.onLoadTrash = [self] { return self->loadTrash(); };
    cb.onPreviewTrashItem = [self](QString id) { return self->previewTrashItem(std::move(id)); };
    cb.onRestoreTrashItem = [self](QString id) { return self->restoreTrashItem(std::move(id)); };
    cb.onDeleteTrashItem = [self](QString id) { return self->deleteTrashItem(std::move(id)); };
    cb.onEmptyTrash = [self] { return self->emptyTrash(); };
    cb.onSwitchVault = [self] {
        if (self) self->peers_->openVaultSwitcher();
    };
    cb.onRenameVault = [self]() -> QCoro::Task<void> {
        if (!self || !self->peers_->hasVault()) return d::done();
        return self->peers_->promptRenameVaultLabel(self->vaultPath());
    };
    cb.onChangePassword = [self] { return self->changeMasterPasswordFlow(); };
    cb.onUnlockModeChanged = [self](QString mode) { return self->unlockModeChanged(std::move(mode)); };
    cb.onSyncNow = [self] { return self->syncNow(); };
    cb.onOpenSyncSettings = [self] {
        if (!self) return;
        self->closeCenter();
        self->peers_->openSettings(QStringLiteral("sync"));
    };
    cb.onSyncEnabledChanged = [self](bool on) { return self->syncConfigChanged(on, std::nullopt, std::nullopt); };
    cb.onSyncIntervalChanged = [self](int s) { return self->syncConfigChanged(std::nullopt, s, std::nullopt); };
    cb.onSyncRemindersChanged = [self](bool on) { return self->syncConfigChanged(std::nullopt, std::nullopt, on); };
    cb.onTestAndConnect = [self](QString url, QString user, QString password) {
        return self->testAndConnect(std::move(url), std::move(user), std::move(password));
    };
    cb.onTrustCertificate = [self](QString url, QByteArray sha256) {
        if (!self) return;
        AppSettings next = self->context().app().settings();
        next.webdavCertPins.insert(AppSettings::webdavPinKey(url), QString::fromLatin1(sha256));
        self->context().app().updateFullSettings(next);
    };
    cb.onSyncFromCloud = [self]() -> QCoro::Task<void> {
        if (!self || !self->peers_->hasSync() || !self->peers_->hasVault()) return d::done();
        self->closeCenter();
        return self->peers_->openCloudSyncWizard(self->peers_->vaultsRoot(), true);
    };
    cb.onViewConflicts = [self]() -> QCoro::Task<void> {
        if (!self || !self->peers_->hasSync()) return d::done();
        self->closeCenter();
        return self->peers_->openConflictManagerFromSignalsBar();
    };
    cb.onScanNotes = [self](RepairService::Progress progress) { return self->scanNotes(std::move(progress)); };
    cb.onQuarantine = [self](RepairNoteReport report) { return self->quarantine(std::move(report)); };
    cb.onRecoverRegistry = [self](RepairService::Progress progress) { return self->recoverRegistry(std::move(progress)); };
    cb.onRepairIndex = [self](RepairService::Progress progress) { return self->repairIndex(std::move(progress)); };
    cb.onRebuildSyncState = [self] { return self ? self->resetSyncStateForCurrentVault() : d::done(); };
    cb.onCheckUnopenableEntries = [self] { return self ? self->diagnoseForeignIndexEntries() : d::done(); };
    cb.onCleanAttachments = [self] { return self ? self->cleanGlobalOrphans() : d::done(); };
    cb.biometricSupported = [] { return LocalAuthService::isSupported(); };
    cb.copyToClipboard = [](QString text) { Clipboard::instance().setText(text); };
    return cb;
}

// ---- Trash ------------------------------------------------------------------------

QCoro::Task<QList<TrashItem>> HomePageMaintenance::loadTrash() {
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    if (!repo) throw d::noRepository();
    const QList<IndexRecord> records = co_await repo->trash().listTrash();
    QList<TrashItem> items;
    for (const IndexRecord& r : records) items << TrashItem::fromRecord(r);
    co_return items;
}

QCoro::Task<std::optional<QString>> HomePageMaintenance::previewTrashItem(QString id) {
    // A note of blocks is read from its document, where it lies in the trash.
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    if (!repo) throw d::noRepository();
    QPointer<HomePageMaintenance> self(this);
    std::optional<Json> doc;
    try {
        doc = co_await repo->readPrimaryJson(id);
    } catch (const std::exception&) {
        doc.reset();  // a note password or a legacy note: the reader below asks
    }
    if (!self) co_return std::nullopt;
    if (doc) {
        try {
            co_return NoteIndexEntries::build(id, std::move(*doc), QDateTime::currentMSecsSinceEpoch()).search.plainText.toString();
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
    }
    std::optional<QString> text = co_await peers_->readPlainWithMkOrNp(id);
    co_return text;
}

QCoro::Task<void> HomePageMaintenance::restoreTrashItem(QString id) {
    QPointer<HomePageMaintenance> self(this);
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    if (!repo) throw d::noRepository();
    co_await repo->trash().restoreFromTrash(id);
    NoteService::instance().noteChangedHere(id);
    if (!self) co_return;
    co_await peers_->scanLibrary();
    // The open center counts the notes again (a restored one is back).
    if (self) refreshCenter();
}

QCoro::Task<void> HomePageMaintenance::deleteTrashItem(QString id) {
    QPointer<HomePageMaintenance> self(this);
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    if (!repo) throw d::noRepository();
    co_await repo->trash().deleteForever(id);
    NoteService::instance().noteChangedHere(id);
    if (!self) co_return;
    co_await peers_->scanLibrary();
    // The open center counts the notes again (a restored one is back).
    if (self) refreshCenter();
}

QCoro::Task<void> HomePageMaintenance::emptyTrash() {
    QPointer<HomePageMaintenance> self(this);
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    if (!repo) throw d::noRepository();
    co_await repo->trash().deleteAllTrashed();
    NoteService::instance().noteChangedHere(QString());
    if (!self) co_return;
    co_await peers_->scanLibrary();
    // The open center counts the notes again (a restored one is back).
    if (self) refreshCenter();
}

// ---- Data ---------------------------------------------------------------------------

QCoro::Task<QString> HomePageMaintenance::backupNow() {
    // The default backups folder, not the scheduled backups' own setting.
    BackupService service(vaultPath());
    QString file = co_await service.createBackup();
    co_return file;
}

QCoro::Task<void> HomePageMaintenance::openBackupFolder() {
    const QString folder = BackupService(vaultPath()).backupsDir();
    private_files::makeFolders(folder);
    UrlLauncher::instance().open(QUrl::fromLocalFile(folder));
    co_return;
}

QCoro::Task<void> HomePageMaintenance::exportVaultPackage() {
    QPointer<HomePageMaintenance> self(this);
    std::exception_ptr failure;
    QString file;
    try {
        file = co_await backupNow();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        context().showSnack(d::tr2("Export failed: ", "导出失败：") + failureMessage(failure));
    } else {
        context().showSnack(d::tr2("Export complete: ", "导出完成：") + QFileInfo(file).fileName());
    }
}

QCoro::Task<bool> HomePageMaintenance::importWholeVaultPackage() {
    QPointer<HomePageMaintenance> self(this);
    WholeVaultImportSteps steps;
    steps.chooseFile = [] {
        return FileOpenDialog::instance().pickFile(
            {d::tr2("Backup Packages", "备份包"), {QStringLiteral("nbk"), QStringLiteral("zip")}});
    };
    const QString start = QFileInfo(vaultPath()).absolutePath();
    steps.chooseFolder = [start] { return FolderPicker::instance().pickFolder(start); };
    if (!vaultPath().isEmpty()) steps.openVaultFolder = vaultPath();
    steps.askSwitch = [self](QString path) -> QCoro::Task<bool> {
        return [](QPointer<HomePageMaintenance> p, QString path) -> QCoro::Task<bool> {
            if (!p) co_return false;
            if (p->views_.askSwitch) co_return co_await p->views_.askSwitch(path);
            QQuickItem* context = p->dialogContext();
            if (!context) co_return false;
            ConfirmDialogOptions options;
            options.title = d::tr2("Import Complete", "导入完成");
            options.text = d::tr2("Switch to imported vault now?", "是否立即切换到：") + QLatin1Char('\n') + path;
            options.choices = {{QStringLiteral("no"), d::tr2("No", "否")},
                               {QStringLiteral("yes"), d::tr2("Yes", "是"), QStringLiteral("filled")}};
            options.cancelId = QStringLiteral("no");
            const QString answer = co_await showConfirmDialog(context, std::move(options));
            co_return answer == QLatin1String("yes");
        }(self, std::move(path));
    };
    steps.askUnpackOverVault = [self](QString folder) -> QCoro::Task<bool> {
        return [](QPointer<HomePageMaintenance> p, QString folder) -> QCoro::Task<bool> {
            if (!p) co_return false;
            ConfirmDialogOptions options;
            options.title = d::tr2("Folder Holds a Vault", "文件夹中已有笔记库");
            options.text = d::tr2("%1 already holds a vault. Unpack the package into it? Its files of the same names are replaced.",
                                  "%1 中已有笔记库。要把包解压到其中吗？同名文件将被替换。")
                               .arg(folder);
            options.choices = {{QStringLiteral("cancel"), d::tr2("Cancel", "取消")},
                               {QStringLiteral("unpack"), d::tr2("Unpack Here", "解压到此处"), QStringLiteral("danger")}};
            options.cancelId = QStringLiteral("cancel");
            const QString answer = co_await p->confirm(std::move(options));
            co_return answer == QLatin1String("unpack");
        }(self, std::move(folder));
    };
    steps.openVault = [self](QString path) -> QCoro::Task<bool> {
        if (!self) return [](bool value) -> QCoro::Task<bool> { co_return value; }(false);
        return self->peers_->openVaultAt(std::move(path));
    };
    steps.report = [self](QString text) {
        if (self) self->context().showSnack(text);
    };
    // A restore beside a vault it was made of is a copy: the identities of
    // the vaults this page knows are read first, off the UI thread.
    QStringList known = peers_->recentVaults();
    if (context().vaultFolder()) known << *context().vaultFolder();
    auto readIds = [known] {
        QSet<QString> ids;
        for (const QString& folder : known) {
            if (!QFileInfo(folder).isDir()) continue;
            const QString id = fingerprintOf(folder);
            if (!id.isEmpty()) ids.insert(id);
        }
        return ids;
    };
    auto reading = coro::inBackground(BackupService::workerPool(), std::move(readIds));
    const QSet<QString> ids = co_await std::move(reading);
    if (!self) co_return false;
    steps.identityTaken = [ids](QString identity) { return ids.contains(identity); };
    const WholeVaultImportOutcome outcome = co_await ::importWholeVaultPackage(std::move(steps));
    co_return outcome == WholeVaultImportOutcome::imported;
}

// ---- Security -------------------------------------------------------------------------

QCoro::Task<void> HomePageMaintenance::changeMasterPasswordFlow() {
    QPointer<HomePageMaintenance> self(this);
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    if (!repo) co_return;
    std::weak_ptr<EncryptedRepo> weakRepo = repo;
    std::function<QCoro::Task<bool>(QString)> verify = [weakRepo](QString password) -> QCoro::Task<bool> {
        auto r = weakRepo.lock();
        if (!r) return [](bool v) -> QCoro::Task<bool> { co_return v; }(false);
        return r->verifyVaultPassword(std::move(password));
    };
    std::optional<QString> current;
    std::optional<QString> next;
    std::optional<QString> hint = repo->hint();
    QQuickItem* context = dialogContext();
    if (views_.askCurrentPassword) {
        current = co_await views_.askCurrentPassword(verify);
    } else if (context) {
        MasterPasswordDialogOptions options;
        options.vaultName = displayNameFor(vaultPath());
        options.onValidate = [verify](QString password) -> QCoro::Task<std::optional<QString>> {
            return [](std::function<QCoro::Task<bool>(QString)> check, QString pw) -> QCoro::Task<std::optional<QString>> {
                const bool ok = co_await check(pw);
                if (ok) co_return std::nullopt;
                co_return d::tr2("Incorrect password. Please try again.", "密码不正确，请重试。");
            }(verify, std::move(password));
        };
        const MasterPasswordResult r = co_await showMasterPasswordDialog(context, MasterPasswordMode::enterOldMaster, std::move(options));
        current = r.password;
    }
    if (!self || !current || current->isEmpty()) co_return;
    if (views_.askNewPassword) {
        auto chosen = co_await views_.askNewPassword(hint);
        if (!chosen.first.isEmpty()) next = chosen.first;
        hint = chosen.second;
    } else if ((context = dialogContext())) {
        MasterPasswordDialogOptions options;
        options.vaultName = displayNameFor(vaultPath());
        options.existingHint = hint;
        const MasterPasswordResult r = co_await showMasterPasswordDialog(context, MasterPasswordMode::setNewMaster, std::move(options));
        if (r.isSuccess()) next = r.password;
        hint = r.hint;
    }
    if (!self || !next) co_return;
    const bool hadRecovery = peers_->vaultHasRecoveryKey();
    std::exception_ptr failure;
    try {
        co_await peers_->changeMasterPassword(*current, *next);
        if (auto r = weakRepo.lock()) co_await r->setVaultPasswordHint(hint);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        co_await alert(d::tr2("Password Change Failed", "密码修改失败"),
                       d::tr2("Failed to change vault password: ", "更改库密码失败：") + failureMessage(failure));
        co_return;
    }
    QString text = d::tr2("Vault password updated successfully.", "库密码已更新");
    if (hadRecovery) {
        text += QLatin1Char('\n') +
                d::tr2("The previous recovery key no longer works; set up a new one in Settings.",
                       "之前的恢复密钥已失效，请在设置中重新生成。");
    }
    co_await alert(d::tr2("Password Changed", "密码修改成功"), text);
}

QCoro::Task<bool> HomePageMaintenance::unlockModeChanged(QString mode) {
    QPointer<HomePageMaintenance> self(this);
    const QString folder = vaultPath();
    if (!peers_->hasVault() || folder.isEmpty()) co_return false;
    if (mode == context().app().settings().getUnlockModeForVault(folder)) co_return true;
    std::exception_ptr failure;
    try {
        VaultKeychain& keychain = peers_->vaultKeychain();
        if (mode == unlock_mode::password) {
            try {
                co_await keychain.deletePassword(folder);
            } catch (const std::exception&) {
                // A stale entry is harmless once the mode says "password".
            }
        } else if (mode == unlock_mode::biometric || mode == unlock_mode::trustDevice) {
            if (mode == unlock_mode::biometric) {
                if (!LocalAuthService::isSupported()) {
                    context().showSnack(d::tr2("Biometrics not available on this device", "此设备不支持或未配置生物识别"));
                    co_return false;
                }
                const bool passed = co_await LocalAuthService::authenticate(
                    d::tr2("Verify to enable biometric unlock", "验证以启用生物识别解锁"));
                if (!self || !passed) co_return false;
            }
            // Without a lasting keychain the password would be forgotten at
            // the next start while the mode claimed otherwise.
            if (!keychain.persistent()) {
                context().showSnack(d::tr2("No secure store is available on this device, so the vault password cannot be remembered",
                                        "此设备没有可用的安全存储，无法记住库密码"));
                co_return false;
            }
            const std::optional<QString> password = peers_->heldPasswordFor(folder);
            if (!password || password->isEmpty()) co_return false;
            co_await keychain.savePasswordWithFingerprint(folder, fingerprintOf(folder), *password);
        }
        if (!self) co_return false;
        AppSettings next = context().app().settings().withVaultUnlockMode(folder, mode);
        context().app().updateFullSettings(next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return false;
    if (failure) {
        context().showSnack(d::tr2("Failed to switch unlock mode: ", "切换解锁方式失败：") + failureMessage(failure));
        co_return false;
    }
    refreshCenter();
    co_return true;
}

// ---- Sync ------------------------------------------------------------------------------

SyncControllerConfig HomePageMaintenance::syncControllerConfig() {
    SyncControllerConfig c;
    // A journey that builds its scenario over several edits on a slow
    // machine holds the timed rounds: one coming between two of its edits
    // would change the scenario, not show a fault.
    c.timedRounds = qEnvironmentVariable("TESSIK_SYNC_ROUNDS") != QLatin1String("asked");
    QPointer<HomePageMaintenance> self(this);
    auto repoOf = [self]() -> std::shared_ptr<EncryptedRepo> { return self ? self->peers_->repo() : nullptr; };
    c.getSettings = [self] { return self ? self->context().app().settings() : AppSettings(); };
    c.getVaultDir = [self]() -> std::optional<QString> { return self ? self->context().vaultFolder() : std::nullopt; };
    c.askMasterPassword = [self](QString prompt) -> QCoro::Task<std::optional<QString>> {
        return self ? self->askSyncPassword(std::move(prompt)) : d::noPassword();
    };
    c.takeSessionPassword = [self](QString path) -> std::optional<QString> {
        return self ? self->peers_->takeSessionPasswordFor(path) : std::nullopt;
    };
    c.fingerprintOf = [](QString folder) { return d::fingerprintTask(std::move(folder)); };
    c.isMounted = [self] { return self && self->context().isMounted(); };
    // The library follows what a round brought in.
    c.onAfterSync = [self]() -> QCoro::Task<void> {
        if (!self) return d::done();
        if (self->peers_->hasSync()) return self->peers_->afterSync();
        return self->peers_->scanLibrary();
    };
    c.getMasterKey = [repoOf]() -> std::optional<SecureBytes> {
        std::shared_ptr<EncryptedRepo> repo = repoOf();
        return repo ? repo->masterKey() : std::nullopt;
    };
    c.onBlockLevelMerge = [self, repoOf](QString rel, QString local, QString remote, std::optional<QString> base) {
        // The page counts what merged, for the message after the round.
        if (self && self->peers_->hasSync()) {
            return self->peers_->handleBlockLevelMerge(std::move(rel), std::move(local), std::move(remote), std::move(base));
        }
        return note_block_merge::mergeNoteFiles(repoOf(), rel, local, remote, base, QDateTime::currentMSecsSinceEpoch());
    };
    c.beforeNoteReplaced = [self](QString rel) -> QCoro::Task<void> {
        return self && self->peers_->hasSync() ? self->peers_->beforeNoteReplaced(std::move(rel)) : d::done();
    };
    c.afterNoteReplaced = [self](QString rel) -> QCoro::Task<void> {
        return self && self->peers_->hasSync() ? self->peers_->afterNoteReplaced(std::move(rel)) : d::done();
    };
    c.onLog = [self](const QString& message) {
        if (!self) return;
        self->addActivity(sync_activity::classifyMessage(message), message);
        if (self->peers_->hasSync()) self->peers_->noteSyncMessage(message);
    };
    c.onError = [self](const QString& message) {
        if (self) self->addActivity(SyncActivityType::error, message);
    };
    c.onProgress = [](int upPlanned, int downPlanned, int upDone, int downDone) {
        SyncStatusService::instance().setSyncing(upPlanned - upDone, downPlanned - downDone);
    };
    c.exportIndexItems = [repoOf] {
        std::shared_ptr<EncryptedRepo> repo = repoOf();
        if (!repo) throw d::noRepository();
        return IndexExport{repo->indexExchange().exportIndexItemsForSync(), repo->indexExchange().indexChangeMark()};
    };
    c.mergeIndexBack = [repoOf](QList<Json> items, quint64 mark) {
        std::shared_ptr<EncryptedRepo> repo = repoOf();
        if (!repo) throw d::noRepository();
        return repo->indexExchange().mergeIndexFromSync(std::move(items), mark);
    };
    c.filterOwnItems = [repoOf](QList<Json> items) {
        std::shared_ptr<EncryptedRepo> repo = repoOf();
        if (!repo) throw d::noRepository();
        return repo->indexExchange().filterOwnVaultItems(std::move(items));
    };
    return c;
}

void HomePageMaintenance::addActivity(SyncActivityType type, const QString& message) {
    SyncActivityLog* log = sync_ ? sync_->activityLog() : nullptr;
    if (!log) return;
    SyncActivityEntry entry{QDateTime::currentDateTime(), type, message, std::nullopt};
    // Nobody waits for the log.
    d::detach(log->add(std::move(entry)));
}

QCoro::Task<std::optional<QString>> HomePageMaintenance::askSyncPassword(QString prompt) {
    Q_UNUSED(prompt)
    MasterPasswordDialogOptions options;
    options.vaultName = displayNameFor(vaultPath());
    QCoro::Task<MasterPasswordResult> shown =
        showMasterPasswordDialog(dialogContext(), MasterPasswordMode::unlock, std::move(options));
    const MasterPasswordResult result = co_await shown;
    co_return result.password;
}

QCoro::Task<void> HomePageMaintenance::flushBeforeSync() {
    // What the open editors show but have not handed to the note store yet
    // (typed since their last draft) goes into this round too.
    QPointer<HomePageMaintenance> self(this);
    co_await peers_->flushAllPanes();
    if (!self) co_return;
    co_await VaultSyncService::flushNotesAndInk();
}

SyncController& HomePageMaintenance::ensureSyncController() {
    if (!sync_) {
        SyncController::Options options;
        QPointer<HomePageMaintenance> self(this);
        options.preSyncFlush = [self]() -> QCoro::Task<void> {
            if (!self) return VaultSyncService::flushNotesAndInk();
            return self->flushBeforeSync();
        };
        sync_ = std::make_unique<SyncController>(syncControllerConfig(), std::move(options));
        peers_->wireSync(*sync_);
    }
    return *sync_;
}

QCoro::Task<void> HomePageMaintenance::configureSyncForCurrentVault() {
    QPointer<HomePageMaintenance> self(this);
    SyncController& controller = ensureSyncController();
    co_await controller.configureSyncForCurrentVault();
    if (!self || !sync_) co_return;
    if (peers_->hasSync()) {
        co_await peers_->refreshConflictPaths();
    } else {
        co_await sync_->refreshConflictPaths();
    }
}

void HomePageMaintenance::configureSyncSoon() {
    QPointer<HomePageMaintenance> self(this);
    QCoro::connect(configureSyncForCurrentVault(), this, [] {});
}

QCoro::Task<void> HomePageMaintenance::testAndConnect(QString url, QString user, QString password) {
    QPointer<HomePageMaintenance> self(this);
    url = url.trimmed();
    user = user.trimmed();
    const QString key = SyncKeychain::webdavKey(url, user);
    const std::optional<QString> stored = co_await SyncKeychain::instance().readPassword(key);
    // Spaces alone count as no password; any other password is used as typed.
    const QString typed = password.trimmed().isEmpty() ? QString() : password;
    const std::optional<QString> effective = sync_secrets::resolveEffectiveSyncPassword(typed, stored);
    if (!effective) {
        throw StateError(QStringLiteral("Please enter or save a password first"), QStringLiteral("请先输入或保存密码"));
    }
    const QByteArray pin = context().app().settings().webdavPinFor(url);
    const WebDavCheck checked = co_await webdav_check::check(url, user, *effective, pin);
    if (checked.outcome == WebDavCheck::Outcome::authFailed) {
        throw StateError(QStringLiteral("Authentication failed (401)"), QStringLiteral("认证失败（401）"));
    }
    if (checked.outcome == WebDavCheck::Outcome::untrustedCertificate) {
        throw CertificateNotTrusted(QStringLiteral("The server's certificate is not trusted. Check its fingerprint below "
                                                   "with the server's owner before you trust it."),
                                    QStringLiteral("服务器证书不受信任。信任前请与服务器管理员核对下方的指纹。"),
                                    checked.certSha256);
    }
    if (checked.outcome != WebDavCheck::Outcome::ok) throw StateError(checked.detail);
    if (!self) co_return;
    AppSettings next = context().app().settings();
    next.syncProvider = QStringLiteral("webdav");
    next.webdavUrl = url;
    next.webdavUser = user;
    context().app().updateFullSettings(next);
    co_await SyncKeychain::instance().savePassword(key, *effective);
    if (!self || !context().vaultFolder()) co_return;
    const QString folder = vaultPath();
    const VaultSyncConfig config = VaultSyncConfig::loadSync(folder);
    if (!config.enabled) co_await config.copyWith(true).save(folder);
    if (!self) co_return;
    co_await configureSyncForCurrentVault();
    if (!self) co_return;
    closeCenter();
    context().showSnack(d::tr2("Sync configured. Starting first sync…", "同步已配置，开始首次同步…"),
                     std::chrono::milliseconds(1500));
}

QCoro::Task<void> HomePageMaintenance::syncNow() {
    QPointer<HomePageMaintenance> self(this);
    if (!sync_ || !sync_->service()) {
        co_await configureSyncForCurrentVault();
    } else {
        bool closed = false;
        try {
            co_await sync_->syncNow();
        } catch (const StateError& e) {
            closed = QString::fromUtf8(e.what()).contains(QLatin1String("closed"));
        } catch (const std::exception& e) {
            // The status line shows the failure.
            qCInfo(d::lcMaintenance) << "[Sync] sync now failed:" << e.what();
        }
        if (closed && self) co_await configureSyncForCurrentVault();
    }
    if (self) refreshCenter();
}

QCoro::Task<void> HomePageMaintenance::syncCommand() {
    QPointer<HomePageMaintenance> self(this);
    SyncController& controller = ensureSyncController();
    if (!controller.service()) co_return;
    try {
        co_await controller.syncNow();
    } catch (const std::exception& e) {
        // The status line shows the failure.
        qCInfo(d::lcMaintenance) << "[Sync] sync now failed:" << e.what();
    }
    if (self) refreshCenter();
}

QCoro::Task<void> HomePageMaintenance::syncConfigChanged(std::optional<bool> enabled, std::optional<int> interval,
                                                         std::optional<bool> reminders) {
    QPointer<HomePageMaintenance> self(this);
    const QString folder = vaultPath();
    if (folder.isEmpty()) co_return;
    const VaultSyncConfig next = VaultSyncConfig::loadSync(folder).copyWith(enabled, interval, reminders);
    co_await next.save(folder);
    if (!self) co_return;
    if (sync_) co_await sync_->configureSyncForCurrentVault();
    if (self) refreshCenter();
}
