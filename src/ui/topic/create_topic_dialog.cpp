#include "ui/topic/create_topic_dialog.h"

#include "utils/bilingual.h"

CreateTopicDialogState::CreateTopicDialogState(QObject* parent) : DialogController(DialogTheme::current(), parent) {}

bool CreateTopicDialogState::chinese() const { return interfaceIsChinese(); }

void CreateTopicDialogState::create(const QString& text) {
    if (!isOpen()) return;
    result_ = text.trimmed();
    finish();
}

void CreateTopicDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

QCoro::Task<std::optional<QString>> showCreateTopicDialog(QQuickItem* context) {
    auto* state = new CreateTopicDialogState();
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing =
        runDialog<std::optional<QString>>(context, state, QStringLiteral("ui/topic/CreateTopicDialog.qml"), how, std::nullopt);
    co_return co_await std::move(showing);
}
