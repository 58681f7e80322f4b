#pragma once
// What the editor area says while no note is open: no vault, a vault still
// filling from the cloud, an empty vault, or a vault with nothing selected.
// Follows the sync status while it is shown.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

enum class SyncStatus;

class EditorEmptyStateModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasVault READ hasVault WRITE setHasVault NOTIFY changed)
    Q_PROPERTY(bool isVaultEmpty READ isVaultEmpty WRITE setVaultEmpty NOTIFY changed)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY changed)
    // "welcome", "syncing", "firstNote" or "selectNote".
    Q_PROPERTY(QString view READ view NOTIFY changed)

public:
    explicit EditorEmptyStateModel(QObject* parent = nullptr);

    static bool countsAsSyncing(SyncStatus status);
    static QString chooseView(bool hasVault, bool isVaultEmpty, bool syncing);

    bool hasVault() const { return hasVault_; }
    void setHasVault(bool v);
    bool isVaultEmpty() const { return vaultEmpty_; }
    void setVaultEmpty(bool v);
    bool isSyncing() const { return syncing_; }
    QString view() const { return chooseView(hasVault_, vaultEmpty_, syncing_); }

Q_SIGNALS:
    void changed();

private:
    bool hasVault_ = false;
    bool vaultEmpty_ = true;
    bool syncing_ = false;
};
