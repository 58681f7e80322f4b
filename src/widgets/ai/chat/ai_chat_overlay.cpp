#include "widgets/ai/chat/ai_chat_overlay.h"

#include "widgets/ai/chat/ai_chat_controller.h"

AiChatOverlayManager& AiChatOverlayManager::instance() {
    static AiChatOverlayManager manager;
    return manager;
}

void AiChatOverlayManager::takeController(AiChatController* next) {
    if (!next || next == controller_) return;
    if (controller_) {
        // Saved first, so the conversation is written where it began.
        controller_->flushSave();
        next->adoptConversation(*controller_);
    }
    controller_ = next;
}

void AiChatOverlayManager::updateController(AiChatController* next) {
    if (!next || next == controller_) return;
    takeController(next);
    Q_EMIT changed();
}

void AiChatOverlayManager::updateColors(const QColor& text, const QColor& paper) {
    if (text == text_ && paper == paper_) return;
    text_ = text;
    paper_ = paper;
    Q_EMIT changed();
}

void AiChatOverlayManager::show(AiChatController* controller, const QColor& text, const QColor& paper) {
    takeController(controller);
    text_ = text;
    paper_ = paper;
    showing_ = true;
    panelOpen_ = true;
    Q_EMIT changed();
}

void AiChatOverlayManager::showCapsule(const QColor& text, const QColor& paper) {
    text_ = text;
    paper_ = paper;
    if (!showing_) {
        showing_ = true;
        panelOpen_ = false;
    }
    Q_EMIT changed();
}

void AiChatOverlayManager::toggle(AiChatController* controller, const QColor& text, const QColor& paper) {
    if (isPanelOpen()) {
        panelOpen_ = false;
        if (!capsuleEnabled || !hasProvider || !hasProvider()) {
            hide();
            return;
        }
        Q_EMIT changed();
        return;
    }
    show(controller, text, paper);
}

void AiChatOverlayManager::minimize() {
    if (!isPanelOpen()) return;
    panelOpen_ = false;
    Q_EMIT changed();
}

void AiChatOverlayManager::setCapsuleSuppressed(bool suppressed) {
    if (suppressed == capsuleSuppressed_) return;
    capsuleSuppressed_ = suppressed;
    Q_EMIT changed();
}

void AiChatOverlayManager::hide() {
    if (!showing_) return;
    showing_ = false;
    panelOpen_ = false;
    Q_EMIT changed();
}
