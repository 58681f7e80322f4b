#include "widgets/dialogs/settings_dialog/settings_dialog.h"

#include "core/backup/backup_service.h"
#include "services/diagnostics/diagnostic_log.h"
#include "core/diagnostics/diagnostic_service.h"
#include "foundation/io/atomic_file.h"
#include "platform/file_open_dialog.h"
#include "core/distribution_channel/distribution_channel.h"
#include "platform/folder_picker.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/settings_dialog/ai_pane.h"
#include "widgets/dialogs/settings_dialog/settings_fields.h"
#include "widgets/dialogs/settings_dialog/sync_pane.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>

namespace tessik::detail_settings_dialog {

struct NavEntry {
    const char* section;
    const char* icon;
    const char* en;
    const char* zh;
};

const NavEntry kNav[] = {
    {"security", "lock_outline", "Security", "安全"},
    {"notifications", "notifications_none", "Notifications", "通知"},
    {"backup", "backup", "Backup & Restore", "备份与恢复"},
    {"history", "history", "Note History", "笔记历史"},
    {"sync", "cloud_sync", "Sync (WebDAV)", "同步（WebDAV）"},
    {"editor", "edit", "Editor", "编辑器"},
    {"appearance", "palette", "Appearance & Language", "外观和语言"},
    {"noteKind", "dashboard_customize", "Note Types", "笔记类型"},
    {"extensions", "extension", "Extensions & Tools", "扩展与工具"},
    {"aiSettings", "auto_awesome", "AI Assistant", "AI 助手"},
    {"tagCenter", "label", "Tag Management Center", "标签管理中心"},
    {"helpAndInfo", "help_outline", "Help", "帮助 / Help"},
};

struct KindDefault {
    const char* kind;
    const char* icon;
    const char* en;
    const char* zh;
};

const KindDefault kKinds[] = {
    {"note", "article", "Note", "笔记"},         {"task", "check_circle", "Task", "任务"},
    {"project", "dashboard", "Project", "项目"}, {"meeting", "forum", "Meeting", "会议"},
    {"reference", "book", "Reference", "资料"},  {"journal", "edit_calendar", "Journal", "日志"},
};

}  // namespace tessik::detail_settings_dialog

// ---- settings_center ----------------------------------------------------------

const QStringList& settings_center::sectionNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const auto& e : tessik::detail_settings_dialog::kNav) out << QLatin1String(e.section);
        return out;
    }();
    return names;
}

QString settings_center::resolveInitialSection(const std::optional<QString>& name) {
    if (name && sectionNames().contains(*name)) return *name;
    return QStringLiteral("security");
}

QVariantList settings_center::navItems(bool devMode, bool narrowHome) {
    QVariantList out;
    for (const auto& e : tessik::detail_settings_dialog::kNav) {
        const QString section = QLatin1String(e.section);
        if ((section == QLatin1String("noteKind") || section == QLatin1String("extensions")) && !devMode) continue;
        if (section == QLatin1String("helpAndInfo") && !narrowHome) continue;
        out << QVariantMap{{QStringLiteral("section"), section},
                           {QStringLiteral("icon"), QLatin1String(e.icon)},
                           {QStringLiteral("label"), bilingual(QString::fromUtf8(e.en), QString::fromUtf8(e.zh))}};
    }
    return out;
}

QString settings_center::sectionLabel(const QString& section) {
    for (const auto& e : tessik::detail_settings_dialog::kNav) {
        if (section == QLatin1String(e.section)) return bilingual(QString::fromUtf8(e.en), QString::fromUtf8(e.zh));
    }
    return bilingual(QStringLiteral("Settings"), QStringLiteral("设置中心"));
}

double settings_center::contentMaxWidth(double windowWidth, bool maximized) {
    if (maximized) return std::min(windowWidth - 48, 1280.0);
    return 860;
}

double settings_center::contentMaxHeight(double windowHeight, bool maximized) {
    if (maximized) return windowHeight - 48;
    return 640;
}

QString settings_center::colorToHex(const QColor& color) {
    return QStringLiteral("#%1").arg(color.rgba() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

QColor settings_center::parseHex(const QString& text) {
    QString digits = text;
    const qsizetype hash = digits.indexOf(QLatin1Char('#'));
    if (hash >= 0) digits.remove(hash, 1);
    if (digits.size() == 6) digits.prepend(QStringLiteral("FF"));
    if (digits.size() != 8) return QColor::fromRgba(0xFF6750A4);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok) return QColor::fromRgba(0xFF6750A4);
    return QColor::fromRgba(value);
}

const QList<QRgb>& settings_center::seedSwatches() {
    static const QList<QRgb> swatches{0xFF5B7553, 0xFF6750A4, 0xFF0061A4, 0xFF006E1C, 0xFFBA1A1A,
                                      0xFF7D5700, 0xFF006874, 0xFF984061, 0xFF5D5F5F};
    return swatches;
}

QString settings_center::shortPath(const std::optional<QString>& path, const QString& defaultFolder) {
    if (!path || path->isEmpty()) return bilingual(QStringLiteral("(Default) "), QStringLiteral("(默认) ")) + defaultFolder;
    if (path->size() > 48) return QStringLiteral("…") + path->right(48);
    return *path;
}

// ---- SettingsDialogState -------------------------------------------------------

SettingsDialogState::SettingsDialogState(SettingsDialogInputs inputs, QObject* parent)
    : DialogController(DialogTheme::current(), parent), inputs_(std::move(inputs)) {
    s_ = inputs_.settings;
    currentSection_ = settings_center::resolveInitialSection(inputs_.initialSection);
    themeMode_ = inputs_.themeMode;
    seed_ = inputs_.seedColor;
    hasRecoveryKey_ = inputs_.hasRecoveryKey;
    recoveryKeyConfirmed_ = inputs_.recoveryKeyConfirmed;
    ai_ = new AiPaneState(*this, this);
    connect(this, &SettingsDialogState::settingsChanged, ai_, &AiPaneState::changed);
    sync_ = new SyncPaneState(*this, this);
    connect(this, &SettingsDialogState::settingsChanged, sync_, &SyncPaneState::changed);
    auto refreshing = sync_->refreshPasswordFlag();
    Q_UNUSED(refreshing)
    agentApi_ = new AgentApiPaneState(*this, this);
    connect(this, &SettingsDialogState::settingsChanged, agentApi_, &AgentApiPaneState::changed);
    auto loading = agentApi_->loadTokenFromKeychain();
    Q_UNUSED(loading)
    migration_ = new MigrationPaneState(*this, this);
    materialBackup_ = new MaterialBackupPaneState(*this, inputs_.materialLibrary, {}, this);
    // Only developer mode shows the block; its status is read when it does.
    if (s_.devModeEnabled && inputs_.vaultRoot) migration_->refresh();
}

SettingsDialogState::~SettingsDialogState() = default;

void SettingsDialogState::apply(const AppSettings& next) {
    s_ = next;
    Q_EMIT settingsChanged();
    if (inputs_.onChanged) inputs_.onChanged(next);
    // The language may have changed with it.
    Q_EMIT settingsChanged();
    Q_EMIT sectionChanged();
}

void SettingsDialogState::showSnack(const QString& text, int ms, bool error) {
    if (!isOpen()) return;
    snack_ = text;
    snackError_ = error;
    const quint64 serial = ++snackSerial_;
    Q_EMIT snackChanged();
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(ms, this, [this, alive, serial] {
        if (alive.expired() || serial != snackSerial_) return;
        snack_.clear();
        Q_EMIT snackChanged();
    });
}

void SettingsDialogState::reinitAiService() { ai_->reinitAiService(); }

void SettingsDialogState::embeddingModelChanged(const QString& previous, const QString& next) {
    if (inputs_.onEmbeddingModelChanged) inputs_.onEmbeddingModelChanged(previous, next);
}

void SettingsDialogState::adoptQuietly(const AppSettings& next) {
    s_ = next;
    Q_EMIT settingsChanged();
}

QCoro::Task<void> SettingsDialogState::restartAgentApi() {
    if (inputs_.onRestartAgentApi) co_await inputs_.onRestartAgentApi();
}

QCoro::Task<bool> SettingsDialogState::askAgentApiConsent() {
    if (!inputs_.askAgentApiConsent) co_return false;
    co_return co_await inputs_.askAgentApiConsent();
}

QCoro::Task<void> SettingsDialogState::alert(QString title, QString text) {
    if (inputs_.alert) co_await inputs_.alert(std::move(title), std::move(text));
}

QVariantMap SettingsDialogState::settingsMap() const { return settings_fields::toMap(s_); }

bool SettingsDialogState::chinese() const { return interfaceIsChinese(); }

QVariantList SettingsDialogState::navItemsNow() const {
    return settings_center::navItems(s_.devModeEnabled, inputs_.isNarrowLayout);
}

QString SettingsDialogState::currentSectionLabel() const {
    for (const QVariant& v : navItemsNow()) {
        const QVariantMap entry = v.toMap();
        if (entry.value(QStringLiteral("section")).toString() == currentSection_) {
            return entry.value(QStringLiteral("label")).toString();
        }
    }
    return bilingual(QStringLiteral("Settings"), QStringLiteral("设置中心"));
}

double SettingsDialogState::contentMaxWidth() const {
    return settings_center::contentMaxWidth(windowWidth(), maximized_);
}

double SettingsDialogState::contentMaxHeight() const {
    return settings_center::contentMaxHeight(windowHeight(), maximized_);
}

QVariantList SettingsDialogState::swatches() const {
    QVariantList out;
    for (QRgb rgb : settings_center::seedSwatches()) out << QColor::fromRgba(rgb);
    return out;
}

bool SettingsDialogState::canRelockNotes() const {
    return inputs_.hasCachedNotePasswords && inputs_.hasCachedNotePasswords();
}

QString SettingsDialogState::vaultLabelText() const {
    if (inputs_.vaultLabel) return *inputs_.vaultLabel;
    return bilingual(QStringLiteral("No vault opened"), QStringLiteral("尚未打开任何笔记库"));
}

bool SettingsDialogState::languageLocked() const { return kLanguageLocked(); }

QString SettingsDialogState::backupTimeText() const {
    return QStringLiteral("%1:%2")
        .arg(s_.autoBackupHour, 2, 10, QLatin1Char('0'))
        .arg(s_.autoBackupMinute, 2, 10, QLatin1Char('0'));
}

QString SettingsDialogState::defaultBackupsDir() { return ::defaultBackupsDir(); }

QString SettingsDialogState::backupDirText() const {
    return settings_center::shortPath(s_.backupDir, defaultBackupsDir());
}

void SettingsDialogState::setSection(const QString& section) {
    currentSection_ = section;
    Q_EMIT sectionChanged();
}

void SettingsDialogState::tapNav(const QString& section) {
    if (!settings_center::sectionNames().contains(section)) return;
    // The tag center has no pane: it opens over this dialog, which keeps its section.
    if (section == QLatin1String("tagCenter")) {
        if (inputs_.onOpenTagCenter) inputs_.onOpenTagCenter();
        return;
    }
    currentSection_ = section;
    if (narrow()) mobileSectionOpen_ = true;
    Q_EMIT sectionChanged();
}

void SettingsDialogState::back() {
    mobileSectionOpen_ = false;
    Q_EMIT sectionChanged();
}

void SettingsDialogState::toggleMaximized() {
    maximized_ = !maximized_;
    Q_EMIT sectionChanged();
}

void SettingsDialogState::close() {
    // Work still running sees the dialog gone.
    alive_.reset();
    finish();
}

void SettingsDialogState::closeThen(std::function<void()> next) {
    close();
    // After the dialog has gone, so the destination opens over the page.
    QTimer::singleShot(0, [next = std::move(next)] {
        if (next) next();
    });
}

void SettingsDialogState::set(const QString& field, const QVariant& value) {
    if (std::optional<AppSettings> next = settings_fields::withField(s_, field, value)) {
        apply(*next);
        if (field == QLatin1String("aiEnabled") || field == QLatin1String("aiVisionEnabled")) reinitAiService();
    }
}

void SettingsDialogState::choose(const QString& field, const QVariant& value, bool onlyIfDifferent) {
    if (!value.isValid() || value.isNull()) return;
    if (onlyIfDifferent && settings_fields::toMap(s_).value(field) == value) return;
    set(field, value);
}

bool SettingsDialogState::setIntText(const QString& field, const QString& text, int min) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < min) return false;
    set(field, n);
    return true;
}

void SettingsDialogState::lockAllNotes() {
    if (inputs_.onLockAllNotes) inputs_.onLockAllNotes();
    Q_EMIT settingsChanged();
}

void SettingsDialogState::setupRecoveryKey() {
    auto running = runSetupRecoveryKey();
    Q_UNUSED(running)
}

QCoro::Task<void> SettingsDialogState::runSetupRecoveryKey() {
    std::weak_ptr<bool> alive = alive_;
    if (inputs_.onSetupRecoveryKey) co_await inputs_.onSetupRecoveryKey();
    if (alive.expired()) co_return;
    if (inputs_.recoveryKeyPresent) hasRecoveryKey_ = inputs_.recoveryKeyPresent();
    if (inputs_.recoveryKeyConfirmedNow) recoveryKeyConfirmed_ = inputs_.recoveryKeyConfirmedNow();
    Q_EMIT recoveryKeyChanged();
}

void SettingsDialogState::setBackupTime(int hour, int minute) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return;
    AppSettings next = s_;
    next.autoBackupHour = hour;
    next.autoBackupMinute = minute;
    apply(next);
}

void SettingsDialogState::restoreDefaultBackupDir() {
    AppSettings next = s_;
    next.backupDir.reset();
    apply(next);
}

void SettingsDialogState::pickBackupDir() {
    auto picking = runPickBackupDir();
    Q_UNUSED(picking)
}

QCoro::Task<void> SettingsDialogState::runPickBackupDir() {
    std::weak_ptr<bool> alive = alive_;
    const QString start = s_.backupDir.value_or(defaultBackupsDir());
    std::optional<QString> picked;
    try {
        picked = co_await FolderPicker::instance().pickFolder(start);
    } catch (const std::exception& e) {
        qWarning("[settings] folder picker failed: %s", e.what());
        co_return;
    }
    if (alive.expired() || !picked || picked->trimmed().isEmpty()) co_return;
    AppSettings next = s_;
    next.backupDir = picked->trimmed();
    apply(next);
}

void SettingsDialogState::setStorageLog(bool enabled) {
    set(QStringLiteral("storageLogEnabled"), enabled);
    DiagnosticLog::instance().setFileLogEnabled(enabled);
}

bool SettingsDialogState::canExportDiagnostics() const { return FileOpenDialog::hasInstance(); }

void SettingsDialogState::exportDiagnosticPackage() {
    auto exporting = runExportDiagnostics();
    Q_UNUSED(exporting)
}

QCoro::Task<void> SettingsDialogState::runExportDiagnostics() {
    std::weak_ptr<bool> alive = alive_;
    const auto failed = [this, alive](const QString& why) {
        if (alive.expired()) return;
        showSnack(bilingual(QStringLiteral("Failed to export diagnostic package: "), QStringLiteral("导出诊断包失败: ")) + why,
                  4000, true);
    };
    if (!FileOpenDialog::hasInstance()) co_return;
    std::optional<QString> path;
    try {
        path = co_await FileOpenDialog::instance().pickSaveFile(
            bilingual(QStringLiteral("Export Diagnostic Package"), QStringLiteral("导出诊断包")),
            DiagnosticService::defaultPackageFileName());
    } catch (const std::exception& e) {
        failed(QString::fromUtf8(e.what()));
        co_return;
    }
    if (alive.expired() || !path || path->trimmed().isEmpty()) co_return;
    QString target = path->trimmed();
    // The package is a ZIP whatever the dialog let through.
    if (!target.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) target += QStringLiteral(".zip");
    try {
        const QByteArray bytes = co_await DiagnosticService::instance().buildPackageBytes(inputs_.vaultRoot.value_or(QString()));
        co_await AtomicWriter().write(target, bytes);
    } catch (const std::exception& e) {
        failed(QString::fromUtf8(e.what()));
        co_return;
    }
    if (alive.expired()) co_return;
    showSnack(bilingual(QStringLiteral("Diagnostic package exported. Please send it to "), QStringLiteral("诊断包已导出，请发送至 ")) +
                  kSupportEmail(),
              4000, false);
}

void SettingsDialogState::toggleThemeMode() {
    if (inputs_.onToggleThemeMode) themeMode_ = inputs_.onToggleThemeMode();
    Q_EMIT appearanceChanged();
}

void SettingsDialogState::pickSeed(const QColor& color) {
    seed_ = color;
    if (inputs_.onPickSeed) inputs_.onPickSeed(color);
    Q_EMIT appearanceChanged();
}

void SettingsDialogState::pickCustomColor() {
    auto picking = runPickCustomColor();
    Q_UNUSED(picking)
}

QCoro::Task<void> SettingsDialogState::runPickCustomColor() {
    if (!inputs_.onPickColorHex) co_return;
    std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> chosen = co_await inputs_.onPickColorHex(settings_center::colorToHex(seed_));
    if (alive.expired() || !chosen) co_return;
    pickSeed(settings_center::parseHex(*chosen));
}

bool SettingsDialogState::lightSwatch(const QColor& color) const {
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double l = 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    return l > 0.5;
}

void SettingsDialogState::disableDeveloperMode() {
    AppSettings next = s_;
    next.devModeEnabled = false;
    apply(next);
    setSection(QStringLiteral("security"));
}

void SettingsDialogState::updateKindCustomization(const QString& kind, const QString& en, const QString& zh) {
    AppSettings next = s_;
    const QString e = en.trimmed();
    const QString z = zh.trimmed();
    if (e.isEmpty() && z.isEmpty()) {
        next.kindCustomizations.remove(kind);
    } else {
        KindCustomization c;
        if (!z.isEmpty()) c.displayNameZh = z;
        if (!e.isEmpty()) c.displayNameEn = e;
        next.kindCustomizations.insert(kind, c);
    }
    apply(next);
}

QVariantList SettingsDialogState::kindItems() const {
    namespace d = tessik::detail_settings_dialog;
    QVariantList out;
    const bool zhUi = interfaceIsChinese();
    for (const auto& k : d::kKinds) {
        const QString en = QString::fromUtf8(k.en);
        const QString zhDefault = zhUi ? QString::fromUtf8(k.zh) : en;
        const KindCustomization c = s_.kindCustomizations.value(QLatin1String(k.kind));
        out << QVariantMap{{QStringLiteral("kind"), QLatin1String(k.kind)},
                           {QStringLiteral("icon"), QLatin1String(k.icon)},
                           {QStringLiteral("title"), s_.locale == QLatin1String("zh") ? zhDefault : en},
                           {QStringLiteral("en"), c.displayNameEn.value_or(QString())},
                           {QStringLiteral("zh"), c.displayNameZh.value_or(QString())},
                           {QStringLiteral("hintZh"), zhDefault},
                           {QStringLiteral("hintEn"), en}};
    }
    return out;
}

QString SettingsDialogState::storedKindName(const QString& kind, const QString& language) const {
    const KindCustomization c = s_.kindCustomizations.value(kind);
    const std::optional<QString>& name = language == QLatin1String("zh") ? c.displayNameZh : c.displayNameEn;
    return name.value_or(QString());
}

void SettingsDialogState::openHelpTile(const QString& tile) {
    std::function<void()> next;
    if (tile == QLatin1String("about")) next = inputs_.onShowAbout;
    else if (tile == QLatin1String("userGuide")) next = inputs_.onOpenHelp;
    else if (tile == QLatin1String("shortcuts")) next = inputs_.onShowShortcuts;
    else if (tile == QLatin1String("vaultCenter")) next = inputs_.onOpenMaintenanceCenter;
    closeThen(std::move(next));
}

void SettingsDialogState::openVaultCenter() { closeThen(inputs_.onOpenMaintenanceCenter); }

QCoro::Task<void> showSettingsDialog(QQuickItem* context, SettingsDialogInputs inputs) {
    auto* dialog = new SettingsDialogState(std::move(inputs));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 77);
    how.dismissOnOutsideTap = true;
    std::function<bool()> read = [] { return true; };
    QFuture<bool> future = dialogResult<bool>(dialog, read, false);
    if (!presentDialog(context, dialog, QStringLiteral("widgets/dialogs/settings_dialog/SettingsDialog.qml"), how)) {
        delete dialog;
        co_return;
    }
    co_await future;
}
