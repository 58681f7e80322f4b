#include "services/signal_service/signal_service.h"

SignalService& SignalService::instance() {
    static SignalService service;
    return service;
}

void SignalService::post(SignalType type, const QString& message) {
    lastType_ = type;
    lastMessage_ = message;
    Q_EMIT posted(type, message);
}
