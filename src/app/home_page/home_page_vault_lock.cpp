#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_vault_idle.h"
#include "app/home_page/home_page_vault_session.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_services.h"
#include "app/home_page/home_page_vault_opening.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/backup/backup_scheduler.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/vault_recovery_key.h"
#include "services/enc_store/vault_trash.h"
#include "services/file_service/image_lru_cache.h"
#include "core/derived/derived_service.h"
#include "services/diagnostics/diagnostic_log.h"
#include "core/ai/chat_history/ai_chat_history_service.h"
#include "core/history/note_history_service.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "core/vault/demo_vault_installer.h"
#include "core/vault/vault_identity.h"
#include "core/vault/vault_password_text.h"
#include "foundation/keychain/vault_keychain.h"
#include "models/note_model.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/file_service/file_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "widgets/dialogs/recovery_key_input_dialog.h"
#include "core/sync/sync_controller.h"
#include "widgets/dialogs/recovery_key_setup_dialog.h"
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

// ---- Locking --------------------------------------------------------------------------

void HomePageVault::settingsChanged(const AppSettings& previous) {
    idle_->startNpIdleTimer();
    const AppSettings& s = context().pageSettings();
    const bool backupsChanged =
        previous.backupDir != s.backupDir || previous.backupKeepDays != s.backupKeepDays ||
        previous.backupMaxCount != s.backupMaxCount || previous.backupZipLevel != s.backupZipLevel ||
        previous.backupRetryOnFail != s.backupRetryOnFail || previous.autoBackupEnabled != s.autoBackupEnabled ||
        previous.autoBackupHour != s.autoBackupHour || previous.autoBackupMinute != s.autoBackupMinute ||
        previous.notifyOnBackup != s.notifyOnBackup;
    if (backupsChanged && !locked_ && context().vaultFolder()) setupBackup(*context().vaultFolder(), false);
}

void HomePageVault::lockNow() { QCoro::connect(lockVault(), this, [] {}); }

QCoro::Task<void> HomePageVault::lockVault() {
    QPointer<HomePageVault> self = this;
    if (locked_ || !context().vaultFolder() || !repo_) co_return;
    const QString folder = *context().vaultFolder();
    // Set first: idle ticks during the flush must not start a second lock.
    locked_ = true;
    // Words that did not reach the vault keep it open: the key must not go
    // while their save still needs it.
    auto keepOpen = [this](const QString& why) {
        locked_ = false;
        idle_->feedAutoLock();
        showSnack(bilingual(QStringLiteral("Not locked, changes are not saved yet: "),
                            QStringLiteral("未锁定，更改尚未保存：")) + why);
        Q_EMIT changed();
    };
    std::optional<QString> unsaved = co_await flushOpenVault();
    if (!self) co_return;
    if (unsaved) {
        keepOpen(*unsaved);
        co_return;
    }
    forgetOpenNotes();
    unsaved = co_await flushClosedNotes();
    if (!self || !repo_) co_return;
    if (unsaved) {
        keepOpen(*unsaved);
        // The notes were closed; the list comes back and the saves retry.
        co_await scan();
        co_return;
    }
    // The index's waiting updates read their notes now, and it saves while
    // the vault can still be written; bound again by the scan after unlock.
    co_await peers_->closeDerivedIndex();
    if (!self || !repo_) co_return;
    FileService::instance().injectRepo(repo_);  // forgets the note passwords
    session_->wipeSessionPassword();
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
        session_->setSessionPassword(folder, password);
        break;
    }
    locked_ = false;
    idle_->feedAutoLock();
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
    session_->replaceSessionPassword(folder, next);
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
