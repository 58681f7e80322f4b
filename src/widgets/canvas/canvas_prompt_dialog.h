#pragma once
// A one-line question of the whiteboard (a web card's address, an AI
// topic): the confirming button or Enter answers the text as typed, Cancel
// or a tap outside answers nothing.
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <optional>

class CanvasPromptDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through CanvasPromptDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QColor paperColor READ paperColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
public:
    enum class Kind { webAddress, aiTopic };
    CanvasPromptDialogState(Kind kind, QColor paper, QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    QColor paperColor() const { return paper_; }
    QColor inkColor() const { return ink_; }
    std::optional<QString> result() const { return result_; }

    Q_INVOKABLE void submit(const QString& text);
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

private:
    QVariantMap texts_;
    QColor paper_;
    QColor ink_;
    std::optional<QString> result_;
};

namespace CanvasPromptDialog {
QCoro::Task<std::optional<QString>> show(QQuickItem* context, CanvasPromptDialogState::Kind kind, QColor paper);
}
