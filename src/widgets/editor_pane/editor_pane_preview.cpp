// The pane's rendered preview of its source text.
#include "widgets/editor_pane/editor_pane_state.h"

MarkdownPreviewHost EditorPaneState::previewHost() {
    MarkdownPreviewHost host;
    std::weak_ptr<bool> alive = alive_;
    host.resolveImage = [this, alive](QString resourceId) -> QCoro::Task<std::optional<QByteArray>> {
        if (alive.expired()) return []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }();
        return resolveResourceBytes(std::move(resourceId));
    };
    host.openLink = [this, alive](const QString& target) {
        if (!alive.expired() && args_.onOpenLink) args_.onOpenLink(target);
    };
    host.showSnack = [this, alive](const QString& message) {
        if (!alive.expired() && args_.showSnack) args_.showSnack(message);
    };
    return host;
}

void EditorPaneState::togglePreview() {
    if (isWysiwyg() && !mdPreviewOn_) return;
    mdPreviewOn_ = !mdPreviewOn_;
    source_->setPreviewShown(mdPreviewOn_);
    refreshPreview();
    Q_EMIT previewChanged();
    if (!mdPreviewOn_) source_->focusField();
}

void EditorPaneState::refreshPreview() {
    if (!mdPreviewOn_ || !preview_ || !source_) return;
    const MarkdownSourceLook look = source_->look();
    mdpreview::Look l;
    l.fontFamily = look.fontFamily;
    l.fontSize = look.fontSize;
    l.lineHeight = look.lineHeight;
    l.color = look.fontColor;
    preview_->rebuild(source_->text(), source_->findQuery(), l);
}
