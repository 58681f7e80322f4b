#include "widgets/ai/chat/ai_chat_overlay.h"

#include "widgets/ai/chat/ai_chat_controller.h"

AiChatOverlayManager& AiChatOverlayManager::instance() {
    static AiChatOverlayManager manager;
    return manager;
}

void AiChatOverlayManager::updateController(AiChatController* next) {
    if (!next || next == controller_) return;
    if (controller_) {
        // Saved first, so the conversation is written where it began.
        controller_->flushSave();
        next->adoptConversation(*controller_);
    }
    controller_ = next;
    Q_EMIT changed();
}

void AiChatOverlayManager::updateColors(const QColor& text, const QColor& paper) {
    if (text == text_ && paper == paper_) return;
    text_ = text;
    paper_ = paper;
    Q_EMIT changed();
}

void AiChatOverlayManager::toggle(AiChatController* controller, const QColor& text, const QColor& paper) {
    if (showing_) {
        hide();
        return;
    }
    if (controller && controller != controller_) {
        if (controller_) {
            controller_->flushSave();
            controller->adoptConversation(*controller_);
        }
        controller_ = controller;
    }
    text_ = text;
    paper_ = paper;
    showing_ = true;
    Q_EMIT changed();
}

void AiChatOverlayManager::hide() {
    if (!showing_) return;
    showing_ = false;
    Q_EMIT changed();
}
