#include "widgets/dialogs/ai_data_flow_consent_dialog.h"

AiDataFlowConsentDialogState::AiDataFlowConsentDialogState(QObject* parent)
    : DialogController(DialogTheme::current(), parent) {
    texts_[QStringLiteral("title")] =
        dialogText("AI Access Will Send Note Content to External AI Servers", "AI 访问会将笔记内容发送到外部 AI 服务器");
    texts_[QStringLiteral("explanation")] = dialogText(
        "Enabling the Agent API lets external AI clients (Claude Code, Cursor, etc.) read, search, and modify your "
        "notes. When an AI client reads a note, the note's content is sent to that client's AI provider (Anthropic, "
        "OpenAI, etc.) for processing. This conflicts with Tessik's encrypted-and-offline promise for any vault you "
        "enable AI access on.",
        "启用 Agent API 后，外部 AI 客户端（Claude Code、Cursor 等）将能读取、搜索和修改你的笔记。当 AI "
        "客户端读取笔记时，笔记内容会发送到该客户端的 AI 提供商（Anthropic、OpenAI "
        "等）进行处理。这与 Tessik 对启用了 AI 访问的库所做的「加密+离线」承诺存在冲突。");
    texts_[QStringLiteral("suitable")] =
        dialogText("Suitable for: everyday notes, brainstorming, code snippets.", "适合：日常笔记、头脑风暴、代码片段。");
    texts_[QStringLiteral("unsuitable")] = dialogText(
        "Not suitable for: confidential legal, medical, or financial documents.", "不适合：涉密的法律、医疗或财务文档。");
    texts_[QStringLiteral("acknowledge")] =
        dialogText("I understand and want to enable AI access", "我已了解并希望启用 AI 访问");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("confirm")] = dialogText("Enable AI Access", "启用 AI 访问");
}

void AiDataFlowConsentDialogState::toggle() {
    if (!isOpen()) return;
    acknowledged_ = !acknowledged_;
    Q_EMIT changed();
}

void AiDataFlowConsentDialogState::confirm() {
    if (!isOpen() || !acknowledged_) return;
    result_ = true;
    finish();
}

void AiDataFlowConsentDialogState::cancel() {
    if (!isOpen()) return;
    result_ = false;
    finish();
}

QCoro::Task<bool> showAiDataFlowConsentDialog(QQuickItem* context) {
    auto* dialog = new AiDataFlowConsentDialogState;
    DialogPresentation how;
    how.dismissOnOutsideTap = false;
    co_return co_await runDialog<bool>(context, dialog, QStringLiteral("widgets/dialogs/AiDataFlowConsentDialog.qml"),
                                       how, false);
}
