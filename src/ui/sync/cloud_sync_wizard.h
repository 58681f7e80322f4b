#pragma once
// The wizard that brings a vault another device put on a WebDAV server onto
// this device: an account, one of the server's vaults, a local folder. It
// writes nothing locally; its answer goes to the home page, which clones.
#include "core/sync/vault_metadata.h"
#include "core/sync/webdav_connection_check.h"
#include "platform/folder_picker.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/text_controller.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>

#include <functional>
#include <memory>
#include <optional>

struct CloudSyncWizardResult {
    QString provider;  // "webdav" or "local_folder"
    QString url;       // trimmed, full-width punctuation mended
    QString username;  // trimmed
    QString password;  // as typed
    VaultMetadata vault;
    QString localPath{};  // trimmed
    QString externalFolder{};  // "local_folder": the sync folder the vault lives in
};

struct CloudSyncWizardDeps {
    // The account test (the vaults folder made and listed).
    std::function<QCoro::Task<WebDavCheck>(QString url, QString user, QString password, QByteArray pin)> check;
    // The vaults of the server's "TesVaults/" folder.
    std::function<QCoro::Task<QList<VaultMetadata>>(QString url, QString user, QString password, QByteArray pin)>
        listVaults;
    // The certificate the user trusted for this address, and recording a new one.
    std::function<QByteArray(QString url)> pinFor;
    std::function<void(QString url, QByteArray sha256)> trustCertificate;
    // The vaults a sync folder's registry names whose folders are there.
    std::function<QList<VaultMetadata>(QString folder)> listFolderVaults;
    FolderPicker* picker = nullptr;  // the installed one when null
    std::shared_ptr<TimerSource> timers;
};

class CloudSyncWizardState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showCloudSyncWizard")
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(int totalSteps READ totalSteps CONSTANT)
    Q_PROPERTY(QString stepBadge READ stepBadge NOTIFY changed)
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY changed)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    // The URL field's full address, two-way.
    Q_PROPERTY(TextController* urlController READ urlController CONSTANT)
    Q_PROPERTY(QString externalFolder READ externalFolder WRITE setExternalFolder NOTIFY changed)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString untrustedFingerprint READ untrustedFingerprint NOTIFY changed)
    Q_PROPERTY(bool loadingVaults READ loadingVaults NOTIFY changed)
    Q_PROPERTY(QString vaultsError READ vaultsError NOTIFY changed)
    // [{vaultId, displayName, encrypted, device, selected}] in the server's order.
    Q_PROPERTY(QVariantList vaults READ vaultsForView NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(QString localPath READ localPath WRITE setLocalPath NOTIFY changed)
    Q_PROPERTY(QString pathError READ pathError NOTIFY changed)
    Q_PROPERTY(QString banner READ banner NOTIFY changed)
    Q_PROPERTY(bool leftIsCancel READ leftIsCancel NOTIFY changed)
    Q_PROPERTY(QString snackText READ snackText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    using Deps = CloudSyncWizardDeps;
    static constexpr int kTotalSteps = 3;

    CloudSyncWizardState(QString parentDir, std::optional<QString> initialPassword, std::optional<QString> webdavUrl,
                         std::optional<QString> webdavUser, bool skipCredentialStep, Deps deps = {},
                         QObject* parent = nullptr);
    ~CloudSyncWizardState() override;

    int step() const { return step_; }
    int totalSteps() const { return kTotalSteps; }
    QString stepBadge() const { return QString::number(step_ + 1) + QStringLiteral(" / ") + QString::number(kTotalSteps); }
    QString provider() const { return provider_; }
    void setProvider(const QString& p);
    QString url() const { return urlController_->text(); }
    TextController* urlController() const { return urlController_; }
    void setUrl(const QString& v);
    QString externalFolder() const { return externalFolder_; }
    void setExternalFolder(const QString& v);
    QString user() const { return user_; }
    void setUser(const QString& v);
    QString password() const { return password_; }
    void setPassword(const QString& v);
    bool obscurePassword() const { return obscurePassword_; }
    bool testing() const { return testing_; }
    QString error() const { return error_.value_or(QString()); }
    QString untrustedFingerprint() const { return untrusted_; }
    bool loadingVaults() const { return loadingVaults_; }
    QString vaultsError() const { return vaultsError_.value_or(QString()); }
    QVariantList vaultsForView() const;
    const std::optional<QList<VaultMetadata>>& vaults() const { return vaults_; }
    bool hasSelection() const { return selected_.has_value(); }
    const std::optional<VaultMetadata>& selectedVault() const { return selected_; }
    QString localPath() const { return localPath_; }
    void setLocalPath(const QString& v);
    QString pathError() const { return pathError_.value_or(QString()); }
    QString banner() const;
    bool leftIsCancel() const { return step_ == 0 || (step_ == 1 && skipCredentialStep_); }
    QString snackText() const { return snackText_; }
    QVariantMap texts() const { return texts_; }
    std::optional<CloudSyncWizardResult> result() const { return result_; }

    // The URL field trimmed with full-width punctuation mended; the field
    // and a snack bar say so when anything was replaced.
    QString sanitizedUrl();
    // The proposed folder's name for a cloud vault's display name.
    static QString folderNameFor(const QString& displayName);

    Q_INVOKABLE void toggleObscurePassword();
    Q_INVOKABLE void testAndProceed();
    Q_INVOKABLE void loadVaults();
    Q_INVOKABLE void selectVault(const QString& vaultId);
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void browse();
    Q_INVOKABLE void browseExternalFolder();
    Q_INVOKABLE void startSync();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void trustCertificate();
    void escapePressed() override { cancel(); }

    // The running test or load, for tests that await it.
    QCoro::Task<void> runTest();
    QCoro::Task<void> runLoad();

Q_SIGNALS:
    void changed();

private:
    void validatePath();
    // The sync folder's vaults into the list; false with the error shown.
    bool readFolderVaults(std::optional<QString>& error);
    void showSnack(const QString& text);
    QByteArray pinFor(const QString& url) const;
    static QCoro::Task<void> runBrowse(QPointer<CloudSyncWizardState> self, FolderPicker* picker, QString start);

    QString parentDir_;
    bool skipCredentialStep_;
    Deps deps_;
    QVariantMap texts_;
    int step_ = 0;
    QString provider_ = QStringLiteral("webdav");
    TextController* urlController_;
    QString externalFolder_;
    QString user_, password_;
    bool obscurePassword_ = true;
    bool testing_ = false;
    std::optional<QString> error_;
    QString untrusted_;
    QString untrustedUrl_;
    QByteArray untrustedSha_;
    std::optional<QList<VaultMetadata>> vaults_;
    bool loadingVaults_ = false;
    std::optional<QString> vaultsError_;
    std::optional<VaultMetadata> selected_;
    QString localPath_;
    std::optional<QString> pathError_;
    QString snackText_;
    std::unique_ptr<TimerSource::Handle> snackTimer_;
    std::optional<CloudSyncWizardResult> result_;
};

// Nothing after "Cancel".
QCoro::Task<std::optional<CloudSyncWizardResult>> showCloudSyncWizard(QQuickItem* context, QString parentDir,
                                                                      std::optional<QString> initialPassword,
                                                                      std::optional<QString> webdavUrl,
                                                                      std::optional<QString> webdavUser,
                                                                      bool skipCredentialStep,
                                                                      CloudSyncWizardDeps deps = {});
