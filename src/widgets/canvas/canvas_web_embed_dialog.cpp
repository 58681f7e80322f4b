#include "widgets/canvas/canvas_web_embed_dialog.h"

#include "utils/color_utils.h"

WebEmbedAddressDialogState::WebEmbedAddressDialogState(QColor paper, QObject* parent)
    : DialogController(DialogTheme::current(), parent), paper_(paper), ink_(QVgetHighContrastInkColor(paper)) {
    texts_[QStringLiteral("title")] = dialogText("Add Web Embed", "添加网页嵌入");
    texts_[QStringLiteral("hint")] = QStringLiteral("https://example.com");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("ok")] = dialogText("OK", "确定");
}

void WebEmbedAddressDialogState::submit(const QString& text) {
    if (!isOpen()) return;
    result_ = text;
    finish();
}

void WebEmbedAddressDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

namespace WebEmbedAddressDialog {
QCoro::Task<std::optional<QString>> show(QQuickItem* context, QColor paper) {
    auto* dialog = new WebEmbedAddressDialogState(paper);
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 0);
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::optional<QString>>(context, dialog, QStringLiteral("widgets/canvas/WebEmbedAddressDialog.qml"),
                                                         how, std::nullopt);
}
}  // namespace WebEmbedAddressDialog
