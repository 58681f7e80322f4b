#pragma once
// Shows a newly made recovery key once, copies it on request and clears the
// clipboard again 30 seconds after the last copy.
#include "platform/clipboard.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantMap>

#include <memory>

class RecoveryKeySetupDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showRecoveryKeySetupDialog")
    Q_PROPERTY(QString recoveryKey READ recoveryKey CONSTANT)
    Q_PROPERTY(bool mandatory READ mandatory CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool confirmed READ confirmed WRITE setConfirmed NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
public:
    static constexpr std::chrono::seconds kClipboardClearDelay{30};

    // Qt timers and the desktop clipboard when null.
    RecoveryKeySetupDialogState(QString recoveryKey, bool mandatory, std::shared_ptr<TimerSource> timers = nullptr,
                                Clipboard* clipboard = nullptr, QObject* parent = nullptr);
    ~RecoveryKeySetupDialogState() override;

    QString recoveryKey() const { return recoveryKey_; }
    bool mandatory() const { return mandatory_; }
    QVariantMap texts() const { return texts_; }
    bool confirmed() const { return confirmed_; }
    void setConfirmed(bool on);
    bool copied() const { return copied_; }
    bool result() const { return result_; }

    Q_INVOKABLE void copyToClipboard();
    // A tap anywhere on the confirmation row.
    Q_INVOKABLE void toggleConfirmed() { setConfirmed(!confirmed_); }
    // "OK": only once confirmed.
    Q_INVOKABLE void accept();
    // "Later": not offered when mandatory.
    Q_INVOKABLE void later();
    void escapePressed() override;

Q_SIGNALS:
    void changed();

private:
    QString recoveryKey_;
    bool mandatory_;
    std::shared_ptr<TimerSource> timers_;
    Clipboard* clipboard_;  // the process-wide one when null
    QVariantMap texts_;
    bool confirmed_ = false;
    bool copied_ = false;
    bool result_ = false;
    // This dialog's pending clearing; it lives on after the dialog.
    quint64 clearing_ = 0;
};

QCoro::Task<bool> showRecoveryKeySetupDialog(QQuickItem* context, QString recoveryKey, bool mandatory = false);
