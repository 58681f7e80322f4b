// The vault center's repairs as the home page carries them out: the checks
// and repairs of the repair service behind a safety backup, the index
// entries no key of this vault opens, the rebuild of the local sync state
// and the clean-up of attachments no note refers to.
#include "app/home_page/maintenance/home_page_maintenance.h"
#include "app/home_page/home_page_context.h"
#include "app/home_page/maintenance/global_orphan_cleanup.h"
#include "app/home_page/page_snack.h"
#include "core/backup/backup_service.h"
#include "core/sync/sync_controller.h"
#include "core/sync/sync_session_guard.h"
#include "core/sync/sync_state_reset.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_exchange.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace tessik::detail_home_page_repairs {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

StateError noRepository() {
    return StateError(QStringLiteral("FileService not initialized"), QStringLiteral("笔记库尚未打开"));
}

StateError noVault() { return StateError(QStringLiteral("No vault is open"), QStringLiteral("没有打开的笔记库")); }

QString canonPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

ConfirmChoice ok() { return {QStringLiteral("ok"), tr2("OK", "确定"), QStringLiteral("filled")}; }

}  // namespace tessik::detail_home_page_repairs

namespace dhr = tessik::detail_home_page_repairs;

QCoro::Task<QString> HomePageMaintenance::confirm(ConfirmDialogOptions options) {
    if (views_.confirm) {
        const QString chosen = co_await views_.confirm(std::move(options));
        co_return chosen;
    }
    QQuickItem* context = dialogContext();
    if (!context) co_return options.cancelId;
    const QString chosen = co_await showConfirmDialog(context, std::move(options));
    co_return chosen;
}

bool HomePageMaintenance::stillTargetVault(const QString& target) const {
    const std::optional<QString> open = context().vaultFolder();
    return open && dhr::canonPath(*open) == dhr::canonPath(target);
}

QCoro::Task<std::optional<QString>> HomePageMaintenance::safetyBackup() {
    try {
        BackupService service(vaultPath());
        co_await service.createBackup();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Maintenance] safety backup failed:" << e.what();
        co_return failureMessage(e);
    }
    co_return std::nullopt;
}

// ---- Checks and repairs ---------------------------------------------------------------

QCoro::Task<RepairNoteReport> HomePageMaintenance::scanNotes(RepairService::Progress progress) {
    if (!context().vaultFolder()) throw dhr::noVault();
    RepairNoteReport report = co_await RepairService::instance().scanNotes(std::move(progress));
    co_return report;
}

QCoro::Task<RepairNoteReport> HomePageMaintenance::quarantine(RepairNoteReport report) {
    QPointer<HomePageMaintenance> self(this);
    const QString folder = vaultPath();
    if (folder.isEmpty()) throw dhr::noVault();
    const std::optional<QString> backupFailure = co_await safetyBackup();
    RepairNoteReport done = co_await RepairService::instance().quarantineInvalid(folder, std::move(report));
    done.backupFailure = backupFailure;
    if (self) {
        co_await peers_->scanLibrary();
    }
    co_return done;
}

QCoro::Task<RepairIndexReport> HomePageMaintenance::recoverRegistry(RepairService::Progress progress) {
    QPointer<HomePageMaintenance> self(this);
    if (!context().vaultFolder()) throw dhr::noVault();
    const std::optional<QString> backupFailure = co_await safetyBackup();
    RepairIndexReport report = co_await RepairService::instance().recoverRegistry(std::move(progress));
    report.backupFailure = backupFailure;
    if (self && !report.error) {
        co_await peers_->scanLibrary();
    }
    co_return report;
}

QCoro::Task<RepairIndexReport> HomePageMaintenance::repairIndex(RepairService::Progress progress) {
    const QString folder = vaultPath();
    if (folder.isEmpty()) throw dhr::noVault();
    const std::optional<QString> backupFailure = co_await safetyBackup();
    RepairIndexReport report = co_await RepairService::instance().repairIndex(folder, std::move(progress));
    report.backupFailure = backupFailure;
    co_return report;
}

// ---- Index entries this vault cannot open ---------------------------------------------------

QCoro::Task<void> HomePageMaintenance::diagnoseForeignIndexEntries() {
    QPointer<HomePageMaintenance> self(this);
    if (!context().isMounted()) co_return;
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    const QString title = dhr::tr2("Scan Result", "检查结果");
    std::exception_ptr failure;
    VaultIndexExchange::ForeignIndexDiagnosis diagnosis;
    try {
        if (!repo) throw dhr::noRepository();
        diagnosis = co_await repo->indexExchange().diagnoseForeignIndexEntries();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !context().isMounted()) co_return;
    if (failure) {
        co_await alert(title, dhr::tr2("Scan failed: ", "检查失败：") + failureMessage(failure));
        co_return;
    }
    const QString total = QString::number(diagnosis.total);
    if (diagnosis.foreign.isEmpty()) {
        co_await alert(title, bilingual(QStringLiteral("No problem entries found — all ") + total +
                                            QStringLiteral(" entries in this vault are fine."),
                                        QStringLiteral("未发现问题条目——本库全部 ") + total + QStringLiteral(" 个条目均正常。")));
        co_return;
    }
    const int count = int(diagnosis.foreign.size());
    const QString n = QString::number(count);
    ConfirmDialogOptions options;
    options.title = title;
    options.text = bilingual(QStringLiteral("Scanned ") + total + QStringLiteral(" entries; ") + n +
                                 QStringLiteral(" can't be opened (this vault's key can't decrypt them, usually from a sync glitch):"),
                             QStringLiteral("共检查 ") + total + QStringLiteral(" 个条目，其中 ") + n +
                                 QStringLiteral(" 个无法打开（本库密钥无法解密，通常来自同步异常）："));
    QStringList lines;
    for (const VaultIndexExchange::ForeignIndexEntry& e : diagnosis.foreign) {
        lines << QStringLiteral("• ") + (e.title.isEmpty() ? e.id : e.title);
    }
    options.detail = lines.join(QLatin1Char('\n'));
    options.maxWidth = 420;
    options.choices = {{QStringLiteral("remove"), bilingual(QStringLiteral("Remove These Entries (") + n + QStringLiteral(")"),
                                                            QStringLiteral("移除这些条目（") + n + QStringLiteral("）"))},
                       dhr::ok()};
    options.cancelId = QStringLiteral("ok");
    const QString chosen = co_await confirm(std::move(options));
    if (!self || chosen != QLatin1String("remove")) co_return;
    co_await confirmAndPurgeForeignIndexEntries(count);
}

QCoro::Task<void> HomePageMaintenance::confirmAndPurgeForeignIndexEntries(int count) {
    QPointer<HomePageMaintenance> self(this);
    if (!context().isMounted()) co_return;
    const QString n = QString::number(count);
    ConfirmDialogOptions options;
    options.iconName = QStringLiteral("warning_amber");
    options.title = dhr::tr2("Remove these entries? Please proceed carefully", "移除这些条目？请谨慎操作");
    options.text = bilingual(
        QStringLiteral("This will remove ") + n +
            QStringLiteral(" unopenable entries from this vault's note list. They cannot be decrypted with this vault's key and "
                           "have no note file, so no openable note is lost.\n\n\u26A0\uFE0F Please proceed carefully: this "
                           "modifies the vault's note index. A rollback snapshot is saved automatically before the change, but "
                           "if in doubt, back up your vault first. Other vaults and all note files are left untouched."),
        QStringLiteral("将从本库的笔记列表中移除 ") + n +
            QStringLiteral(" 个无法打开的条目。它们无法用本库密钥解密，也没有笔记文件，因此不会丢失任何可打开的笔记。\n\n\u26A0\uFE0F "
                           "请谨慎操作：这会修改本库的笔记索引。修改前会自动保存可回滚快照，如有疑虑，请先备份笔记库。其他笔记库和所有笔记文件不受影响。"));
    options.choices = {{QStringLiteral("cancel"), dhr::tr2("Cancel", "取消")},
                       {QStringLiteral("remove"), dhr::tr2("Remove Entries", "移除条目"), QStringLiteral("danger")}};
    options.dismissOnOutsideTap = false;
    const QString chosen = co_await confirm(std::move(options));
    if (!self || chosen != QLatin1String("remove") || !context().isMounted()) co_return;
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    const QString title = dhr::tr2("Scan Result", "检查结果");
    std::exception_ptr failure;
    int removed = 0;
    try {
        if (!repo) throw dhr::noRepository();
        removed = co_await repo->indexExchange().purgeForeignIndexEntries();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !context().isMounted()) co_return;
    if (failure) {
        co_await alert(title, dhr::tr2("Scan failed: ", "检查失败：") + failureMessage(failure));
        co_return;
    }
    co_await peers_->scanLibrary();
    if (!self || !context().isMounted()) co_return;
    const QString m = QString::number(removed);
    co_await alert(title, bilingual(QStringLiteral("Removed ") + m + QStringLiteral(" entries. The note list is back to normal."),
                                    QStringLiteral("已移除 ") + m + QStringLiteral(" 个条目，笔记列表已恢复正常。")));
}

// ---- The local sync state ---------------------------------------------------------------------

QCoro::Task<void> HomePageMaintenance::resetSyncStateForCurrentVault() {
    QPointer<HomePageMaintenance> self(this);
    if (!context().isMounted() || !context().vaultFolder()) co_return;
    const QString target = *context().vaultFolder();
    ConfirmDialogOptions options;
    options.iconName = QStringLiteral("cloud_sync");
    options.title = dhr::tr2("Rebuild Sync State?", "重建同步状态？");
    options.text = dhr::tr2(
        "Will clear local sync tracking snapshots (base index, etag cache, historical conflict markers, etc.) and trigger a "
        "re-alignment with the cloud.\n\nKept: vault password, notes, note history, cloud association, sync toggle.\nCleared: "
        "sync engine's rebuildable intermediate state.\n\nWarnings:\n• Notes you deleted locally before this rebuild may "
        "reappear from the cloud.\n• Unresolved conflict markers will be cleared (conflict file copies in conflicts/ are "
        "retained).\n• Next sync may produce minor upload/download traffic.",
        "将清除本地同步跟踪快照（基线索引、etag 缓存、历史冲突标记等），并触发与云端的重新对齐。\n\n保留：库密码、笔记、笔记历史、云端关联、同步开关。\n清除：同步引擎可重建的中间状态。\n\n注意：\n• 重建前在本地删除的笔记可能会从云端重新出现。\n• 未解决的冲突标记将被清除（conflicts/ 中的冲突文件副本会保留）。\n• 下次同步可能产生少量上传/下载流量。");
    options.choices = {{QStringLiteral("cancel"), dhr::tr2("Cancel", "取消")},
                       {QStringLiteral("rebuild"), dhr::tr2("Rebuild", "重建"), QStringLiteral("filled")}};
    options.dismissOnOutsideTap = false;
    const QString chosen = co_await confirm(std::move(options));
    if (!self || chosen != QLatin1String("rebuild") || !context().isMounted()) co_return;
    if (!stillTargetVault(target)) {
        context().showSnack(dhr::tr2("Vault changed during rebuild, operation cancelled", "重建期间笔记库已切换，操作已取消"));
        co_return;
    }
    if (sync_) {
        co_await sync_->waitForActiveSyncToFinish();
        if (!self || !context().isMounted() || !stillTargetVault(target)) co_return;
        sync_->stopAllSyncsImmediate();
        if (!self || !context().isMounted() || !stillTargetVault(target)) co_return;
    }
    // Sync was stopped above: every way out starts it again, or says it is stopped.
    auto restart = [](QPointer<HomePageMaintenance> page, QString folder) -> QCoro::Task<bool> {
        if (!page || !page->context().isMounted() || !page->stillTargetVault(folder)) co_return true;
        try {
            if (page->views_.restartSync) {
                co_await page->views_.restartSync();
            } else {
                co_await page->configureSyncForCurrentVault();
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Maintenance] sync restart after the reset failed:" << e.what();
            co_return false;
        }
        co_return true;
    };
    auto stoppedText = [] {
        return dhr::tr2("Sync is stopped: starting it again failed. Please toggle the sync switch off and on again, or "
                        "restart the app.",
                        "同步已停止：重新启动失败。请关闭再打开同步开关，或重启应用。");
    };
    SyncSessionGuard& guard = SyncSessionGuard::instance();
    SyncStateResetResult result;
    std::exception_ptr lockFailure;
    try {
        co_await guard.release(target);
        co_await guard.acquire(target);
    } catch (...) {
        lockFailure = std::current_exception();
    }
    if (lockFailure) {
        // Another process holds the vault's sync lock: nothing was deleted.
        const QString why = failureMessage(lockFailure);
        qWarning().noquote() << "[Maintenance] sync state reset could not take the lock:" << why;
        const bool restarted = co_await restart(self, target);
        if (!self || !context().isMounted()) co_return;
        context().showSnack(bilingual(QStringLiteral("Sync state not rebuilt: ") + why +
                                          QStringLiteral(". Nothing was cleared; try again once that sync has finished."),
                                      QStringLiteral("未重建同步状态：") + why +
                                          QStringLiteral("。未清除任何内容；请在该同步完成后重试。")));
        if (!restarted) context().showSnack(stoppedText());
        co_return;
    }
    std::exception_ptr failure;
    try {
        result = co_await resetSyncState(target);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await guard.release(target);
    if (failure) {
        const QString why = failureMessage(failure);
        qWarning().noquote() << "[Maintenance] sync state reset failed:" << why;
        const bool restarted = co_await restart(self, target);
        if (!self || !context().isMounted()) co_return;
        context().showSnack(bilingual(QStringLiteral("Rebuilding the sync state failed: ") + why +
                                          QStringLiteral(". Try again, or restart the app if it keeps failing."),
                                      QStringLiteral("重建同步状态失败：") + why + QStringLiteral("。请重试，若仍失败请重启应用。")));
        if (!restarted) context().showSnack(stoppedText());
        co_return;
    }
    if (!self || !context().isMounted()) co_return;
    const bool restartFailed = !(co_await restart(self, target));
    if (!self || !context().isMounted()) co_return;
    if (!result.failed.isEmpty()) {
        SnackMessage message;
        const QString cleared = QString::number(result.removed.size());
        const QString failed = QString::number(result.failed.size());
        message.text = bilingual(QStringLiteral("Sync state rebuilt (") + cleared + QStringLiteral(" cleared, ") + failed +
                                     QStringLiteral(" failed)"),
                                 QStringLiteral("同步状态已重建（已清除 ") + cleared + QStringLiteral(" 项，") + failed +
                                     QStringLiteral(" 项失败）"));
        message.actionLabel = dhr::tr2("View Details", "查看详情");
        const QString details = result.failed.join(QLatin1Char('\n'));
        message.onAction = [self, details] {
            if (!self) return;
            QCoro::connect(self->alert(dhr::tr2("Errors during rebuild", "重建时出错"), details), self.data(), [] {});
        };
        context().showSnack(std::move(message));
    } else if (!result.removed.isEmpty()) {
        const QString cleared = QString::number(result.removed.size());
        context().showSnack(bilingual(QStringLiteral("Sync state rebuilt (") + cleared + QStringLiteral(" items cleared)"),
                                   QStringLiteral("同步状态已重建（已清除 ") + cleared + QStringLiteral(" 项）")));
    } else {
        context().showSnack(dhr::tr2("Sync state already clean (nothing to rebuild)", "同步状态已是干净的（无需重建）"));
    }
    if (restartFailed) {
        context().showSnack(dhr::tr2("Sync state cleared, but failed to restart sync. Please toggle the sync switch off and on "
                                "again, or restart the app.",
                                "同步状态已清除，但重新启动同步失败。请关闭再打开同步开关，或重启应用。"));
    }
}

// ---- Attachments no note refers to ------------------------------------------------------------

QCoro::Task<void> HomePageMaintenance::cleanGlobalOrphans() {
    QPointer<HomePageMaintenance> self(this);
    if (!context().vaultFolder()) co_return;
    ConfirmDialogOptions options;
    options.iconName = QStringLiteral("cleaning_services");
    options.title = dhr::tr2("Clean Redundant Attachments", "清理冗余附件");
    options.text = dhr::tr2("Will scan all notes and move unreferenced attachments to .trash.\n\n\u26A0\uFE0F Note: Files with "
                          "special characters may be misidentified. Backup recommended.",
                          "将扫描所有笔记，并把未被引用的附件移到 .trash。\n\n\u26A0\uFE0F 注意：含特殊字符的文件可能被误判，建议先备份。");
    options.choices = {{QStringLiteral("cancel"), dhr::tr2("Cancel", "取消")},
                       {QStringLiteral("start"), dhr::tr2("Start Cleaning", "开始清理"), QStringLiteral("filled")}};
    options.maxWidth = 400;
    const QString chosen = co_await confirm(std::move(options));
    if (!self || chosen != QLatin1String("start") || !context().vaultFolder()) co_return;
    std::shared_ptr<EncryptedRepo> repo = peers_->repo();
    if (!repo) co_return;
    context().showSnack(dhr::tr2("Analyzing attachment references...", "正在分析附件引用..."));
    std::exception_ptr failure;
    OrphanCleanupResult result;
    try {
        // What was typed and every pending save first: a picture just
        // added must be named by its note before the references are read.
        co_await peers_->flushAllPanes();
        co_await NoteService::instance().flushAllPrimaryJsonBarrier();
        result = co_await global_orphans::clean(repo);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        qWarning().noquote() << "[Maintenance] attachment clean-up failed:" << failureMessage(failure);
        context().showSnack(dhr::tr2("Cleanup error, aborted", "清理出错，已中止"));
        co_return;
    }
    qInfo().noquote() << "[Maintenance] attachment clean-up moved" << result.count << "files," << result.bytes << "bytes";
    context().showSnack(global_orphans::summary(result));
}
