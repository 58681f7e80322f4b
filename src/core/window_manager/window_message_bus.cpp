#include "core/window_manager/window_message_bus.h"

#include "utils/instance_slot.h"

#include <QtCore/QDateTime>

WindowMessageBus& WindowMessageBus::instance() {
    if (WindowMessageBus* b = InstanceOverride<WindowMessageBus>::current()) return *b;
    static WindowMessageBus bus;
    return bus;
}

void WindowMessageBus::setInstanceForTests(WindowMessageBus* bus) {
    InstanceOverride<WindowMessageBus>::exchange(bus);
}

void WindowMessageBus::broadcast(WindowMessage message) {
    if (message.timestamp == 0) message.timestamp = QDateTime::currentMSecsSinceEpoch();
    Q_EMIT broadcasted(message);
}

void WindowMessageBus::startListening() { listening_ = true; }

void WindowMessageBus::stopListening() { listening_ = false; }
