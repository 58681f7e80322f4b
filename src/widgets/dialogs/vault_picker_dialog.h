#pragma once
// The vault into which notes of the open vault are copied or moved: one of
// the user's other recent vaults or a folder browsed to, its password
// checked when it is encrypted. The transfer itself is the caller's.
#include "platform/folder_picker.h"
#include "foundation/crypto/secure_bytes.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

enum class VaultTransferMode { copy, move };

struct VaultPickerResult {
    QString path;
    QString label;
    // Derived from the password typed; none when the vault needed none.
    std::optional<SecureBytes> masterKey;
    bool preserveCreationDate = true;
    bool fromBrowse = false;
};

// One listed vault.
struct VaultInfo {
    QString path;
    QString label;
    bool isEncrypted = false;
    bool isBrowsed = false;
};

// What the dialog reads and asks; production's when left empty.
struct VaultPickerDeps {
    std::function<QCoro::Task<QStringList>()> listRecent;
    std::function<QCoro::Task<bool>(QString)> beginScopedAccess;
    // The target's master key when the password opens it; throws otherwise.
    std::function<QCoro::Task<SecureBytes>(QString, QString)> verifyPassword;
    FolderPicker* picker = nullptr;
};

class VaultPickerDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showVaultPickerDialog")
    Q_PROPERTY(bool isMove READ isMove CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // [{path, label, shortPath, isEncrypted, isBrowsed}]
    Q_PROPERTY(QVariantList vaults READ vaultList NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool needsPassword READ needsPassword NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY changed)
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString browseError READ browseError NOTIFY changed)
    Q_PROPERTY(bool browsing READ browsing NOTIFY changed)
    Q_PROPERTY(bool preserveCreationDate READ effectivePreserveCreationDate NOTIFY changed)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
public:
    static constexpr int kPathShownWhole = 50;

    VaultPickerDialogState(QString currentVaultPath, VaultTransferMode mode, int noteCount, VaultPickerDeps deps = {},
                           QObject* parent = nullptr);
    ~VaultPickerDialogState() override;

    // Absolute, clean and lower-cased: two spellings of one folder meet.
    static QString compareKey(const QString& path);
    // A long path as its first, next-to-last and last components.
    static QString truncatePath(const QString& path);

    bool isMove() const { return mode_ == VaultTransferMode::move; }
    QString title() const;
    QVariantMap texts() const { return texts_; }
    bool loading() const { return loading_; }
    QList<VaultInfo> vaults() const { return vaults_; }
    QVariantList vaultList() const;
    int selectedIndex() const { return selectedIndex_.value_or(-1); }
    bool needsPassword() const { return needsPassword_; }
    QString password() const { return password_; }
    void setPassword(const QString& text);
    bool obscurePassword() const { return obscurePassword_; }
    bool verifying() const { return verifying_; }
    QString passwordError() const { return passwordError_.value_or(QString()); }
    QString browseError() const { return browseError_.value_or(QString()); }
    bool browsing() const { return browsing_; }
    bool effectivePreserveCreationDate() const { return isMove() || preserveCreationDate_; }
    bool primaryEnabled() const { return selectedIndex_.has_value() && !verifying_; }
    QString primaryLabel() const;
    std::optional<VaultPickerResult> result() const { return result_; }

    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void browse();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void toggleObscurePassword();
    Q_INVOKABLE void setPreserveCreationDate(bool on);
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();
    void passwordFocusRequested();

private:
    static QCoro::Task<void> loadVaults(QPointer<VaultPickerDialogState> self, VaultPickerDeps deps,
                                        QString currentKey);
    static QCoro::Task<void> runBrowse(QPointer<VaultPickerDialogState> self, VaultPickerDeps deps);
    static QCoro::Task<void> runVerify(QPointer<VaultPickerDialogState> self, VaultPickerDeps deps, VaultInfo target,
                                       QString password, bool preserve);
    void closeWith(std::optional<VaultPickerResult> r);

    QString currentVaultPath_;
    VaultTransferMode mode_;
    int noteCount_;
    VaultPickerDeps deps_;
    QVariantMap texts_;
    QList<VaultInfo> vaults_;
    bool loading_ = true;
    std::optional<int> selectedIndex_;
    bool needsPassword_ = false;
    QString password_;
    bool obscurePassword_ = true;
    bool verifying_ = false;
    std::optional<QString> passwordError_;
    std::optional<QString> browseError_;
    bool browsing_ = false;
    // Copying keeps the original dates unless the user says otherwise.
    bool preserveCreationDate_ = true;
    std::optional<VaultPickerResult> result_;
};

QCoro::Task<std::optional<VaultPickerResult>> showVaultPickerDialog(QQuickItem* context, QString currentVaultPath,
                                                                    VaultTransferMode mode, int noteCount = 1,
                                                                    VaultPickerDeps deps = {});
