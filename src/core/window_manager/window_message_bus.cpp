#include "core/window_manager/window_message_bus.h"

#include <QtCore/QDateTime>

#include <atomic>

namespace tessik::detail_window_message_bus {
std::atomic<WindowMessageBus*> g_override{nullptr};
}

WindowMessageBus& WindowMessageBus::instance() {
    if (WindowMessageBus* b = tessik::detail_window_message_bus::g_override.load()) return *b;
    static WindowMessageBus bus;
    return bus;
}

void WindowMessageBus::setInstanceForTests(WindowMessageBus* bus) {
    tessik::detail_window_message_bus::g_override.store(bus);
}

void WindowMessageBus::broadcast(WindowMessage message) {
    if (message.timestamp == 0) message.timestamp = QDateTime::currentMSecsSinceEpoch();
    Q_EMIT broadcasted(message);
}

void WindowMessageBus::startListening() { listening_ = true; }

void WindowMessageBus::stopListening() { listening_ = false; }
