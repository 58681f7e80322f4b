#pragma once
// The narrow layout's More list: the open vault, one other vault, the tools,
// focus mode and help. What it shows comes from its inputs; this holds the
// vault rows' rules.
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace mobile_more_panel {

// Lower case, trimmed, backslashes as slashes, no trailing slashes.
QString normalizeVaultPath(const QString& path);
// The other vaults without the open one (compared normalised); without an
// open vault, all of them.
QStringList otherVaults(const std::optional<QString>& current, const QStringList& others);

}  // namespace mobile_more_panel

class MobileMorePanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentVaultPath READ currentVaultPath WRITE setCurrentVaultPath NOTIFY changed)
    Q_PROPERTY(QStringList otherVaultPaths READ otherVaultPaths WRITE setOtherVaultPaths NOTIFY changed)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY changed)
    // The one other vault offered: its path and label, empty for none.
    Q_PROPERTY(QString otherPath READ otherPath NOTIFY changed)
    Q_PROPERTY(QString otherLabel READ otherLabel NOTIFY changed)

public:
    using QObject::QObject;
    QString currentVaultPath() const { return current_; }
    void setCurrentVaultPath(const QString& path);
    QStringList otherVaultPaths() const { return others_; }
    void setOtherVaultPaths(const QStringList& paths);
    QString currentLabel() const { return currentLabel_; }
    QString otherPath() const { return otherPath_; }
    QString otherLabel() const { return otherLabel_; }

Q_SIGNALS:
    void changed();

private:
    void update();
    QString current_;
    QStringList others_;
    QString currentLabel_;
    QString otherPath_;
    QString otherLabel_;
};
