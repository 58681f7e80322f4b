#include "ui/sync/cloud_sync_wizard.h"

#include "core/sync/cloud_registry.h"
#include "core/sync/sync_client.h"
#include "core/sync/sync_controller.h"
#include "core/sync/webdav_client.h"
#include "core/vault/vault_folder_checks.h"
#include "core/vault/vault_identity.h"
#include "utils/errors.h"
#include "utils/url_utils.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

namespace tessik::detail_cloud_sync_wizard {

QString t(const char* en, const char* zh) { return dialogText(en, zh); }

QCoro::Task<QList<VaultMetadata>> listServerVaults(QString url, QString user, QString password, QByteArray pin) {
    auto client = std::make_shared<WebDavClient>(SyncController::syncRootOf(url), user, password, pin);
    std::exception_ptr failure;
    QList<VaultMetadata> vaults;
    try {
        // Only a refused account matters here; the answer itself does not.
        const bool exists = co_await client->dirExists(QString());
        Q_UNUSED(exists)
        CloudRegistry registry(client);
        vaults = co_await registry.discoverAllVaults();
    } catch (...) {
        failure = std::current_exception();
    }
    client->close();
    if (failure) std::rethrow_exception(failure);
    co_return vaults;
}

QCoro::Task<std::optional<QString>> pickFolder(FolderPicker* picker, QString start) {
    FolderPicker& chooser = picker ? *picker : FolderPicker::instance();
    std::optional<QString> chosen;
    try {
        QCoro::Task<std::optional<QString>> pick = chooser.pickFolder(std::move(start));
        chosen = co_await std::move(pick);
    } catch (const std::exception& e) {
        qWarning("[CloudSyncWizard] folder chooser failed: %s", e.what());
    }
    co_return chosen;
}

bool isAuthFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AuthRequired&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tessik::detail_cloud_sync_wizard

namespace csw = tessik::detail_cloud_sync_wizard;

CloudSyncWizardState::CloudSyncWizardState(QString parentDir, std::optional<QString> initialPassword,
                                           std::optional<QString> webdavUrl, std::optional<QString> webdavUser,
                                           bool skipCredentialStep, Deps deps, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      parentDir_(std::move(parentDir)),
      skipCredentialStep_(skipCredentialStep),
      deps_(std::move(deps)),
      urlController_(new TextController(this)) {
    if (!deps_.timers) deps_.timers = TimerSource::system();
    if (!deps_.check) deps_.check = &webdav_check::check;
    if (!deps_.listVaults) deps_.listVaults = &csw::listServerVaults;
    if (!deps_.listFolderVaults) deps_.listFolderVaults = &SyncController::readSentinelVaults;
    step_ = skipCredentialStep_ ? 1 : 0;
    urlController_->setText(webdavUrl.value_or(QString()));
    connect(urlController_, &TextController::textChanged, this, &CloudSyncWizardState::changed);
    user_ = webdavUser.value_or(QString());
    password_ = initialPassword.value_or(QString());
    const auto put = [this](const char* key, const char* en, const char* zh) {
        texts_[QString::fromLatin1(key)] = csw::t(en, zh);
    };
    put("title", "Sync from Cloud", "从云端同步");
    put("cancel", "Cancel", "取消");
    put("back", "Back", "上一步");
    put("test", "Test Connection", "测试连接");
    put("next", "Next", "下一步");
    put("start", "Start Sync", "开始同步");
    put("service", "Sync Service", "同步服务");
    put("externalFolder", "External Folder", "外部文件夹");
    put("urlLabel", "WebDAV URL", "WebDAV 地址");
    put("user", "Username", "用户名");
    put("password", "Password", "密码");
    put("passwordNote", "Password is stored in system secure storage, never in plain text",
        "密码保存在系统安全存储区，不会明文存储");
    put("folderNote1", "Select a sync folder (any cloud-synced directory, NAS, USB drive, etc.)",
        "选择同步目录（支持任意云盘映射目录、NAS、U盘等）");
    put("folderNote2", "Supports multi-device sync. Avoid editing the same vault simultaneously.",
        "支持多设备同步。建议避免同时编辑同一库。");
    put("syncFolder", "Sync Folder", "同步目录");
    put("chooseFolder", "Choose Folder", "选择目录");
    put("retry", "Retry", "重试");
    put("noVaults", "No cloud vaults found", "未找到云端笔记库");
    put("noVaultsHint", "Please enable sync on another device first to upload your vault to the cloud",
        "请先在其他设备上启用同步，将笔记库上传到云端");
    put("selectVault", "Select a vault to sync to this device:", "选择要同步到本地的笔记库：");
    put("encrypted", "Encrypted", "加密");
    put("storage", "Storage Location", "存储位置");
    put("selectDirectory", "Select Directory", "选择目录");
    put("autoCreate", "Directory will be created automatically", "目录将自动创建");
    put("trust", "Trust This Certificate", "信任此证书");
    texts_[QStringLiteral("urlHint")] = QStringLiteral("https://dav.example.com/dav/");
    if (skipCredentialStep_) {
        // After the first frame, as the view has just been shown.
        QPointer<CloudSyncWizardState> self(this);
        QMetaObject::invokeMethod(
            this, [self] { if (self) self->loadVaults(); }, Qt::QueuedConnection);
    }
}

CloudSyncWizardState::~CloudSyncWizardState() = default;

void CloudSyncWizardState::setProvider(const QString& p) {
    if (p == provider_ || (p != QLatin1String("webdav") && p != QLatin1String("local_folder"))) return;
    provider_ = p;
    Q_EMIT changed();
}

void CloudSyncWizardState::setUrl(const QString& v) { urlController_->setText(v); }

void CloudSyncWizardState::setExternalFolder(const QString& v) {
    if (v == externalFolder_) return;
    externalFolder_ = v;
    error_.reset();
    Q_EMIT changed();
}

void CloudSyncWizardState::browseExternalFolder() {
    if (!isOpen()) return;
    QPointer<CloudSyncWizardState> self(this);
    auto run = [](QPointer<CloudSyncWizardState> self, FolderPicker* picker, QString start) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> pick = csw::pickFolder(picker, std::move(start));
        const std::optional<QString> chosen = co_await std::move(pick);
        if (!chosen || chosen->isEmpty() || !self || !self->isOpen()) co_return;
        self->setExternalFolder(*chosen);
    };
    auto running = run(self, deps_.picker, externalFolder_.trimmed());
    Q_UNUSED(running)
}

bool CloudSyncWizardState::readFolderVaults(std::optional<QString>& error) {
    const QString folder = QDir::cleanPath(externalFolder_.trimmed());
    if (externalFolder_.trimmed().isEmpty()) {
        error = csw::t("Please choose the sync folder", "请选择同步目录");
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        error = csw::t("The folder does not exist: ", "目录不存在：") + folder;
        return false;
    }
    vaults_ = deps_.listFolderVaults(folder);
    return true;
}

void CloudSyncWizardState::setUser(const QString& v) {
    if (v == user_) return;
    user_ = v;
    Q_EMIT changed();
}

void CloudSyncWizardState::setPassword(const QString& v) {
    if (v == password_) return;
    password_ = v;
    Q_EMIT changed();
}

void CloudSyncWizardState::toggleObscurePassword() {
    obscurePassword_ = !obscurePassword_;
    Q_EMIT changed();
}

void CloudSyncWizardState::setLocalPath(const QString& v) {
    if (v == localPath_) return;
    localPath_ = v;
    validatePath();
    Q_EMIT changed();
}

QVariantList CloudSyncWizardState::vaultsForView() const {
    QVariantList out;
    if (!vaults_) return out;
    for (const VaultMetadata& v : *vaults_) {
        out << QVariantMap{{QStringLiteral("vaultId"), v.vaultId},
                           {QStringLiteral("displayName"), v.displayName},
                           {QStringLiteral("encrypted"), v.isEncrypted},
                           {QStringLiteral("device"), v.lastSyncDeviceName.value_or(QString())},
                           {QStringLiteral("selected"), selected_ && selected_->vaultId == v.vaultId}};
    }
    return out;
}

QString CloudSyncWizardState::folderNameFor(const QString& displayName) {
    // A server's name must never step out of, or be, the parent folder.
    const QString cleaned = sanitizeVaultDisplayName(displayName);
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String("..")) return QStringLiteral("Vault");
    return cleaned;
}

QString CloudSyncWizardState::banner() const {
    const QString name = selected_ ? selected_->displayName : QString();
    return bilingual(QStringLiteral("Sync \"") + name + QStringLiteral("\" to local"),
                     QStringLiteral("同步「") + name + QStringLiteral("」到本地"));
}

QString CloudSyncWizardState::sanitizedUrl() {
    const SanitizedUrl s = sanitizeFullwidthUrl(url().trimmed());
    if (s.changed) {
        urlController_->setText(s.text);
        showSnack(csw::t("Auto-corrected fullwidth characters in URL", "已自动修正 URL 中的全角符号"));
        Q_EMIT changed();
    }
    return s.text;
}

QByteArray CloudSyncWizardState::pinFor(const QString& url) const {
    return deps_.pinFor ? deps_.pinFor(SyncController::normalizeBaseUrl(url)) : QByteArray();
}

void CloudSyncWizardState::testAndProceed() {
    if (!isOpen() || testing_) return;
    auto running = runTest();
    Q_UNUSED(running)
}

QCoro::Task<void> CloudSyncWizardState::runTest() {
    if (provider_ == QLatin1String("local_folder")) {
        // Nothing to test: the folder's own registry names its vaults.
        error_.reset();
        if (readFolderVaults(error_)) {
            selected_.reset();
            step_ = 1;
        }
        Q_EMIT changed();
        co_return;
    }
    const QString url = sanitizedUrl();
    const QString user = user_.trimmed();
    const QString password = password_;
    if (url.isEmpty() || user.isEmpty() || password.isEmpty()) {
        error_ = csw::t("Please fill in all fields", "请填写所有字段");
        Q_EMIT changed();
        co_return;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.authority().isEmpty()) {
        error_ = csw::t("Invalid URL format, please check your input", "URL 格式无效，请检查输入");
        Q_EMIT changed();
        co_return;
    }
    testing_ = true;
    error_.reset();
    untrusted_.clear();
    Q_EMIT changed();
    QPointer<CloudSyncWizardState> self(this);
    const QByteArray pin = pinFor(url);
    std::exception_ptr failure;
    WebDavCheck checked;
    QList<VaultMetadata> found;
    try {
        checked = co_await deps_.check(url, user, password, pin);
        if (checked.outcome == WebDavCheck::Outcome::ok) found = co_await deps_.listVaults(url, user, password, pin);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->isOpen()) co_return;
    testing_ = false;
    if (failure) {
        error_ = csw::isAuthFailure(failure)
                     ? csw::t("Authentication failed. Please check username and password", "认证失败，请检查用户名和密码")
                     : csw::t("Connection failed: ", "连接失败: ") + failureMessage(failure);
    } else if (checked.outcome == WebDavCheck::Outcome::authFailed) {
        error_ = csw::t("Authentication failed. Please check username and password", "认证失败，请检查用户名和密码");
    } else if (checked.outcome == WebDavCheck::Outcome::untrustedCertificate) {
        // Never ignored: the user compares the fingerprint and pins it.
        error_ = csw::t("The server's certificate is not trusted. Check its fingerprint below with the server's owner "
                        "before you trust it.",
                        "服务器证书不受信任。信任前请与服务器管理员核对下方的指纹。");
        untrusted_ = webdav_check::groupedFingerprint(checked.certSha256);
        untrustedUrl_ = url;
        untrustedSha_ = checked.certSha256;
    } else if (checked.outcome != WebDavCheck::Outcome::ok) {
        error_ = csw::t("Connection failed: ", "连接失败: ") + checked.detail;
    } else {
        vaults_ = found;
        step_ = 1;
    }
    Q_EMIT changed();
}

void CloudSyncWizardState::trustCertificate() {
    if (!isOpen() || untrustedSha_.isEmpty()) return;
    if (deps_.trustCertificate) deps_.trustCertificate(SyncController::normalizeBaseUrl(untrustedUrl_), untrustedSha_);
    untrusted_.clear();
    untrustedSha_.clear();
    error_.reset();
    Q_EMIT changed();
    testAndProceed();
}

void CloudSyncWizardState::loadVaults() {
    if (!isOpen() || loadingVaults_) return;
    auto running = runLoad();
    Q_UNUSED(running)
}

QCoro::Task<void> CloudSyncWizardState::runLoad() {
    if (provider_ == QLatin1String("local_folder")) {
        vaultsError_.reset();
        readFolderVaults(vaultsError_);
        Q_EMIT changed();
        co_return;
    }
    const QString url = sanitizedUrl();
    const QString user = user_.trimmed();
    const QString password = password_;
    if (url.isEmpty() || user.isEmpty() || password.isEmpty()) {
        vaultsError_ = csw::t("Please fill in all fields", "请填写所有字段");
        loadingVaults_ = false;
        Q_EMIT changed();
        co_return;
    }
    loadingVaults_ = true;
    vaultsError_.reset();
    Q_EMIT changed();
    QPointer<CloudSyncWizardState> self(this);
    std::exception_ptr failure;
    QList<VaultMetadata> found;
    try {
        found = co_await deps_.listVaults(url, user, password, pinFor(url));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->isOpen()) co_return;
    loadingVaults_ = false;
    if (failure) {
        vaultsError_ = failureMessage(failure);
    } else {
        vaults_ = found;
    }
    Q_EMIT changed();
}

void CloudSyncWizardState::selectVault(const QString& vaultId) {
    if (!isOpen() || !vaults_) return;
    for (const VaultMetadata& v : *vaults_) {
        if (v.vaultId == vaultId) {
            selected_ = v;
            Q_EMIT changed();
            return;
        }
    }
}

void CloudSyncWizardState::next() {
    if (!isOpen() || step_ != 1 || !selected_) return;
    localPath_ = QDir(parentDir_).filePath(folderNameFor(selected_->displayName));
    pathError_.reset();
    step_ = 2;
    Q_EMIT changed();
}

void CloudSyncWizardState::back() {
    if (!isOpen() || leftIsCancel()) return;
    --step_;
    Q_EMIT changed();
}

void CloudSyncWizardState::browse() {
    if (!isOpen()) return;
    auto running = runBrowse(QPointer<CloudSyncWizardState>(this), deps_.picker, localPath_.trimmed());
    Q_UNUSED(running)
}

QCoro::Task<void> CloudSyncWizardState::runBrowse(QPointer<CloudSyncWizardState> self, FolderPicker* picker, QString start) {
    QCoro::Task<std::optional<QString>> pick = csw::pickFolder(picker, std::move(start));
    const std::optional<QString> chosen = co_await std::move(pick);
    if (!chosen || chosen->isEmpty() || !self || !self->isOpen()) co_return;
    self->localPath_ = *chosen;
    self->validatePath();
    Q_EMIT self->changed();
}

void CloudSyncWizardState::validatePath() {
    const QString trimmed = localPath_.trimmed();
    if (trimmed.isEmpty()) {
        pathError_.reset();
        return;
    }
    try {
        pathError_ = validateCreateVaultPath(trimmed);
    } catch (const std::exception& e) {
        pathError_ = failureMessage(e);
    }
    if (pathError_ || provider_ != QLatin1String("local_folder") || externalFolder_.trimmed().isEmpty()) return;
    // A vault inside the sync folder would be synced as one of its files.
    const QString root = QDir::cleanPath(QFileInfo(externalFolder_.trimmed()).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(trimmed).absoluteFilePath());
    if (path == root || path.startsWith(root + QLatin1Char('/'))) {
        pathError_ = csw::t("Choose a folder outside the sync folder", "请选择同步目录之外的位置");
    }
}

void CloudSyncWizardState::startSync() {
    if (!isOpen()) return;
    const QString path = localPath_.trimmed();
    if (path.isEmpty() || !selected_) return;
    validatePath();
    if (pathError_) {
        Q_EMIT changed();
        return;
    }
    CloudSyncWizardResult r;
    r.provider = provider_;
    if (provider_ == QLatin1String("local_folder")) r.externalFolder = QDir::cleanPath(externalFolder_.trimmed());
    r.url = sanitizedUrl();
    r.username = user_.trimmed();
    r.password = password_;
    r.vault = *selected_;
    r.localPath = path;
    result_ = std::move(r);
    snackTimer_.reset();
    finish();
}

void CloudSyncWizardState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    snackTimer_.reset();
    finish();
}

void CloudSyncWizardState::showSnack(const QString& text) {
    snackText_ = text;
    snackTimer_ = deps_.timers->startSingleShot(std::chrono::seconds(3), [this] {
        snackText_.clear();
        Q_EMIT changed();
    });
}

QCoro::Task<std::optional<CloudSyncWizardResult>> showCloudSyncWizard(QQuickItem* context, QString parentDir,
                                                                      std::optional<QString> initialPassword,
                                                                      std::optional<QString> webdavUrl,
                                                                      std::optional<QString> webdavUser,
                                                                      bool skipCredentialStep, CloudSyncWizardDeps deps) {
    auto* dialog = new CloudSyncWizardState(std::move(parentDir), std::move(initialPassword), std::move(webdavUrl),
                                            std::move(webdavUser), skipCredentialStep, std::move(deps));
    DialogPresentation how;
    how.dismissOnOutsideTap = false;
    const std::optional<CloudSyncWizardResult> none;
    const std::optional<CloudSyncWizardResult> result = co_await runDialog<std::optional<CloudSyncWizardResult>>(
        context, dialog, QStringLiteral("ui/sync/CloudSyncWizard.qml"), how, none);
    co_return result;
}
