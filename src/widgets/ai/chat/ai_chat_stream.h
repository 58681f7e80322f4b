// What the chat's sources share of a running answer: the controller keeps
// these, sending follows them.
#pragma once

#include "core/ai/ai_provider.h"
#include "widgets/ai/chat/ai_chat_controller.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

// What a running answer shares with the coroutine that follows it.
struct AiChatController::Stream {
    quint64 generation = 0;
    QString messageId;
    AiCancelToken cancel = std::make_shared<AiCancel>();
    std::function<void()> unlisten;
};

// One tool turn; `stopped` makes its event sink answer false.
struct AiChatController::Turn {
    bool stopped = false;
};
