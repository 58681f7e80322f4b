#pragma once
// Asks the user to acknowledge that outside AI clients send note content to
// their own AI providers. True only when ticked and confirmed; it stores
// nothing itself.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantMap>

class AiDataFlowConsentDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showAiDataFlowConsentDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool acknowledged READ acknowledged NOTIFY changed)
public:
    explicit AiDataFlowConsentDialogState(QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    bool acknowledged() const { return acknowledged_; }
    bool result() const { return result_; }

    // A tap anywhere on the acknowledgement row, the box or its label.
    Q_INVOKABLE void toggle();
    // Does nothing until the acknowledgement is ticked.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    QVariantMap texts_;
    bool acknowledged_ = false;
    bool result_ = false;
};

// Modal; a tap outside does not close it. False when closed any other way
// than by confirming, or when it cannot be shown.
QCoro::Task<bool> showAiDataFlowConsentDialog(QQuickItem* context);
