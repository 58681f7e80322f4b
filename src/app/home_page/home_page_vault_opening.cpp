#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_vault_idle.h"
#include "app/home_page/home_page_vault_session.h"
#include "app/home_page/home_page_vault_opening.h"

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

namespace tessik::detail_home_page_vault_opening {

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

}  // namespace tessik::detail_home_page_vault_opening

namespace dvopen = tessik::detail_home_page_vault_opening;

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
        if (alive.expired()) return dvopen::noPassword();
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
        dvopen::settle(opening->pending, std::nullopt);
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
    if (opening->password) session_->setSessionPassword(folder, *opening->password);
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
    idle_->feedAutoLock();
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
    if (!opening->launch && newVaultPrompt && session_->heldPasswordFor(folder) &&
        QFileInfo::exists(QDir(folder).filePath(QStringLiteral("mk.json")))) {
        password = session_->heldPasswordFor(folder);
    }
    if (!opening->launch && !newVaultPrompt) {
        const bool demo = co_await DemoVaultInstaller::isInstalledDemo(folder);
        if (demo) {
            password = co_await DemoVaultInstaller::passwordFor(folder, DemoVaultInstaller::kBuiltInPassword);
        }
        if (!self) co_return std::nullopt;
        if (!password) password = session_->heldPasswordFor(folder);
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
        dvopen::settle(pending, std::nullopt);
        if (opening->pending == pending) opening->pending.reset();
        co_return std::nullopt;
    }
    showBrandCanvas(folder);
    peers_->vaultKeyAhead(folder);
    opening->password = password;
    opening->passwordAt = context().services().clock->nowMs();
    dvopen::settle(pending, password);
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
        return dvopen::validateTyped(folder, std::move(password));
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
    session_->clearSessionPasswordFor(folder);
    if (!handed->isEmpty()) session_->setSessionPassword(folder, *handed);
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

namespace {

// A write the note store could not make keeps its save (and says why
// itself); the flush returns all the same.
std::optional<QString> unwrittenSaves() {
    if (!NoteService::instance().hasAnyPendingPrimaryJson()) return std::nullopt;
    return bilingual(QStringLiteral("a note could not be written"), QStringLiteral("有笔记未能写入"));
}

}  // namespace

QCoro::Task<std::optional<QString>> HomePageVault::flushOpenVault() {
    // Late writes of the old vault must land before the new repository
    // becomes current.
    if (!context().vaultFolder()) co_return std::nullopt;
    context().flushAllActiveEditorDrafts();
    try {
        if (peers_->isDirty() && context().currentNote()) co_await context().save(true);
        co_await NoteService::instance().flushAllPrimaryJson();
        co_await peers_->flushSaveScheduler();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] flush before switching failed:" << e.what();
        co_return failureMessage(e);
    }
    co_return unwrittenSaves();
}

QCoro::Task<std::optional<QString>> HomePageVault::flushClosedNotes() {
    // A closing editor hands its last words to the note store, which writes
    // them on its own; they must land before the vault locks or changes.
    try {
        co_await NoteService::instance().flushAllPrimaryJson();
        co_await peers_->flushSaveScheduler();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] flush of the closed notes failed:" << e.what();
        co_return failureMessage(e);
    }
    co_return unwrittenSaves();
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
            if (alive.expired()) return dvopen::noPassword();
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
            dvopen::settle(opening->pending, std::nullopt);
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
        if (!password.isEmpty()) session_->setSessionPassword(folder, password);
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
        idle_->feedAutoLock();
        if (!readOnly_) restartSyncAfterSwitch();
        // 27.
        finish(true);
        co_return true;
    } catch (...) {
        if (self) finish(false);
        throw;
    }
}
