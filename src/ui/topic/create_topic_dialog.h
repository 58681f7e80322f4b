#pragma once
// "Create Topic": a name asked for the topic board's plus button. Create
// answers the trimmed text (blank included); Cancel, Escape and a tap
// outside answer nothing.
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqml.h>

#include <optional>

class CreateTopicDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showCreateTopicDialog")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
public:
    explicit CreateTopicDialogState(QObject* parent = nullptr);
    bool chinese() const;
    std::optional<QString> result() const { return result_; }
    Q_INVOKABLE void create(const QString& text);
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

private:
    std::optional<QString> result_;
};

QCoro::Task<std::optional<QString>> showCreateTopicDialog(QQuickItem* context);
