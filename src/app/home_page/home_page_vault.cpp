#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_vault_idle.h"
#include "app/home_page/home_page_vault_session.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_services.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "services/enc_store/encrypted_repo.h"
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
#include "core/vault/vault_registry.h"
#include "foundation/keychain/vault_keychain.h"
#include "models/note_model.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "services/file_service/file_service.h"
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

namespace tessik::detail_home_page_vault {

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
    : HomePagePart(page, QStringLiteral("vault")), peers_(std::move(peers)),
      session_(std::make_unique<HomePageVaultSession>(page.services().clock)) {
    idle_ = std::make_unique<HomePageVaultIdle>(
        page, HomePageVaultIdle::Actions{[this] { return !locked_ && context().vaultFolder() && !vaultSwitching_; },
                                         [this] { lockNow(); }, [this] { peers_->lockAllNotes(); }});
    setDeps({});
    connect(this, &HomePageVault::changed, this, [this] { peers_->screenMayHaveChanged(); });
    connect(&NoteService::instance(), &NoteService::localEdit, this, [this] { refreshMark(); });
}

HomePageVault::~HomePageVault() {
    *alive_ = false;
    session_->wipeSessionPassword();
    VaultOpenMark::release(mark_);
}

// ---- Who has the vault open --------------------------------------------------------------

QCoro::Task<std::optional<HomePageVault::Claim>> HomePageVault::claimVault(QString folder) {
    // Opened again by this window: it keeps what it has; an open of it still
    // under way (a recovery from its password prompt) goes on with its claim.
    if (!claimFolder_.isEmpty() && sameVault(claimFolder_, folder)) co_return Claim{mark_, readOnly_};
    if (pendingClaim_ && sameVault(pendingClaim_->first, folder)) {
        // A copy: co_return moves from what it is given, and the pending
        // claim would be left without its mark.
        const Claim pending = pendingClaim_->second;
        co_return pending;
    }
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


QString HomePageVault::vaultLabel() const {
    const std::optional<QString> dir = context().vaultFolder();
    return dir ? displayNameFor(*dir) : QString();
}

void HomePageVault::initStep(HomeInitStep step) {
    if (step == HomeInitStep::periodicTimers) {
        idle_->startAutoLockWatchdog();
        idle_->startNpIdleTimer();
    }
    if (step == HomeInitStep::keyHandler && qApp) qApp->installEventFilter(idle_.get());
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
        idle_->stop();
    }
    if (step == HomeDisposeStep::backupSyncAndClipboard) {
        if (qApp) qApp->removeEventFilter(idle_.get());
        clipClear_.reset();
        if (context().pageSettings().clearClipboardOnExit) Clipboard::instance().setText(QString());
        if (backupScheduler_) backupScheduler_->dispose();
        backupScheduler_.reset();
        session_->wipeSessionPassword();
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
