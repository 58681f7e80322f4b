#include "widgets/canvas/canvas_prompt_dialog.h"

#include "utils/color_utils.h"

CanvasPromptDialogState::CanvasPromptDialogState(Kind kind, QColor paper, QObject* parent)
    : DialogController(DialogTheme::current(), parent), paper_(paper), ink_(QVgetHighContrastInkColor(paper)) {
    const bool web = kind == Kind::webAddress;
    texts_[QStringLiteral("name")] = web ? QStringLiteral("webEmbed") : QStringLiteral("aiTopic");
    texts_[QStringLiteral("icon")] = web ? QString() : QStringLiteral("auto_awesome");
    texts_[QStringLiteral("title")] = web ? dialogText("Add Web Embed", "添加网页嵌入") : dialogText("AI Generate", "AI 生成");
    texts_[QStringLiteral("hint")] = web ? QStringLiteral("https://example.com")
                                         : dialogText("Enter a topic, e.g.: Machine Learning, Project Management...",
                                                      "输入主题，如：机器学习、项目管理...");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("ok")] = web ? dialogText("OK", "确定") : dialogText("Generate", "生成");
    texts_[QStringLiteral("okFilled")] = !web;
    texts_[QStringLiteral("width")] = web ? 400 : 360;
}

void CanvasPromptDialogState::submit(const QString& text) {
    if (!isOpen()) return;
    result_ = text;
    finish();
}

void CanvasPromptDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

namespace CanvasPromptDialog {
QCoro::Task<std::optional<QString>> show(QQuickItem* context, CanvasPromptDialogState::Kind kind, QColor paper) {
    auto* dialog = new CanvasPromptDialogState(kind, paper);
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 0);
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::optional<QString>>(context, dialog, QStringLiteral("widgets/canvas/CanvasPromptDialog.qml"),
                                                         how, std::nullopt);
}
}  // namespace CanvasPromptDialog
