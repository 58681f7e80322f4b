#pragma once
// The ways into a vault while none is open: the welcome screen, the dialog
// that proposes a folder for a new vault, and the dialog that opens the
// folder of an existing one. They decide nothing about vaults themselves:
// each hands the user's choice to its owner, the home page.
#include "platform/folder_picker.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>

#include <functional>
#include <memory>
#include <optional>

// What the create dialog answers: the name as typed (trimmed, not
// sanitised) and the folder as shown in the storage field (trimmed).
struct CreateVaultResult {
    QString name;
    QString path;
    bool operator==(const CreateVaultResult&) const = default;
};

// ---- Create vault dialog ------------------------------------------------------

struct CreateVaultDialogDeps {
    FolderPicker* picker = nullptr;  // the installed one when null
    // Whether the application runs in a sandbox container (the kept answer
    // of isMacSandbox when unset).
    std::optional<bool> sandboxed;
    QString documentsFolder;  // realUserDocumentsPath when empty
};

class CreateVaultDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showCreateVaultDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString path READ path WRITE typePath NOTIFY changed)
    Q_PROPERTY(bool pathEdited READ pathEdited NOTIFY changed)
    // "", "error", "warning" or "ok": the icon at the end of the storage field.
    Q_PROPERTY(QString pathIcon READ pathIcon NOTIFY changed)
    Q_PROPERTY(QString pathIconTooltip READ pathIconTooltip NOTIFY changed)
    Q_PROPERTY(bool statusOk READ statusOk NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString pathError READ pathError NOTIFY changed)
public:
    using Deps = CreateVaultDialogDeps;

    CreateVaultDialogState(QString parentDir, Deps deps = {}, QObject* parent = nullptr);

    // Trimmed, with \ / : * ? " < > | each turned into "_".
    static QString sanitize(const QString& name);
    static QString defaultName();

    QVariantMap texts() const { return texts_; }
    QString name() const { return name_; }
    void setName(const QString& text);
    QString path() const { return path_; }
    // Typing in the storage field: the path stops following the name.
    void typePath(const QString& text);
    bool pathEdited() const { return pathEdited_; }
    std::optional<QString> pickedParent() const { return pickedParent_; }
    QString pathIcon() const;
    QString pathIconTooltip() const;
    bool statusOk() const;
    QString statusText() const;
    QString nameError() const { return nameError_; }
    QString pathError() const { return pathError_; }
    std::optional<CreateVaultResult> result() const { return result_; }

    Q_INVOKABLE void browse();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    // In a sandbox: once, after the first frame.
    Q_INVOKABLE void promptSandboxDirectoryPick();

Q_SIGNALS:
    void changed();

private:
    // The check of the trimmed path; a file-system error is its own message.
    std::optional<QString> pathProblem() const;
    bool insideSandbox() const;
    void follow();
    // The field messages again (once a submit showed them), then changed().
    void inputChanged();
    void validate();
    static QCoro::Task<void> runBrowse(QPointer<CreateVaultDialogState> self, FolderPicker* picker, QString start,
                                       bool sandboxPrompt);

    QString parentDir_;
    Deps deps_;
    bool sandboxed_ = false;
    QVariantMap texts_;
    QString name_;
    QString path_;
    bool pathEdited_ = false;
    std::optional<QString> pickedParent_;
    QString nameError_;
    QString pathError_;
    bool sandboxPrompted_ = false;
    bool submitted_ = false;
    std::optional<CreateVaultResult> result_;
};

QCoro::Task<std::optional<CreateVaultResult>> showCreateVaultDialog(QQuickItem* context, QString parentDir);

// ---- Open vault dialog --------------------------------------------------------

struct OpenVaultDialogDeps {
    FolderPicker* picker = nullptr;
    std::shared_ptr<TimerSource> timers;  // the snack bar's 1.5 s
};

class OpenVaultDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showOpenVaultDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
    // "prompt", "ok" or "error".
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // [{path, label}] of the recent vaults, in the given order.
    Q_PROPERTY(QVariantList recent READ recent CONSTANT)
    Q_PROPERTY(bool showCloud READ showCloud CONSTANT)
    Q_PROPERTY(QString snackText READ snackText NOTIFY changed)
public:
    using Deps = OpenVaultDialogDeps;

    OpenVaultDialogState(QStringList recentVaults, QString initialPath, std::function<void()> onSyncFromCloud,
                         Deps deps = {}, QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    QString path() const { return path_; }
    void setPath(const QString& text);
    QString statusKind() const;
    QString statusText() const;
    QVariantList recent() const { return recent_; }
    bool showCloud() const { return bool(onSyncFromCloud_); }
    QString snackText() const { return snackText_; }
    std::optional<QString> result() const { return result_; }

    Q_INVOKABLE void clear() { setPath(QString()); }
    Q_INVOKABLE void browse();
    Q_INVOKABLE void tapRecent(int index);
    Q_INVOKABLE void doubleTapRecent(int index);
    Q_INVOKABLE void open();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void syncFromCloud();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> runBrowse(QPointer<OpenVaultDialogState> self, FolderPicker* picker, QString start);
    void showSnack(const QString& text);
    void closeWith(std::optional<QString> path);

    QStringList recentVaults_;
    Deps deps_;
    std::function<void()> onSyncFromCloud_;
    QVariantMap texts_;
    QVariantList recent_;
    QString path_;
    QString snackText_;
    std::unique_ptr<TimerSource::Handle> snackTimer_;
    std::optional<QString> result_;
};

// Nothing, or an empty path, means cancelled; `onSyncFromCloud` runs after
// the dialog closed through "Sync from Cloud" (the button is absent without it).
QCoro::Task<std::optional<QString>> showOpenVaultDialog(QQuickItem* context, QString initialPath,
                                                        std::function<void()> onSyncFromCloud,
                                                        QStringList recentVaults);

// ---- Welcome screen -----------------------------------------------------------

class VaultWelcomeScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString vaultsRoot READ vaultsRoot WRITE setVaultsRoot NOTIFY changed)
    Q_PROPERTY(QStringList recentVaults READ recentVaults WRITE setRecentVaults NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    // The owner offers these; their buttons are absent otherwise.
    Q_PROPERTY(bool exampleAvailable READ exampleAvailable WRITE setExampleAvailable NOTIFY changed)
    Q_PROPERTY(bool cloudAvailable READ cloudAvailable WRITE setCloudAvailable NOTIFY changed)
    // [{path, label}]: labels are read again on every evaluation.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(bool firstRun READ firstRun NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(bool showSandboxNote READ showSandboxNote NOTIFY changed)
    // In the interface language of the moment; `language` is set to the
    // window's locale so the texts are read again when it changes.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY textsChanged)
    Q_PROPERTY(DialogTheme* theme READ theme NOTIFY themeChanged)
public:
    using CreateDialog = std::function<QCoro::Task<std::optional<CreateVaultResult>>(QQuickItem*, QString)>;

    explicit VaultWelcomeScreenState(QObject* parent = nullptr);

    QString vaultsRoot() const { return vaultsRoot_; }
    void setVaultsRoot(const QString& v);
    QStringList recentVaults() const { return recentVaults_; }
    void setRecentVaults(const QStringList& v);
    bool compact() const { return compact_; }
    void setCompact(bool v);
    bool exampleAvailable() const { return exampleAvailable_; }
    void setExampleAvailable(bool v);
    bool cloudAvailable() const { return cloudAvailable_; }
    void setCloudAvailable(bool v);

    // The recent entries that are not blank, in order.
    QStringList listedVaults() const;
    QVariantList entries() const;
    bool firstRun() const { return listedVaults().isEmpty(); }
    QString badge() const { return QString::number(listedVaults().size()); }
    bool showSandboxNote() const;
    QVariantMap texts() const;
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    DialogTheme* theme() const { return theme_; }
    // Takes the application theme again (after the user changed it).
    Q_INVOKABLE void refreshTheme();

    // Tests and owners may replace the dialog and the sandbox answer.
    void setCreateDialog(CreateDialog dialog) { createDialog_ = std::move(dialog); }
    void setSandboxed(std::optional<bool> s) { sandboxed_ = s; Q_EMIT changed(); }

    Q_INVOKABLE void openRecent(const QString& path) { Q_EMIT openRecentRequested(path); }
    Q_INVOKABLE void openOther() { Q_EMIT openOtherRequested(); }
    Q_INVOKABLE void syncFromCloud();
    Q_INVOKABLE void openExample();
    // The create flow, with the dialog shown over `from`'s window.
    Q_INVOKABLE void create(QQuickItem* from);

Q_SIGNALS:
    void changed();
    void createRequested(const QString& name, const QString& path);
    void openOtherRequested();
    void openRecentRequested(const QString& path);
    void syncFromCloudRequested();
    void openExampleRequested();
    void themeChanged();
    void textsChanged();

private:
    static QCoro::Task<void> runCreate(QPointer<VaultWelcomeScreenState> self, CreateDialog dialog,
                                       QQuickItem* from, QString root);

    QString vaultsRoot_;
    QStringList recentVaults_;
    bool compact_ = false;
    bool exampleAvailable_ = false;
    bool cloudAvailable_ = false;
    std::optional<bool> sandboxed_;
    CreateDialog createDialog_;
    QString language_;
    DialogTheme* theme_;
};
