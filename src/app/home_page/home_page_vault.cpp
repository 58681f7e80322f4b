#include "app/home_page/home_page_vault.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_services.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/vault_recovery_key.h"
#include "services/enc_store/vault_trash.h"
#include "services/file_service/image_lru_cache.h"
#include "core/paste/internal_rich_clipboard.h"
#include "core/derived/derived_service.h"
#include "services/diagnostics/diagnostic_log.h"
#include "core/ai/chat_history/ai_chat_history_service.h"
#include "core/history/note_history_service.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "core/vault/demo_vault_installer.h"
#include "core/vault/vault_identity.h"
#include "core/vault/vault_password_text.h"
#include "core/vault/vault_registry.h"
#include "foundation/keychain/vault_keychain.h"
#include "models/note_model.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/file_service/file_service.h"
#include "services/local_auth_service/local_auth_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/save_manager/save_manager.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/coro_timing.h"
#include "utils/errors.h"
#include "widgets/dialogs/recovery_key_input_dialog.h"
#include "core/sync/sync_controller.h"
#include "widgets/dialogs/recovery_key_setup_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "foundation/io/private_files.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>

#include <cerrno>
#include <exception>
#include <utility>

// One opening of a vault folder: what its password callback has learnt.
struct HomePageVault::Opening {
    QString folder;
    QString name;
    bool launch = false;  // the launch opening (20 s cache, launch unlock form)
    bool brandNew = false;
    QString fingerprint;
    std::optional<QString> password;
    qint64 passwordAt = 0;
    std::shared_ptr<QPromise<std::optional<QString>>> pending;
    bool cancelled = false;
    bool fromKeychain = false;
    bool typed = false;
};

namespace tessik::detail_home_page_vault {

QString incorrectPassword() {
    return bilingual(QStringLiteral("Incorrect password. Please try again."), QStringLiteral("密码不正确，请重试。"));
}

// Completes a shared prompt so every waiting caller gets the same answer.
void settle(const std::shared_ptr<QPromise<std::optional<QString>>>& promise, const std::optional<QString>& value) {
    if (!promise) return;
    promise->addResult(value);
    promise->finish();
}

QCoro::Task<std::optional<QString>> noPassword() { co_return std::nullopt; }

// The prompts' check: the form that opens the vault, counted by the throttle.
QCoro::Task<std::optional<QString>> validateTyped(QString folder, QString password) {
    const QString trimmed = password.trimmed();
    bool ok = co_await EncryptedRepo::verifyPasswordForVault(folder, trimmed);
    if (!ok && trimmed != password) ok = co_await EncryptedRepo::verifyPasswordForVault(folder, password);
    if (ok) {
        co_await UnlockThrottle::instance().recordSuccess(folder);
        co_return std::nullopt;
    }
    co_await UnlockThrottle::instance().recordFail(folder);
    co_return incorrectPassword();
}

// What a folder held before a vault was made in it, so that an attempt that
// does not end in an open vault takes away what it made and nothing else.
struct NewVaultFolder {
    QString folder;
    QString madeFrom;         // the outermost folder this attempt made; empty when the folder existed
    QSet<QString> entriesBefore;
};

QSet<QString> entryNames(const QString& folder) {
    QSet<QString> names;
    const QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : list) names.insert(name);
    return names;
}

// Makes the folder with its parents when missing. The error text names the
// folder and the system's reason when it cannot be made.
std::optional<NewVaultFolder> makeVaultFolder(const QString& folder, QString* error) {
    NewVaultFolder made;
    made.folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(made.folder).isDir()) {
        made.entriesBefore = entryNames(made.folder);
        return made;
    }
    QString outermost = made.folder;
    while (true) {
        const QString parent = QFileInfo(outermost).path();
        if (parent == outermost || QFileInfo::exists(parent)) break;
        outermost = parent;
    }
    errno = 0;
    if (!private_files::makeFolders(made.folder)) {
        const int err = errno ? errno : EACCES;
        if (error) *error = made.folder + QStringLiteral(": ") + systemErrorText(err);
        // Parents made before the failing level go again.
        if (QFileInfo(outermost).isDir()) QDir(outermost).removeRecursively();
        return std::nullopt;
    }
    made.madeFrom = outermost;
    return made;
}

// Takes away what a failed attempt made: the folders it created, or in a
// folder that was there, the entries it added.
void unmakeVaultFolder(const NewVaultFolder& made) {
    if (!made.madeFrom.isEmpty()) {
        QDir(made.madeFrom).removeRecursively();
        return;
    }
    const QSet<QString> now = entryNames(made.folder);
    for (const QString& name : now) {
        if (made.entriesBefore.contains(name)) continue;
        const QString path = QDir(made.folder).filePath(name);
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink()) {
            QDir(path).removeRecursively();
        } else {
            QFile::remove(path);
        }
    }
}

QString createDirectoryFailed(const QString& error) {
    return bilingual(QStringLiteral("Failed to create directory: "), QStringLiteral("创建目录失败：")) + error;
}

// Repairs the versions of the vault's notes and drops those of notes that
// are gone or trashed. Started, never awaited: the vault is usable at once.
QCoro::Task<void> historyMaintenance(QString folder, std::shared_ptr<EncryptedRepo> repo) {
    try {
        if (NoteHistoryService* history = NoteHistoryService::current()) {
            co_await history->reconcileAll(folder);
            // Only a fully opened index says which notes are gone: a locked
            // vault or an index that lists nobody deletes nothing.
            if (repo && repo->isUnlocked() && !repo->allRecords().isEmpty()) {
                const QList<IndexRecord> records = co_await repo->list();
                QSet<QString> ids;
                for (const IndexRecord& r : records) ids.insert(r.id);
                const int purged = co_await history->purgeOrphans(folder, ids);
                Q_UNUSED(purged)
            }
        }
        co_await AiChatHistoryService::instance().reconcileAll(folder);
    } catch (...) {
        qInfo().noquote() << "[History] maintenance failed: " << failureMessage(std::current_exception());
    }
}

QCoro::Task<bool> askOpenReadOnly(QQuickItem* host, VaultOpenMarkInfo holder) {
    ConfirmDialogOptions o;
    o.title = bilingual(QStringLiteral("This vault is open elsewhere"), QStringLiteral("此库已在别处打开"));
    const QString who = VaultOpenMark::describe(holder);
    const QString since = holder.openedMs > 0 ? QDateTime::fromMSecsSinceEpoch(holder.openedMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                              : QString();
    o.text = bilingual(QStringLiteral("Tessik Notes of %1 has it open%2. Two apps writing one vault lose each other's "
                                      "changes. You can open it read-only here: nothing is written to it from this window, "
                                      "and this window does not sync it.")
                           .arg(who, since.isEmpty() ? QString() : QStringLiteral(" (since %1)").arg(since)),
                       QStringLiteral("%1 的 Tessik Notes 正打开着它%2。两个应用同时写入一个库会丢失彼此的修改。你可以在此以只读方式"
                                      "打开：此窗口不会向它写入任何内容，也不会同步它。")
                           .arg(who, since.isEmpty() ? QString() : QStringLiteral("（自 %1 起）").arg(since)));
    o.iconName = QStringLiteral("lock");
    o.choices = {ConfirmChoice{QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))},
                 ConfirmChoice{QStringLiteral("readOnly"), bilingual(QStringLiteral("Open Read-Only"), QStringLiteral("以只读方式打开")),
                               QStringLiteral("filled")}};
    o.dismissOnOutsideTap = false;
    const QString chosen = co_await showConfirmDialog(host, std::move(o));
    co_return chosen == QLatin1String("readOnly");
}

}  // namespace tessik::detail_home_page_vault

namespace dv = tessik::detail_home_page_vault;

HomePageVault::HomePageVault(HomePageContext& page, std::unique_ptr<HomePageVaultPeers> peers)
    : HomePagePart(page, QStringLiteral("vault")), peers_(std::move(peers)) {
    setDeps({});
    connect(this, &HomePageVault::changed, this, [this] { peers_->screenMayHaveChanged(); });
    connect(&NoteService::instance(), &NoteService::localEdit, this, [this] { refreshMark(); });
}

HomePageVault::~HomePageVault() {
    *alive_ = false;
    wipeSessionPassword();
    VaultOpenMark::release(mark_);
}

// ---- Who has the vault open --------------------------------------------------------------

QCoro::Task<std::optional<HomePageVault::Claim>> HomePageVault::claimVault(QString folder) {
    // Opened again by this window: it keeps what it has; an open of it still
    // under way (a recovery from its password prompt) goes on with its claim.
    if (!claimFolder_.isEmpty() && sameVault(claimFolder_, folder)) co_return Claim{mark_, readOnly_};
    if (pendingClaim_ && sameVault(pendingClaim_->first, folder)) co_return pendingClaim_->second;
    QPointer<HomePageVault> self = this;
    const qint64 now = context().services().clock->nowMs();
    auto taking = [folder, now] { return VaultOpenMark::take(folder, now); };
    VaultOpenMark::Outcome outcome;
    try {
        outcome = co_await coro::inBackground(std::move(taking));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] the open mark was not looked at:" << e.what();
    }
    if (!self) co_return std::nullopt;
    if (outcome.taken || !outcome.heldBy) {
        const Claim claim{outcome.taken, false};
        pendingClaim_ = std::make_pair(folder, claim);
        co_return claim;
    }
    // Asked over the vault gate: the launch's splash would cover the question.
    const bool launching = bootstrapping_;
    if (launching) {
        bootstrapping_ = false;
        Q_EMIT changed();
    }
    const bool readOnly = deps_.askOpenReadOnly && co_await deps_.askOpenReadOnly(*outcome.heldBy);
    if (!self) co_return std::nullopt;
    if (launching) {
        bootstrapping_ = true;
        Q_EMIT changed();
    }
    if (!readOnly) co_return std::nullopt;
    pendingClaim_ = std::make_pair(folder, Claim{nullptr, true});
    co_return Claim{nullptr, true};
}

void HomePageVault::holdReadOnly(const QString& folder, bool readOnly) {
    // While a vault opens, the one still open keeps its own state too.
    QStringList folders;
    if (readOnly_ && !claimFolder_.isEmpty()) folders << claimFolder_;
    if (readOnly && !folder.isEmpty()) folders << folder;
    private_files::setReadOnlyFolders(folders);
}

void HomePageVault::adoptClaim(const QString& folder, Claim claim) {
    pendingClaim_.reset();
    if (mark_ != claim.mark) VaultOpenMark::release(mark_);
    mark_ = std::move(claim.mark);
    claimFolder_ = folder;
    readOnly_ = claim.readOnly;
    markRefreshedMs_ = context().services().clock->nowMs();
    private_files::setReadOnlyFolders(readOnly_ ? QStringList{folder} : QStringList());
}

void HomePageVault::refreshMark() {
    // Seen in use from another machine on a share that passes no locks; once a minute at most.
    if (!mark_) return;
    const qint64 now = context().services().clock->nowMs();
    if (now - markRefreshedMs_ < 60'000) return;
    markRefreshedMs_ = now;
    auto refreshing = coro::inBackground([mark = mark_, now] { VaultOpenMark::refresh(mark, now); });
    QCoro::connect(std::move(refreshing), this, [] {});
}

void HomePageVault::showReadOnlySnack() {
    context().showSnack(bilingual(QStringLiteral("Opened read-only: another app has this vault open. Nothing is written to it here."),
                                  QStringLiteral("已以只读方式打开：另一个应用正打开着此库。此处不会写入任何内容。")),
                        std::chrono::seconds(6));
}

void HomePageVault::setDeps(Deps deps) {
    deps_ = std::move(deps);
    // The app's dialogs, over the page's window, where no double is given.
    QPointer<HomePageVault> self = this;
    auto host = [self]() -> QQuickItem* { return self ? self->dialogContext_.data() : nullptr; };
    if (!deps_.makeBackupScheduler) {
        deps_.makeBackupScheduler = [](QString path, const AppSettings& settings, bool opening,
                                       std::function<void(const QString&)> notify) {
            return opening ? BackupScheduler::forOpenedVault(path, settings)
                           : BackupScheduler::forSavedSettings(path, settings, std::move(notify));
        };
    }
    if (!deps_.askPasswordTwice) {
        deps_.askPasswordTwice = [host] { return showMasterPasswordDialog(host(), MasterPasswordMode::create); };
    }
    if (!deps_.showRecoveryKey) {
        deps_.showRecoveryKey = [host](QString key) { return showRecoveryKeySetupDialog(host(), std::move(key)); };
    }
    if (!deps_.askCurrentPassword) {
        deps_.askCurrentPassword = [host](QString vaultName, MasterPasswordValidate validate) -> QCoro::Task<std::optional<QString>> {
            MasterPasswordDialogOptions options;
            options.vaultName = std::move(vaultName);
            options.onValidate = std::move(validate);
            QCoro::Task<MasterPasswordResult> asking = showMasterPasswordDialog(host(), MasterPasswordMode::enterOldMaster, std::move(options));
            const MasterPasswordResult r = co_await std::move(asking);
            co_return r.password;
        };
    }
    if (!deps_.recoveryKeyInput) {
        deps_.recoveryKeyInput = [host](QString path, RecoveryKeyInputDeps in) {
            return showRecoveryKeyInputDialog(host(), std::move(path), std::move(in));
        };
    }
    if (!deps_.createDialog) {
        deps_.createDialog = [host](QString root) { return showCreateVaultDialog(host(), std::move(root)); };
    }
    if (!deps_.switcherDialog) {
        deps_.switcherDialog = [host](VaultSwitcherInputs in) { return showVaultSwitcherDialog(host(), std::move(in)); };
    }
    if (!deps_.renameDialog) {
        deps_.renameDialog = [host](QString path, QString label) {
            return showRenameVaultDialog(host(), std::move(path), std::move(label));
        };
    }
    if (!deps_.askOpenReadOnly) {
        deps_.askOpenReadOnly = [host](VaultOpenMarkInfo holder) { return dv::askOpenReadOnly(host(), std::move(holder)); };
    }
    if (!deps_.revealFolder) {
        deps_.revealFolder = [](QString folder) {
            // A folder that is gone is not shown.
            if (QFileInfo(folder).isDir()) UrlLauncher::instance().open(QUrl::fromLocalFile(folder));
        };
    }
    if (!deps_.openDialog) {
        deps_.openDialog = [host, self](QString root, QStringList recent) {
            // "Sync from Cloud" there opens the wizard once the dialog closed.
            std::function<void()> fromCloud = [self] {
                if (!self) return;
                self->peers_->syncFromCloud();
            };
            return showOpenVaultDialog(host(), std::move(root), std::move(fromCloud), std::move(recent));
        };
    }
}

VaultRegistry& HomePageVault::registry() {
    if (deps_.registry) return *deps_.registry;
    if (!ownRegistry_) ownRegistry_ = std::make_unique<VaultRegistry>(&settingsService());
    return *ownRegistry_;
}

SettingsService& HomePageVault::settingsService() {
    // The app's own store unless a test gives another: the page must read what the app writes.
    return deps_.settings ? *deps_.settings : context().app().settingsStore();
}

VaultKeychain& HomePageVault::keychain() { return deps_.keychain ? *deps_.keychain : VaultKeychain::instance(); }

QString HomePageVault::vaultsRoot() const { return defaultVaultsRoot(deps_.documentsDir); }

QString HomePageVault::switchingText() {
    return bilingual(QStringLiteral("Switching vault…"), QStringLiteral("正在切换库…"));
}

std::optional<QString> HomePageVault::heldPasswordFor(const QString& vaultPath) const {
    if (sessionPassword_.isEmpty() || !sameVault(sessionPasswordVaultPath_, vaultPath)) return std::nullopt;
    return sessionPassword_;
}

QString HomePageVault::vaultLabel() const {
    const std::optional<QString> dir = context().vaultFolder();
    return dir ? displayNameFor(*dir) : QString();
}

void HomePageVault::initStep(HomeInitStep step) {
    if (step == HomeInitStep::periodicTimers) {
        startAutoLockWatchdog();
        startNpIdleTimer();
    }
    if (step == HomeInitStep::keyHandler && qApp) qApp->installEventFilter(this);
}

bool HomePageVault::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        if (watched->isWindowType()) feedAutoLock();
        break;
    default:
        break;
    }
    return false;
}

void HomePageVault::armClipClearTimer() {
    const qint64 seconds = context().pageSettings().clearClipboardAfterSeconds;
    if (seconds <= 0) return;
    clipClear_ = context().services().timers->startSingleShot(std::chrono::seconds(seconds),
                                                           [] { Clipboard::instance().setText(QString()); });
}

void HomePageVault::firstFrameStep(HomeFrameStep step) {
    if (step != HomeFrameStep::heavyInit) return;
    if (std::exchange(cacheClearHeld_, false) && !repo_) clearVaultCaches();
    if (std::exchange(orphanSweepHeld_, false)) SecureTempManager::instance().cleanupOrphans();
}

void HomePageVault::disposeStep(HomeDisposeStep step) {
    if (step == HomeDisposeStep::timers) {
        idleCheck_.reset();
        npIdleCheck_.reset();
    }
    if (step == HomeDisposeStep::backupSyncAndClipboard) {
        if (qApp) qApp->removeEventFilter(this);
        clipClear_.reset();
        if (context().pageSettings().clearClipboardOnExit) Clipboard::instance().setText(QString());
        if (backupScheduler_) backupScheduler_->dispose();
        backupScheduler_.reset();
        wipeSessionPassword();
    }
}

bool HomePageVault::hasRecoveryKey() const { return repo_ && repo_->hasRecoveryKey(); }

QCoro::Task<void> HomePageVault::setupRecoveryKey() {
    std::weak_ptr<bool> self = alive_;
    std::shared_ptr<EncryptedRepo> repo = repo_;
    if (!repo) co_return;
    // A new key makes the one the user may keep useless, and opens the vault
    // for good: only with the vault's password.
    if (repo->hasRecoveryKey()) {
        if (!deps_.askCurrentPassword) co_return;
        std::weak_ptr<EncryptedRepo> weakRepo = repo;
        MasterPasswordValidate validate = [weakRepo](QString password) -> QCoro::Task<std::optional<QString>> {
            std::shared_ptr<EncryptedRepo> r = weakRepo.lock();
            const bool opens = r && co_await r->verifyVaultPassword(std::move(password));
            if (opens) co_return std::nullopt;
            co_return bilingual(QStringLiteral("Incorrect password. Please try again."), QStringLiteral("密码不正确，请重试。"));
        };
        QCoro::Task<std::optional<QString>> asking = deps_.askCurrentPassword(displayNameFor(repo->rootPath()), validate);
        std::optional<QString> password = co_await std::move(asking);
        const bool given = password && !password->isEmpty() && co_await repo->verifyVaultPassword(*password);
        if (password) password->fill(QChar(0));
        if (self.expired() || !given) co_return;
    }
    auto failed = [this, self](const QString& why) {
        qWarning().noquote() << "[Recovery] setup failed: " << why;
        if (!self.expired()) showSnack(bilingual(QStringLiteral("Recovery key setup failed: "), QStringLiteral("恢复密钥设置失败：")) + why);
    };
    QString key;
    try {
        key = co_await repo->recoveryKey().setupRecoveryKey();
    } catch (...) {
        failed(failureMessage(std::current_exception()));
        co_return;
    }
    if (self.expired() || !deps_.showRecoveryKey) co_return;
    QCoro::Task<bool> shown = deps_.showRecoveryKey(key);
    // "Later" (or a closed dialog) leaves the key standing as not kept, and
    // the settings say so.
    const bool kept = co_await std::move(shown);
    if (!kept || self.expired()) co_return;
    try {
        const bool confirmed = co_await repo->recoveryKey().confirmRecoveryKey(key);
        if (!confirmed) failed(bilingual(QStringLiteral("the key no longer opens this vault"), QStringLiteral("该密钥已无法打开此笔记库")));
    } catch (...) {
        failed(failureMessage(std::current_exception()));
    }
}

bool HomePageVault::recoveryKeyConfirmed() const { return repo_ && repo_->recoveryKeyConfirmed(); }

void HomePageVault::showSnack(const QString& text) { context().showSnack(text); }

void HomePageVault::startHistoryMaintenance(const QString& folder) {
    auto maintenance = dv::historyMaintenance(folder, repo_);
    Q_UNUSED(maintenance)
}

QString HomePageVault::snackText() const { return peers_->snackText(); }

void HomePageVault::showBrandCanvas(const QString& folder) {
    if (!context().isMounted() || !switchingVaultLabel_.isEmpty()) return;
    switchingVaultLabel_ = displayNameFor(folder);
    Q_EMIT changed();
}

void HomePageVault::finishSwitching() {
    if (!vaultSwitching_ && switchingVaultLabel_.isEmpty()) return;
    vaultSwitching_ = false;
    switchingVaultLabel_.clear();
    Q_EMIT changed();
}

void HomePageVault::wipeSessionPassword() {
    sessionPassword_.fill(QChar(0));
    sessionPassword_.clear();
    sessionPasswordVaultPath_.clear();
    sessionPasswordAt_ = 0;
}

void HomePageVault::clearSessionPasswordFor(const QString& vaultPath) {
    if (!sessionPasswordVaultPath_.isEmpty() && sameVault(sessionPasswordVaultPath_, vaultPath)) wipeSessionPassword();
}

void HomePageVault::setSessionPassword(const QString& vaultPath, const QString& password) {
    wipeSessionPassword();
    sessionPassword_ = password;
    sessionPasswordVaultPath_ = canon(vaultPath);
    sessionPasswordAt_ = context().services().clock->nowMs();
    sessionPasswordTaken_ = false;
}

std::optional<QString> HomePageVault::takeSessionPasswordFor(const QString& vaultPath) {
    if (sessionPasswordTaken_ || sessionPassword_.isEmpty() || sessionPasswordVaultPath_.isEmpty()) return std::nullopt;
    if (!sameVault(sessionPasswordVaultPath_, vaultPath)) return std::nullopt;
    const qint64 age = context().services().clock->nowMs() - sessionPasswordAt_;
    if (age < 0 || age >= std::chrono::milliseconds(kSessionHandOffTime).count()) return std::nullopt;
    sessionPasswordTaken_ = true;
    return QString(sessionPassword_);
}

// ---- Launch ---------------------------------------------------------------------

QCoro::Task<void> HomePageVault::bootstrapOnLaunch() {
    QPointer<HomePageVault> self = this;
    // The sweep passes over this run's folders, so a window that is drawn
    // sweeps after its first frame (with the heavy steps): its pool thread
    // started beside the launch and the frame, on the cores they need.
    if (context().awaitsFirstFrame())
        orphanSweepHeld_ = true;
    else
        SecureTempManager::instance().cleanupOrphans();
    if (deps_.settings) {
        try {
            AppSettings loaded = co_await settingsService().loadApp();
            if (!self) co_return;
            context().setPageSettings(loaded);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Bootstrap] settings unreadable, using defaults:" << e.what();
            if (!self) co_return;
            context().setPageSettings(AppSettings());
        }
    } else {
        // The application loaded them (defaults on failure) before the launch began.
        context().setPageSettings(context().app().settings());
    }
    settingsLoaded_ = true;
    home_page_services::initAiService(context().pageSettings());
    peers_->applyAgentApiSettings();
    co_await peers_->restoreWindowLayout();
    if (!self) co_return;
    // The window shows once it is known what it shows first: with no vault
    // to reopen that is the welcome screen, drawn at once rather than after
    // a frame of the splash; the last vault's checks and opening show the
    // splash meanwhile (its folder may be on a slow disk).
    bool shown = false;
    const auto show = [this, &shown] {
        if (shown) return;
        shown = true;
        peers_->showWindow();
    };
    try {
        co_await registry().beginScopedAccessForAllBookmarks();
        if (!self) co_return;
        if (context().pageSettings().openLastVaultOnLaunch) {
            // The open below needs the recent vaults too: one read for both.
            const VaultRegistry::LastAndRecent known = co_await registry().lastUsedAndRecent();
            if (!self) co_return;
            const std::optional<QString>& last = known.last;
            if (last && !last->isEmpty()) {
                show();
                co_await registry().beginScopedAccess(*last);
                if (!self) co_return;
                if (QFileInfo(*last).isDir()) {
                    const quint64 listedBefore = recentListings_;
                    co_await setup(known);
                    if (!self) co_return;
                    bootstrapping_ = false;
                    Q_EMIT changed();
                    // An open that recorded the vault has listed the recent
                    // vaults already; one that stopped short has not.
                    if (recentListings_ == listedBefore) co_await refreshRecent();
                    co_return;
                }
            }
        }
        if (context().isMounted()) {
            // A window that is drawn clears them after its first frame, with
            // the sweep: a launch has none yet, and the private temporary
            // files' pool thread started beside the frame.
            if (context().awaitsFirstFrame())
                cacheClearHeld_ = true;
            else
                clearVaultCaches();
            resetToNoVault();
        }
        bootstrapping_ = false;
        Q_EMIT changed();
        show();
        co_await refreshRecent();
    } catch (...) {
        if (self) {
            bootstrapping_ = false;
            Q_EMIT changed();
            show();
        }
        throw;
    }
}

void HomePageVault::clearVaultCaches() {
    ImageLruCache::instance().clear();
    SecureTempManager::instance().cleanupAll();
    NoteService::instance().clearAllDebounceMetadata();
    DerivedService::instance().cancelPendingTimers();
}

void HomePageVault::forgetOpenNotes() {
    // The editor's last rich copy holds decrypted blocks and attachment bytes.
    InternalRichClipboard::clear();
    peers_->forgetTabs();
    context().setCurrentNote(nullptr);
    context().setListedNotes({});
    // The resolver holds the listed entries too (titles, loaded texts): a
    // locked vault must not stay readable through it, and another vault's
    // links must not resolve to these notes before its scan.
    NoteResolver::instance().rebuild({}, {});
}

void HomePageVault::resetToNoVault() {
    forgetOpenNotes();
    peers_->setVaultFolder(std::nullopt);
}

QCoro::Task<void> HomePageVault::refreshRecent() {
    QPointer<HomePageVault> self = this;
    QStringList recent;
    try {
        recent = co_await registry().listRecent();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] listing recent vaults failed:" << e.what();
    }
    if (!self) co_return;
    recentVaults_ = recent;
    ++recentListings_;
    Q_EMIT changed();
}

QCoro::Task<void> HomePageVault::setup(VaultRegistry::LastAndRecent known) {
    QPointer<HomePageVault> self = this;
    if (!settingsLoaded_) {
        try {
            AppSettings loaded = co_await settingsService().loadApp();
            if (!self) co_return;
            context().setPageSettings(loaded);
        } catch (const std::exception&) {
            context().setPageSettings(AppSettings());
        }
        settingsLoaded_ = true;
    }
    QString folder = defaultVaultPath(deps_.documentsDir);
    if (context().pageSettings().openLastVaultOnLaunch) {
        const std::optional<QString>& last = known.last;
        if (last && !last->isEmpty()) {
            co_await registry().beginScopedAccess(*last);
            if (!self) co_return;
            if (QFileInfo(*last).isDir()) folder = *last;
        }
    }
    if (known.recent.isEmpty() && (!known.last || known.last->isEmpty())) {
        resetToNoVault();
        co_return;
    }
    private_files::makeFolders(QDir(folder).filePath(QStringLiteral("notes")));
    ensureVaultLabel(folder);

    // Vaults of the old global unlock mode take it as their own.
    AppSettings settings = context().pageSettings();
    if (settings.vaultUnlockModes.isEmpty() && settings.vaultUnlockMode != unlock_mode::password) {
        settings = settings.withVaultUnlockMode(folder, settings.vaultUnlockMode);
        settings.vaultUnlockMode = unlock_mode::password;
        context().setPageSettings(settings);
        co_await settingsService().saveApp(settings);
        if (!self) co_return;
    }

    // Another app with the vault open is asked about before its password.
    const std::optional<Claim> claim = co_await claimVault(folder);
    if (!self) co_return;
    if (!claim) {
        resetToNoVault();
        co_return;
    }
    holdReadOnly(folder, claim->readOnly);

    auto opening = std::make_shared<Opening>();
    opening->folder = folder;
    opening->launch = true;
    opening->name = displayNameFor(folder);
    opening_ = opening;

    std::weak_ptr<bool> alive = alive_;
    EncryptedRepo::PromptPassword prompt = [this, alive, opening](QString reason) {
        if (alive.expired()) return dv::noPassword();
        return askPassword(opening, std::move(reason));
    };
    std::optional<QString> refused;
    try {
        QCoro::Task<void> init = FileService::instance().init(folder, prompt, deps_.repoOptions);
        co_await init;
    } catch (const StateError& e) {
        refused = e.message();
    }
    if (refused) {
        if (!self) co_return;
        holdReadOnly(QString(), false);
        pendingClaim_.reset();
        dv::settle(opening->pending, std::nullopt);
        opening->pending.reset();
        peers_->vaultOpeningRefused();
        if (bootstrapRecoveryInProgress_) co_return;
        showSnack(*refused);
        if (opening->fromKeychain) {
            try {
                co_await keychain().deletePassword(folder);
            } catch (const std::exception&) {
            }
        }
        co_return;
    }
    if (!self) co_return;
    opening->pending.reset();
    repo_ = FileService::instance().repo();
    if (opening->password) setSessionPassword(folder, *opening->password);
    try {
        if (context().pageSettings().wantKeychainFor(folder)) {
            if (opening->typed && opening->password) co_await keychain().savePassword(folder, *opening->password);
        } else {
            co_await keychain().deletePassword(folder);
        }
    } catch (const std::exception&) {
    }
    if (!self || !context().isMounted()) co_return;
    clearVaultCaches();
    forgetOpenNotes();
    locked_ = false;
    adoptClaim(folder, *claim);
    peers_->setVaultFolder(folder);
    // The registry's read and write run on its thread while the library
    // lists the vault: the list waits on none of it.
    QCoro::Task<void> recording = recordRecent(folder);
    if (!readOnly_) {
        setupBackup(folder, true);
        DiagnosticLog::instance().initFileLog(folder, context().pageSettings().storageLogEnabled);
    }
    co_await scan();
    co_await std::move(recording);
    if (!self) co_return;
    feedAutoLock();
    if (readOnly_) {
        // Its upkeep, sync and reminders are the app's that has it open.
        showReadOnlySnack();
        Q_EMIT changed();
        co_return;
    }
    startHistoryMaintenance(folder);
    cleanupTrashOlderThanDays();
    // Started, not awaited: the vault goes to the sync controller, and the
    // reminders bind to it (their timers come back from its index).
    peers_->configureSyncSoon();
    QCoro::connect(peers_->bindReminders(folder, FileService::instance().hasRepo(), false), this, [] {});
    Q_EMIT changed();
}

// ---- The password callback ------------------------------------------------------

QCoro::Task<std::optional<QString>> HomePageVault::askPassword(std::shared_ptr<Opening> opening, QString reason) {
    std::optional<QString> answer = co_await obtainPassword(opening, reason);
    co_return answer;
}

QCoro::Task<std::optional<QString>> HomePageVault::obtainPassword(std::shared_ptr<Opening> opening, QString reason) {
    QPointer<HomePageVault> self = this;
    if (!context().isMounted() || opening->cancelled) co_return std::nullopt;
    const qint64 now = context().services().clock->nowMs();
    if (opening->password) {
        const bool fresh = now - opening->passwordAt < std::chrono::milliseconds(kPasswordCacheTime).count();
        // A re-opening keeps its password for the repository's life; the
        // launch opening only for 20 s.
        if (!opening->launch || fresh) {
            showBrandCanvas(opening->folder);
            co_return QString(*opening->password);
        }
    }
    if (opening->pending) {
        QFuture<std::optional<QString>> shared = opening->pending->future();
        std::optional<QString> answer = co_await shared;
        co_return answer;
    }
    auto pending = std::make_shared<QPromise<std::optional<QString>>>();
    pending->start();
    opening->pending = pending;
    opening->fromKeychain = false;
    opening->typed = false;

    const QString folder = opening->folder;
    const AppSettings settings = context().pageSettings();
    const bool newVaultPrompt = reason == enc_errors::reasonNewVault();
    std::optional<QString> password;

    // A vault cloned from the cloud has its key file but no index yet: it
    // opens with the password the clone checked against the cloud.
    if (!opening->launch && newVaultPrompt && !sessionPassword_.isEmpty() && sameVault(sessionPasswordVaultPath_, folder) &&
        QFileInfo::exists(QDir(folder).filePath(QStringLiteral("mk.json")))) {
        password = QString(sessionPassword_);
    }
    if (!opening->launch && !newVaultPrompt) {
        const bool demo = co_await DemoVaultInstaller::isInstalledDemo(folder);
        if (demo) {
            password = co_await DemoVaultInstaller::passwordFor(folder, DemoVaultInstaller::kBuiltInPassword);
        }
        if (!self) co_return std::nullopt;
        if (!password && !sessionPassword_.isEmpty() && sameVault(sessionPasswordVaultPath_, folder)) {
            password = QString(sessionPassword_);
        }
    }
    // The keychain never answers for a vault being created.
    if (!password && !newVaultPrompt && settings.wantKeychainFor(folder) &&
        (opening->launch || (!settings.forceReauthOnSwitch && !opening->fingerprint.isEmpty()))) {
        try {
            bool allowed = true;
            if (settings.requireBiometricFor(folder)) {
                const QString why = opening->launch
                                        ? QStringLiteral("Unlock \"%1\"").arg(opening->name)
                                        : QStringLiteral("Verify to unlock vault");
                allowed = co_await LocalAuthService::authenticate(why);
            }
            if (allowed) {
                std::optional<QString> stored;
                if (opening->launch) {
                    stored = co_await keychain().readPassword(folder);
                } else {
                    stored = co_await keychain().readPasswordIfFingerprintMatches(folder, opening->fingerprint);
                }
                if (stored && !stored->isEmpty()) {
                    password = stored;
                    opening->fromKeychain = true;
                }
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Vault] keychain read failed:" << e.what();
        }
        if (!self) co_return std::nullopt;
    }
    if (!password) {
        if (newVaultPrompt || opening->brandNew) {
            // A password that makes a vault is always typed twice, with its hint.
            ++promptsShown_;
            QCoro::Task<MasterPasswordResult> asked = deps_.askPasswordTwice();
            const MasterPasswordResult chosen = co_await asked;
            if (!self) co_return std::nullopt;
            if (chosen.isSuccess()) {
                pendingVaultHint_ = chosen.hint;
                const QString stored = vaultPasswordToStore(*chosen.password);
                if (!stored.isEmpty()) password = stored;
            }
            if (password) opening->brandNew = true;
        } else {
            std::optional<QString> typed = co_await promptUnlock(opening);
            if (!self) co_return std::nullopt;
            if (typed && !typed->trimmed().isEmpty()) password = co_await openingForm(folder, *typed);
            if (!self) co_return std::nullopt;
        }
        if (password) {
            opening->typed = true;
            // A fresh folder has no fingerprint yet; it is stored after the unlock.
            if (!opening->launch) {
                try {
                    if (settings.wantKeychainFor(folder) && !opening->fingerprint.isEmpty()) {
                        co_await keychain().savePasswordWithFingerprint(folder, opening->fingerprint, *password);
                    } else if (!settings.wantKeychainFor(folder)) {
                        co_await keychain().deletePassword(folder);
                    }
                } catch (const std::exception&) {
                }
            }
        }
    }
    if (!self) co_return std::nullopt;
    if (!password) {
        opening->cancelled = !opening->launch;
        peers_->vaultOpeningRefused();
        dv::settle(pending, std::nullopt);
        if (opening->pending == pending) opening->pending.reset();
        co_return std::nullopt;
    }
    showBrandCanvas(folder);
    peers_->vaultKeyAhead(folder);
    opening->password = password;
    opening->passwordAt = context().services().clock->nowMs();
    dv::settle(pending, password);
    if (opening->pending == pending) opening->pending.reset();
    co_return QString(*password);
}

QCoro::Task<QString> HomePageVault::openingForm(QString folder, QString typed) {
    const QString trimmed = typed.trimmed();
    if (trimmed == typed) co_return trimmed;
    if (co_await EncryptedRepo::verifyPasswordForVault(folder, trimmed)) co_return trimmed;
    // Set before blanks were trimmed everywhere: the blanks belong to it.
    if (co_await EncryptedRepo::verifyPasswordForVault(folder, typed)) co_return typed;
    co_return trimmed;
}

QCoro::Task<std::optional<QString>> HomePageVault::promptUnlock(std::shared_ptr<Opening> opening) {
    QPointer<HomePageVault> self = this;
    const QString folder = opening->folder;
    VaultUnlockPrompt prompt;
    prompt.vaultName = opening->name.isEmpty() ? displayNameFor(folder) : opening->name;
    prompt.vaultPath = folder;
    prompt.hint = readVaultPasswordHint(folder);
    prompt.hasRecoveryKey = vaultHasRecoveryKey(folder);
    prompt.throttle = co_await UnlockThrottle::instance().getState(folder);
    if (!self) co_return std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    prompt.validate = [this, alive, folder](QString password) {
        if (!alive.expired()) peers_->vaultKeyAhead(folder);
        return dv::validateTyped(folder, std::move(password));
    };
    // The launch form and the lock screen stay up while the key is typed;
    // the unlock dialog has closed itself by then.
    const bool fromForm = !deps_.askUnlock && (bootstrapping_ || locked_);
    prompt.useRecoveryKey = [this, alive, folder, fromForm] {
        if (alive.expired()) return;
        QCoro::connect(recoverWithKey(folder, fromForm), this, [] {});
    };
    ++promptsShown_;
    QCoro::Task<std::optional<QString>> shown = unlockDialog(std::move(prompt));
    std::optional<QString> typed = co_await shown;
    co_return typed;
}

QCoro::Task<void> HomePageVault::recoverWithKey(QString folder, bool fromForm) {
    QPointer<HomePageVault> self = this;
    // Set before the form's request is answered, so the opening that waits
    // on it ends without reporting a cancelled prompt.
    bootstrapRecoveryInProgress_ = true;
    struct ClearFlag {
        QPointer<HomePageVault> vault;
        ~ClearFlag() {
            if (vault) vault->bootstrapRecoveryInProgress_ = false;
        }
    } clearFlag{self};
    // The dialog works on the vault it names, opened for it alone: in a
    // switch the open vault stays current while another vault's key is typed.
    RecoveryKeyInputDeps dialogDeps;
    dialogDeps.repo = [options = deps_.repoOptions](QString path) {
        return EncryptedRepo::openForRecovery(std::move(path), FileService::instance().atomicWriter(), options);
    };
    // The password the reset set opens the vault after it: it is not asked for again.
    auto handed = std::make_shared<QString>();
    dialogDeps.onNewPassword = [handed](const QString& password) { *handed = password; };
    const auto wipeHanded = qScopeGuard([handed] { handed->fill(QChar(0)); });
    QCoro::Task<bool> entering = deps_.recoveryKeyInput(folder, std::move(dialogDeps));
    const bool reset = co_await std::move(entering);
    // Closed without success: the form stays as it was.
    if (!self || !reset) co_return;
    // What was remembered is the old password, which no longer opens it.
    if (!sessionPasswordVaultPath_.isEmpty() && sameVault(sessionPasswordVaultPath_, folder)) wipeSessionPassword();
    if (!handed->isEmpty()) setSessionPassword(folder, *handed);
    try {
        QCoro::Task<void> forget = keychain().deletePassword(folder);
        co_await std::move(forget);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] forgetting the old password after a recovery failed:" << e.what();
    }
    if (!self) co_return;
    if (fromForm) {
        peers_->cancelLaunchUnlock();
    } else {
        showSnack(bilingual(QStringLiteral("Vault Password Reset"), QStringLiteral("库密码已重置")));
    }
    if (!context().isMounted()) co_return;
    QCoro::Task<bool> reopening = reinitForVault(folder);
    co_await std::move(reopening);
    if (!self) co_return;
    co_await coro::sleepFor(context().services().timers, std::chrono::seconds(1));
    if (!self || !context().isMounted()) co_return;
    // Other devices take the new key parameters from the remote.
    if (SyncController* sync = peers_->syncController()) {
        try {
            co_await sync->pushMkJson(folder);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Keyguard] pushMkJson after recovery failed: " << e.what();
        }
    }
}

QCoro::Task<std::optional<QString>> HomePageVault::unlockDialog(VaultUnlockPrompt prompt) {
    if (deps_.askUnlock) {
        QCoro::Task<std::optional<QString>> asked = deps_.askUnlock(std::move(prompt));
        std::optional<QString> typed = co_await asked;
        co_return typed;
    }
    if (bootstrapping_ || locked_) {
        LaunchUnlockInputs in;
        in.vaultName = prompt.vaultName;
        in.validate = prompt.validate;
        in.passwordHint = prompt.hint;
        in.hasRecoveryKey = prompt.hasRecoveryKey;
        in.useRecoveryKey = prompt.useRecoveryKey;
        QCoro::Task<std::optional<QString>> asked = peers_->requestLaunchPassword(std::move(in));
        std::optional<QString> typed = co_await asked;
        co_return typed;
    }
    MasterPasswordDialogOptions options;
    options.vaultName = prompt.vaultName;
    options.onValidate = prompt.validate;
    options.initialThrottleState = prompt.throttle;
    options.passwordHint = prompt.hint;
    options.hasRecoveryKey = prompt.hasRecoveryKey;
    options.onUseRecoveryKey = prompt.useRecoveryKey;
    QCoro::Task<MasterPasswordResult> shown =
        showMasterPasswordDialog(dialogContext_.data(), MasterPasswordMode::unlock, std::move(options));
    const MasterPasswordResult result = co_await shown;
    co_return result.password;
}

// ---- Re-initialisation ------------------------------------------------------------

QCoro::Task<void> HomePageVault::flushOpenVault() {
    // Late writes of the old vault must land before the new repository
    // becomes current.
    if (!context().vaultFolder()) co_return;
    context().flushAllActiveEditorDrafts();
    try {
        if (peers_->isDirty() && context().currentNote()) co_await context().save(true);
        co_await NoteService::instance().flushAllPrimaryJson();
        co_await peers_->flushSaveScheduler();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] flush before switching failed:" << e.what();
    }
}

QCoro::Task<void> HomePageVault::flushClosedNotes() {
    // A closing editor hands its last words to the note store, which writes
    // them on its own; they must land before the vault locks or changes.
    try {
        co_await NoteService::instance().flushAllPrimaryJson();
        co_await peers_->flushSaveScheduler();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] flush of the closed notes failed:" << e.what();
    }
}

QCoro::Task<bool> HomePageVault::reinitForVault(QString folder, bool silent) {
    QPointer<HomePageVault> self = this;
    // 1. One re-initialisation at a time.
    if (reinit_) {
        QFuture<bool> running = reinit_->future();
        bool ok = false;
        try {
            ok = co_await running;
        } catch (...) {
            ok = false;
        }
        if (!self) co_return false;
        if (ok && context().vaultFolder() && sameVault(*context().vaultFolder(), folder)) co_return true;
        while (reinit_) {
            QFuture<bool> next = reinit_->future();
            co_await next;
            if (!self) co_return false;
        }
    }
    // 2.
    auto completer = std::make_shared<QPromise<bool>>();
    completer->start();
    reinit_ = completer;
    reinitFolder_ = folder;
    vaultSwitching_ = true;
    Q_EMIT changed();
    auto finish = [this, completer](bool ok) {
        if (!ok) peers_->vaultOpeningRefused();
        completer->addResult(ok);
        completer->finish();
        if (reinit_ == completer) reinit_.reset();
        finishSwitching();
    };

    try {
        // 3. The reminders let go of the old vault: its schedule, its
        // standalone store and its receipts.
        {
            auto unbinding = peers_->unbindReminders();
            co_await std::move(unbinding);
            if (!self) co_return false;
        }
        // 4. The running round ends (at most 10 s) before every sync stops.
        if (SyncController* sync = peers_->syncController()) {
            try {
                co_await sync->waitForActiveSyncToFinish();
            } catch (const std::exception& e) {
                qWarning().noquote() << "[Sync] waiting for the round before a switch:" << e.what();
            }
            if (!self) co_return false;
            if (SyncController* still = peers_->syncController()) still->stopAllSyncsImmediate();
        }

        // Another app with the vault open is asked about before its password.
        const std::optional<Claim> claim = co_await claimVault(folder);
        if (!self) co_return false;
        if (!claim) {
            finish(false);
            co_return false;
        }
        holdReadOnly(folder, claim->readOnly);

        // 5.
        auto opening = std::make_shared<Opening>();
        opening->folder = folder;
        opening->name = displayNameFor(folder);
        opening->brandNew = isBrandNew(folder);
        opening->fingerprint = fingerprintOf(folder);

        // The old vault's editors, dirty entry, note store and save
        // scheduler write out before anything points at the new vault.
        co_await flushOpenVault();
        if (!self) co_return false;

        // 6.
        std::shared_ptr<EncryptedRepo> previous = repo_;
        std::weak_ptr<bool> alive = alive_;
        EncryptedRepo::PromptPassword prompt = [this, alive, opening](QString reason) {
            if (alive.expired()) return dv::noPassword();
            return askPassword(opening, std::move(reason));
        };
        std::shared_ptr<EncryptedRepo> repo =
            EncryptedRepo::create(prompt, FileService::instance().atomicWriter(), deps_.repoOptions);
        // The open vault stays the one every save reaches until its notes
        // are closed below; the new one is still asking for its password.
        if (previous) EncryptedRepo::setCurrent(previous);

        // 7.
        bool failed = false;
        std::optional<QString> refused;
        std::optional<QString> broken;
        openFailure_.reset();
        try {
            QCoro::Task<void> init = repo->init(folder);
            co_await init;
        } catch (const StateError& e) {
            failed = true;
            refused = e.message();
            if (e.code() != enc_errors::kRefused) openFailure_ = e.message();
        } catch (const std::exception& e) {
            failed = true;
            broken = failureMessage(e);
            openFailure_ = broken;
            qWarning().noquote() << "[Vault] opening failed:" << e.what();
        }
        if (failed) {
            if (!self) co_return false;
            // The kept vault stays the current one, as it was opened.
            holdReadOnly(QString(), false);
            pendingClaim_.reset();
            repo.reset();
            if (previous) EncryptedRepo::setCurrent(previous);
            dv::settle(opening->pending, std::nullopt);
            try {
                QCoro::Task<void> del = keychain().deletePassword(folder);
                co_await del;
            } catch (const std::exception&) {
            }
            if (!self) co_return false;
            if (context().isMounted()) {
                if (refused) {
                    const QString msg = *refused;
                    showSnack(msg.isEmpty() ? bilingual(QStringLiteral("Password error or cancelled, keeping current vault"),
                                                        QStringLiteral("密码错误或已取消，保留当前库"))
                                            : msg);
                } else {
                    // The reason goes with it: a folder that cannot be written says so.
                    showSnack(bilingual(QStringLiteral("Failed to open vault, keeping current"),
                                        QStringLiteral("打开库失败，保留当前库")) +
                              (broken ? QStringLiteral(": ") + *broken : QString()));
                }
            }
            finish(false);
            co_return false;
        }
        if (!self) co_return false;

        // 8.
        const QString password = opening->password.value_or(QString());
        try {
            if (context().pageSettings().wantKeychainFor(folder)) {
                const QString fp = fingerprintOf(folder);
                if (!password.isEmpty() && !fp.isEmpty()) co_await keychain().savePasswordWithFingerprint(folder, fp, password);
            } else {
                co_await keychain().deletePassword(folder);
            }
        } catch (const std::exception&) {
        }
        if (!self) co_return false;
        // 9.
        if (!password.isEmpty()) setSessionPassword(folder, password);
        // 10.
        if (!context().isMounted()) {
            holdReadOnly(QString(), false);
            pendingClaim_.reset();
            finish(false);
            co_return false;
        }
        // 11. What was typed while the new vault opened, and what the closing
        // editors hand on, lands in the old vault before the new one is current.
        co_await flushOpenVault();
        if (!self) co_return false;
        forgetOpenNotes();
        co_await flushClosedNotes();
        if (!self) co_return false;
        {
            auto closing = peers_->closeDerivedServices();
            co_await std::move(closing);
            if (!self) co_return false;
        }
        clearVaultCaches();
        // 12.
        private_files::makeFolders(QDir(folder).filePath(QStringLiteral("notes")));
        EncryptedRepo::setCurrent(repo);
        FileService::instance().injectRepo(repo);
        repo_ = repo;
        opening_ = opening;
        locked_ = false;
        adoptClaim(folder, *claim);
        peers_->setVaultFolder(folder);
        // 13.
        if (!readOnly_) setupBackup(folder, true);
        // 14.
        if (!readOnly_) DiagnosticLog::instance().initFileLog(folder, context().pageSettings().storageLogEnabled);
        // 15.
        co_await scan();
        if (!self) co_return false;
        // A window that only reads the vault leaves its reminders to the app
        // that has it open.
        if (!readOnly_) {
            auto binding = peers_->bindReminders(folder, FileService::instance().hasRepo(), true);
            co_await std::move(binding);
            if (!self) co_return false;
        }
        // 16.
        if (!readOnly_) startHistoryMaintenance(folder);
        // 21.
        if (!readOnly_) cleanupTrashOlderThanDays();
        // 22.
        if (readOnly_) {
            showReadOnlySnack();
        } else if (!silent) {
            showSnack(bilingual(QStringLiteral("Opened vault: "), QStringLiteral("已打开笔记库：")) +
                      QFileInfo(QDir::cleanPath(folder)).fileName());
        }
        // 23.
        co_await recordRecent(folder);
        if (!self) co_return false;
        // 25.
        if (opening->brandNew && context().isMounted()) {
            showSnack(bilingual(QStringLiteral("Encryption enabled ✔"), QStringLiteral("加密已启用 ✔")));
            if (pendingVaultHint_) {
                try {
                    co_await repo->setVaultPasswordHint(pendingVaultHint_);
                } catch (const std::exception& e) {
                    qWarning().noquote() << "[Hint] Failed to save vault hint: " << e.what();
                }
            }
            pendingVaultHint_.reset();
            try {
                const QString key = co_await repo->recoveryKey().setupRecoveryKey();
                if (self && context().isMounted()) {
                    QCoro::Task<bool> shown = deps_.showRecoveryKey(key);
                    // "Later" leaves the key standing as not kept.
                    if (co_await shown) (void)co_await repo->recoveryKey().confirmRecoveryKey(key);
                }
            } catch (const std::exception& e) {
                qWarning().noquote() << "[Recovery] AC1 setup failed: " << e.what();
            }
            if (!self) co_return false;
        }
        // 26.
        refreshOtherVaults();
        feedAutoLock();
        if (!readOnly_) restartSyncAfterSwitch();
        // 27.
        finish(true);
        co_return true;
    } catch (...) {
        if (self) finish(false);
        throw;
    }
}

QCoro::Task<void> HomePageVault::scan() {
    // The library lists the vault's notes and reopens what was open.
    auto scanning = peers_->scanLibrary();
    co_await std::move(scanning);
}

QCoro::Task<void> HomePageVault::recordRecent(QString folder) {
    QPointer<HomePageVault> self = this;
    VaultRegistry& recent = registry();
    try {
        // Putting the vault first among the recent ones is part of this.
        co_await recent.setLastUsed(folder);
        co_await recent.createAndSaveBookmark(folder);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] registry update failed:" << e.what();
    }
    if (!self) co_return;
    co_await refreshRecent();
}

void HomePageVault::setupBackup(const QString& folder, bool opening) {
    std::weak_ptr<bool> alive = alive_;
    auto notify = [this, alive](const QString& message) {
        if (!alive.expired() && context().isMounted()) showSnack(message);
    };
    // The new scheduler is made before the old one goes: a failure leaves
    // automatic backups running as they were.
    std::unique_ptr<BackupScheduler> next;
    try {
        next = deps_.makeBackupScheduler(folder, context().pageSettings(), opening, notify);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Backup] set-up failed:" << e.what();
        // A scheduler of the vault left behind must not go on backing it up.
        if (backupScheduler_ && backupFolder_ != folder) {
            backupScheduler_->dispose();
            backupScheduler_.reset();
            backupFolder_.clear();
        }
        if (context().isMounted()) {
            showSnack(bilingual(QStringLiteral("Backup failed: "), QStringLiteral("备份失败：")) + failureMessage(e));
        }
        return;
    }
    if (backupScheduler_) backupScheduler_->dispose();
    backupScheduler_ = std::move(next);
    backupFolder_ = folder;
}

// ---- Switching and creating ---------------------------------------------------------

void HomePageVault::openVault(const QString& folder) { QCoro::connect(openVaultAt(folder), this, [](bool) {}); }
void HomePageVault::openRecentVault(const QString& folder) {
    QCoro::connect(openRecent(folder), this, [](bool) {});
}

QCoro::Task<bool> HomePageVault::openRecent(QString folder) {
    QPointer<HomePageVault> self = this;
    auto opening = reinitForVault(folder);
    const bool ok = co_await std::move(opening);
    if (self && context().isMounted()) context().requestRebuild();
    co_return ok;
}

void HomePageVault::switchVault() { QCoro::connect(switchOrCreateVault(false), this, [] {}); }
void HomePageVault::createVault() { QCoro::connect(switchOrCreateVault(true), this, [] {}); }
void HomePageVault::createVaultAt(const QString& name, const QString& path) {
    QCoro::connect(createVaultIn(name, path), this, [](bool) {});
}

QCoro::Task<void> HomePageVault::switchOrCreateVault(bool newVault) {
    QPointer<HomePageVault> self = this;
    const QString root = vaultsRoot();
    if (newVault) {
        QCoro::Task<std::optional<CreateVaultResult>> asked = deps_.createDialog(root);
        const std::optional<CreateVaultResult> chosen = co_await asked;
        if (!self || !chosen) co_return;
        co_await createVaultIn(chosen->name, chosen->path);
        co_return;
    }
    if (vaultSwitching_) co_return;
    QStringList recent = co_await registry().listRecent();
    if (!self) co_return;
    QCoro::Task<std::optional<QString>> asked = deps_.openDialog(root, recent);
    const std::optional<QString> chosen = co_await asked;
    if (!self || !chosen || chosen->isEmpty()) co_return;
    co_await openVaultAt(*chosen);
}

QCoro::Task<bool> HomePageVault::openVaultAt(QString folder) {
    QPointer<HomePageVault> self = this;
    if (vaultSwitching_) co_return false;
    QString target = folder;
    const QDir dir(folder);
    if (dir.exists()) {
        const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (entries.size() == 1 && entries.front().isDir() && !entries.front().isSymLink() &&
            QDir(entries.front().absoluteFilePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            target = entries.front().absoluteFilePath();
        }
    }
    // A folder that becomes a vault here is taken back to what it held when
    // that does not end in an open vault.
    std::optional<dv::NewVaultFolder> made;
    if (!dir.exists()) {
        QString error;
        made = dv::makeVaultFolder(folder, &error);
        if (!made) {
            showSnack(dv::createDirectoryFailed(error));
            co_return false;
        }
    } else if (isBrandNew(target)) {
        made = dv::makeVaultFolder(target, nullptr);
    }
    showBrandCanvas(target);
    const bool ok = co_await reinitForVault(target, true);
    if (!self) co_return false;
    if (!ok && made) dv::unmakeVaultFolder(*made);
    if (!ok) {
        // A failure that was not a refused or cancelled password keeps its own message.
        if (!openFailure_) {
            showSnack(bilingual(QStringLiteral("Not switched (cancelled or password incorrect)"),
                                QStringLiteral("未切换（已取消或密码错误）")));
        }
        co_return false;
    }
    if (!context().vaultFolder() || !sameVault(*context().vaultFolder(), target)) {
        showSnack(bilingual(QStringLiteral("Vault switch error: Current vault doesn't match target"),
                            QStringLiteral("切换库出错：当前库与目标不符")));
        co_return false;
    }
    QFile label(vaultLabelPath(target));
    const bool hasLabel = label.open(QIODevice::ReadOnly) && !QString::fromUtf8(label.readAll()).trimmed().isEmpty();
    label.close();
    if (!hasLabel) {
        try {
            writeVaultLabelAsTyped(target, QFileInfo(QDir::cleanPath(target)).fileName());
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Vault] the label was not written:" << e.what();
        }
    }
    showSnack(bilingual(QStringLiteral("Switched to vault: "), QStringLiteral("已切换到库：")) +
              QFileInfo(QDir::cleanPath(target)).fileName());
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<bool> HomePageVault::createVaultIn(QString name, QString path) {
    QPointer<HomePageVault> self = this;
    QString error;
    const std::optional<dv::NewVaultFolder> made = dv::makeVaultFolder(path, &error);
    if (!made) {
        showSnack(dv::createDirectoryFailed(error));
        co_return false;
    }
    const bool brandNew = isBrandNew(path);
    const bool ok = co_await reinitForVault(path, true);
    if (!self) co_return false;
    if (!ok) {
        // Nothing half-made stays behind; a folder that held a vault is left alone.
        if (brandNew) dv::unmakeVaultFolder(*made);
        co_return false;
    }
    try {
        writeVaultLabelAsTyped(path, name);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Vault] the new vault's label was not written:" << e.what();
    }
    showSnack(bilingual(QStringLiteral("Created and opened: "), QStringLiteral("已创建并打开：")) + name);
    Q_EMIT changed();
    co_return true;
}

// ---- Labels and lists ------------------------------------------------------------------

bool HomePageVault::renameVault(const QString& vaultPath, const QString& name) {
    return renameVaultAt(vaultPath, name, QDateTime::fromMSecsSinceEpoch(context().services().clock->nowMs(), Qt::UTC));
}

bool HomePageVault::renameVaultAt(const QString& vaultPath, const QString& name, const QDateTime& when) {
    const QString typed = name.trimmed();
    if (typed.isEmpty()) return false;
    try {
        writeVaultLabel(vaultPath, typed);
        writeVaultLabelMeta(vaultPath, when);
    } catch (const std::exception& e) {
        showSnack(failureMessage(e));
        return false;
    }
    Q_EMIT changed();
    showSnack(bilingual(QStringLiteral("Renamed to \"%1\""), QStringLiteral("已重命名为“%1”")).arg(typed));
    return true;
}

QCoro::Task<void> HomePageVault::promptRenameVaultLabel(QString vaultPath) {
    QPointer<HomePageVault> self = this;
    QCoro::Task<std::optional<QString>> asked = deps_.renameDialog(vaultPath, displayNameFor(vaultPath));
    const std::optional<QString> name = co_await asked;
    if (!self || !name || name->trimmed().isEmpty()) co_return;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(context().services().clock->nowMs(), Qt::UTC);
    if (!renameVaultAt(vaultPath, *name, when)) co_return;
    // The cloud registry carries the name to the other devices; the rename
    // stands locally whatever happens there.
    const QString id = fingerprintOf(vaultPath);
    SyncController* sync = peers_->syncController();
    if (id.isEmpty() || !sync) co_return;
    try {
        co_await sync->registerVaultInCloud(sanitizeVaultDisplayName(*name), when, id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] registering the new name in the cloud failed:" << e.what();
    }
}

void HomePageVault::openSwitcher() { QCoro::connect(showExplorerVaultSwitcherSheet(), this, [] {}); }

QCoro::Task<void> HomePageVault::showExplorerVaultSwitcherSheet() {
    QPointer<HomePageVault> self = this;
    QStringList recent;
    try {
        QCoro::Task<QStringList> listing = registry().listRecent();
        recent = co_await std::move(listing);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] listing recent vaults failed:" << e.what();
    }
    if (!self || !context().isMounted()) co_return;
    const std::optional<QString> open = context().vaultFolder();
    VaultSwitcherInputs in;
    for (const QString& path : std::as_const(recent)) {
        if (!QFileInfo(path).isDir()) continue;
        // Only the very same text is the open vault here.
        if (open && path == *open) continue;
        in.rows << VaultSwitchRow{path, displayNameFor(path), context().pageSettings().requireBiometricFor(path)};
    }
    if (open) {
        in.currentPath = *open;
        in.currentLabel = displayNameFor(*open);
    }
    QCoro::Task<VaultSwitchChoice> shown = deps_.switcherDialog(std::move(in));
    const VaultSwitchChoice choice = co_await shown;
    if (!self || !context().isMounted()) co_return;
    switch (choice.action) {
    case VaultSwitchAction::none:
        break;
    case VaultSwitchAction::open:
        co_await explorerUnlockVault(choice.path);
        break;
    case VaultSwitchAction::fingerprint:
        co_await explorerUnlockVaultWithBiometric(choice.path);
        break;
    case VaultSwitchAction::rename:
        co_await promptRenameVaultLabel(choice.path);
        if (self) context().requestRebuild();
        break;
    case VaultSwitchAction::openFolder:
        deps_.revealFolder(choice.path);
        break;
    case VaultSwitchAction::remove:
        try {
            co_await registry().removeRecent(choice.path);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Vault] removing a recent vault failed:" << e.what();
        }
        if (!self || !context().isMounted()) co_return;
        co_await refreshRecent();
        if (!self || !context().isMounted()) co_return;
        // Shown again so the list reflects the removal.
        co_await showExplorerVaultSwitcherSheet();
        break;
    case VaultSwitchAction::openOther:
        co_await switchOrCreateVault(false);
        break;
    case VaultSwitchAction::newVault:
        co_await switchOrCreateVault(true);
        break;
    }
}

QCoro::Task<void> HomePageVault::refreshOtherVaults() {
    QPointer<HomePageVault> self = this;
    QStringList recent;
    try {
        recent = co_await registry().listRecent();
    } catch (const std::exception&) {
    }
    if (!self || !context().isMounted()) co_return;
    otherVaults_ = otherVaultPaths(recent, context().vaultFolder());
    Q_EMIT changed();
}

QCoro::Task<bool> HomePageVault::explorerUnlockVault(QString vaultPath) {
    if (!QFileInfo(vaultPath).isDir()) {
        showSnack(bilingual(QStringLiteral("Vault directory does not exist"), QStringLiteral("库文件夹不存在")));
        co_return false;
    }
    const bool ok = co_await reinitForVault(vaultPath);
    co_return ok;
}

QCoro::Task<bool> HomePageVault::explorerUnlockVaultWithBiometric(QString vaultPath) {
    QPointer<HomePageVault> self = this;
    if (!QFileInfo(vaultPath).isDir()) {
        showSnack(bilingual(QStringLiteral("Vault directory does not exist"), QStringLiteral("库文件夹不存在")));
        co_return false;
    }
    if (!LocalAuthService::isSupported()) {
        showSnack(bilingual(QStringLiteral("Biometric not supported on this device"), QStringLiteral("此设备不支持生物识别")));
        const bool ok = co_await explorerUnlockVault(vaultPath);
        co_return ok;
    }
    const bool confirmed = co_await LocalAuthService::authenticate(QStringLiteral("Unlock \"%1\"").arg(displayNameFor(vaultPath)));
    if (!self) co_return false;
    if (!confirmed) {
        showSnack(bilingual(QStringLiteral("Biometric authentication failed"), QStringLiteral("生物识别验证失败")));
        co_return false;
    }
    try {
        const std::optional<QString> stored =
            co_await keychain().readPasswordIfFingerprintMatches(vaultPath, fingerprintOf(vaultPath));
        if (self && stored && !stored->isEmpty()) setSessionPassword(vaultPath, *stored);
    } catch (const std::exception&) {
    }
    if (!self) co_return false;
    const bool ok = co_await reinitForVault(vaultPath);
    co_return ok;
}

// ---- Locking --------------------------------------------------------------------------

void HomePageVault::startAutoLockWatchdog() {
    std::weak_ptr<bool> alive = alive_;
    idleCheck_ = context().services().timers->startSingleShot(kIdleCheckEvery, [this, alive] {
        if (alive.expired()) return;
        checkIdle();
        startAutoLockWatchdog();
    });
}

void HomePageVault::settingsChanged(const AppSettings& previous) {
    startNpIdleTimer();
    const AppSettings& s = context().pageSettings();
    const bool backupsChanged =
        previous.backupDir != s.backupDir || previous.backupKeepDays != s.backupKeepDays ||
        previous.backupMaxCount != s.backupMaxCount || previous.backupZipLevel != s.backupZipLevel ||
        previous.backupRetryOnFail != s.backupRetryOnFail || previous.autoBackupEnabled != s.autoBackupEnabled ||
        previous.autoBackupHour != s.autoBackupHour || previous.autoBackupMinute != s.autoBackupMinute ||
        previous.notifyOnBackup != s.notifyOnBackup;
    if (backupsChanged && !locked_ && context().vaultFolder()) setupBackup(*context().vaultFolder(), false);
}

void HomePageVault::startNpIdleTimer() {
    npIdleCheck_.reset();
    // Read once: every tick of this run uses it.
    const qint64 minutes = context().pageSettings().npIdleTimeoutMinutes;
    if (minutes > 0) armNpIdleCheck(minutes);
}

void HomePageVault::armNpIdleCheck(qint64 minutes) {
    std::weak_ptr<bool> alive = alive_;
    npIdleCheck_ = context().services().timers->startSingleShot(kIdleCheckEvery, [this, alive, minutes] {
        if (alive.expired() || !context().isMounted()) return;
        auto keep = std::move(npIdleCheck_);
        const qint64 now = context().services().clock->nowMs();
        if ((now - lastActivityMs_) / 60'000 >= minutes) {
            if (!FileService::instance().sessionCacheEmpty()) {
                peers_->lockAllNotes();
            }
            lastActivityMs_ = now;
        }
        armNpIdleCheck(minutes);
    });
}

void HomePageVault::feedAutoLock() { lastActivityMs_ = context().services().clock->nowMs(); }

void HomePageVault::checkIdle() {
    const qint64 minutes = context().pageSettings().autoLockMinutes;
    if (minutes <= 0 || locked_ || !context().vaultFolder() || vaultSwitching_) return;
    if (context().services().clock->nowMs() - lastActivityMs_ < minutes * 60'000) return;
    lockNow();
}

void HomePageVault::lockNow() { QCoro::connect(lockVault(), this, [] {}); }

QCoro::Task<void> HomePageVault::lockVault() {
    QPointer<HomePageVault> self = this;
    if (locked_ || !context().vaultFolder() || !repo_) co_return;
    const QString folder = *context().vaultFolder();
    // Set first: idle ticks during the flush must not start a second lock.
    locked_ = true;
    co_await flushOpenVault();
    if (!self) co_return;
    forgetOpenNotes();
    co_await flushClosedNotes();
    if (!self || !repo_) co_return;
    FileService::instance().injectRepo(repo_);  // forgets the note passwords
    wipeSessionPassword();
    if (opening_) opening_->password.reset();
    repo_->lock();
    Q_EMIT changed();

    // The vault stays chosen; only its password brings the notes back.
    auto unlockState = std::make_shared<Opening>();
    unlockState->folder = folder;
    unlockState->name = displayNameFor(folder);
    for (;;) {
        std::optional<QString> typed = co_await promptUnlock(unlockState);
        if (!self) co_return;
        if (!typed || typed->trimmed().isEmpty()) {
            // Leaving the unlock form closes the vault; the welcome screen offers it again.
            repo_.reset();
            opening_.reset();
            locked_ = false;
            resetToNoVault();
            Q_EMIT changed();
            co_return;
        }
        const QString password = co_await openingForm(folder, *typed);
        if (!self) co_return;
        // The repository asks its own callback; that answers with this.
        if (opening_) {
            opening_->password = password;
            opening_->passwordAt = context().services().clock->nowMs();
        }
        bool unlocked = true;
        try {
            co_await repo_->ensureUnlocked(enc_errors::reasonUnlock());
        } catch (const std::exception& e) {
            unlocked = false;
            showSnack(failureMessage(e));
        }
        if (!self) co_return;
        if (!unlocked) continue;
        setSessionPassword(folder, password);
        break;
    }
    locked_ = false;
    feedAutoLock();
    co_await scan();
    if (!self) co_return;
    startHistoryMaintenance(folder);
    Q_EMIT changed();
}

// ---- Master password ---------------------------------------------------------------

QCoro::Task<void> HomePageVault::changeMasterPassword(QString oldPassword, QString newPassword) {
    QPointer<HomePageVault> self = this;
    if (!repo_ || !context().vaultFolder()) throw StateError(QStringLiteral("No vault is open"), QStringLiteral("没有打开的库"));
    const QString folder = *context().vaultFolder();
    const QString next = vaultPasswordToStore(newPassword);
    const QString current = co_await openingForm(folder, oldPassword);
    co_await repo_->rotation().changeMasterPassword(current, next);
    if (!self) co_return;
    // The next start must find the new password where it looks.
    try {
        if (context().pageSettings().wantKeychainFor(folder)) {
            const QString fp = fingerprintOf(folder);
            if (fp.isEmpty()) co_await keychain().savePassword(folder, next);
            else co_await keychain().savePasswordWithFingerprint(folder, fp, next);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] keychain update after the password change failed:" << e.what();
    }
    if (!self) co_return;
    const bool taken = sessionPasswordTaken_;
    setSessionPassword(folder, next);
    sessionPasswordTaken_ = taken;
    if (opening_ && sameVault(opening_->folder, folder)) {
        opening_->password = next;
        opening_->passwordAt = context().services().clock->nowMs();
    }
    // Other devices take the new key parameters from the remote.
    if (SyncController* sync = peers_->syncController()) {
        try {
            co_await sync->pushMkJson(folder);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Keyguard] pushMkJson after the password change failed: " << e.what();
        }
    }
}

void HomePageVault::restartSyncAfterSwitch() {
    if (SyncController* sync = peers_->syncController()) sync->setDeferSyncNextRun();
    if (!context().isMounted()) return;
    QPointer<HomePageVault> self(this);
    // After the new vault's first frame; the deferred run then waits its own
    // turn. On the page's timers, as its other waits: on the process's clock
    // it came in the middle of whatever a test did next.
    syncRestart_ = context().services().timers->startSingleShot(std::chrono::milliseconds(50), [self] {
        if (self && self->context().isMounted()) self->peers_->configureSyncSoon();
    });
}

// ---- Trash ---------------------------------------------------------------------------

QCoro::Task<void> HomePageVault::cleanupTrashOlderThanDays(int days) {
    QPointer<HomePageVault> self = this;
    if (!repo_ || !context().vaultFolder()) co_return;
    std::shared_ptr<EncryptedRepo> repo = repo_;
    const qint64 cutoff = context().services().clock->nowMs() - qint64(days) * 24 * 3600 * 1000;
    const QDir trash(QDir(*context().vaultFolder()).filePath(QStringLiteral(".trash")));
    try {
        private_files::makeFolders(trash.path());
        // A move into the trash keeps the file's time, so notes age from
        // their trashing, which their record keeps.
        QList<IndexRecord> trashed = co_await repo->trash().listTrash();
        if (!self) co_return;
        QSet<QString> known;
        for (const IndexRecord& r : trashed) {
            known.insert(r.id);
            if (r.updated < cutoff) {
                QCoro::Task<void> gone = repo->trash().deleteForever(r.id);
                co_await gone;
                if (!self) co_return;
            }
        }
        // Files no record owns age by their own time.
        for (const QFileInfo& e : trash.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (e.isSymLink()) continue;
            const QString id = NoteEntry::idFromFile(e.fileName());
            if (known.contains(id) || known.contains(e.fileName().section(QLatin1Char('.'), 0, 0))) continue;
            if (e.lastModified().toMSecsSinceEpoch() >= cutoff) continue;
            if (e.isDir()) QDir(e.absoluteFilePath()).removeRecursively();
            else QFile::remove(e.absoluteFilePath());
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Trash] clean-up stopped:" << e.what();
    }
}
