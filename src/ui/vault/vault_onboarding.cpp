#include "ui/vault/vault_onboarding.h"

#include "core/vault/vault_folder_checks.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/platform_utils.h"
#include "widgets/dialogs/quick_folder_picker.h"

#include <QtCore/QDir>

namespace tessik::detail_vault_onboarding {

QString join(const QString& parent, const QString& name) {
    if (parent.isEmpty()) return name;
    return QDir(parent).filePath(name);
}

// A check that could not look at the file system says why.
std::optional<QString> checked(std::optional<QString> (*check)(const QString&), const QString& path) {
    try {
        return check(path);
    } catch (const std::exception& e) {
        return failureMessage(e);
    }
}

// The folder the user chose, or nothing when the chooser was cancelled or failed (logged under `tag`).
QCoro::Task<std::optional<QString>> pickFolder(FolderPicker* picker, QString start, const char* tag) {
    FolderPicker& chooser = picker ? *picker : FolderPicker::instance();
    std::optional<QString> chosen;
    try {
        QCoro::Task<std::optional<QString>> pick = chooser.pickFolder(std::move(start));
        chosen = co_await std::move(pick);
    } catch (const std::exception& e) {
        qWarning("[%s] folder chooser failed: %s", tag, e.what());
    }
    co_return chosen;
}

}  // namespace tessik::detail_vault_onboarding

namespace vob = tessik::detail_vault_onboarding;

// ---- Create vault dialog --------------------------------------------------------

QString CreateVaultDialogState::sanitize(const QString& name) {
    QString out = name.trimmed();
    for (QChar& c : out) {
        switch (c.unicode()) {
        case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
            c = u'_';
            break;
        default: break;
        }
    }
    return out;
}

QString CreateVaultDialogState::defaultName() { return dialogText("New Vault", "新笔记库"); }

CreateVaultDialogState::CreateVaultDialogState(QString parentDir, Deps deps, QObject* parent)
    : DialogController(DialogTheme::current(), parent), parentDir_(std::move(parentDir)), deps_(std::move(deps)) {
    sandboxed_ = deps_.sandboxed.value_or(isMacSandbox());
    if (deps_.documentsFolder.isEmpty()) deps_.documentsFolder = realUserDocumentsPath();
    path_ = vob::join(parentDir_, defaultName());
    texts_[QStringLiteral("title")] = dialogText("Create New Vault", "新建笔记库");
    texts_[QStringLiteral("nameLabel")] = dialogText("Vault Name", "库名称");
    texts_[QStringLiteral("nameHint")] = dialogText("e.g. Work Journal, Personal Diary", "例如:工作日志、个人日记");
    texts_[QStringLiteral("nameHelp")] = dialogText("Give your vault a memorable name", "给你的笔记库取个容易记住的名字");
    texts_[QStringLiteral("pathLabel")] = dialogText("Storage Location", "存储位置");
    texts_[QStringLiteral("pathHint")] = QStringLiteral("C:\\Users\\...\\Documents\\TesVaults\\");
    texts_[QStringLiteral("browse")] = dialogText("Browse", "浏览");
    texts_[QStringLiteral("infoEncryption")] = dialogText("Vault uses AES-256 encryption", "笔记库使用 AES-256 加密");
    texts_[QStringLiteral("infoPassword")] =
        dialogText("Vault password protection after creation", "创建后将设置库密码保护");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("create")] = dialogText("Create Vault", "创建笔记库");
}

void CreateVaultDialogState::follow() {
    if (pathEdited_) return;
    const QString sanitized = sanitize(name_);
    path_ = vob::join(pickedParent_.value_or(parentDir_), sanitized.isEmpty() ? defaultName() : sanitized);
}

void CreateVaultDialogState::setName(const QString& text) {
    if (text == name_ || !isOpen()) return;
    name_ = text;
    follow();
    inputChanged();
}

void CreateVaultDialogState::typePath(const QString& text) {
    if (!isOpen()) return;
    if (text == path_ && pathEdited_) return;
    path_ = text;
    pathEdited_ = true;
    inputChanged();
}

void CreateVaultDialogState::inputChanged() {
    // After a refused submit the messages under the fields describe what
    // the fields show now, not what was submitted.
    if (submitted_) validate();
    Q_EMIT changed();
}

void CreateVaultDialogState::validate() {
    const QString path = path_.trimmed();
    nameError_ = name_.trimmed().isEmpty() ? dialogText("Please enter vault name", "请输入库名称") : QString();
    if (path.isEmpty()) {
        pathError_ = dialogText("Please enter storage directory", "请输入存储目录");
    } else {
        pathError_ = vob::checked(&validateNewVaultPath, path).value_or(QString());
    }
}

std::optional<QString> CreateVaultDialogState::pathProblem() const {
    const QString trimmed = path_.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return vob::checked(&validateNewVaultPath, trimmed);
}

bool CreateVaultDialogState::insideSandbox() const {
    return sandboxed_ && isInsideSandboxContainer(path_.trimmed());
}

QString CreateVaultDialogState::pathIcon() const {
    if (path_.trimmed().isEmpty()) return {};
    if (pathProblem()) return QStringLiteral("error");
    if (insideSandbox()) return QStringLiteral("warning");
    return QStringLiteral("ok");
}

QString CreateVaultDialogState::pathIconTooltip() const {
    if (path_.trimmed().isEmpty()) return {};
    if (std::optional<QString> p = pathProblem()) return *p;
    if (insideSandbox()) {
        return dialogText("This location is inside the app sandbox. Data here will be deleted if you remove the app. "
                   "Consider choosing a different location.",
                   "此位置在 App 沙盒内，卸载 App 时数据将被删除。建议选择其他位置。");
    }
    return {};
}

bool CreateVaultDialogState::statusOk() const { return !pathProblem().has_value(); }

QString CreateVaultDialogState::statusText() const {
    if (std::optional<QString> p = pathProblem()) return *p;
    return dialogText("Directory will be created automatically", "目录将自动创建");
}

void CreateVaultDialogState::browse() {
    if (!isOpen()) return;
    auto running = runBrowse(QPointer<CreateVaultDialogState>(this), deps_.picker, path_.trimmed(), false);
}

void CreateVaultDialogState::promptSandboxDirectoryPick() {
    if (!isOpen() || !sandboxed_ || sandboxPrompted_) return;
    sandboxPrompted_ = true;
    auto running = runBrowse(QPointer<CreateVaultDialogState>(this), deps_.picker, deps_.documentsFolder, true);
}

QCoro::Task<void> CreateVaultDialogState::runBrowse(QPointer<CreateVaultDialogState> self, FolderPicker* picker,
                                                    QString start, bool sandboxPrompt) {
    QCoro::Task<std::optional<QString>> pick = vob::pickFolder(picker, std::move(start), "CreateVault");
    const std::optional<QString> chosen = co_await std::move(pick);
    if (!chosen || chosen->isEmpty() || !self || !self->isOpen()) co_return;
    if (sandboxPrompt) {
        // The name keeps moving the path, now within the chosen folder.
        self->pickedParent_ = *chosen;
        const QString sanitized = sanitize(self->name_);
        self->path_ = vob::join(*chosen, sanitized.isEmpty() ? defaultName() : sanitized);
    } else {
        // The vault goes into the chosen folder itself, not below it.
        self->path_ = *chosen;
        self->pathEdited_ = true;
    }
    self->inputChanged();
}

void CreateVaultDialogState::submit() {
    if (!isOpen()) return;
    const QString name = name_.trimmed();
    const QString path = path_.trimmed();
    submitted_ = true;
    validate();
    Q_EMIT changed();
    if (!nameError_.isEmpty() || !pathError_.isEmpty()) return;
    result_ = CreateVaultResult{name, path};
    finish();
}

void CreateVaultDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

QCoro::Task<std::optional<CreateVaultResult>> showCreateVaultDialog(QQuickItem* context, QString parentDir) {
    ensureFolderPicker();
    auto* dialog = new CreateVaultDialogState(std::move(parentDir));
    DialogPresentation how;
    std::optional<CreateVaultResult> r = co_await runDialog<std::optional<CreateVaultResult>>(
        context, dialog, QStringLiteral("ui/vault/CreateVaultDialog.qml"), how, std::nullopt);
    co_return r;
}

// ---- Open vault dialog ----------------------------------------------------------

OpenVaultDialogState::OpenVaultDialogState(QStringList recentVaults, QString initialPath,
                                           std::function<void()> onSyncFromCloud, Deps deps, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      recentVaults_(std::move(recentVaults)),
      deps_(std::move(deps)),
      onSyncFromCloud_(std::move(onSyncFromCloud)),
      path_(std::move(initialPath)) {
    if (!deps_.timers) deps_.timers = TimerSource::system();
    texts_[QStringLiteral("title")] = dialogText("Open Vault", "打开笔记库");
    texts_[QStringLiteral("selectFolder")] = dialogText("Select vault folder", "选择笔记库文件夹");
    texts_[QStringLiteral("fieldHint")] = dialogText("e.g., D:\\Documents\\TessikNotes", "例如：D:\\Documents\\TessikNotes");
    texts_[QStringLiteral("clear")] = dialogText("Clear", "清空");
    texts_[QStringLiteral("browse")] = dialogText("Browse", "浏览");
    texts_[QStringLiteral("recentHeading")] = dialogText("Recently Used", "最近使用");
    texts_[QStringLiteral("cloud")] = dialogText("Sync from Cloud", "从云端同步");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("open")] = dialogText("Open", "打开");
    // Labels are read once, when the dialog opens.
    for (const QString& p : recentVaults_) {
        recent_.append(QVariantMap{{QStringLiteral("path"), p}, {QStringLiteral("label"), readVaultLabel(p)}});
    }
}

void OpenVaultDialogState::setPath(const QString& text) {
    if (text == path_ || !isOpen()) return;
    path_ = text;
    Q_EMIT changed();
}

QString OpenVaultDialogState::statusKind() const {
    const QString trimmed = path_.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("prompt");
    return vob::checked(&validateOpenVaultPath, trimmed) ? QStringLiteral("error") : QStringLiteral("ok");
}

QString OpenVaultDialogState::statusText() const {
    const QString trimmed = path_.trimmed();
    if (trimmed.isEmpty()) {
        return dialogText("Enter path or click \"Browse\" to select, or choose from recent vaults below",
                   "输入路径或点击\"浏览\"选择，也可从下方选择最近使用的库");
    }
    if (std::optional<QString> p = vob::checked(&validateOpenVaultPath, trimmed)) return *p;
    return dialogText("Directory exists, will open as vault", "目录已存在，将作为笔记库打开");
}

void OpenVaultDialogState::browse() {
    if (!isOpen()) return;
    auto running = runBrowse(QPointer<OpenVaultDialogState>(this), deps_.picker, path_.trimmed());
}

QCoro::Task<void> OpenVaultDialogState::runBrowse(QPointer<OpenVaultDialogState> self, FolderPicker* picker,
                                                  QString start) {
    QCoro::Task<std::optional<QString>> pick = vob::pickFolder(picker, std::move(start), "OpenVault");
    const std::optional<QString> chosen = co_await std::move(pick);
    if (!chosen || chosen->isEmpty() || !self || !self->isOpen()) co_return;
    if (!vob::checked(&validateOpenVaultPath, *chosen)) {
        self->closeWith(*chosen);
        co_return;
    }
    // Not a vault root: the status line says why.
    self->setPath(*chosen);
}

void OpenVaultDialogState::tapRecent(int index) {
    if (index < 0 || index >= recentVaults_.size()) return;
    setPath(recentVaults_.at(index));
}

void OpenVaultDialogState::doubleTapRecent(int index) {
    if (!isOpen() || index < 0 || index >= recentVaults_.size()) return;
    closeWith(recentVaults_.at(index));
}

void OpenVaultDialogState::open() {
    if (!isOpen()) return;
    const QString trimmed = path_.trimmed();
    if (trimmed.isEmpty()) return;
    if (std::optional<QString> problem = vob::checked(&validateOpenVaultPath, trimmed)) {
        showSnack(*problem);
        return;
    }
    closeWith(trimmed);
}

void OpenVaultDialogState::cancel() {
    if (!isOpen()) return;
    closeWith(std::nullopt);
}

void OpenVaultDialogState::syncFromCloud() {
    if (!isOpen() || !onSyncFromCloud_) return;
    std::function<void()> then = onSyncFromCloud_;
    closeWith(std::nullopt);
    then();
}

void OpenVaultDialogState::showSnack(const QString& text) {
    snackText_ = text;
    snackTimer_ = deps_.timers->startSingleShot(std::chrono::milliseconds(1500), [this] {
        snackText_.clear();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void OpenVaultDialogState::closeWith(std::optional<QString> path) {
    result_ = std::move(path);
    snackTimer_.reset();
    finish();
}

QCoro::Task<std::optional<QString>> showOpenVaultDialog(QQuickItem* context, QString initialPath,
                                                        std::function<void()> onSyncFromCloud,
                                                        QStringList recentVaults) {
    ensureFolderPicker();
    auto* dialog = new OpenVaultDialogState(std::move(recentVaults), std::move(initialPath), std::move(onSyncFromCloud));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    std::optional<QString> r = co_await runDialog<std::optional<QString>>(
        context, dialog, QStringLiteral("ui/vault/OpenVaultDialog.qml"), how, std::nullopt);
    co_return r;
}

// ---- Welcome screen -------------------------------------------------------------

VaultWelcomeScreenState::VaultWelcomeScreenState(QObject* parent)
    : QObject(parent), theme_(new DialogTheme(DialogTheme::current(), this)) {
    createDialog_ = [](QQuickItem* from, QString root) { return showCreateVaultDialog(from, std::move(root)); };
}

void VaultWelcomeScreenState::setLanguage(const QString& language) {
    if (language_ == language) return;
    language_ = language;
    Q_EMIT textsChanged();
    Q_EMIT changed();
}

QVariantMap VaultWelcomeScreenState::texts() const {
    QVariantMap out;
    out[QStringLiteral("title")] = QStringLiteral("Tessik Notes");
    out[QStringLiteral("tagline")] = dialogText("Simple · Secure · Smart", "简单 · 安心 · 灵犀");
    out[QStringLiteral("recentHeading")] = dialogText("Open Recent Vault", "打开最近笔记库");
    out[QStringLiteral("or")] = dialogText("or", "或者");
    out[QStringLiteral("openOther")] = dialogText("Open Other", "打开其他");
    out[QStringLiteral("createNew")] = dialogText("Create New Vault", "新建笔记库");
    out[QStringLiteral("example")] = dialogText("Open Example Library", "打开示例库");
    out[QStringLiteral("cloud")] = dialogText("Sync from Cloud", "从云端同步");
    out[QStringLiteral("pillar1Title")] = dialogText("Simple", "简单");
    out[QStringLiteral("pillar1Text")] =
        dialogText("Rich Text · Bidirectional Links · Knowledge Graph", "富文本编辑 · 双向链接 · 知识图谱");
    out[QStringLiteral("pillar2Title")] = dialogText("Secure", "安心");
    out[QStringLiteral("pillar2Text")] =
        dialogText("End-to-End Encryption · Offline First · Local Storage", "端到端加密 · 离线优先 · 本地存储");
    out[QStringLiteral("pillar3Title")] = dialogText("Smart", "灵犀");
    out[QStringLiteral("pillar3Text")] = dialogText("AI Assistant · Agent API · Tool Calling", "AI 助手 · Agent API · 工具调用");
    out[QStringLiteral("sandboxNote")] =
        dialogText("Choose a folder to store your notes (e.g. Documents). Data stored outside the app sandbox is safe even "
            "if you remove the app.",
            "请选择一个文件夹来存储笔记（如「文稿」目录）。存储在 App 沙盒之外的数据即使卸载 App 也不会丢失。");
    out[QStringLiteral("getStarted")] = dialogText("Create a vault to get started", "创建笔记库，开始旅程");
    out[QStringLiteral("openExisting")] = dialogText("Open Existing Vault", "打开已有笔记库");
    return out;
}

void VaultWelcomeScreenState::refreshTheme() {
    DialogTheme* old = theme_;
    theme_ = new DialogTheme(DialogTheme::current(), this);
    Q_EMIT themeChanged();
    old->deleteLater();
}

void VaultWelcomeScreenState::setVaultsRoot(const QString& v) {
    if (v == vaultsRoot_) return;
    vaultsRoot_ = v;
    Q_EMIT changed();
}

void VaultWelcomeScreenState::setRecentVaults(const QStringList& v) {
    if (v == recentVaults_) return;
    recentVaults_ = v;
    Q_EMIT changed();
}

void VaultWelcomeScreenState::setCompact(bool v) {
    if (v == compact_) return;
    compact_ = v;
    Q_EMIT changed();
}

void VaultWelcomeScreenState::setExampleAvailable(bool v) {
    if (v == exampleAvailable_) return;
    exampleAvailable_ = v;
    Q_EMIT changed();
}

void VaultWelcomeScreenState::setCloudAvailable(bool v) {
    if (v == cloudAvailable_) return;
    cloudAvailable_ = v;
    Q_EMIT changed();
}

QStringList VaultWelcomeScreenState::listedVaults() const {
    QStringList out;
    for (const QString& p : recentVaults_) {
        if (!p.trimmed().isEmpty()) out << p;
    }
    return out;
}

QVariantList VaultWelcomeScreenState::entries() const {
    QVariantList out;
    for (const QString& p : listedVaults()) {
        out.append(QVariantMap{{QStringLiteral("path"), p}, {QStringLiteral("label"), readVaultLabel(p)}});
    }
    return out;
}

bool VaultWelcomeScreenState::showSandboxNote() const { return firstRun() && sandboxed_.value_or(isMacSandbox()); }

void VaultWelcomeScreenState::syncFromCloud() {
    if (cloudAvailable_) Q_EMIT syncFromCloudRequested();
}

void VaultWelcomeScreenState::openExample() {
    if (exampleAvailable_) Q_EMIT openExampleRequested();
}

void VaultWelcomeScreenState::create(QQuickItem* from) {
    auto running = runCreate(QPointer<VaultWelcomeScreenState>(this), createDialog_, from, vaultsRoot_);
}

QCoro::Task<void> VaultWelcomeScreenState::runCreate(QPointer<VaultWelcomeScreenState> self, CreateDialog dialog,
                                                     QQuickItem* from, QString root) {
    QCoro::Task<std::optional<CreateVaultResult>> ask = dialog(from, std::move(root));
    const std::optional<CreateVaultResult> chosen = co_await std::move(ask);
    if (!chosen || !self) co_return;
    Q_EMIT self->createRequested(chosen->name, chosen->path);
}
