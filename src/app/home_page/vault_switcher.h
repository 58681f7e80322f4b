#pragma once
// The vault switcher: the open vault's card, the other recent vaults, and
// the ways to another vault. The dialog only chooses; the home page's vault
// part acts on the choice once the dialog has closed, so a vault opens with
// no dialog on screen. The rename dialog asks for a vault's display name.
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <optional>

// One row of the switcher.
struct VaultSwitchRow {
    QString path;
    QString label;
    bool biometric = false;  // the vault unlocks with a fingerprint
};

struct VaultSwitcherInputs {
    // The open vault; none shows no current-vault card.
    std::optional<QString> currentPath;
    QString currentLabel;
    QList<VaultSwitchRow> rows;
};

enum class VaultSwitchAction { none, open, fingerprint, rename, openFolder, remove, openOther, newVault };

struct VaultSwitchChoice {
    VaultSwitchAction action = VaultSwitchAction::none;
    QString path;
};

class VaultSwitcherDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showVaultSwitcherDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool hasCurrent READ hasCurrent CONSTANT)
    Q_PROPERTY(QString currentLabel READ currentLabel CONSTANT)
    Q_PROPERTY(QString currentPath READ currentPath CONSTANT)
    // [{path, label, biometric}]
    Q_PROPERTY(QVariantList rows READ rowList CONSTANT)
public:
    static constexpr double kMaxWidth = 480;
    static constexpr double kListMaxHeight = 280;

    explicit VaultSwitcherDialogState(VaultSwitcherInputs inputs, QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    bool hasCurrent() const { return inputs_.currentPath.has_value(); }
    QString currentLabel() const { return inputs_.currentLabel; }
    QString currentPath() const { return inputs_.currentPath.value_or(QString()); }
    QVariantList rowList() const;
    // The row's menu items as {value, text}, in menu order.
    Q_INVOKABLE QVariantList rowMenu(const QString& path) const;
    Q_INVOKABLE QVariantList currentMenu() const;

    // A tap on a row opens its vault.
    Q_INVOKABLE void openRow(const QString& path) { choose(VaultSwitchAction::open, path); }
    Q_INVOKABLE void fingerprintRow(const QString& path) { choose(VaultSwitchAction::fingerprint, path); }
    // A menu value ("fingerprint", "rename", "open_dir", "remove") for a row
    // or, with an empty path, for the open vault.
    Q_INVOKABLE void menuChosen(const QString& path, const QString& value);
    Q_INVOKABLE void openOther() { choose(VaultSwitchAction::openOther, QString()); }
    Q_INVOKABLE void newVault() { choose(VaultSwitchAction::newVault, QString()); }
    Q_INVOKABLE void cancel() { choose(VaultSwitchAction::none, QString()); }
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

    VaultSwitchChoice result() const { return choice_; }

private:
    void choose(VaultSwitchAction action, const QString& path);
    const VaultSwitchRow* row(const QString& path) const;

    VaultSwitcherInputs inputs_;
    QVariantMap texts_;
    VaultSwitchChoice choice_;
};

// Asks a vault's new display name; the answer is trimmed, none when
// cancelled.
class RenameVaultDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showRenameVaultDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString vaultPath READ vaultPath CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
public:
    static constexpr int kMaxLength = 50;

    RenameVaultDialogState(QString vaultPath, QString currentLabel, QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    QString vaultPath() const { return vaultPath_; }
    QString name() const { return name_; }
    void setName(const QString& name);
    int maxLength() const { return kMaxLength; }

    Q_INVOKABLE void accept();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

    std::optional<QString> result() const { return result_; }

Q_SIGNALS:
    void changed();

private:
    QString vaultPath_;
    QString name_;
    QVariantMap texts_;
    std::optional<QString> result_;
};

QCoro::Task<VaultSwitchChoice> showVaultSwitcherDialog(QQuickItem* context, VaultSwitcherInputs inputs);
QCoro::Task<std::optional<QString>> showRenameVaultDialog(QQuickItem* context, QString vaultPath, QString currentLabel);
