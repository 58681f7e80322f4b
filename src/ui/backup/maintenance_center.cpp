#include "ui/backup/maintenance_center.h"

#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <algorithm>

namespace tessik::detail_maintenance_center {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QString failureText(const std::exception_ptr& failure) { return failureMessage(failure); }

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

}  // namespace tessik::detail_maintenance_center

namespace d = tessik::detail_maintenance_center;

// ---- Texts and figures ------------------------------------------------------

const QStringList& maintenance_center::sectionNames() {
    static const QStringList names{QStringLiteral("security"), QStringLiteral("data"), QStringLiteral("repair"),
                                   QStringLiteral("sync"), QStringLiteral("trash")};
    return names;
}

QString maintenance_center::resolveSection(const std::optional<QString>& name) {
    if (name && sectionNames().contains(*name)) return *name;
    return QStringLiteral("security");
}

QString maintenance_center::sectionLabel(const QString& section) {
    if (section == QLatin1String("security")) return d::tr2("Vault Security", "库安全");
    if (section == QLatin1String("data")) return d::tr2("Data", "数据");
    if (section == QLatin1String("repair")) return d::tr2("Diagnostics & Repair", "诊断与修复");
    if (section == QLatin1String("sync")) return d::tr2("Sync", "同步");
    if (section == QLatin1String("trash")) return d::tr2("Trash", "回收站");
    return d::tr2("Vault Center", "库中心");
}

double maintenance_center::maxWidth(double screenWidth, bool maximized) {
    return maximized ? std::min(screenWidth - 48, 1200.0) : 640;
}

double maintenance_center::maxHeight(double screenHeight, bool maximized) {
    return maximized ? screenHeight - 48 : 520;
}

QString maintenance_center::trashDate(qint64 movedMs, const QDateTime& now) {
    // Elapsed 24-hour periods, truncated towards zero: not calendar days.
    const qint64 days = (now.toMSecsSinceEpoch() - movedMs) / d::kDayMs;
    if (days == 0) return d::tr2("Today", "今天");
    if (days == 1) return d::tr2("Yesterday", "昨天");
    if (days >= 7) {
        const QDate date = QDateTime::fromMSecsSinceEpoch(movedMs).date();
        return QStringLiteral("%1-%2-%3")
            .arg(date.year())
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0'));
    }
    return bilingual(QStringLiteral("%1 days ago").arg(days), QStringLiteral("%1天前").arg(days));
}

QString maintenance_center::trashSubtitle(const TrashItem& item, const QDateTime& now) {
    const QString tags = item.tags.isEmpty() ? d::tr2("No tags", "无标签") : item.tags.join(QStringLiteral(", "));
    return trashDate(item.trashedAtMs, now) + QStringLiteral(" · ") + tags;
}

namespace tessik::detail_maintenance_center {
// Minutes, hours and days elapsed; a moment in the future is "just now".
struct Elapsed {
    qint64 minutes, hours, days;
};
Elapsed elapsedBetween(const QDateTime& at, const QDateTime& now) {
    const qint64 ms = std::max<qint64>(0, now.toMSecsSinceEpoch() - at.toMSecsSinceEpoch());
    return Elapsed{ms / 60000, ms / 3600000, ms / kDayMs};
}
}  // namespace tessik::detail_maintenance_center

QString maintenance_center::syncTime(const QDateTime& at, const QDateTime& now) {
    const d::Elapsed e = d::elapsedBetween(at, now);
    if (e.minutes < 1) return d::tr2("Just now", "刚刚");
    if (e.minutes < 60) return bilingual(QStringLiteral("%1 min ago").arg(e.minutes), QStringLiteral("%1分钟前").arg(e.minutes));
    if (e.hours < 24) return bilingual(QStringLiteral("%1 hours ago").arg(e.hours), QStringLiteral("%1小时前").arg(e.hours));
    return bilingual(QStringLiteral("%1 days ago").arg(e.days), QStringLiteral("%1天前").arg(e.days));
}

QString maintenance_center::activityTime(const QDateTime& at, const QDateTime& now) {
    const d::Elapsed e = d::elapsedBetween(at, now);
    if (e.minutes < 1) return d::tr2("Just now", "刚刚");
    if (e.minutes < 60) return bilingual(QStringLiteral("%1m ago").arg(e.minutes), QStringLiteral("%1分钟前").arg(e.minutes));
    if (e.hours < 24) return bilingual(QStringLiteral("%1h ago").arg(e.hours), QStringLiteral("%1小时前").arg(e.hours));
    const QDateTime local = at.toLocalTime();
    return QStringLiteral("%1/%2 %3")
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

QString maintenance_center::logText(const QList<SyncActivityEntry>& entries, const QDateTime& now) {
    QString out;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        out += activityTime(it->time, now) + QStringLiteral("  [") + sync_activity::typeName(it->type) +
               QStringLiteral("]  ") + it->message + QLatin1Char('\n');
    }
    return out;
}

const QList<int>& maintenance_center::intervalChoices() {
    static const QList<int> choices{60, 120, 300, 900, 1800, 3600};
    return choices;
}

QString maintenance_center::intervalLabel(int seconds) {
    if (seconds == 3600) return d::tr2("Every hour", "每小时");
    const int minutes = seconds / 60;
    return bilingual(minutes == 1 ? QStringLiteral("Every 1 minute") : QStringLiteral("Every %1 minutes").arg(minutes),
                     QStringLiteral("每 %1 分钟").arg(minutes));
}

QString maintenance_center::urlWarning(const QString& url) {
    const QUrl u(url.trimmed());
    if (u.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || u.host().isEmpty()) return {};
    const QString host = u.host().toLower();
    if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")) return {};
    return d::tr2("Unencrypted protocol; use only on local or trusted networks", "非加密协议，仅建议在本地或受信网络使用");
}

// ---- The state ----------------------------------------------------------------

MaintenanceCenterState::MaintenanceCenterState(std::optional<QString> initialSection, MaintenanceCenterValues values,
                                               MaintenanceCenterCallbacks callbacks, QObject* parent)
    : DialogController(DialogTheme::current(), parent), values_(std::move(values)), cb_(std::move(callbacks)),
      section_(maintenance_center::resolveSection(initialSection)) {
    localUnlockMode_ = values_.unlockMode;
    localSyncEnabled_ = values_.syncEnabled;
    localSyncInterval_ = values_.syncIntervalSeconds;
    localSyncReminders_ = values_.syncReminders;
    webdavUrl_ = values_.savedWebdavUrl.value_or(QString());
    webdavUser_ = values_.savedWebdavUser.value_or(QString());
    connect(this, &DialogController::closed, this, [this] {
        forgetSecrets();
        if (pendingAnswer_) answer(false);
    });
}

MaintenanceCenterState::~MaintenanceCenterState() { forgetSecrets(); }

void MaintenanceCenterState::forgetSecrets() {
    // The typed password leaves memory with the dialog.
    webdavPassword_.fill(QLatin1Char(' '));
    webdavPassword_.clear();
}

void MaintenanceCenterState::setValues(MaintenanceCenterValues next) {
    if (next.unlockMode != values_.unlockMode) localUnlockMode_ = next.unlockMode;
    if (next.syncEnabled != values_.syncEnabled) localSyncEnabled_ = next.syncEnabled;
    if (next.syncIntervalSeconds != values_.syncIntervalSeconds) localSyncInterval_ = next.syncIntervalSeconds;
    if (next.syncReminders != values_.syncReminders) localSyncReminders_ = next.syncReminders;
    values_ = std::move(next);
    Q_EMIT valuesChanged();
    Q_EMIT localChanged();
}

bool MaintenanceCenterState::chinese() const { return interfaceIsChinese(); }

QVariantList MaintenanceCenterState::navItems() const {
    static const char* icons[] = {"shield", "storage", "build", "sync", "delete_outline"};
    QVariantList out;
    const QStringList& names = maintenance_center::sectionNames();
    for (int i = 0; i < names.size(); ++i) {
        out << QVariantMap{{QStringLiteral("section"), names[i]},
                           {QStringLiteral("icon"), QLatin1String(icons[i])},
                           {QStringLiteral("label"), maintenance_center::sectionLabel(names[i])}};
    }
    return out;
}

QString MaintenanceCenterState::title() const {
    if (narrow() && showSectionContent_) return maintenance_center::sectionLabel(section_);
    return d::tr2("Vault Center", "库中心");
}

double MaintenanceCenterState::panelMaxWidth() const {
    return maintenance_center::maxWidth(windowWidth(), maximized_);
}

double MaintenanceCenterState::panelMaxHeight() const {
    return maintenance_center::maxHeight(windowHeight(), maximized_);
}

QString MaintenanceCenterState::noteCountText() const {
    return bilingual(QStringLiteral("%1 notes").arg(values_.noteCount), QStringLiteral("%1 篇笔记").arg(values_.noteCount));
}

// The badge shows the stored mode, not the security section's pending choice.
QString MaintenanceCenterState::badgeText() const {
    if (values_.unlockMode == QLatin1String("biometric")) return d::tr2("Biometric", "生物识别");
    if (values_.unlockMode == QLatin1String("trust_device")) return d::tr2("Trusted", "已信任");
    return d::tr2("Password", "密码");
}

QString MaintenanceCenterState::badgeIcon() const {
    if (values_.unlockMode == QLatin1String("biometric")) return QStringLiteral("fingerprint");
    if (values_.unlockMode == QLatin1String("trust_device")) return QStringLiteral("verified_user");
    return QStringLiteral("lock_outline");
}

QString MaintenanceCenterState::badgeTone() const {
    if (values_.unlockMode == QLatin1String("biometric")) return QStringLiteral("primary");
    if (values_.unlockMode == QLatin1String("trust_device")) return QStringLiteral("tertiary");
    return QStringLiteral("muted");
}

bool MaintenanceCenterState::biometricSupported() const {
    try {
        return cb_.biometricSupported && cb_.biometricSupported();
    } catch (const std::exception&) {
        return false;
    }
}

QVariantList MaintenanceCenterState::trashRows() const {
    QVariantList out;
    const QDateTime at = now();
    for (const TrashItem& item : trashItems_) {
        out << QVariantMap{{QStringLiteral("id"), item.id},
                           {QStringLiteral("title"), item.title.isEmpty() ? d::tr2("(Untitled)", "(无标题)") : item.title},
                           {QStringLiteral("subtitle"), maintenance_center::trashSubtitle(item, at)}};
    }
    return out;
}

QString MaintenanceCenterState::syncStatusText() const {
    const QString s = values_.syncStatus.value_or(QString());
    if (values_.syncEnabled) {
        if (s == QLatin1String("syncing")) return d::tr2("Syncing...", "正在同步...");
        if (s == QLatin1String("error")) return d::tr2("Sync Error", "同步出错");
        if (s == QLatin1String("conflict")) return d::tr2("Conflicts to Resolve", "有冲突待解决");
        if (s == QLatin1String("idle")) return d::tr2("Synced", "已同步");
    }
    return d::tr2("Sync Not Enabled", "同步未启用");
}

QString MaintenanceCenterState::syncStatusIcon() const {
    const QString s = values_.syncStatus.value_or(QString());
    if (values_.syncEnabled) {
        if (s == QLatin1String("syncing")) return QStringLiteral("sync");
        if (s == QLatin1String("error")) return QStringLiteral("error_outline");
        if (s == QLatin1String("conflict")) return QStringLiteral("warning_amber");
        if (s == QLatin1String("idle")) return QStringLiteral("cloud_done");
    }
    return QStringLiteral("cloud_off");
}

QString MaintenanceCenterState::syncStatusTone() const {
    const QString s = values_.syncStatus.value_or(QString());
    if (values_.syncEnabled) {
        if (s == QLatin1String("syncing")) return QStringLiteral("primary");
        if (s == QLatin1String("error")) return QStringLiteral("red");
        if (s == QLatin1String("conflict")) return QStringLiteral("orange");
        if (s == QLatin1String("idle")) return QStringLiteral("green");
    }
    return QStringLiteral("muted");
}

QString MaintenanceCenterState::lastSyncText() const {
    if (!values_.lastSyncTime) return {};
    return d::tr2("Last sync: ", "最近同步: ") + maintenance_center::syncTime(*values_.lastSyncTime, now());
}

QString MaintenanceCenterState::accountLabel() const {
    return values_.syncAccountLabel.value_or(QStringLiteral("WebDAV"));
}

int MaintenanceCenterState::intervalIndex() const {
    return int(maintenance_center::intervalChoices().indexOf(localSyncInterval_));
}

QStringList MaintenanceCenterState::intervalLabels() const {
    QStringList out;
    for (int s : maintenance_center::intervalChoices()) out << maintenance_center::intervalLabel(s);
    return out;
}

QVariantList MaintenanceCenterState::activityRows() const {
    QVariantList out;
    const QDateTime at = now();
    static const char* icons[] = {"cloud_upload", "cloud_download", "merge_type", "warning_amber",
                                  "delete_outline", "error_outline", "info_outline", "cloud_done"};
    static const char* tones[] = {"blue", "teal", "purple", "orange", "lightRed", "red", "faint", "green"};
    const QList<SyncActivityEntry>& entries = values_.activityEntries;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const int t = int(it->type);
        out << QVariantMap{{QStringLiteral("icon"), QLatin1String(icons[t])},
                           {QStringLiteral("tone"), QLatin1String(tones[t])},
                           {QStringLiteral("time"), maintenance_center::activityTime(it->time, at)},
                           {QStringLiteral("message"), it->message}};
    }
    return out;
}

void MaintenanceCenterState::setWebdavUrl(const QString& url) {
    if (url == webdavUrl_) return;
    webdavUrl_ = url;
    Q_EMIT formChanged();
}

void MaintenanceCenterState::setWebdavUser(const QString& user) {
    if (user == webdavUser_) return;
    webdavUser_ = user;
    Q_EMIT formChanged();
}

void MaintenanceCenterState::setWebdavPassword(const QString& password) {
    if (password == webdavPassword_) return;
    webdavPassword_ = password;
    Q_EMIT formChanged();
}

QDateTime MaintenanceCenterState::now() const { return cb_.now ? cb_.now() : QDateTime::currentDateTime(); }

void MaintenanceCenterState::snack(const QString& text) const {
    if (cb_.onShowSnackBar) cb_.onShowSnackBar(text);
}

// ---- Frame ----------------------------------------------------------------------

void MaintenanceCenterState::tapNav(const QString& section) {
    if (!maintenance_center::sectionNames().contains(section)) return;
    section_ = section;
    showSectionContent_ = true;
    Q_EMIT frameChanged();
    if (section == QLatin1String("trash") && trashItems_.isEmpty() && !trashLoading_) loadTrash();
}

void MaintenanceCenterState::back() {
    showSectionContent_ = false;
    Q_EMIT frameChanged();
}

void MaintenanceCenterState::toggleMaximized() {
    maximized_ = !maximized_;
    Q_EMIT frameChanged();
}

void MaintenanceCenterState::close() { finish(); }

void MaintenanceCenterState::escapePressed() {
    if (progressOpen_) return;
    if (reportOpen_) return closeReport();
    if (previewOpen_) return closePreview();
    if (!confirmKind_.isEmpty()) return answer(false);
    close();
}

void MaintenanceCenterState::outsideTapped() {
    // A running repair keeps the center until its result is in.
    if (progressOpen_) return;
    close();
}

void MaintenanceCenterState::switchVault() {
    auto next = cb_.onSwitchVault;
    close();
    if (next) next();
}

void MaintenanceCenterState::renameVault() {
    auto next = cb_.onRenameVault;
    close();
    if (next) next();
}

// ---- The question over the content ------------------------------------------------

QCoro::Task<bool> MaintenanceCenterState::ask(QString kind) {
    if (pendingAnswer_) answer(false);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    pendingAnswer_ = promise;
    confirmKind_ = kind;
    restoreAck_ = false;
    Q_EMIT confirmChanged();
    const bool yes = co_await future;
    co_return yes;
}

void MaintenanceCenterState::answer(bool yes) {
    if (!pendingAnswer_) return;
    // The restore goes ahead only once the risk was acknowledged.
    if (yes && confirmKind_ == QLatin1String("restore") && !restoreAck_) return;
    auto promise = std::move(pendingAnswer_);
    pendingAnswer_.reset();
    confirmKind_.clear();
    restoreAck_ = false;
    Q_EMIT confirmChanged();
    promise->addResult(yes);
    promise->finish();
}

void MaintenanceCenterState::toggleRestoreAck() {
    if (confirmKind_ != QLatin1String("restore")) return;
    restoreAck_ = !restoreAck_;
    Q_EMIT confirmChanged();
}

// ---- Security ---------------------------------------------------------------------

void MaintenanceCenterState::changePassword() {
    if (cb_.onChangePassword) cb_.onChangePassword();
}

void MaintenanceCenterState::chooseUnlockMode(const QString& mode) { runUnlockMode(mode); }

QCoro::Task<void> MaintenanceCenterState::runUnlockMode(QString mode) {
    if (mode == localUnlockMode_ || !cb_.onUnlockModeChanged) co_return;
    if (mode == QLatin1String("biometric") && !biometricSupported()) co_return;
    const QString previous = localUnlockMode_;
    localUnlockMode_ = mode;
    Q_EMIT localChanged();
    QPointer<MaintenanceCenterState> self(this);
    bool applied = false;
    try {
        applied = co_await cb_.onUnlockModeChanged(mode);
    } catch (const std::exception&) {
        applied = false;
    }
    if (!self || !isOpen() || applied) co_return;
    localUnlockMode_ = previous;
    Q_EMIT localChanged();
}

// ---- Data and restore --------------------------------------------------------------

void MaintenanceCenterState::backupNow() { runBackupNow(); }

QCoro::Task<void> MaintenanceCenterState::runBackupNow() {
    if (!cb_.onBackupNow) co_return;
    auto report = cb_.onShowSnackBar;
    std::exception_ptr failure;
    QString file;
    try {
        file = co_await cb_.onBackupNow();
    } catch (...) {
        failure = std::current_exception();
    }
    // The message goes to the home page even when the center has closed.
    if (!report) co_return;
    if (failure) {
        report(d::tr2("Backup failed: ", "备份失败：") + d::failureText(failure));
    } else {
        report(d::tr2("Backup complete: ", "备份完成：") + file.section(QLatin1Char('/'), -1));
    }
}

void MaintenanceCenterState::openBackupFolder() {
    if (cb_.onOpenBackupFolder) cb_.onOpenBackupFolder();
}

void MaintenanceCenterState::exportVaultPackage() {
    if (cb_.onExportVaultPackage) cb_.onExportVaultPackage();
}

void MaintenanceCenterState::importVaultPackage() {
    if (cb_.onImportVaultPackage) cb_.onImportVaultPackage();
}

void MaintenanceCenterState::importNotesPackage() {
    if (cb_.onImportNotesPackage) cb_.onImportNotesPackage();
}

void MaintenanceCenterState::restoreBackup() { runRestoreBackup(); }

QCoro::Task<void> MaintenanceCenterState::runRestoreBackup() {
    QPointer<MaintenanceCenterState> self(this);
    const bool yes = co_await ask(QStringLiteral("restore"));
    if (!self || !isOpen() || !yes || !cb_.onRestoreBackup) co_return;
    std::exception_ptr failure;
    bool restored = false;
    try {
        restored = co_await cb_.onRestoreBackup();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isOpen()) co_return;
    if (failure) {
        snack(d::tr2("Operation failed: ", "操作失败: ") + d::failureText(failure));
    } else if (restored) {
        snack(d::tr2("Backup restored successfully", "备份恢复成功"));
    }
}

// ---- Trash ---------------------------------------------------------------------------

void MaintenanceCenterState::refreshTrash() { loadTrash(); }

QCoro::Task<void> MaintenanceCenterState::loadTrash() {
    if (!isOpen() || !cb_.onLoadTrash) co_return;
    trashLoading_ = true;
    Q_EMIT trashChanged();
    QPointer<MaintenanceCenterState> self(this);
    std::exception_ptr failure;
    QList<TrashItem> items;
    try {
        items = co_await cb_.onLoadTrash();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isOpen()) co_return;
    if (!failure) trashItems_ = std::move(items);
    trashLoading_ = false;
    Q_EMIT trashChanged();
    if (failure) snack(d::tr2("Failed to load: ", "加载失败：") + d::failureText(failure));
}

void MaintenanceCenterState::previewTrashItem(const QString& id) { runPreview(id); }

QCoro::Task<void> MaintenanceCenterState::runPreview(QString id) {
    if (!cb_.onPreviewTrashItem) co_return;
    QString title;
    for (const TrashItem& item : trashItems_) {
        if (item.id == id) title = item.title;
    }
    QPointer<MaintenanceCenterState> self(this);
    std::exception_ptr failure;
    std::optional<QString> text;
    try {
        text = co_await cb_.onPreviewTrashItem(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        snack(d::tr2("Preview failed: ", "预览失败：") + d::failureText(failure));
        co_return;
    }
    if (!text) {
        snack(d::tr2("Cancelled or not unlocked, cannot preview", "已取消或未解锁，无法预览"));
        co_return;
    }
    if (!isOpen()) co_return;
    previewTitle_ = title.isEmpty() ? d::tr2("(Untitled)", "(无标题)") : title;
    previewText_ = *text;
    previewOpen_ = true;
    Q_EMIT previewChanged();
}

void MaintenanceCenterState::closePreview() {
    previewOpen_ = false;
    previewText_.clear();
    Q_EMIT previewChanged();
}

void MaintenanceCenterState::restoreTrashItem(const QString& id) { runRestoreItem(id); }

QCoro::Task<void> MaintenanceCenterState::runRestoreItem(QString id) {
    if (!cb_.onRestoreTrashItem) co_return;
    QPointer<MaintenanceCenterState> self(this);
    std::exception_ptr failure;
    try {
        co_await cb_.onRestoreTrashItem(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        snack(d::tr2("Restore failed: ", "恢复失败：") + d::failureText(failure));
        co_return;
    }
    snack(d::tr2("Restored", "已恢复"));
    co_await loadTrash();
}

void MaintenanceCenterState::deleteTrashItem(const QString& id) { runDeleteItem(id); }

QCoro::Task<void> MaintenanceCenterState::runDeleteItem(QString id) {
    QPointer<MaintenanceCenterState> self(this);
    const bool yes = co_await ask(QStringLiteral("delete"));
    if (!self || !yes || !cb_.onDeleteTrashItem) co_return;
    std::exception_ptr failure;
    try {
        co_await cb_.onDeleteTrashItem(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        snack(d::tr2("Operation failed: ", "操作失败: ") + d::failureText(failure));
        co_return;
    }
    snack(d::tr2("Deleted permanently", "已永久删除"));
    co_await loadTrash();
}

void MaintenanceCenterState::emptyTrash() { runEmptyTrash(); }

QCoro::Task<void> MaintenanceCenterState::runEmptyTrash() {
    QPointer<MaintenanceCenterState> self(this);
    const bool yes = co_await ask(QStringLiteral("empty"));
    if (!self || !yes || !cb_.onEmptyTrash) co_return;
    std::exception_ptr failure;
    try {
        co_await cb_.onEmptyTrash();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        snack(d::tr2("Failed to empty trash: ", "清空回收站失败：") + d::failureText(failure));
        co_return;
    }
    snack(d::tr2("Trash emptied", "回收站已清空"));
    co_await loadTrash();
}

// ---- Sync ------------------------------------------------------------------------------

void MaintenanceCenterState::syncNow() {
    if (syncing() || !cb_.onSyncNow) return;
    cb_.onSyncNow();
}

void MaintenanceCenterState::viewConflicts() {
    if (cb_.onViewConflicts) cb_.onViewConflicts();
}

void MaintenanceCenterState::openSyncSettings() {
    if (cb_.onOpenSyncSettings) cb_.onOpenSyncSettings();
}

void MaintenanceCenterState::setSyncEnabled(bool on) {
    localSyncEnabled_ = on;
    Q_EMIT localChanged();
    if (cb_.onSyncEnabledChanged) cb_.onSyncEnabledChanged(on);
}

void MaintenanceCenterState::chooseIntervalIndex(int index) {
    const QList<int>& choices = maintenance_center::intervalChoices();
    if (index < 0 || index >= choices.size()) return;
    localSyncInterval_ = choices[index];
    Q_EMIT localChanged();
    if (cb_.onSyncIntervalChanged) cb_.onSyncIntervalChanged(choices[index]);
}

void MaintenanceCenterState::setSyncReminders(bool on) { runReminders(on); }

QCoro::Task<void> MaintenanceCenterState::runReminders(bool on) {
    if (!localSyncEnabled_) co_return;
    if (on) {
        QPointer<MaintenanceCenterState> self(this);
        const bool yes = co_await ask(QStringLiteral("reminders"));
        if (!self || !yes) co_return;
    }
    localSyncReminders_ = on;
    Q_EMIT localChanged();
    if (cb_.onSyncRemindersChanged) co_await cb_.onSyncRemindersChanged(on);
}

void MaintenanceCenterState::syncFromCloud() {
    if (cb_.onSyncFromCloud) cb_.onSyncFromCloud();
}

void MaintenanceCenterState::testAndConnect() { runTestAndConnect(); }

QCoro::Task<void> MaintenanceCenterState::runTestAndConnect() {
    if (testingConnection_) co_return;
    const QString url = webdavUrl_.trimmed();
    const QString user = webdavUser_.trimmed();
    if (url.isEmpty() || user.isEmpty()) {
        connectError_ = d::tr2("Please fill in URL and username first", "请先填写地址和用户名");
        Q_EMIT formChanged();
        co_return;
    }
    if (!cb_.onTestAndConnect) co_return;
    testingConnection_ = true;
    connectError_.clear();
    Q_EMIT formChanged();
    untrustedSha_.clear();
    const QString password = webdavPassword_;
    QPointer<MaintenanceCenterState> self(this);
    std::exception_ptr failure;
    QByteArray untrusted;
    try {
        co_await cb_.onTestAndConnect(url, user, password);
    } catch (const CertificateNotTrusted& e) {
        failure = std::current_exception();
        untrusted = e.sha256();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) connectError_ = d::failureText(failure);
    untrustedSha_ = untrusted;
    untrustedUrl_ = url;
    testingConnection_ = false;
    Q_EMIT formChanged();
}

QString MaintenanceCenterState::untrustedFingerprint() const {
    QString out;
    const QByteArray hex = untrustedSha_.toUpper();
    for (int i = 0; i + 1 < hex.size(); i += 2) {
        if (!out.isEmpty()) out += QLatin1Char(':');
        out += QString::fromLatin1(hex.mid(i, 2));
    }
    return out;
}

void MaintenanceCenterState::trustCertificate() {
    if (untrustedSha_.isEmpty() || !cb_.onTrustCertificate) return;
    cb_.onTrustCertificate(untrustedUrl_, untrustedSha_);
    untrustedSha_.clear();
    Q_EMIT formChanged();
    testAndConnect();
}

void MaintenanceCenterState::toggleObscurePassword() {
    obscurePassword_ = !obscurePassword_;
    Q_EMIT formChanged();
}

void MaintenanceCenterState::copyLogs() {
    if (values_.activityEntries.isEmpty()) return;
    if (cb_.copyToClipboard) cb_.copyToClipboard(maintenance_center::logText(values_.activityEntries, now()));
    snack(d::tr2("Copied to clipboard", "已复制到剪贴板"));
}

// ---- Presentation -------------------------------------------------------------------------

MaintenanceCenterState* showMaintenanceCenter(QQuickItem* context, std::optional<QString> initialSection,
                                              MaintenanceCenterValues values, MaintenanceCenterCallbacks callbacks) {
    auto* dialog = new MaintenanceCenterState(std::move(initialSection), std::move(values), std::move(callbacks));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 77);
    how.dismissOnOutsideTap = true;
    if (!presentDialog(context, dialog, QStringLiteral("ui/backup/MaintenanceCenterPanel.qml"), how)) {
        delete dialog;
        return nullptr;
    }
    return dialog;
}

// ---- Diagnostics and repair -------------------------------------------------------------

void MaintenanceCenterState::shadeTapped() {
    if (previewOpen_) return closePreview();
    if (reportOpen_) return closeReport();
    // The progress dialog and the repair questions stay until answered.
    if (progressOpen_) return;
    if (confirmKind_ == QLatin1String("repairIndex") || confirmKind_ == QLatin1String("recoverRegistry")) return;
    if (!confirmKind_.isEmpty()) answer(false);
}

bool MaintenanceCenterState::repairShown() const { return isOpen() && section_ == QLatin1String("repair"); }

QString MaintenanceCenterState::confirmTitle() const {
    if (confirmKind_ == QLatin1String("repairIndex")) return d::tr2("Rebuild Index", "重建索引");
    if (confirmKind_ == QLatin1String("recoverRegistry")) return d::tr2("Recover Note Registry", "恢复笔记注册表");
    if (confirmKind_ == QLatin1String("quarantine")) return d::tr2("Confirm Quarantine", "确认隔离");
    return {};
}

QString MaintenanceCenterState::confirmMessage() const {
    if (confirmKind_ == QLatin1String("repairIndex")) {
        return d::tr2("This rebuilds the search index, backlinks, and tag index from your notes. It does not modify any note "
                      "content and can be safely re-run. Continue?",
                      "将根据你的笔记重建搜索索引、反向链接和标签索引。不会修改任何笔记内容，可安全重复执行。是否继续？");
    }
    if (confirmKind_ == QLatin1String("recoverRegistry")) {
        return d::tr2("This rebuilds the note registry from the latest integrity snapshot. A rollback snapshot is saved before "
                      "the change. Use this only if your note list looks wrong. Continue?",
                      "将从最近的完整性快照重建笔记登记。修改前会自动保存可回滚快照。仅在笔记列表显示异常时使用。是否继续？");
    }
    if (confirmKind_ == QLatin1String("quarantine")) {
        const QString n = QString::number(quarantineCount_);
        return bilingual(QStringLiteral("Move ") + n +
                             QStringLiteral(" problematic file(s) to quarantine.\nA backup will be created automatically before repair."),
                         QStringLiteral("将 ") + n + QStringLiteral(" 个问题文件移至隔离区。\n修复前会自动创建备份。"));
    }
    return {};
}

QString MaintenanceCenterState::confirmYesLabel() const {
    if (confirmKind_ == QLatin1String("quarantine")) return d::tr2("Quarantine Problematic Files", "隔离问题文件");
    if (!confirmTitle().isEmpty()) return d::tr2("Continue", "继续");
    return {};
}

template <typename R>
QCoro::Task<std::optional<R>> MaintenanceCenterState::runWithProgress(
    QString text, std::function<QCoro::Task<R>(RepairService::Progress)> action, std::function<QString(QString)> failed) {
    if (!action || progressOpen_) co_return std::nullopt;
    QPointer<MaintenanceCenterState> self(this);
    const quint64 serial = ++progressSerial_;
    progressText_ = std::move(text);
    progressOpen_ = true;
    Q_EMIT progressChanged();
    // Reports after the dialog closed (or after another run began) change nothing.
    RepairService::Progress progress = [self, serial](int done, int total) {
        if (!self || !self->progressOpen_ || self->progressSerial_ != serial) return;
        self->progressText_ = repair_messages::checking(done, total);
        Q_EMIT self->progressChanged();
    };
    std::optional<R> result;
    std::exception_ptr failure;
    try {
        result = co_await action(std::move(progress));
    } catch (...) {
        failure = std::current_exception();
        result.reset();
    }
    if (!self) co_return std::nullopt;
    if (progressOpen_ && progressSerial_ == serial) {
        progressOpen_ = false;
        Q_EMIT progressChanged();
    }
    if (failure) {
        qDebug().noquote() << "[Maintenance] repair action failed:" << d::failureText(failure);
        if (failed && repairShown()) snack(failed(d::failureText(failure)));
    }
    co_return result;
}

void MaintenanceCenterState::repairIndex() { runRepairIndex(); }
void MaintenanceCenterState::recoverRegistry() { runRecoverRegistry(); }
void MaintenanceCenterState::scanNotes() { runScanNotes(); }

void MaintenanceCenterState::rebuildSyncState() {
    if (cb_.onRebuildSyncState) cb_.onRebuildSyncState();
}

void MaintenanceCenterState::checkUnopenableEntries() {
    if (cb_.onCheckUnopenableEntries) cb_.onCheckUnopenableEntries();
}

void MaintenanceCenterState::cleanAttachments() {
    if (cb_.onCleanAttachments) cb_.onCleanAttachments();
}

QCoro::Task<void> MaintenanceCenterState::runRepairIndex() {
    QPointer<MaintenanceCenterState> self(this);
    const bool yes = co_await ask(QStringLiteral("repairIndex"));
    if (!self || !yes || !isOpen()) co_return;
    const std::optional<RepairIndexReport> report =
        co_await runWithProgress<RepairIndexReport>(d::tr2("Rebuilding index...", "正在重建索引..."), cb_.onRepairIndex,
                                                   repair_messages::indexRebuildFailed);
    if (!self || !report || !repairShown()) co_return;
    snack(repair_messages::indexRebuilt(*report));
}

QCoro::Task<void> MaintenanceCenterState::runRecoverRegistry() {
    QPointer<MaintenanceCenterState> self(this);
    const bool yes = co_await ask(QStringLiteral("recoverRegistry"));
    if (!self || !yes || !isOpen()) co_return;
    const std::optional<RepairIndexReport> report =
        co_await runWithProgress<RepairIndexReport>(d::tr2("Rebuilding index...", "正在重建索引..."), cb_.onRecoverRegistry,
                                                   repair_messages::registryRecoveryFailed);
    if (!self || !report || !repairShown()) co_return;
    snack(repair_messages::registryRecovered(*report));
}

QCoro::Task<void> MaintenanceCenterState::runScanNotes() {
    QPointer<MaintenanceCenterState> self(this);
    const std::optional<RepairNoteReport> report =
        co_await runWithProgress<RepairNoteReport>(d::tr2("Reading the note list...", "正在读取笔记列表..."), cb_.onScanNotes,
                                                  repair_messages::scanFailed);
    if (!self || !report || !repairShown()) co_return;
    report_ = *report;
    reportOpen_ = true;
    Q_EMIT reportChanged();
}

void MaintenanceCenterState::closeReport() {
    if (!reportOpen_) return;
    reportOpen_ = false;
    Q_EMIT reportChanged();
}

void MaintenanceCenterState::quarantineFromReport() {
    if (!reportOpen_ || report_.problemCount() == 0) return;
    RepairNoteReport report = report_;
    closeReport();
    runQuarantine(std::move(report));
}

QCoro::Task<void> MaintenanceCenterState::runQuarantine(RepairNoteReport report) {
    QPointer<MaintenanceCenterState> self(this);
    quarantineCount_ = report.problemCount();
    const bool yes = co_await ask(QStringLiteral("quarantine"));
    if (!self || !yes || !repairShown() || !cb_.onQuarantine) co_return;
    std::exception_ptr failure;
    RepairNoteReport done;
    try {
        done = co_await cb_.onQuarantine(std::move(report));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !repairShown()) co_return;
    if (failure) {
        snack(d::tr2("Operation failed: ", "操作失败: ") + d::failureText(failure));
    } else {
        snack(repair_messages::quarantined(done));
    }
}

QVariantList MaintenanceCenterState::reportLines() const {
    QVariantList lines;
    auto line = [&lines](const QString& text, const char* icon, const char* tone) {
        lines << QVariantMap{{QStringLiteral("text"), text},
                             {QStringLiteral("icon"), QString::fromLatin1(icon)},
                             {QStringLiteral("tone"), QString::fromLatin1(tone)}};
    };
    const RepairNoteReport& r = report_;
    if (r.problemCount() == 0) line(d::tr2("All notes are valid", "所有笔记格式正常"), "", "green");
    if (r.validCount() > 0) {
        const QString n = QString::number(r.validCount());
        line(bilingual(n + QStringLiteral(" note(s) are valid"), n + QStringLiteral(" 个笔记格式正常")), "check_circle", "green");
    }
    if (r.legacyCount() > 0) {
        const QString n = QString::number(r.legacyCount());
        line(bilingual(n + QStringLiteral(" legacy note(s) (Markdown only, no action needed)"),
                       n + QStringLiteral(" 个旧格式笔记（仅 Markdown，无需处理）")),
             "history", "bluegrey");
    }
    if (r.skippedNpCount() > 0) {
        const QString n = QString::number(r.skippedNpCount());
        line(bilingual(QStringLiteral("Skipped ") + n + QStringLiteral(" password-locked note(s)"),
                       QStringLiteral("跳过 ") + n + QStringLiteral(" 个加密锁定笔记")),
             "lock", "grey");
    }
    if (r.problemCount() > 0) {
        const QString n = QString::number(r.problemCount());
        line(bilingual(QStringLiteral("Found ") + n + QStringLiteral(" problematic note(s)"),
                       QStringLiteral("发现 ") + n + QStringLiteral(" 个问题笔记")),
             "error", "red");
    }
    return lines;
}

QVariantList MaintenanceCenterState::reportProblems() const {
    QVariantList rows;
    for (const NoteCheckResult& n : report_.results) {
        if (n.status != NoteCheckStatus::invalid && n.status != NoteCheckStatus::unreadable) continue;
        rows << QVariantMap{{QStringLiteral("title"), n.title.isEmpty() ? n.noteId : n.title},
                            {QStringLiteral("issues"), n.issues.join(QStringLiteral("; "))},
                            {QStringLiteral("icon"), n.status == NoteCheckStatus::invalid ? QStringLiteral("error")
                                                                                         : QStringLiteral("broken_image")}};
    }
    return rows;
}
